// The helpers that ask Windows: current folder, file presence, folders, file associations,
// DAO.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/pathutil.h"

std::string CurrentDirectory() {
  char buf[256] = {};
  DWORD n = ::GetCurrentDirectoryA(sizeof(buf) - 1, buf);
  if (n == 0 || n >= sizeof(buf)) return std::string();
  return std::string(buf, n);
}

void SetNativeCurrentDirectory(const std::string&) {}

int IsFileExist(const char* name) {
  HANDLE h = ::CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return 1;
  }
  // Not found, path not found and a bad name all mean absent; a file held open by
  // another program (sharing violation) is present.
  DWORD err = ::GetLastError();
  return (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME) ? 0 : 1;
}

int MakeDirTree(const char* path) {
  return MakeDirTreeWith(
      path,
      [](const std::string& p) { return ::GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; },
      [](const std::string& p) { return ::CreateDirectoryA(p.c_str(), nullptr) != FALSE; });
}

namespace {

bool ReadDefaultValue(HKEY root, const std::string& path, std::string& value) {
  // Open level by level, as a missing level must simply give "none".
  HKEY cur = root;
  bool opened = false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    std::string level = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    HKEY next;
    if (::RegOpenKeyExA(cur, level.c_str(), 0, KEY_READ, &next) != ERROR_SUCCESS) {
      if (opened) ::RegCloseKey(cur);
      return false;
    }
    if (opened) ::RegCloseKey(cur);
    cur = next;
    opened = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  char buf[1024] = {};
  DWORD size = sizeof(buf) - 1, type = 0;
  LONG r = ::RegQueryValueExA(cur, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  ::RegCloseKey(cur);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  buf[std::min<DWORD>(size, sizeof(buf) - 1)] = 0;
  value = buf;
  return true;
}

}  // namespace

char* GetAssocCommand(const char* fileType, HINSTANCE instance, HICON* icon) {
  if (icon) *icon = nullptr;
  std::string type(fileType ? fileType : "");
  std::string line;
  if (!ReadDefaultValue(HKEY_CLASSES_ROOT, type + "\\shell\\open\\command", line)) return nullptr;
  std::string command = AssocCommandFromLine(line);
  if (icon) {
    // The program part is between the first two quotes of the result.
    std::string program = command.substr(1, command.find('"', 1) - 1);
    HICON h = ::ExtractIconA(instance, program.c_str(), 0);
    if (h == reinterpret_cast<HICON>(1)) h = nullptr;  // "not an executable"
    if (!h) {
      std::string def;
      if (!ReadDefaultValue(HKEY_CLASSES_ROOT, type + "\\DefaultIcon", def)) return nullptr;
      size_t comma = def.find(',');
      if (comma != std::string::npos) {
        std::string file = def.substr(0, comma);
        h = ::ExtractIconA(instance, file.c_str(), std::atoi(def.c_str() + comma + 1));
        if (h == reinterpret_cast<HICON>(1)) h = nullptr;
      }
    }
    *icon = h;
  }
  char* out = new char[command.size() + 1];
  std::memcpy(out, command.c_str(), command.size() + 1);
  return out;
}

// The database engine is our own (platform/jet), linked into every program that reads or
// writes Access files: it is there whether or not Windows has DAO registered.
int IsDaoInstalled() { return 1; }
