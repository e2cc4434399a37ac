#include "sysroster/host.h"

#include "sysroster/helpers/zqhelp.h"

namespace sysroster {

Host& SystemHost();  // host_win.cpp, or the file host natively

namespace {

Host* g_host = nullptr;

// makeDirAll of the helper module asks the host, so folders are made where the host says.
class HostFolders : public zqhelp::FolderFs {
 public:
  Kind Look(const char* path) override {
    switch (GetHost().Look(path)) {
      case Host::kFile: return kFile;
      case Host::kFolder: return kFolder;
      default: return kNone;
    }
  }
  void MakeFolder(const char* path) override { GetHost().MakeFolder(path); }
};

void InstallFolders() {
  static HostFolders folders;
  static bool done = false;
  if (!done) {
    done = true;
    zqhelp::SetFolderFs(&folders);
  }
}

}  // namespace

Host& GetHost() {
  InstallFolders();
  return g_host ? *g_host : SystemHost();
}

void SetHost(Host* h) {
  InstallFolders();
  g_host = h;
}

}  // namespace sysroster
