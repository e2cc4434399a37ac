// machtype_watch ZELK32 ENTRY BOX ok|cancel [PNG]: Zelk32's options page, its machine-type
// button, screen 136 given the list entry ENTRY (a short name, below) and, when BOX is not
// "-", that dedicated-driver machine type; then OK or Cancel. Cancel answers Yes to the
// questions and leaves Zelk32 running (the watcher ends it); OK must bring the message that
// ends the program, and Zelk32 must end by itself after it. With PNG, screen 138 is opened by
// its button first, saved there as a picture and cancelled. Prints what it saw (Shift-JIS);
// exits 0, or 100 and up for the step it did not see.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testsupport/gui/guidrive.h"

namespace {

void Press(HWND button) {
  PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

void WaitGone(HWND w, DWORD maxMs = 20000) {
  DWORD start = GetTickCount();
  while (IsWindow(w) && GetTickCount() - start < maxMs) Sleep(20);
}

std::string Text(HWND w, int id) {
  char t[512] = {};
  GetDlgItemTextA(w, id, t, sizeof t);
  return t;
}

// The list entries the tests choose, by a short name (the two rows Windows 7 lists, the
// version Wine reports).
const char* EntryText(const std::string& name) {
  if (name == "dedicated") return "専用ドライバを使用する";
  if (name == "comm") return "通信データのみ";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6 || !EntryText(argv[2]) ||
      (std::strcmp(argv[4], "ok") != 0 && std::strcmp(argv[4], "cancel") != 0)) {
    std::fprintf(stderr, "usage: machtype_watch ZELK32 dedicated|comm BOX|- ok|cancel [PNG]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  const bool ok = std::strcmp(argv[4], "ok") == 0;
  std::string cmd = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 102;
  int rc = 0;
  auto step = [&](bool good, const char* what, int code) {
    std::printf("%s: %s\n", what, good ? "yes" : "no");
    if (!good && !rc) rc = code;
    return good;
  };

  HWND main = testsupport::WaitForWindow(pi.hProcess, "Velmora32", 10800);
  HWND button = nullptr, machine = nullptr;
  if (step(main != nullptr, "main dialog", 103)) {
    Press(GetDlgItem(main, 10807));  // the options page
    button = testsupport::WaitForControl(main, 10328);
  }
  if (step(button != nullptr, "options page with its machine-type button", 104)) {
    Press(button);
    machine = testsupport::WaitForWindow(pi.hProcess, "機種の設定", 12100);
  }
  if (step(machine != nullptr, "machine-type screen", 105)) {
    std::printf("windows: %s; current: %s\n", Text(machine, 12104).c_str(), Text(machine, 12101).c_str());
    // Without the dedicated-driver box the screen ends at the line above it.
    RECT line, win;
    GetWindowRect(GetDlgItem(machine, 12108), &line);
    GetWindowRect(machine, &win);
    const bool box = win.bottom > line.bottom + 8;
    std::printf("dedicated-driver box: %s %s\n", box ? "shown" : "hidden", box ? Text(machine, 12105).c_str() : "");

    if (argc == 6 && step(box, "type button shown", 106)) {
      Press(GetDlgItem(machine, 12106));
      HWND pick = testsupport::WaitForWindow(pi.hProcess, "専用ドライバ 機種タイプ 設定", 0);
      if (step(pick != nullptr, "floppy-controller type screen", 107)) {
        // A picture once the screen has handled what was sent to it and painted.
        DWORD_PTR r = 0;
        SendMessageTimeoutA(pick, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &r);
        RedrawWindow(pick, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        step(testsupport::CaptureWindowPng(pick, argv[5]), "picture of 138", 108);
        PostMessageA(pick, WM_COMMAND, IDCANCEL, 0);
        WaitGone(pick);
        step(!IsWindow(pick), "138 cancelled", 109);
      }
    }

    HWND list = GetDlgItem(machine, 12100);
    LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(EntryText(argv[2])));
    if (step(i != LB_ERR, "entry listed", 110)) {
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      SendMessageA(machine, WM_COMMAND, MAKEWPARAM(12100, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    if (std::strcmp(argv[3], "-") != 0) {
      HWND edit = GetDlgItem(machine, 12105);
      SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
      SendMessageA(machine, WM_COMMAND, MAKEWPARAM(12105, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    }
    PostMessageA(machine, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
  }

  if (!rc && !ok) {
    // Each question of the cancel answered Yes; the screen closes, the program stays.
    DWORD start = GetTickCount();
    int asked = 0;
    while (IsWindow(machine) && GetTickCount() - start < 30000) {
      HWND q = testsupport::WaitForWindow(pi.hProcess, "確認", IDYES, 200);
      if (q && IsWindow(q)) {
        std::printf("question: %s\n", Text(q, 0xFFFF).c_str());
        ++asked;
        PostMessageA(q, WM_COMMAND, IDYES, 0);
        WaitGone(q);
      }
    }
    std::printf("questions: %d\n", asked);
    step(!IsWindow(machine), "machine-type screen cancelled", 111);
    // The options page is still there, with its button: the program did not end.
    step(WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT &&
             testsupport::WaitForControl(main, 10328, 5000) != nullptr,
         "program still running", 112);
  } else if (!rc) {
    HWND m = testsupport::WaitForWindow(pi.hProcess, "確認", 0xFFFF);
    if (step(m != nullptr, "end message", 113)) {
      std::printf("message: %s\n", Text(m, 0xFFFF).c_str());
      PostMessageA(m, WM_COMMAND, IDOK, 0);
    }
    DWORD code = 0xDEAD;
    if (step(WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0, "program ended by itself", 114)) {
      GetExitCodeProcess(pi.hProcess, &code);
      std::printf("exit code: %lu\n", code);
    }
  }
  if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return rc;
}
