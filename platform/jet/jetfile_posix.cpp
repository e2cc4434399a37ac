#include <cstdio>
#include <string>
#include <unistd.h>

namespace jet {
bool RenameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }
}  // namespace jet
