// A viewer stand-in: appends its command line to the file named by VELMORA_STUB_LOG (else
// stubview.log beside it) and ends.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH] = {};
  if (!::GetEnvironmentVariableA("VELMORA_STUB_LOG", log, MAX_PATH)) {
    ::GetModuleFileNameA(nullptr, log, MAX_PATH);
    std::string p(log);
    p = p.substr(0, p.find_last_of('\\') + 1) + "stubview.log";
    lstrcpynA(log, p.c_str(), MAX_PATH);
  }
  std::string line = std::string("view ") + ::GetCommandLineA() + "\r\n";
  HANDLE h = ::CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD n = 0;
  ::WriteFile(h, line.data(), DWORD(line.size()), &n, nullptr);
  ::CloseHandle(h);
  return 0;
}
