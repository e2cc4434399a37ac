/*
 * Carries out the process, token and registry requests of the core through the ANSI Win32 calls. A
 * program is either run to its end in RunAndWait or started hidden, in which case its handle stays
 * in started_ for StartedEnded to poll, until the next StartHidden or the destructor closes it.
 * The rights check enables two privileges on the process's own token and then restores it. The
 * registry class keeps one open key between Open and Close, and Read and Write give false without
 * it.
 */
#include "modelpick/core/system_win.h"

#include <windows.h>

#include <vector>

#include "modelpick/core/environment.h"

namespace modelpick {

const char kFlpydiskServiceKey[] = "SYSTEM\\CurrentControlSet\\Services\\Flpydisk";

bool WinSystemOps::RunAndWait(const std::string& path, uint32_t* exitCode) {
  *exitCode = 0;
  // The application by its full path; the command line names it quoted and nothing else.
  std::string line = "\"" + path + "\"";
  // CreateProcessA takes the command line as a non-const buffer, so it gets its own terminated
  // copy.
  std::vector<char> cmd(line.begin(), line.end());
  cmd.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return false;
  // Closing a handle does not stop what it refers to; both handles must be closed here or they
  // leak.
  CloseHandle(pi.hThread);
  // The process's end, not its exit code, tells when it is done (it may end with 259).
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  bool ok = GetExitCodeProcess(pi.hProcess, &code) != 0;
  CloseHandle(pi.hProcess);
  *exitCode = code;
  // A failed exit code query also gives false, and RunFlpydi then returns 0 as if nothing had
  // started.
  return ok;
}

WinSystemOps::~WinSystemOps() {
  if (started_) CloseHandle(static_cast<HANDLE>(started_));
}

bool WinSystemOps::StartHidden(const std::string& path) {
  // One program is tracked at a time. Clearing started_ before the start means that after a failed
  // start StartedEnded gives true.
  if (started_) CloseHandle(static_cast<HANDLE>(started_));
  started_ = nullptr;
  std::string line = "\"" + path + "\"";
  std::vector<char> cmd(line.begin(), line.end());
  cmd.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  // wShowWindow is ignored without this flag.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return false;
  CloseHandle(pi.hThread);
  started_ = pi.hProcess;
  return true;
}

// The zero timeout makes this a poll. A failed wait also counts as ended, so the loop in
// HardwareSearch9x does not go on forever because of it.
bool WinSystemOps::StartedEnded() {
  return !started_ || WaitForSingleObject(static_cast<HANDLE>(started_), 0) != WAIT_TIMEOUT;
}

namespace {

// Enables one privilege; the state before goes to *before. False when the token lacks it.
bool Enable(HANDLE token, const char* name, TOKEN_PRIVILEGES* before) {
  TOKEN_PRIVILEGES tp = {};
  if (!LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid)) return false;
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  DWORD size = sizeof *before;
  // AdjustTokenPrivileges can report success without granting the privilege, so the last error
  // decides.
  SetLastError(0);
  if (!AdjustTokenPrivileges(token, FALSE, &tp, sizeof *before, before, &size)) return false;
  // ERROR_NOT_ALL_ASSIGNED: the account does not hold the privilege.
  return GetLastError() == 0;
}

// The count is 0 when Enable did not get as far as the change or the privilege was enabled
// already; there is then nothing to put back.
void Restore(HANDLE token, TOKEN_PRIVILEGES* before) {
  if (before->PrivilegeCount) AdjustTokenPrivileges(token, FALSE, before, 0, nullptr, nullptr);
}

}  // namespace

bool WinSystemOps::AdminRights() {
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetCurrentProcessId());
  if (!process) return false;
  bool ok = false;
  std::vector<BYTE> sd(8096);
  DWORD needed = 0;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (GetKernelObjectSecurity(process, OWNER_SECURITY_INFORMATION, sd.data(),
                              static_cast<DWORD>(sd.size()), &needed) &&
      IsValidSecurityDescriptor(sd.data()) &&
      GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted) && owner && IsValidSid(owner)) {
    std::vector<BYTE> copy(GetLengthSid(owner));
    HANDLE token = nullptr;
    if (CopySid(static_cast<DWORD>(copy.size()), copy.data(), owner) && IsValidSid(copy.data()) &&
        OpenProcessToken(process, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      // The check only asks whether they can be had: the token is put back as it was.
      TOKEN_PRIVILEGES take = {}, security = {};
      // If the first privilege is refused, the second is not tried; security stays zeroed and its
      // Restore does nothing.
      ok = Enable(token, "SeTakeOwnershipPrivilege", &take) &&
           Enable(token, "SeSecurityPrivilege", &security);
      Restore(token, &security);
      Restore(token, &take);
      CloseHandle(token);
    }
  }
  CloseHandle(process);
  return ok;
}

bool WinSystemOps::AdapterUninstallEntry() {
  // Read access is enough to see the entry, and both registry views hold uninstall entries.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAdapterUninstallKey, 0, KEY_READ | view, &key) !=
        ERROR_SUCCESS)
      continue;
    bool both = true;
    for (const char* name : {"DisplayName", "UninstallString"}) {
      char buf[260] = {};
      DWORD type = REG_SZ, size = sizeof buf;
      // A value that does not fit the 260 bytes fails the query and counts as missing.
      if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
          ERROR_SUCCESS)
        both = false;
    }
    RegCloseKey(key);
    // Both values must come from the same registry view.
    if (both) return true;
  }
  return false;
}

bool WinFdcRegistry::Open(bool write) {
  // The earlier key is let go first, so reopening does not leak it and a failed open leaves key_
  // null.
  Close();
  HKEY key = nullptr;
  REGSAM access = write ? KEY_READ | KEY_SET_VALUE : KEY_READ;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey, 0, access, &key) != ERROR_SUCCESS)
    return false;
  key_ = key;
  return true;
}

bool WinFdcRegistry::Read(uint32_t* value) {
  if (!key_) return false;
  DWORD v = 0, type = 0, size = sizeof v;
  // *value is touched only when a whole DWORD was read.
  if (RegQueryValueExA(static_cast<HKEY>(key_), "FDCType", nullptr, &type,
                       reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof v)
    return false;
  *value = v;
  return true;
}

bool WinFdcRegistry::Write(uint32_t value) {
  if (!key_) return false;
  DWORD v = value;
  return RegSetValueExA(static_cast<HKEY>(key_), "FDCType", 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

void WinFdcRegistry::Close() {
  if (key_) RegCloseKey(static_cast<HKEY>(key_));
  key_ = nullptr;
}

}  // namespace modelpick
