// SETUPAPI.DLL by full path from the system folder, its four calls looked up by name.
#include <windows.h>

#include <string>

#include "floppyio/front/setupapi.h"

namespace front {
namespace {
// Loads the system's installer library and keeps its handle here until UnbindSystemSetupApi frees
// it. The caller's table is filled only once all four names are found, so a failed bind leaves it
// untouched.
HMODULE g_lib = nullptr;
}

bool BindSystemSetupApi(SetupApi* api) {
  char dir[MAX_PATH];
  UINT n = GetSystemDirectoryA(dir, MAX_PATH);
  // When the buffer is too small, the call returns the size it needs, hence the upper test.
  if (n == 0 || n >= MAX_PATH) return false;
  std::string path = std::string(dir, n) + "\\SETUPAPI.DLL";
  g_lib = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!g_lib) return false;
  auto get = [](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(g_lib, name));
  };
  // The A variants match the table's char strings; the order here is the order of the assignments
  // below.
  void* p[4] = {get("SetupDiGetClassDevsA"), get("SetupDiEnumDeviceInfo"),
                get("SetupDiDestroyDeviceInfoList"), get("SetupDiGetDeviceRegistryPropertyA")};
  for (void* q : p) {
    if (!q) {
      FreeLibrary(g_lib);
      g_lib = nullptr;
      return false;
    }
  }
  api->getClassDevs = reinterpret_cast<decltype(api->getClassDevs)>(p[0]);
  api->enumDeviceInfo = reinterpret_cast<decltype(api->enumDeviceInfo)>(p[1]);
  api->destroy = reinterpret_cast<decltype(api->destroy)>(p[2]);
  api->getProperty = reinterpret_cast<decltype(api->getProperty)>(p[3]);
  return true;
}

void UnbindSystemSetupApi() {
  if (g_lib) FreeLibrary(g_lib);
  g_lib = nullptr;
}

}  // namespace front
