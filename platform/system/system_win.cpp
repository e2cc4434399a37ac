// The real calls.
#include <windows.h>

#include "platform/system/system.h"

namespace sysapi {
namespace {

class WinSystem : public System {
 public:
  WinVersion Version() override {
    OSVERSIONINFOA v{};
    // GetVersionExA requires the structure size to be set beforehand, as it tells the call which
    // layout it was given.
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&v);
#pragma GCC diagnostic pop
    return {v.dwPlatformId == VER_PLATFORM_WIN32_NT, v.dwMajorVersion, v.dwMinorVersion};
  }
  uint32_t KeyboardSubtype() override { return static_cast<uint32_t>(GetKeyboardType(1)); }
  std::string SystemFolder() override {
    char buf[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(buf, MAX_PATH);
    // On success n is the length without the terminator; if the buffer is too small it is the size
    // needed, so n of MAX_PATH or more means buf holds no usable path.
    return n && n < MAX_PATH ? std::string(buf, n) : std::string();
  }
  bool SetNormalAttributes(const std::string& path) override {
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  bool CopyOver(const std::string& from, const std::string& to) override {
    const std::string tmp = to + ".~new";
    // FALSE lets the copy replace a temporary file left by an earlier run. The target itself
    // changes only in the move.
    if (CopyFileA(from.c_str(), tmp.c_str(), FALSE) &&
        MoveFileExA(tmp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DeleteFileA(tmp.c_str());
    return false;
  }
  bool WriteOver(const std::string& to, const std::vector<uint8_t>& bytes) override {
    const std::string tmp = to + ".~new";
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
              done == bytes.size();
    ok = FlushFileBuffers(h) && ok;
    ok = CloseHandle(h) && ok;
    // The handle was opened with no sharing, so it must be closed before the file can be moved.
    if (ok) ok = MoveFileExA(tmp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileA(tmp.c_str());
    return ok;
  }
  bool Delete(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }
  PrivilegeStep EnableShutdownPrivilege() override {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
      return kOpenToken;
    TOKEN_PRIVILEGES tp{};
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid)) {
      CloseHandle(token);
      return kLookup;
    }
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges can return success without granting the privilege and reports that
    // only through the last error. The code is therefore cleared first and read before
    // CloseHandle, which could change it.
    SetLastError(ERROR_SUCCESS);
    BOOL ok = AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    DWORD err = GetLastError();
    CloseHandle(token);
    return ok && err == ERROR_SUCCESS ? kPrivOk : kAdjust;
  }
  // Success means only that the shutdown has been started, not that it has finished. On NT the
  // caller needs EnableShutdownPrivilege to have succeeded first.
  bool Restart() override { return ExitWindowsEx(EWX_REBOOT, 0) != 0; }
};

}  // namespace

System& RealSystem() {
  static WinSystem sys;
  return sys;
}

std::string DefaultSettingsPath() {
  char buf[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  // A path that does not fit is cut and n comes back as MAX_PATH, so that case gives no settings
  // path rather than a wrong one.
  if (!n || n >= MAX_PATH) return std::string();
  std::string p(buf, n);
  size_t s = p.find_last_of("\\/");
  // Keeps the separator: for C:\app\x.exe the last one is at 6, so the first 7 characters stay and
  // the result is C:\app\system.ini.
  return (s == std::string::npos ? std::string() : p.substr(0, s + 1)) + "system.ini";
}

}  // namespace sysapi
