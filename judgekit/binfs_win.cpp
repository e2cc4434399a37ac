/*
 * Compares two paths by volume serial number and file index, each fetched through a handle that
 * Identity opens and closes. A null or unopenable path answers false.
 */
#include <windows.h>

#include "judgekit/binarc.h"

namespace judgekit::arc {

namespace {
bool Identity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
  // Access 0 asks for attributes only, and the backup flag lets directories open too.
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BOOL ok = GetFileInformationByHandle(h, info);
  CloseHandle(h);
  return ok != 0;
}
}  // namespace

bool SameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  if (!a || !b || !Identity(a, &ia) || !Identity(b, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace judgekit::arc
