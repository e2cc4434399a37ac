// macro_input_watch ZELKMCR MACRO NAME: runs a macro through the macro runner and answers,
// from outside, the input box that its ConvInput("MF") opens in the main program: checks that
// the box shows the macro's file name, types NAME, leaves the field and presses OK; exits
// with the runner's exit code (100 and up: what the watcher itself did not see).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A visible dialog holding the MS-DOS file name field and OK.
HWND FindBox() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        char cls[32] = {};
        GetClassNameA(h, cls, sizeof cls);
        if (IsWindowVisible(h) && std::string(cls) == "#32770" && GetDlgItem(h, 6000) && GetDlgItem(h, IDOK) &&
            GetDlgItem(h, IDCANCEL)) {
          *reinterpret_cast<HWND*>(l) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The text of another process's window or control (WM_GETTEXT: an edit keeps its own text,
// which GetWindowText does not ask another process for).
std::string Text(HWND w) {
  char t[512] = {};
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, WM_GETTEXT, sizeof t, reinterpret_cast<LPARAM>(t), SMTO_BLOCK, 5000, &r);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: macro_input_watch ZELKMCR MACRO NAME\n");
    return 2;
  }
  std::string cmd = std::string("\"") + argv[1] + "\" \"" + argv[2] + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 102;
  int missed = 0;
  bool answered = false;
  DWORD start = GetTickCount();
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT && GetTickCount() - start < 90000) {
    if (answered) continue;
    HWND box = FindBox();
    if (!box) continue;
    HWND field = GetDlgItem(box, 6000);
    // The box may show before its fields have their values.
    DWORD seen = GetTickCount();
    std::string shown;
    while ((shown = Text(field)).empty() && GetTickCount() - seen < 5000) Sleep(20);
    std::printf("input box \"%s\": MF shows %s\n", Text(box).c_str(), shown.c_str());
    if (shown != "C:\\VelmoraSamples\\results\\fd-custmast.csv") ++missed;
    SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(6000, EN_KILLFOCUS), reinterpret_cast<LPARAM>(field));
    PostMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    answered = true;
  }
  DWORD code = 0xDEAD;
  if (WaitForSingleObject(pi.hProcess, 5000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::printf("macro runner: exit code %lu; input box %s\n", code, answered ? "answered" : "not seen");
  if (code != 0) return static_cast<int>(code);
  if (!answered) return 103;
  return missed ? 104 : 0;
}
