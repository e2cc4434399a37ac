// A run's temporary folder on Windows.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/core/jobrun.h"

namespace xfm {

// Makes, tests and removes a run's temporary folder; CreateDirectoryA fails on an existing name,
// so success means the folder is new.
bool MakeNewFolder(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != FALSE; }

bool FolderPresent(const std::string& path) {
  DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveFolderAndFiles(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = ::FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // Subfolders, "." and ".." among them, are left out; a real one makes the final
      // RemoveDirectoryA fail.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (::FindNextFileA(h, &fd));
    ::FindClose(h);
  }
  for (const std::string& n : names) {
    // DeleteFileA refuses a read-only file, so the attributes are reset first.
    const std::string f = path + "\\" + n;
    ::SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(f.c_str());
  }
  ::RemoveDirectoryA(path.c_str());
}

}  // namespace xfm
