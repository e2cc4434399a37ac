/*
 * Turns the library's system requests into ANSI Win32 calls and registry reads. Only PRINT keeps
 * state between calls: the drawing position, the cell size and the last line stay in the host
 * object, so each line continues from the one before. DefaultHost hands out one static object,
 * created on first use, and its users share that position.
 */
#include "scriptapi/host_win.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "common/pathutil.h"
#include "common/registry.h"

namespace scriptapi {

bool WinHost::ProductFolder(std::string* folder) {
  // The library lives in another program's process: a missing key is a failure to report,
  // never a reason to end that process.
  regkey_s* product = RegKeyTryOpenProduct();
  if (!product) return false;
  regkey_s* config = RegKeyOpenSub(product, "Config", 0);
  bool ok = false;
  if (config) {
    if (char* path = RegKeyGetStr(config, "PATH")) {
      *folder = path;
      // The string comes back as a new[] array that this method owns, so it is copied into folder
      // before being released.
      delete[] path;
      ok = true;
    }
    RegKeyClose(config);
  } else {
    RegKeyClose(product);
  }
  return ok;
}

void* WinHost::LoadEngine(const std::string& path) {
  // The engine's own DLLs are found beside it, not through the current folder.
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void* WinHost::EngineEntry(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void WinHost::FreeEngine(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

int32_t WinHost::ShowMessage(const char* text, const char* caption, uint32_t type) {
  return MessageBoxA(GetForegroundWindow(), text, caption, type);
}

void WinHost::Print(const char* text) {
  HDC dc = GetDC(nullptr);
  if (!dc) return;
  if (!measured_) {
    SIZE s;
    if (GetTextExtentPoint32A(dc, "X", 1, &s)) {
      cellWidth_ = s.cx;
      cellHeight_ = s.cy + 1;
    }
    // Set even when measuring fails, so the 10 by 20 defaults then stay in use.
    measured_ = true;
  }
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  APPBARDATA bar = {};
  bar.cbSize = sizeof bar;
  if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) {
    if (bar.uEdge == ABE_RIGHT) area.right = bar.rc.left;
    if (bar.uEdge == ABE_BOTTOM) area.bottom = bar.rc.top;
  }
  SetBkMode(dc, TRANSPARENT);
  // The line printed last is drawn again in black at its old place, so that only the newest one
  // stands out in red.
  if (y_ >= 0 && !last_.empty()) {
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, x_, y_, last_.c_str(), int(last_.size()));
  }
  y_ += cellHeight_;
  // The next row would cross the bottom: go back to the top, ten cells further right, and return
  // to the left edge once past three quarters of the width.
  if (y_ + cellHeight_ > area.bottom) {
    y_ = 0;
    x_ += cellWidth_ * 10;
    if (x_ > area.right * 3 / 4) x_ = 0;
  }
  std::string t(text ? text : "");
  if (t.size() > 509) t.resize(509);
  last_ = " " + t + " ";
  SetTextColor(dc, RGB(255, 0, 0));
  TextOutA(dc, x_, y_, last_.c_str(), int(last_.size()));
  ReleaseDC(nullptr, dc);
}

int WinHost::FileExists(const std::string& path) { return IsFileExist(path.c_str()); }

void WinHost::RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

std::string WinHost::OldConverterFolder() {
  char buf[256] = {};
  GetPrivateProfileStringA("USER", "PATH", "", buf, sizeof buf, "Zelk.INI");
  return buf;
}

std::string WinHost::ShortPath(const std::string& path) {
  char buf[MAX_PATH];
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  // A result of 0 is a failure and one not below the buffer size is the length needed, so both
  // fall back to the path as given.
  return n > 0 && n < sizeof buf ? std::string(buf, n) : path;
}

bool WinHost::StartProgram(const std::string& program, const std::string& argument) {
  // The program is named on its own and quoted on the command line, so blanks in either
  // path cannot turn into another program or other arguments.
  std::string line = "\"" + program + "\" \"" + argument + "\"";
  // CreateProcessA takes a writable buffer, hence the copy with its own terminator.
  std::vector<char> cmd(line.begin(), line.end());
  cmd.push_back('\0');
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

ScriptHost& DefaultHost() {
  static WinHost host;
  return host;
}

}  // namespace scriptapi
