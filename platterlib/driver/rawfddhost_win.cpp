// The binding's view of a Windows PC: version, registry, the installed floppy driver,
// message boxes and the driver libraries in the program's folder.
#include <windows.h>

#include <string>

#include "common/registry.h"
#include "platterlib/driver/rawfddbind.h"

namespace rawfddio {
namespace {

class WinHost : public DriverHost {
 public:
  int WindowsCode() override { return WindowsCodeOfVersion(::GetVersion()); }

  bool ReadConfig(uint32_t* dll, uint32_t* mtype) override {
    regkey_s* product = RegKeyTryOpenProduct();
    if (!product) return false;
    regkey_s* config = RegKeyOpenSub(product, "Config", 0);
    *dll = RegKeyGetDword(config, "Dll");
    *mtype = RegKeyGetDword(config, "MTYPE");
    delete[] RegKeyGetStr(config, "SysDir");  // read as the setup program leaves it; not used
    RegKeyClose(config);
    RegKeyClose(product);
    return true;
  }

  uint32_t ConvertPC98() override {
    regkey_s* product = RegKeyTryOpenProduct();
    regkey_s* convert = RegKeyOpenSub(product, "Convert", 0);
    uint32_t v = RegKeyGetDword(convert, "PC98");
    RegKeyClose(convert);
    RegKeyClose(product);
    return v;
  }

  int FloppyDriverKind() override { return GetFloppyDriverKind(); }
  int FdcMachineType() override { return GetFdcMachineType(); }
  int OmachineType() override { return ReadOmachineType(); }
  int KeyboardSubtype() override { return ::GetKeyboardType(1); }

  void ShowMessage(const char* text, const char* caption) override {
    ::MessageBoxA(nullptr, text, caption, MB_OK);
  }

  // By full path from the program's folder, never by the search order.
  void* Load(int number) override {
    const char* file = LibraryFileName(number);
    if (!file) return nullptr;
    char exe[MAX_PATH * 2];
    DWORD n = ::GetModuleFileNameA(nullptr, exe, sizeof(exe));
    if (n == 0 || n >= sizeof(exe)) return nullptr;
    std::string path(exe, n);
    size_t slash = path.find_last_of("\\/");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + file;
    return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }

  EntryPoint Find(void* module, const char* name) override {
    return reinterpret_cast<EntryPoint>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }

  void Free(void* module) override { ::FreeLibrary(static_cast<HMODULE>(module)); }
};

}  // namespace

DriverHost& DefaultHost() {
  static WinHost host;
  return host;
}


}  // namespace rawfddio
