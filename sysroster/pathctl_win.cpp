// The shell's part of CPathCtl: display and type names, icon extraction.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "sysroster/pathctl.h"

namespace sysroster {

// The size must be at least 1, since size - 1 would wrap at 0. Longer names are cut: with size 8,
// seven bytes and the terminator are written. On failure out is left untouched.
bool ShellName(const char* path, bool typeName, char* out, size_t size) {
  SHFILEINFOA fi{};
  if (!SHGetFileInfoA(path, 0, &fi, sizeof fi, typeName ? SHGFI_TYPENAME : SHGFI_DISPLAYNAME))
    return false;
  const char* s = typeName ? fi.szTypeName : fi.szDisplayName;
  size_t n = std::min(std::strlen(s), size - 1);
  std::memcpy(out, s, n);
  out[n] = 0;
  return true;
}

int ExtractShellIcon(const char* iconFile, int index, int size, bool large, void* extractor,
                IconHandle* out) {
  *out = nullptr;
  // S_FALSE (already initialized on this thread) counts as success and needs its own
  // CoUninitialize; a failed call must not be balanced, hence the SUCCEEDED tests below.
  HRESULT init = CoInitialize(nullptr);
  IExtractIconA* ex = static_cast<IExtractIconA*>(extractor);
  bool created = false;
  if (!ex) {
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IExtractIconA, reinterpret_cast<void**>(&ex))))
      ex = nullptr;
    created = ex != nullptr;
  }
  if (!ex) {
    if (SUCCEEDED(init)) CoUninitialize();
    return 4;
  }
  HICON big = nullptr, small = nullptr;
  // The low word of the size argument is the large-icon size, so the wanted size arrives in big
  // even for a small icon.
  if (SUCCEEDED(ex->Extract(iconFile, static_cast<UINT>(index), &big, &small,
                            MAKELONG(size, 0)))) {
    if (small) ::DestroyIcon(small);
    *out = big;
  } else if (ExtractIconExA(iconFile, index, &big, &small, 1) > 0) {
    *out = large ? big : small;
    HICON other = large ? small : big;
    if (other) ::DestroyIcon(other);
  }
  // An extractor passed in still belongs to the caller; only one created here is released.
  if (created) ex->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return 0;
}

void DestroyIconHandle(IconHandle h) {
  if (h) ::DestroyIcon(static_cast<HICON>(h));
}

}  // namespace sysroster
