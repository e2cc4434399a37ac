// Natively the system is a folder: VELMORA_WINDIR (or one under the temporary folder)
// stands for the Windows folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "sysroster/host_file.h"

namespace sysroster {

Host& SystemHost() {
  static FileHost h = [] {
    FileHost f;
    const char* w = std::getenv("VELMORA_WINDIR");
    std::string tmp = std::filesystem::temp_directory_path().string();
    f.windowsDir = w && *w ? w : tmp + "/velmora-windows";
    f.systemDir = f.windowsDir + "/SYSTEM32";
    f.tempDir = tmp;
    f.desktopDir = f.windowsDir + "/Desktop";
    f.programFile = "/proc/self/exe";
    f.libraryFile = f.windowsDir + "/SYSROSTER.DLL";
    f.processId = static_cast<uint32_t>(getpid());
    return f;
  }();
  return h;
}

}  // namespace sysroster
