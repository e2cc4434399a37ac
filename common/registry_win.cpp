// Registry key chains, the product key and the machine type (zqlib.ini and the floppy
// driver service).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/cp932.h"
#include "common/registry.h"

namespace {

const RegistryPlaces kDefaultPlaces = {
    "Software\\Velmora 32A",
    HKEY_LOCAL_MACHINE,
    HKEY_CURRENT_USER,
    HKEY_LOCAL_MACHINE,
    "SYSTEM\\CurrentControlSet\\Services\\Flpydisk",
    "zqlib.ini",
};

// The struct is copied with its pointers only, so strings given to SetRegistryPlaces must stay
// alive until the places are replaced or reset.
RegistryPlaces g_places = kDefaultPlaces;

// Closes the deepest level first and stops at handle 1: handle 0 belongs to whoever opened the
// chain, be it a predefined root or another chain's current key.
void CloseLevels(regkey_s* chain) {
  for (uint32_t i = chain->depth; i >= 1; --i) {
    ::RegCloseKey(chain->key[i]);
    chain->key[i] = nullptr;
  }
  chain->depth = 0;
}

// With create set, a level that already exists is opened, not replaced. A key reached only by the
// second, read-only try still counts as opened, but storing a value through it later fails.
HKEY OpenLevel(HKEY parent, const std::string& name, bool create) {
  HKEY key = nullptr;
  // Full access first; read access is enough for callers that only read.
  for (REGSAM sam : {static_cast<REGSAM>(KEY_ALL_ACCESS), static_cast<REGSAM>(KEY_READ)}) {
    LONG r;
    if (create) {
      DWORD disp = 0;
      r = ::RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam,
                            nullptr, &key, &disp);
    } else {
      r = ::RegOpenKeyExA(parent, name.c_str(), 0, sam, &key);
    }
    if (r == ERROR_SUCCESS) return key;
  }
  return nullptr;
}

// The service key's ImagePath, or none.
struct ServiceKey {
  regkey_s* chain = nullptr;
  char* imagePath = nullptr;
  // Both members stay null when the key does not open, so callers test chain before imagePath. The
  // destructor releases both, which lets the functions below return early.
  ServiceKey() {
    chain = RegKeyOpen(g_places.serviceRoot, g_places.servicePath, 0);
    if (chain) imagePath = RegKeyGetStr(chain, "ImagePath");
  }
  ~ServiceKey() {
    delete[] imagePath;
    RegKeyClose(chain);
  }
};

}  // namespace

const RegistryPlaces& DefaultRegistryPlaces() { return kDefaultPlaces; }
void SetRegistryPlaces(const RegistryPlaces& places) { g_places = places; }
void ResetRegistryPlaces() { g_places = kDefaultPlaces; }

regkey_s* RegKeyOpen(HKEY root, const char* path, int create) {
  if (!root) return nullptr;
  return RegKeyOpenPath(root, path, create);
}

// The new chain borrows the current key of the given one as its handle 0 and never closes it, so
// each chain needs its own RegKeyClose.
regkey_s* RegKeyOpenSub(regkey_s* chain, const char* path, int create) {
  if (!chain) return nullptr;
  return RegKeyOpenPath(chain->key[chain->depth], path, create);
}

// Opens the path one level at a time, each under the handle before it: "Software\Velmora 32A"
// gives handle 1 for Software, handle 2 for Velmora 32A and depth 2. A level that fails, or one
// past the 255th, closes those opened so far and gives null; keys already created stay in the
// registry.
regkey_s* RegKeyOpenPath(HKEY root, const char* path, int create) {
  auto* chain = new regkey_s{};
  chain->key[0] = root;
  // A backslash at the end makes the last level end like the others.
  std::string copy = path ? path : "";
  copy.push_back('\\');
  std::string level;
  const char* p = copy.c_str();
  while (*p) {
    // Some Shift-JIS trail bytes equal the backslash: 表 is 95 5C. Stepping over the character
    // whole keeps such a name in one level.
    size_t n = cp932::CharLen(p);
    // The appended backslash is never a trail byte: a lone lead byte at the end of the
    // path must not swallow it and so drop the last level.
    if (n == 2 && p[2] == 0) n = 1;
    if (n == 1 && *p == '\\') {
      HKEY next = chain->depth < kRegKeyMaxLevels
                      ? OpenLevel(chain->key[chain->depth], level, create != 0)
                      : nullptr;
      if (!next) {
        CloseLevels(chain);
        delete chain;
        return nullptr;
      }
      chain->key[++chain->depth] = next;
      level.clear();
    } else {
      level.append(p, n);
    }
    p += n;
  }
  return chain;
}

void RegKeyClose(regkey_s* chain) {
  if (!chain) return;
  CloseLevels(chain);
  delete chain;
}

char* RegKeyGetStr(regkey_s* chain, const char* name) {
  if (!chain) return nullptr;
  HKEY key = chain->key[chain->depth];
  DWORD size = 0, type = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return nullptr;
  // One byte more than stored: a value written without its NUL still ends.
  char* buf = new char[size + 1];
  DWORD got = size;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &got) !=
          ERROR_SUCCESS ||
      got > size) {
    delete[] buf;
    return nullptr;
  }
  buf[got] = 0;
  return buf;
}

uint32_t RegKeyGetDword(regkey_s* chain, const char* name) {
  if (!chain) return 0;
  HKEY key = chain->key[chain->depth];
  DWORD size = 0, type = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
  if (size > 4) return 0;
  // A value stored in fewer than 4 bytes fills the low ones and the rest stay zero. Zero is also
  // the answer for a failure, so a stored 0 cannot be told from a missing value.
  uint32_t value = 0;
  DWORD got = sizeof(value);
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &got) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

int RegKeySetStr(regkey_s* chain, const char* name, const char* value) {
  if (!chain || !value) return 0;
  return ::RegSetValueExA(chain->key[chain->depth], name, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

int RegKeySetDword(regkey_s* chain, const char* name, uint32_t value) {
  if (!chain) return 0;
  DWORD v = value;
  return ::RegSetValueExA(chain->key[chain->depth], name, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&v), sizeof(v)) == ERROR_SUCCESS;
}

regkey_s* RegKeyTryOpenProduct() {
  regkey_s* chain = RegKeyOpen(g_places.productRootFirst, g_places.productPath, 0);
  if (!chain) chain = RegKeyOpen(g_places.productRootSecond, g_places.productPath, 0);
  return chain;
}

regkey_s* RegKeyOpenProduct() {
  regkey_s* chain = RegKeyTryOpenProduct();
  if (chain) return chain;
  ::MessageBoxA(::GetForegroundWindow(),
                "レジストリに必要な情報が存在しません\nVelmora32 を再インストールして下さい。",
                "エラー", MB_ICONHAND | MB_SYSTEMMODAL);
  ::ExitProcess(10);
}

char* GetConfigMachine() {
  regkey_s* product = RegKeyOpenProduct();
  regkey_s* config = RegKeyOpenSub(product, "Config", 0);
  char* machine = RegKeyGetStr(config, "Machine");
  RegKeyClose(config);
  RegKeyClose(product);
  return machine;
}

int ReadOmachineType() {
  return static_cast<int>(::GetPrivateProfileIntA("PC_TYPE_14", "OmachineType", 0, g_places.iniFile));
}

int WriteOmachineType(int type) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", type);
  ::WritePrivateProfileStringA("PC_TYPE_15", "OmachineType", text, g_places.iniFile);
  return ::WritePrivateProfileStringA("PC_TYPE_14", "OmachineType", text, g_places.iniFile) != FALSE;
}

// The number comes from the ini file; the service key only confirms it. Without the key the result
// is -1, with another driver's ImagePath -3, with FDCType missing or zero -4. A service key with
// no ImagePath skips both checks.
int GetFdcMachineType() {
  int type = ReadOmachineType();
  ServiceKey service;
  if (!service.chain) return -1;
  if (service.imagePath) {
    if (!ImagePathIsZqflpy(service.imagePath)) return -3;
    if (RegKeyGetDword(service.chain, "FDCType") == 0) return -4;
  }
  return type;
}

int SetFdcMachineType(int type) {
  // Machine types run from 0 to 9999; a negative one is out of range as well.
  if (type > 9999 || type < 0) return -4;
  // The ini file is written before the service is looked at, so it keeps the new type even when
  // -1, -3 or -4 follows below. A failed ini write shows as -5 only if none of those comes first.
  int result = WriteOmachineType(type) ? 0 : -5;
  ServiceKey service;
  if (!service.chain) return -1;
  if (service.imagePath) {
    if (!ImagePathIsZqflpy(service.imagePath)) return -3;
    if (!RegKeySetDword(service.chain, "FDCType", static_cast<uint32_t>(type))) return -4;
  }
  return result;
}

int GetFloppyDriverKind() {
  ServiceKey service;
  if (!service.chain) return -1;
  // A null imagePath gives 4, the kind for a missing path.
  return FloppyDriverKindOfImagePath(service.imagePath);
}
