// Runs a program of the build and hands back what it printed (standard output and error).
#include <windows.h>

#include <string>

#include "testsupport/testsupport.h"

namespace testsupport {

std::string RunCaptured(const std::string& exe, const std::string& args) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd, wr;
  if (!CreatePipe(&rd, &wr, &sa, 0)) return "<no pipe>";
  // Only the write end may reach the child; the read end stays private to this process.
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  std::string cl = "\"" + exe + "\" " + args;
  if (!CreateProcessA(exe.c_str(), &cl[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(rd);
    CloseHandle(wr);
    return "<not started>";
  }
  // The child now holds its own copy of the write end. If this one stayed open, ReadFile would
  // never see the pipe break after the child exits, and the loop below would hang.
  CloseHandle(wr);
  std::string out;
  char buf[512];
  DWORD got;
  while (ReadFile(rd, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  // Comes after the drain, since a child blocked on a full pipe could not exit.
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(rd);
  for (size_t i; (i = out.find('\r')) != std::string::npos;) out.erase(i, 1);
  return out;
}

}  // namespace testsupport
