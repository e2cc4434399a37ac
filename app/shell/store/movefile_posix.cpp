#include <cstdio>

#include "app/shell/store/prmstore.h"

// rename replaces the target in one step.
bool PrmStoreHost::MoveOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
