// A run's temporary folder on POSIX systems.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/jobrun.h"

namespace xfm {

// Makes, tests and removes a run's temporary folder; mkdir fails on an existing name, so success
// means the folder is new.
bool MakeNewFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

bool FolderPresent(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RemoveFolderAndFiles(const std::string& path) {
  // Names are gathered before the first unlink, so deleting cannot disturb the directory scan.
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  for (const std::string& n : names) ::unlink((path + "/" + n).c_str());
  ::rmdir(path.c_str());
}

}  // namespace xfm
