// The front end's system calls on Windows.
#include <windows.h>

#include "floppyio/front/front.h"

namespace front {
namespace {

// Answers the front end's folder and file questions with the ANSI Windows calls. Trimmed takes the
// length those calls report and strips closing slashes, so callers can append a separator
// themselves. Facts turns a find record into local date and size for both FindFile and ListFolder.
// Folder queries that fail or do not fit the buffer fall back to an empty string or the long path.
std::string Trimmed(const char* b, DWORD n) {
  std::string s(b, n);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

void Facts(const WIN32_FIND_DATAA& d, System::FileFacts* f) {
  FILETIME local;
  SYSTEMTIME st;
  // File times are kept in UTC, so the date could be a day off without this step.
  FileTimeToLocalFileTime(&d.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &st);
  f->year = st.wYear;
  f->month = st.wMonth;
  f->day = st.wDay;
  f->size = d.nFileSizeLow;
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
    // A name that does not fit is cut and reported with the buffer size, so a length of MAX_PATH
    // is refused.
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string p(b, n);
    size_t slash = p.find_last_of('\\');
    p = slash == std::string::npos ? std::string() : p.substr(0, slash);
    char s[MAX_PATH];
    DWORD m = GetShortPathNameA(p.c_str(), s, MAX_PATH);
    // If there is no short form, the long path is returned instead.
    return m && m < MAX_PATH ? Trimmed(s, m) : p;
  }
  bool FindFile(const std::string& path, FileFacts* f) override {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(path.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The first match is enough, so the search handle is closed before its data is used.
    FindClose(h);
    Facts(d, f);
    return true;
  }
  std::vector<Entry> ListFolder(const std::string& folder) override {
    std::vector<Entry> out;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      std::string n = d.cFileName;
      // In a do-while loop continue goes to the condition, so FindNextFileA still advances.
      if (n == "." || n == "..") continue;
      Entry e{n, (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, {}};
      Facts(d, &e.facts);
      out.push_back(e);
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return out;
  }
  bool ReadWholeFile(const std::string& path, std::string* text) override {
    // Sharing for reading only makes the open fail while another program holds the file open for
    // writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    text->clear();
    char b[4096];
    DWORD n = 0;
    // ReadFile reports the end of the file as success with 0 bytes, so ok stays true there and is
    // false only after a read error. Text read before an error is left in the string.
    bool ok = true;
    while ((ok = ReadFile(h, b, sizeof b, &n, nullptr) != 0) && n > 0) text->append(b, n);
    CloseHandle(h);
    return ok;
  }
  std::string ExpandEnvironment(const std::string& text) override {
    char b[1024];
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), b, sizeof b);
    // The count includes the closing zero and exceeds the buffer when the result does not fit; the
    // text is then returned unexpanded.
    return n && n <= sizeof b ? std::string(b) : text;
  }
};

}  // namespace

System& DefaultSystem() {
  static WinSystem s;
  return s;
}

}  // namespace front
