#include <windows.h>

#include <string>

namespace jet {
bool RenameOver(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }
}  // namespace jet
