// The front end's system calls on Windows.
#include <windows.h>

#include "floppyio/front/front.h"

namespace front {
namespace {

std::string Trimmed(const char* b, DWORD n) {
  std::string s(b, n);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

class WinSystem : public System {
 public:
  std::string WindowsDir() override {
    char b[MAX_PATH];
    UINT n = GetWindowsDirectoryA(b, MAX_PATH);
    return n && n < MAX_PATH ? Trimmed(b, n) : std::string();
  }
  std::string ProgramDirShort() override {
    char b[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, b, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string p(b, n);
    size_t slash = p.find_last_of('\\');
    p = slash == std::string::npos ? std::string() : p.substr(0, slash);
    char s[MAX_PATH];
    DWORD m = GetShortPathNameA(p.c_str(), s, MAX_PATH);
    return m && m < MAX_PATH ? Trimmed(s, m) : p;
  }
  bool FindFile(const std::string& path, FileFacts* f) override {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(path.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&d.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &st);
    f->year = st.wYear;
    f->month = st.wMonth;
    f->day = st.wDay;
    f->size = d.nFileSizeLow;
    return true;
  }
  std::string ExpandEnvironment(const std::string& text) override {
    char b[1024];
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), b, sizeof b);
    return n && n <= sizeof b ? std::string(b) : text;
  }
};

}  // namespace

System& DefaultSystem() {
  static WinSystem s;
  return s;
}

}  // namespace front
