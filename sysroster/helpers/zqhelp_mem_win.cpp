// Blocks of movable global memory, locked for their whole life; the handle is found again
// from the pointer when a block is resized or freed.
#include <windows.h>

#include "sysroster/helpers/zqhelp.h"

namespace zqhelp_detail {
void CountUp();
void CountDown();
}  // namespace zqhelp_detail

extern "C" {

void* memAlloc(uint32_t count, uint32_t size) {
  zqhelp_detail::CountUp();
  uint64_t bytes = static_cast<uint64_t>(count) * size;
  if (bytes > 0xFFFFFFFFull) return nullptr;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) GlobalFree(h);
  return p;
}

void* memReAlloc(void* p, uint32_t, uint32_t newSize) {
  if (!p) return nullptr;
  HGLOBAL h = GlobalHandle(p);
  if (!h) return nullptr;
  GlobalUnlock(h);
  HGLOBAL n = GlobalReAlloc(h, newSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!n) {
    GlobalLock(h);  // the old block stays valid
    return nullptr;
  }
  return GlobalLock(n);
}

void* memFree(void* p) {
  if (!p) return nullptr;
  zqhelp_detail::CountDown();
  HGLOBAL h = GlobalHandle(p);
  if (!h) return p;
  GlobalUnlock(h);
  return GlobalFree(h) ? p : nullptr;
}

}  // extern "C"

namespace zqhelp {

namespace {
class WinFolderFs : public FolderFs {
 public:
  Kind Look(const char* path) override {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(path, &fd);
    if (h == INVALID_HANDLE_VALUE) return kNone;
    FindClose(h);
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kFolder : kFile;
  }
  void MakeFolder(const char* path) override { CreateDirectoryA(path, nullptr); }
};
}  // namespace

FolderFs& SystemFolderFs() {
  static WinFolderFs fs;
  return fs;
}

}  // namespace zqhelp
