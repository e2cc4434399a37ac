#include "platterlib/pcfile/msfile.h"

extern "C" int16_t ms_chk(const char* name) {
  if (!name) return 0;
  osfile::Handle h = osfile::Open(name, osfile::kOpenExisting, osfile::kGenericRead);
  if (h) {
    osfile::Close(h);
    return 1;
  }
  // As on Windows: only a missing file (or folder, or an impossible name) is absent; a
  // file that cannot be opened for another reason is there.
  uint32_t err = osfile::LastError();
  return err == osfile::kErrFileNotFound || err == osfile::kErrPathNotFound || err == osfile::kErrInvalidName ? 0 : 1;
}
