/*
 * Answers the settings interface from the Win32 registry and folder calls. Each registry read or
 * write opens the product key afresh, works in a callback on the subkey's handle and closes both
 * chains before returning, so no handle or value is kept between calls. When a read fails, the
 * result is false and the caller's value is left untouched.
 */
#include <windows.h>

#include <algorithm>

#include "common/registry.h"
#include "common/settings.h"

namespace settings {

namespace {
// The length test spares a drive root: "C:\Temp\" loses its backslash, "C:\" keeps it.
std::string NoTrailingSlash(std::string s) {
  while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

class Win32Store : public Store {
 public:
  bool GetDword(const char* subkey, const char* name, uint32_t* value) override {
    bool ok = false;
    WithKey(subkey, [&](HKEY k) {
      DWORD type = 0, v = 0, n = sizeof v;
      if (::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &n) ==
              ERROR_SUCCESS && type == REG_DWORD) {
        *value = v;
        ok = true;
      }
    });
    return ok;
  }
  bool GetString(const char* subkey, const char* name, std::string* value) override {
    bool ok = false;
    WithKey(subkey, [&](HKEY k) {
      DWORD type = 0, n = 0;
      if (::RegQueryValueExA(k, name, nullptr, &type, nullptr, &n) != ERROR_SUCCESS ||
          (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
      std::string buf(n + 1, '\0');
      if (::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &n) !=
          ERROR_SUCCESS)
        return;
      // The count includes a stored NUL: "abc" normally reads as 4 bytes, and the loop below trims
      // it to 3.
      buf.resize(std::min<size_t>(n, buf.size()));
      while (!buf.empty() && buf.back() == '\0') buf.pop_back();
      *value = buf;
      ok = true;
    });
    return ok;
  }
  bool SetString(const char* subkey, const char* name, const std::string& value) override {
    bool ok = false;
    WithKey(subkey, [&](HKEY k) {
      ok = ::RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    });
    return ok;
  }
  std::string WindowsFolder() override {
    char buf[MAX_PATH + 1] = {};
    ::GetWindowsDirectoryA(buf, MAX_PATH);
    return NoTrailingSlash(buf);
  }
  std::string TempFolder() override {
    char buf[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, buf);
    return NoTrailingSlash(buf);
  }
  bool IsNT() override { return (::GetVersion() & 0x80000000u) == 0; }

 private:
  // The product key as the registry routines find it (tests may move it).
  template <typename F>
  static void WithKey(const char* subkey, F&& f) {
    // RegKeyTryOpenProduct, unlike RegKeyOpenProduct, does not end the program. With no product
    // key or subkey f is not run, and the caller's ok stays false.
    regkey_s* product = RegKeyTryOpenProduct();
    regkey_s* sub = RegKeyOpenSub(product, subkey, 0);
    if (sub) f(sub->key[sub->depth]);
    RegKeyClose(sub);
    RegKeyClose(product);
  }
};
}  // namespace

Store& SystemStore() {
  static Win32Store store;
  return store;
}

}  // namespace settings
