// FLOPIO32.DLL's entry point: binds the back end of the running Windows version, loaded by
// full path from this library's folder; the load fails when any of the 25 names is missing.
#include <windows.h>

#include <string>

#include "floppyio/front/front.h"

namespace {

HMODULE g_backEnd = nullptr;

void* Lookup(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::string Folder(HINSTANCE self) {
  char b[MAX_PATH];
  DWORD n = GetModuleFileNameA(self, b, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string p(b, n);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(self);
    std::string folder = Folder(self);
    if (folder.empty()) return FALSE;
    std::string path = folder + front::BackEndName();
    g_backEnd = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!g_backEnd) return FALSE;
    if (!front::BindByNames(Lookup, g_backEnd)) {
      FreeLibrary(g_backEnd);
      g_backEnd = nullptr;
      return FALSE;
    }
  } else if (reason == DLL_PROCESS_DETACH) {
    if (g_backEnd) FreeLibrary(g_backEnd);
    g_backEnd = nullptr;
  }
  return TRUE;
}
