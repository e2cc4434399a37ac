// The Windows host: the real profile API, files, registry, processes and HTML Help.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "sysroster/host.h"

namespace sysroster {
namespace {

// Callers pass a length of 0 when the system call failed or its buffer was too small, which gives
// an empty string. "C:\Temp\" becomes "C:\Temp", and a bare root "C:\" becomes "C:".
std::string Trim(const char* b, UINT n) {
  std::string s(b, n);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

// Finds the module that contains this function's own address, so it names the library when the
// code is linked into one and the program when it is linked there. The reference count is left
// unchanged, so the caller must not free the handle.
HMODULE SelfModule() {
  HMODULE m = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&SelfModule), &m);
  return m;
}

std::string ModuleName(HMODULE m) {
  char b[MAX_PATH];
  DWORD n = GetModuleFileNameA(m, b, MAX_PATH);
  // GetModuleFileNameA returns the full buffer size when it had to cut the name; such a path is
  // dropped rather than handed on incomplete.
  return n && n < MAX_PATH ? std::string(b, n) : std::string();
}

// Any number other than 0 and 1 selects the current user's root.
HKEY Root(int r) {
  return r == 0 ? HKEY_CLASSES_ROOT : r == 1 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Keeps no state of its own: each method passes straight to the system. The calls are the ANSI
// ones, so strings are in the process's ANSI code page.
class WinHost : public Host {
 public:
  std::string WindowsDir() override {
    char b[MAX_PATH];
    UINT n = GetWindowsDirectoryA(b, MAX_PATH);
    // For a buffer that is too small the call returns the size it needs, which is not a length of
    // valid text; hence the test against MAX_PATH.
    return Trim(b, n < MAX_PATH ? n : 0);
  }
  std::string SystemDir() override {
    char b[MAX_PATH];
    UINT n = GetSystemDirectoryA(b, MAX_PATH);
    return Trim(b, n < MAX_PATH ? n : 0);
  }
  std::string TempDir() override {
    char b[MAX_PATH];
    // This call takes the size first, the other way round from the two folder calls above.
    DWORD n = GetTempPathA(MAX_PATH, b);
    return Trim(b, n < MAX_PATH ? n : 0);
  }
  std::string DesktopDir() override {
    char b[MAX_PATH] = {};
    // CSIDL_DESKTOPDIRECTORY is the folder on disk, not the shell's virtual desktop. FALSE asks
    // for the path without creating the folder.
    if (!SHGetSpecialFolderPathA(nullptr, b, CSIDL_DESKTOPDIRECTORY, FALSE)) return std::string();
    return Trim(b, static_cast<UINT>(strlen(b)));
  }
  std::string ProgramFile() override { return ModuleName(nullptr); }
  std::string LibraryFile() override { return ModuleName(SelfModule()); }
  uint32_t ProcessId() override { return GetCurrentProcessId(); }

  std::string ProfileString(const std::string& file, const char* section, const char* key,
                            const char* def, uint32_t size) override {
    if (size == 0) return std::string();
    std::string b(size, '\0');
    DWORD n = GetPrivateProfileStringA(section, key, def ? def : "", &b[0], size, file.c_str());
    // The returned count leaves out the closing null. For a null section or key the system gives a
    // list of names separated by nulls, and cutting by count keeps them all inside the string.
    b.resize(n);
    return b;
  }
  int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                     int32_t def) override {
    // The system returns an unsigned number; the cast brings a stored -1 back from 0xFFFFFFFF.
    return static_cast<int32_t>(GetPrivateProfileIntA(section, key, def, file.c_str()));
  }
  bool WriteProfile(const std::string& file, const char* section, const char* key,
                    const char* value) override {
    return WritePrivateProfileStringA(section, key, value, file.c_str()) != 0;
  }

  Kind Look(const std::string& path) override {
    DWORD a = GetFileAttributesA(path.c_str());
    // Any failure to read the attributes counts as absent, not just a missing file.
    if (a == INVALID_FILE_ATTRIBUTES) return kNone;
    return a & FILE_ATTRIBUTE_DIRECTORY ? kFolder : kFile;
  }
  bool ReadFile(const std::string& path, std::string* out, size_t max) override {
    // Sharing for writing lets a file be read while another program holds it open to write.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    out->clear();
    char buf[4096];
    DWORD got = 0;
    // The leading :: is needed because the method's own name hides the Win32 function. The end of
    // the file shows as a successful read of 0 bytes.
    while (out->size() < max && ::ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
      out->append(buf, got);
    CloseHandle(h);
    if (out->size() > max) out->resize(max);
    return true;
  }
  bool WriteFile(const std::string& path, const std::string& data) override {
    // The temporary file lies beside the target, so the move stays on one volume and the old
    // content remains until the new file is complete. CREATE_ALWAYS overwrites one left from an
    // earlier run.
    std::string tmp = path + ".new";
    HANDLE h = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    BOOL ok = ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    // The handle shares nothing, so the move below would fail while it is open.
    CloseHandle(h);
    // A write can succeed with fewer bytes than asked; a short file must not replace the target.
    if (!ok || put != data.size() ||
        !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      ::DeleteFileA(tmp.c_str());
      return false;
    }
    return true;
  }
  bool MakeFolder(const std::string& path) override {
    // Creates the last folder of the path only; its parents must exist.
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  }
  std::vector<std::string> FilesIn(const std::string& folder) override {
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd;
    std::string pattern = folder;
    // The separator matters for a bare drive: "C:*" would list the drive's current folder, while
    // "C:\*" lists its root.
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
    HANDLE h = FindFirstFileA((pattern + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    // FindFirstFileA has already delivered the first entry, so the test comes after the body.
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
  }
  std::vector<std::string> FoldersIn(const std::string& folder) override {
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd;
    std::string pattern = folder;
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != '/')) pattern += '\\';
    HANDLE h = FindFirstFileA((pattern + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      // The "." and ".." entries are left out; a caller walking down the tree would otherwise go
      // round in circles. Names come in the file system's order, unsorted.
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && strcmp(fd.cFileName, ".") &&
          strcmp(fd.cFileName, ".."))
        out.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
  }
  bool DeleteFile(const std::string& path) override {
    // The system refuses to delete a read-only file. If the deletion still fails, the attributes
    // stay cleared.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileA(path.c_str()) != 0;
  }

  bool StartProgram(const std::string& app, const std::string& commandLine) override {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // Without this flag wShowWindow is ignored.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    // CreateProcess may write into the command line, so it gets a copy that can be changed.
    std::string cl = commandLine;
    if (!CreateProcessA(app.c_str(), &cl[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
      return false;
    // Closing the handles does not end the program; it only gives up this process's hold on it.
    // The method does not wait for the program to finish.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
  }
  uint32_t WinExecLine(const std::string& commandLine) override {
    // Values above 31 mean success, lower ones are error codes.
    return WinExec(commandLine.c_str(), SW_SHOWNORMAL);
  }
  bool RegString(int root, const std::string& key, const std::string& name,
                 std::string* out) override {
    HKEY k;
    if (RegOpenKeyExA(Root(root), key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char b[1024];
    DWORD size = sizeof b, type = 0;
    // The system takes a null name for the key's default value.
    LONG r = RegQueryValueExA(k, name.empty() ? nullptr : name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(b), &size);
    // Closed before the result is tested, so no return path leaves the key open.
    RegCloseKey(k);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return false;
    if (r == ERROR_MORE_DATA) size = sizeof b;  // a longer value still counts
    out->assign(b, size);
    // Stored strings may or may not carry their closing null: the 3 bytes "AB" and null become
    // "AB", and so do the 2 bytes without it.
    size_t nul = out->find('\0');
    if (nul != std::string::npos) out->resize(nul);
    return true;
  }
  uint32_t VersionStrings(const std::string& file, uint16_t language, uint16_t codePage,
                          std::string* fileVersion, std::string* internalName) override;
  void HtmlHelpContext(const std::string& chm, int32_t context) override;
  void Pause(uint32_t ms) override { Sleep(ms); }

  bool WindowExists(const std::string& cls, const std::string& title) override {
    // Either match is enough, and an empty text is skipped because a null there would match any
    // window.
    if (!title.empty() && FindWindowA(nullptr, title.c_str())) return true;
    return !cls.empty() && FindWindowA(cls.c_str(), nullptr);
  }
  void BringForward(const std::string& cls, const std::string& title) override {
    // When both are given they must belong to the same window, whereas WindowExists accepts either
    // one.
    HWND w = FindWindowA(cls.empty() ? nullptr : cls.c_str(), title.empty() ? nullptr : title.c_str());
    if (w) SetForegroundWindow(w);
  }
  void WarningBox(const std::string& text, const std::string& caption) override {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
  bool RetryBox(void* owner, const std::string& text, const std::string& caption) override {
    // With an owner the box blocks that window; without one, task-modal blocks the other top-level
    // windows of this thread.
    UINT style = MB_RETRYCANCEL | MB_ICONEXCLAMATION | (owner ? 0 : MB_TASKMODAL);
    return MessageBoxA(static_cast<HWND>(owner), text.c_str(),
                       caption.empty() ? nullptr : caption.c_str(), style) == IDRETRY;
  }
  bool HasDefaultPrinter() override;
  bool MakeLink(const std::string& linkPath, const std::string& target,
                const std::string& arguments, const std::string& description,
                const std::string& workDir, const std::string& iconFile,
                int iconIndex) override;
};

bool WinHost::HasDefaultPrinter() {
  OSVERSIONINFOA v{};
  // The call fails unless the structure's size is filled in first.
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&v);
#pragma GCC diagnostic pop
  // NT systems keep the default printer in the user's registry, under root 2 of RegString; the
  // older line keeps it in WIN.INI.
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    std::string dev;
    return RegString(2, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "device", &dev);
  }
  char b[260];
  std::string ini = WindowsDir() + "\\WIN.INI";
  GetPrivateProfileStringA("windows", "device", "", b, sizeof b, ini.c_str());
  return b[0] != 0;
}

bool WinHost::MakeLink(const std::string& linkPath, const std::string& target,
                       const std::string& arguments, const std::string& description,
                       const std::string& workDir, const std::string& iconFile, int iconIndex) {
  bool ok = false;
  // This fails when the thread already runs COM in another mode, but objects can still be created
  // then, so the result is kept only for the clean-up.
  HRESULT init = CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    link->SetPath(target.c_str());
    link->SetDescription(description.c_str());
    link->SetArguments(arguments.c_str());
    link->SetWorkingDirectory(workDir.c_str());
    // Without an icon file the link shows the target's own icon.
    if (!iconFile.empty()) link->SetIconLocation(iconFile.c_str(), iconIndex);
    IPersistFile* pf = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)))) {
      WCHAR w[MAX_PATH];
      // Saving needs a wide path. The length -1 converts the closing null too, and a path that
      // does not fit gives 0, so nothing is saved.
      if (MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, w, MAX_PATH) > 0)
        ok = SUCCEEDED(pf->Save(w, TRUE));
      pf->Release();
    }
    link->Release();
  }
  // Each successful start must be matched, including one that reports COM was already running; a
  // failed one must not be.
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

uint32_t WinHost::VersionStrings(const std::string& file, uint16_t language, uint16_t codePage,
                                 std::string* fileVersion, std::string* internalName) {
  fileVersion->clear();
  internalName->clear();
  // The library is taken from the system folder only and its functions are looked up by name, so
  // the program does not have to link to it.
  HMODULE ver = LoadLibraryExA("VERSION.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!ver) return 0;
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  auto size = reinterpret_cast<SizeFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(ver, "GetFileVersionInfoSizeA")));
  auto info = reinterpret_cast<InfoFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(ver, "GetFileVersionInfoA")));
  auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(ver, "VerQueryValueA")));
  uint32_t n = 0;
  if (size && info && query) {
    DWORD dummy = 0;
    n = size(file.c_str(), &dummy);
    std::string block(n, '\0');
    if (n && info(file.c_str(), 0, n, &block[0])) {
      WORD* tr = nullptr;
      UINT len = 0;
      // A language or code page given by the caller is kept; only a zero one is filled from the
      // file's first translation. One translation is two 16-bit words, hence the 4 bytes.
      if ((language == 0 || codePage == 0) &&
          query(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&tr),
                &len) &&
          len >= 4) {
        if (language == 0) language = tr[0];
        if (codePage == 0) codePage = tr[1];
      }
      char path[80];
      char* v = nullptr;
      // Language 0x0409 and code page 0x04B0 give "040904b0". The longest path made here has 37
      // characters, well within the buffer.
      wsprintfA(path, "\\StringFileInfo\\%08x\\FileVersion",
                (static_cast<DWORD>(language) << 16) | codePage);
      // The pointer leads into block, so the text is copied out before block goes away.
      if (query(block.data(), path, reinterpret_cast<LPVOID*>(&v), &len) && v) *fileVersion = v;
      wsprintfA(path, "\\StringFileInfo\\%08x\\InternalName",
                (static_cast<DWORD>(language) << 16) | codePage);
      if (query(block.data(), path, reinterpret_cast<LPVOID*>(&v), &len) && v) *internalName = v;
    } else {
      // The size was known but the data could not be read, so the file is reported as having no
      // version information.
      n = 0;
    }
  }
  // Comes after the last use of the three function pointers, which are invalid from here on.
  FreeLibrary(ver);
  return n;
}

void WinHost::HtmlHelpContext(const std::string& chm, int32_t context) {
  // The HTML Help control is loaded by name when help is first asked for.
  HMODULE hh = LoadLibraryExA("HHCTRL.OCX", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!hh) return;
  using HelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
  auto help = reinterpret_cast<HelpFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(hh, "HtmlHelpA")));
  // The control stays loaded, because the help window goes on running its code after this call
  // returns.
  if (help) help(nullptr, chm.c_str(), 15 /* HH_HELP_CONTEXT */, static_cast<DWORD_PTR>(context));
}

}  // namespace

Host& SystemHost() {
  // Built on the first call and kept until the program ends, so the reference stays good for
  // callers.
  static WinHost h;
  return h;
}

}  // namespace sysroster
