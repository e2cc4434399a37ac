#include <windows.h>

#include "app/shell/store/prmstore.h"

// rename refuses an existing target on Windows; MoveFileEx replaces it.
bool PrmStoreHost::MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
