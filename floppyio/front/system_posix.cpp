// Natively the folders come from sysroster's host and files from the file system.
#include <sys/stat.h>

#include <ctime>

#include "floppyio/front/front.h"
#include "sysroster/host.h"

namespace front {
namespace {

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
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::time_t t = st.st_mtime;
    std::tm tm{};
    localtime_r(&t, &tm);
    f->year = tm.tm_year + 1900;
    f->month = tm.tm_mon + 1;
    f->day = tm.tm_mday;
    f->size = static_cast<uint32_t>(st.st_size);
    return true;
  }
  std::string ExpandEnvironment(const std::string& text) override { return text; }
};

}  // namespace

System& DefaultSystem() {
  static PosixSystem s;
  return s;
}

}  // namespace front
