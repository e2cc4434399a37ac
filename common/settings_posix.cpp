// Natively there is no registry: the product key is empty and the folders are the POSIX
// temporary folder.
#include <cstdlib>

#include "common/settings.h"

namespace settings {

namespace {
class PosixStore : public MemoryStore {
 public:
  PosixStore() {
    const char* t = std::getenv("TMPDIR");
    tempFolder = t && *t ? t : "/tmp";
    while (tempFolder.size() > 1 && tempFolder.back() == '/') tempFolder.pop_back();
    windowsFolder = tempFolder;
  }
};
}  // namespace

Store& SystemStore() {
  static PosixStore store;
  return store;
}

}  // namespace settings
