// Version resources of files, for the Jet check.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/access/accessdb.h"

int CJetCheck::GetFileVer(const char* file, char* text, void* info) {
  // Both outputs are cleared before anything can fail. The text buffer needs 24 bytes: four
  // numbers of up to five digits, three dots and the NUL.
  std::memset(info, 0, sizeof(VS_FIXEDFILEINFO));
  text[0] = '\0';
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) return 0;
  std::vector<char> buf(size);
  if (!::GetFileVersionInfoA(file, 0, size, buf.data())) return 0;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!::VerQueryValueA(buf.data(), "\\", reinterpret_cast<void**>(&fixed), &len) || !fixed) return 0;
  // The pointer leads into buf, which is gone after the return, so the structure is copied out.
  std::memcpy(info, fixed, sizeof(VS_FIXEDFILEINFO));
  std::sprintf(text, "%d.%d.%d.%d", int(HIWORD(fixed->dwFileVersionMS)), int(LOWORD(fixed->dwFileVersionMS)),
               int(HIWORD(fixed->dwFileVersionLS)), int(LOWORD(fixed->dwFileVersionLS)));
  return 1;
}

int CJetCheck::GetSysFileVer(const char* name, char* text, void* info) {
  char dir[MAX_PATH];
  UINT n = ::GetSystemDirectoryA(dir, MAX_PATH);
  // For a buffer that is too small the call returns the size it needs, so a large n means dir was
  // not filled.
  if (n == 0 || n >= MAX_PATH) return 0;
  std::string path = std::string(dir) + "\\" + name;
  return GetFileVer(path.c_str(), text, info);
}
