#include <windows.h>

#include "common/osfile.h"

namespace osfile {

uint32_t LastError() { return ::GetLastError(); }
void SetLastError(uint32_t err) { ::SetLastError(err); }

Handle Open(const char* name, uint32_t disposition, uint32_t access) {
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, FALSE};  // not inherited by children
  HANDLE h = ::CreateFileA(name, access, 0, &sa, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return h;
}

uint32_t Seek(Handle h, int32_t offset, uint32_t moveMethod) {
  return ::SetFilePointer(h, offset, nullptr, moveMethod);
}

bool Read(Handle h, void* buf, uint32_t n, uint32_t* done) {
  DWORD got = 0;
  BOOL ok = ::ReadFile(h, buf, n, &got, nullptr);
  *done = got;
  return ok != FALSE;
}

bool Write(Handle h, const void* buf, uint32_t n, uint32_t* done) {
  DWORD put = 0;
  BOOL ok = ::WriteFile(h, buf, n, &put, nullptr);
  *done = put;
  return ok != FALSE;
}

void Close(Handle h) {
  if (h) ::CloseHandle(h);
}

}  // namespace osfile
