// Natively the folders come from sysroster's host and files from the file system.
#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "floppyio/front/front.h"
#include "sysroster/host.h"

namespace front {
namespace {

// Supplies the front end with folders, file facts and file contents on a POSIX host. The Windows
// and program folders come from sysroster's host; Folder cuts a file path at its last slash of
// either kind and gives an empty string if there is none. ListFolder and ReadWholeFile first turn
// backslashes into slashes through Native, and Facts converts stat data for both FindFile and
// ListFolder.
std::string Folder(const std::string& file) {
  size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

class PosixSystem : public System {
 public:
  std::string WindowsDir() override { return sysroster::GetHost().WindowsDir(); }
  std::string ProgramDirShort() override { return Folder(sysroster::GetHost().ProgramFile()); }
  bool FindFile(const std::string& path, FileFacts* f) override {
    struct stat st;
    // stat follows links, so a link to a regular file counts, while a folder does not.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    Facts(st, f);
    return true;
  }
  // The text comes back as it was given, with variables left unexpanded.
  std::string ExpandEnvironment(const std::string& text) override { return text; }
  std::vector<Entry> ListFolder(const std::string& folder) override {
    std::vector<Entry> out;
    const std::string dir = Native(folder);
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      // An entry that cannot be examined, such as a dangling link, is left out and the listing
      // goes on. A folder that cannot be opened gives an empty list.
      if (stat((dir + "/" + n).c_str(), &st) != 0) continue;
      Entry en{n, S_ISDIR(st.st_mode), {}};
      Facts(st, &en.facts);
      out.push_back(en);
    }
    closedir(d);
    return out;
  }
  bool ReadWholeFile(const std::string& path, std::string* text) override {
    std::ifstream f(Native(path), std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *text = s.str();
    // An empty file is a success with empty text; only a read error on the stream gives false.
    return !f.bad();
  }

 private:
  // Windows paths the callers build ("...\INF\x.inf") name host folders here.
  static std::string Native(std::string p) {
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  static void Facts(const struct stat& st, FileFacts* f) {
    std::time_t t = st.st_mtime;
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    f->year = tm.tm_year + 1900;
    f->month = tm.tm_mon + 1;
    f->day = tm.tm_mday;
    f->size = static_cast<uint32_t>(st.st_size);
  }
};

}  // namespace

System& DefaultSystem() {
  static PosixSystem s;
  return s;
}

}  // namespace front
