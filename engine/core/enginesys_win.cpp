// The engine's Windows side: drives, folders, boxes, processes, associations and the
// hidden window of the main program it drives.
#include <windows.h>

#include <vector>

#include "common/clock.h"
#include "common/pathutil.h"
#include "engine/core/bridge.h"
#include "engine/core/engine_state.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"

namespace xfm {

namespace {
// Carries the engine's requests to Windows and keeps the link to the main program's window.
// FindMain finds or starts that program and fills g_main, which SendMain and PostAndWait need;
// without it they return 0 and 272. Status reads go through Ask, whose time limit keeps a hung
// main program from blocking the engine. When PostAndWait loses contact it clears g_main, so the
// next FindMain searches again.
HWND g_main = nullptr;
// The window in front at the first SendMain, taken as the caller's. It is recorded once and not
// refreshed afterwards.
HWND g_firstForeground = nullptr;
bool g_firstKnown = false;
// The class name last searched for; PostAndWait uses it to notice that the window is gone.
std::string g_class;

bool ReadClassesDefault(const std::string& key, std::string* value) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, n = 0;
  bool ok = false;
  // The first query only asks for type and size, so that the buffer can be made to fit.
  if (::RegQueryValueExA(k, nullptr, nullptr, &type, nullptr, &n) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::string buf(n + 1, '\0');
    if (::RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&buf[0]), &n) ==
        ERROR_SUCCESS) {
      // The stored size may include terminating zeros; they are stripped so that the text compares
      // and joins like a normal string.
      buf.resize(std::min<size_t>(n, buf.size()));
      while (!buf.empty() && buf.back() == '\0') buf.pop_back();
      *value = buf;
      ok = true;
    }
  }
  ::RegCloseKey(k);
  return ok;
}

void PumpOnce() {
  MSG m;
  // Empties the queue without waiting, so the engine's own windows keep reacting during the wait
  // loops.
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
  }
}

// A status read that gives up when the main program stops answering.
bool Ask(UINT msg, WPARAM w, LPARAM l, DWORD_PTR* answer) {
  // The program may have been closed since the last call, so the handle is tested before use.
  if (!g_main || !::IsWindow(g_main)) return false;
  return ::SendMessageTimeoutA(g_main, msg, w, l, SMTO_ABORTIFHUNG, kMainAnswerMs, answer) != 0;
}
}  // namespace

bool System::IsRemovableRoot(const std::string& root) {
  return ::GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE;
}
bool System::DiskReady(const std::string& root) {
  DWORD a, b, c, d;
  // The sizes are not used; the call succeeding is the answer.
  return ::GetDiskFreeSpaceA(root.c_str(), &a, &b, &c, &d) != FALSE;
}
bool System::FolderExists(const std::string& path) {
  DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool System::MakeDirs(const std::string& path) { return MakeDirTree(path.c_str()) != 0; }
bool System::FileExists(const std::string& path) { return IsFileExist(path.c_str()) != 0; }
void System::RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }
int System::MessageBox(const std::string& text, const std::string& caption, unsigned kind) {
  return ::MessageBoxA(::GetForegroundWindow(), text.c_str(), caption.c_str(), kind);
}

bool System::StartProgram(const std::string& program, const std::string& arguments) {
  // The program is named on its own, so a blank in its path cannot make another program run.
  char full[MAX_PATH + 1] = {};
  // Resolves a bare name to a full path, adding ".exe" only when the name has no extension.
  if (::SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, full, nullptr) == 0) return false;
  std::string line = "\"" + std::string(full) + "\"";
  if (!arguments.empty()) line += " " + arguments;
  // CreateProcessA takes its command line as a non-const pointer, so it gets a zero-terminated
  // buffer of its own.
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(full, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  // True means the program was started; nothing waits for it to end.
  return true;
}

std::string System::ShortPath(const std::string& path) {
  char buf[257] = {};
  DWORD n = ::GetShortPathNameA(path.c_str(), buf, sizeof buf);
  // For a buffer that is too small the call returns the size it needs, so a result of sizeof buf
  // or more counts as failure, and the long path is returned.
  return n > 0 && n < sizeof buf ? std::string(buf) : path;
}
int System::DriveLetter(uint16_t dev) { return GetFddDrv(static_cast<int16_t>(dev)); }
const uint16_t* System::DevList() { return getdevlist(); }
const uint16_t* System::DevList2() { return getdevlist2(); }
bool System::ClassesDefault(const std::string& key, std::string* value) {
  return ReadClassesDefault(key, value);
}
int System::ClassesSubkeys(const std::string& key) {
  HKEY k = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
  DWORD n = 0;
  ::RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
  ::RegCloseKey(k);
  return static_cast<int>(n);
}

std::string System::FileDescription(const std::string& program) {
  DWORD dummy = 0;
  // Size 0 means the file has no version information.
  DWORD n = ::GetFileVersionInfoSizeA(program.c_str(), &dummy);
  if (n == 0) return "";
  std::vector<char> data(n);
  if (!::GetFileVersionInfoA(program.c_str(), 0, n, data.data())) return "";
  struct LangCp {
    WORD lang, cp;
  }* tr = nullptr;
  UINT len = 0;
  // Stays in use when the file lists no translation. Otherwise the first language and code page
  // form the block name: 0x0409 and 0x04b0 give "040904b0".
  char block[64] = "00000000";
  if (::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr), &len) &&
      len >= sizeof(LangCp))
    wsprintfA(block, "%04x%04x", tr->lang, tr->cp);
  char query[128];
  wsprintfA(query, "\\StringFileInfo\\%s\\FileDescription", block);
  char* text = nullptr;
  // The text pointer leads into data, so the return has to build its string before data is
  // destroyed.
  if (::VerQueryValueA(data.data(), query, reinterpret_cast<void**>(&text), &len) && text && len > 0)
    return text;
  return "";
}

std::vector<std::string> System::MatchFiles(const std::string& pattern) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = ::FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    // FindFirstFileA also reports folders such as "." and "..", which must not become conversions.
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      continue;
    out.push_back(fd.cFileName);
  } while (::FindNextFileA(h, &fd));
  ::FindClose(h);
  return out;
}

bool System::FindMain(const std::string& className, const std::string& program) {
  // The known window is reused only while it exists and belongs to the same class; a new class
  // name forces a fresh search.
  if (g_main && ::IsWindow(g_main) && g_class == className) return true;
  g_class = className;
  g_main = ::FindWindowA(className.c_str(), nullptr);
  if (g_main) return true;
  // With no program to start, the call is only a look for a running one.
  if (program.empty()) return false;
  // The class name goes along as an argument, and the loop below waits for a window of that class.
  std::string line = "\"" + program + "\" forDLL:" + className;
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION pi = {};
  // Not inheriting: the main program must not hold the files of the running job open.
  if (!::CreateProcessA(program.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
    return false;
  ::CloseHandle(pi.hThread);
  uint64_t start = sysclock::TickMs();
  // A started process has no window yet, so the search repeats at least about every 50 ms until
  // the window appears, the process ends or kMainStartMs has passed.
  while (!(g_main = ::FindWindowA(className.c_str(), nullptr))) {
    // Wake on our own messages, on the program's end, or to look again.
    DWORD r = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 50, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    PumpOnce();
    if (sysclock::TickMs() - start > kMainStartMs) break;
  }
  ::CloseHandle(pi.hProcess);
  return g_main != nullptr;
}

// Returns 0 when there is no window or no answer in time, which a caller cannot tell from an
// answer of 0.
uint32_t System::SendMain(uint32_t msg, uintptr_t w, intptr_t l) {
  if (!g_main) return 0;
  if (!g_firstKnown) {
    g_firstKnown = true;
    g_firstForeground = ::GetForegroundWindow();
  }
  // The main program is asked to come forward only while the caller's window is in front, so it
  // does not cover another program the user has switched to.
  if (::GetForegroundWindow() == g_firstForeground) Ask(kMsgFront, 0, 0, nullptr);
  MSG m;
  if (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
  DWORD_PTR answer = 0;
  if (!Ask(msg, w, l, &answer)) return 0;
  return static_cast<uint32_t>(answer);
}

// A posted message returns no result, so completion is read from a counter and the result is
// fetched by a second message. Only the single status reads have a time limit: a long request may
// run on as long as the main program keeps answering.
uint32_t System::PostAndWait(uint32_t msg, uintptr_t w, intptr_t l) {
  if (!g_main) return 272;
  HWND saved = g_firstKnown && g_firstForeground ? g_firstForeground : ::GetForegroundWindow();
  DWORD_PTR before = 0;
  // The counter must be read before posting, or a request finished quickly would already be
  // counted and the loop would wait for a change that never comes.
  if (!Ask(kMsgStatus, kStatusFinishedCount, 0, &before)) {
    g_main = nullptr;
    return 272;
  }
  if (!::PostMessageA(g_main, msg, w, l)) {
    g_main = nullptr;
    return 272;
  }
  // The caller's window stays disabled while the main program works, as under a modal box.
  bool disabled = saved && ::IsWindowEnabled(saved) && ::EnableWindow(saved, FALSE) == 0;
  bool lost = false;
  for (;;) {
    DWORD_PTR done = 0;
    // A missing window means the program has ended; a failed Ask means that it no longer answers.
    if (!::FindWindowA(g_class.c_str(), nullptr) || !Ask(kMsgStatus, kStatusFinishedCount, 0, &done)) {
      lost = true;
      break;
    }
    // Done once the main program has finished one more request than before ours.
    if (done != before) break;
    // With the caller's window disabled, the main program is brought forward so that the user has
    // a window to work with.
    if (saved && ::GetForegroundWindow() == saved) Ask(kMsgFront, 0, 0, nullptr);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpOnce();
  }
  // Enabled again before it is brought to the front, since a disabled window cannot take input.
  // This also runs after a lost contact, so the caller is not left locked.
  if (disabled) ::EnableWindow(saved, TRUE);
  if (saved) ::SetForegroundWindow(saved);
  if (lost) {
    g_main = nullptr;
    return 272;
  }
  DWORD_PTR result = 0;
  if (!Ask(kMsgResult, 0, 0, &result)) {
    g_main = nullptr;
    return 272;
  }
  return static_cast<uint32_t>(result);
}

void System::PumpMessages() {
  // Up to 30 waits of 10 ms give about 300 ms at most; arriving messages end a wait early.
  for (int i = 0; i < 30; ++i) {
    PumpOnce();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void System::CloseMain() {
  // The close request is time-limited too, and the handle is forgotten whether or not the program
  // reacts.
  if (g_main && ::IsWindow(g_main)) ::SendMessageTimeoutA(g_main, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kMainAnswerMs, nullptr);
  g_main = nullptr;
}

// Never destroyed: the engine's state closes the main program at unload through it.
System& PlatformSystem() {
  static System* sys = new System;
  return *sys;
}

}  // namespace xfm
