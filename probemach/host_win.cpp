// The PC's answers for Probemach through Win32 and the common support library.
#include <string>

#include "common/registry.h"
#include "probemach/win.h"

namespace probemach {
namespace {

std::string FolderOf(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

}  // namespace

uint32_t WinHost::WindowsVersion() { return ::GetVersion(); }
// The high bit of the 16-bit result means the key is down; the low bit is its toggle state.
bool WinHost::ShiftHeld() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }
bool WinHost::CtrlHeld() { return (::GetKeyState(VK_CONTROL) & 0x8000) != 0; }

std::string WinHost::SystemFolder() {
  char buf[MAX_PATH];
  UINT n = ::GetSystemDirectoryA(buf, sizeof(buf));
  // A buffer that is too small makes the call return the size needed, so n must be below the
  // buffer size as well as non-zero.
  return n > 0 && n < sizeof(buf) ? std::string(buf, n) : std::string("C:\\Windows\\system32");
}

std::string WinHost::ProgramFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof(buf));
  // A cut path fills the buffer and returns its full size, so n equal to the size counts as
  // failure.
  if (n == 0 || n >= sizeof(buf)) return std::string();
  return FolderOf(buf);
}

std::string WinHost::CurrentFolder() {
  char buf[MAX_PATH * 2];
  DWORD n = ::GetCurrentDirectoryA(sizeof(buf), buf);
  return n > 0 && n < sizeof(buf) ? std::string(buf, n) : std::string(".");
}

std::string WinHost::JudgementFile() { return "a:\\FDCREG.SYS"; }

bool WinHost::Ask(const std::string& text, const std::string& caption) {
  return ::MessageBoxA(dialog_, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void WinHost::Tell(const std::string& text, const std::string& caption) {
  ::MessageBoxA(dialog_, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

// The leading :: picks the global library function; without it the member would call itself
// without end.
int WinHost::GetFdcMachineType() { return ::GetFdcMachineType(); }
int WinHost::ReadOmachineType() { return ::ReadOmachineType(); }
int WinHost::SetFdcMachineType(int type) { return ::SetFdcMachineType(type); }
int WinHost::WriteOmachineType(int type) { return ::WriteOmachineType(type); }

// A file not there yet needs nothing; the rename puts it in place.
bool WinHost::MakeWritable(const std::string& path) {
  DWORD a = ::GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if (!(a & FILE_ATTRIBUTE_READONLY)) return true;
  return ::SetFileAttributesA(path.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) != 0;
}

// Returns nullptr on success, otherwise the name of the failed step, which Probe::OnStart uses as
// the message caption.
const char* WinHost::EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return "OpenProcessToken error";
  }
  TOKEN_PRIVILEGES tp = {};
  if (!::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid)) {
    ::CloseHandle(token);
    return "LookupPrivilegeValue error";
  }
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  BOOL ok = ::AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  // AdjustTokenPrivileges also returns TRUE when the account lacks the privilege and reports that
  // through the last error alone, so the error is read before CloseHandle can change it.
  DWORD err = ::GetLastError();
  ::CloseHandle(token);
  return ok && err == ERROR_SUCCESS ? nullptr : "AdjustTokenPrivileges error";
}

void WinHost::Restart() { ::ExitWindowsEx(EWX_REBOOT, 0); }

// Drains the waiting messages and returns, so a test running inside a button handler still lets
// Abort clicks and repaints through. IsDialogMessageA goes first to handle dialog keys such as
// Tab, and a message it took must not be dispatched again.
void WinHost::Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog_ && ::IsDialogMessageA(dialog_, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void WinHost::DrawOnScreen(const std::string& text) {
  HDC dc = ::GetDC(nullptr);
  if (!dc) return;
  ::TextOutA(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  ::ReleaseDC(nullptr, dc);
}

}  // namespace probemach
