#include <windows.h>

#include "common/osfile.h"

namespace osfile {

uint32_t LastError() { return ::GetLastError(); }
void SetLastError(uint32_t err) { ::SetLastError(err); }

Handle Open(const char* name, uint32_t disposition, uint32_t access) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, FALSE};  // not inherited by children
  // No sharing, except that readers share with readers: two programs reading one table
  // must not refuse each other, while a writer still gets the file to itself.
  DWORD share = (access & kGenericWrite) ? 0 : FILE_SHARE_READ;
  HANDLE h = ::CreateFileA(name, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return h;
}

// As SetFilePointer without a high part is documented: a position that needs more than 32
// bits fails and the position stays (Wine would answer its low half).
uint32_t Seek(Handle h, int32_t offset, uint32_t moveMethod) {
  LARGE_INTEGER zero = {}, was, d, now;
  if (!::SetFilePointerEx(h, zero, &was, FILE_CURRENT)) return kInvalid;
  d.QuadPart = offset;
  if (!::SetFilePointerEx(h, d, &now, moveMethod)) return kInvalid;
  if (static_cast<uint64_t>(now.QuadPart) >= kInvalid) {
    ::SetFilePointerEx(h, was, nullptr, FILE_BEGIN);
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return kInvalid;
  }
  ::SetLastError(0);
  return static_cast<uint32_t>(now.QuadPart);
}

bool Seek64(Handle h, int64_t offset, uint32_t moveMethod, uint64_t* pos) {
  LARGE_INTEGER d, out;
  d.QuadPart = offset;
  if (!::SetFilePointerEx(h, d, &out, moveMethod)) return false;
  if (pos) *pos = static_cast<uint64_t>(out.QuadPart);
  return true;
}

namespace {
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}
}  // namespace

bool ReadAt(Handle h, uint64_t offset, void* buf, uint32_t n, uint32_t* done) {
  if (InjectFault(kOpRead)) {
    *done = 0;
    return false;
  }
  OVERLAPPED o = At(offset);
  DWORD got = 0;
  BOOL ok = ::ReadFile(h, buf, n, &got, &o);
  *done = got;
  // At or past the end a read with an offset reports EOF; like a plain read it moved nothing.
  if (!ok && ::GetLastError() == ERROR_HANDLE_EOF) {
    ::SetLastError(0);
    return true;
  }
  return ok != FALSE;
}

bool WriteAt(Handle h, uint64_t offset, const void* buf, uint32_t n, uint32_t* done) {
  if (InjectFault(kOpWrite)) {
    *done = 0;
    return false;
  }
  OVERLAPPED o = At(offset);
  DWORD put = 0;
  BOOL ok = ::WriteFile(h, buf, n, &put, &o);
  *done = put;
  return ok != FALSE;
}

bool Read(Handle h, void* buf, uint32_t n, uint32_t* done) {
  if (InjectFault(kOpRead)) {
    *done = 0;
    return false;
  }
  DWORD got = 0;
  BOOL ok = ::ReadFile(h, buf, n, &got, nullptr);
  *done = got;
  return ok != FALSE;
}

bool Write(Handle h, const void* buf, uint32_t n, uint32_t* done) {
  if (InjectFault(kOpWrite)) {
    *done = 0;
    return false;
  }
  DWORD put = 0;
  BOOL ok = ::WriteFile(h, buf, n, &put, nullptr);
  *done = put;
  return ok != FALSE;
}

bool Flush(Handle h) {
  if (InjectFault(kOpFlush)) return false;
  return ::FlushFileBuffers(h) != FALSE;
}

bool Close(Handle h) {
  if (!h) return true;
  if (InjectFault(kOpClose)) {
    DWORD keep = ::GetLastError();
    ::CloseHandle(h);
    ::SetLastError(keep);
    return false;
  }
  return ::CloseHandle(h) != FALSE;
}

bool MoveOver(const char* from, const char* to) {
  if (InjectFault(kOpRename)) return false;
  return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool Remove(const char* name) { return ::DeleteFileA(name) != FALSE; }

}  // namespace osfile
