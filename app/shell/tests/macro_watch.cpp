// macro_watch ZELKMCR MACRO PICTURES: runs a macro through the macro runner and watches the
// main program's progress dialog from outside: checks its texts, keeps a picture of it while
// it shows and when it has finished, answers the end message, and exits with the runner's
// exit code (100 and up: what the watcher itself did not see).
#include <windows.h>

#include <cstdio>
#include <string>

#include "testsupport/gui/guidrive.h"

namespace {

const char kTitle[] = "PTOS順編成 ==> CSVﾃｷｽﾄ形式";  // the job name of PGIBTOCSV

struct Found {
  const char* title;
  HWND hwnd;
};

BOOL CALLBACK FindOne(HWND h, LPARAM l) {
  auto* f = reinterpret_cast<Found*>(l);
  char t[256] = {};
  GetWindowTextA(h, t, sizeof t);
  if (IsWindowVisible(h) && std::string(t) == f->title) {
    f->hwnd = h;
    return FALSE;
  }
  return TRUE;
}

HWND Find(const char* title) {
  Found f{title, nullptr};
  EnumWindows(FindOne, reinterpret_cast<LPARAM>(&f));
  return f.hwnd;
}

std::string Text(HWND dlg, int id) {
  char t[256] = {};
  GetDlgItemTextA(dlg, id, t, sizeof t);
  return t;
}

bool Keep(HWND w, const std::string& path, FILE* sizes, const char* name) {
  if (!testsupport::CaptureWindowPng(w, path + "\\" + name)) return false;
  RECT r;
  GetWindowRect(w, &r);
  std::fprintf(sizes, "%s %ld %ld\n", name, r.right - r.left, r.bottom - r.top);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: macro_watch ZELKMCR MACRO PICTURES\n");
    return 2;
  }
  std::string pictures = argv[3];
  FILE* sizes = std::fopen((pictures + "\\pictures.txt").c_str(), "w");
  if (!sizes) return 101;
  std::string cmd = std::string("\"") + argv[1] + "\" \"" + argv[2] + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 102;
  int missed = 0;
  bool sawDialog = false, sawEnd = false;
  HWND answered = nullptr;
  DWORD start = GetTickCount();
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT && GetTickCount() - start < 90000) {
    HWND d = Find(kTitle);
    if (d && !sawDialog) {
      sawDialog = true;
      std::string stop = Text(d, 7007), path = Text(d, 8003);
      std::printf("progress dialog: button %s, path%s\n", stop.c_str(), path.c_str());
      if (stop != "中止(&S)" && stop != "終了(&X)") ++missed;
      if (path.find("FDD0") == std::string::npos) ++missed;
      if (!Keep(d, pictures, sizes, "macro_progress.png")) ++missed;
    }
    HWND end = Find("Message (84)");
    if (end && end != answered) {
      HWND dlg = Find(kTitle);
      if (!dlg || Text(dlg, 7007) != "終了(&X)") ++missed;
      if (dlg && !Keep(dlg, pictures, sizes, "macro_progress_finished.png")) ++missed;
      sawEnd = true;
      PostMessageA(end, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
      answered = end;
    }
  }
  std::fclose(sizes);
  DWORD code = 0xDEAD;
  if (WaitForSingleObject(pi.hProcess, 5000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::printf("macro runner: exit code %lu; dialog %s, end message %s\n", code, sawDialog ? "seen" : "not seen",
              sawEnd ? "seen" : "not seen");
  if (code != 0) return static_cast<int>(code);
  if (!sawDialog || !sawEnd) return 103;
  return missed ? 104 : 0;
}
