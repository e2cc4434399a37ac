// A viewer stand-in: appends its command line to the file named by VELMORA_STUB_LOG (else
// stubview.log beside it) and ends. When its last argument names a file it can read, a second
// line gives what it found there: "file SIZE FIRST-LINE".
#include <windows.h>

#include <string>

namespace {

// The last argument: the text between the last two quotes, or after the last blank.
std::string LastArgument(const std::string& line) {
  std::string s = line;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (!s.empty() && s.back() == '"') {
    size_t open = s.find_last_of('"', s.size() - 2);
    return open == std::string::npos ? std::string() : s.substr(open + 1, s.size() - open - 2);
  }
  size_t blank = s.find_last_of(' ');
  return blank == std::string::npos ? std::string() : s.substr(blank + 1);
}

// "file SIZE FIRST-LINE" for a file that opens, else nothing.
std::string WhatTheFileHolds(const std::string& path) {
  if (path.empty()) return "";
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  LARGE_INTEGER size{};
  ::GetFileSizeEx(h, &size);
  char head[512] = {};
  DWORD n = 0;
  if (!::ReadFile(h, head, sizeof head - 1, &n, nullptr)) n = 0;
  ::CloseHandle(h);
  std::string first(head, n);
  first = first.substr(0, first.find_first_of("\r\n"));
  return "file " + std::to_string(size.QuadPart) + " " + first + "\r\n";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char log[MAX_PATH] = {};
  if (!::GetEnvironmentVariableA("VELMORA_STUB_LOG", log, MAX_PATH)) {
    ::GetModuleFileNameA(nullptr, log, MAX_PATH);
    std::string p(log);
    p = p.substr(0, p.find_last_of('\\') + 1) + "stubview.log";
    lstrcpynA(log, p.c_str(), MAX_PATH);
  }
  const std::string command = ::GetCommandLineA();
  // One write: a reader waiting for the first line finds the second with it.
  std::string text = "view " + command + "\r\n" + WhatTheFileHolds(LastArgument(command));
  HANDLE h = ::CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD n = 0;
  BOOL ok = ::WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr);
  ok = ::CloseHandle(h) && ok && n == text.size();
  return ok ? 0 : 1;
}
