// The floppy driver binding of the media tests, set up as an installation leaves it: the
// product's Config value Dll (under the current user) and the floppy driver's service key.
#pragma once
#include <windows.h>

#include <optional>

#include "testsupport/gui/winfixture.h"

namespace toolmediatest {

constexpr DWORD kDll = 9999;  // the driver chosen by the Windows version, as the set-up leaves it
constexpr char kImage[] = "System32\\DRIVERS\\flpydisk.sys";
constexpr char kConfig[] = "Software\\Velmora 32A\\Config";
constexpr char kService[] = "SYSTEM\\CurrentControlSet\\Services\\Flpydisk";

// The two values for the fixture's lifetime. A run killed before its tear-down leaves them
// behind, and the values taken as "before" would then be put back after every later run
// (the other tests of the process expect no driver: a bound driver answers ready for a
// unit without an image). So what no installation writes is cleared first: the user's Dll
// always (tools/wine-install writes the machine's), the service key's ImagePath when the
// prefix holds no installation (no product PATH of the machine).
struct DriverBinding {
  DriverBinding() {
    testsupport::DeleteRegValue(HKEY_CURRENT_USER, kConfig, "Dll");
    HKEY k = nullptr;
    const bool installed = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfig, 0, KEY_READ, &k) == ERROR_SUCCESS &&
                           RegQueryValueExA(k, "PATH", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (k) RegCloseKey(k);
    if (!installed) {
      testsupport::DeleteRegValue(HKEY_LOCAL_MACHINE, kService, "ImagePath");
      DWORD subkeys = 1, values = 1;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kService, 0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(k);
        if (subkeys == 0 && values == 0) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kService);
      }
    }
    dll.emplace(HKEY_CURRENT_USER, kConfig, "Dll", REG_DWORD, &kDll, sizeof kDll);
    service.emplace(HKEY_LOCAL_MACHINE, kService, "ImagePath", REG_SZ, kImage, sizeof kImage);
  }
  // The service value first, as it was set last.
  ~DriverBinding() {
    service.reset();
    dll.reset();
  }
  std::optional<testsupport::ScopedRegValue> dll, service;
};

}  // namespace toolmediatest
