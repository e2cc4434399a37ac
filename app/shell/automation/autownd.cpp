/*
 * Carries out requests that another process sends to a hidden window and keeps their progress in
 * the Auto globals for that process to poll. AutoWndProc sorts the messages. RunRequest and
 * ShowRequest do the work inside the window procedure and return only when the screen or message
 * has closed, so a poll during a run is answered when that screen's own message loop lets it
 * through. g_starter holds the process whose end stops the service.
 */
#include "app/shell/automation/autownd.h"

#include <tlhelp32.h>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmstore.h"

int32_t AutoStatus = 0;
int32_t AutoResult = 0;
HWND AutoCurrentDlg = nullptr;
uint32_t AutoRequest = 0;
uint32_t AutoFinished = 0;

namespace {
HANDLE g_starter = nullptr;

// The starter ended: nobody may drive us any more.
bool StarterGone() {
  // A process handle becomes signalled when the process ends, and the timeout of 0 makes this a
  // poll that does not block. Without a handle the test is skipped and requests are served.
  if (g_starter && WaitForSingleObject(g_starter, 0) == WAIT_OBJECT_0) {
    PostQuitMessage(0);
    return true;
  }
  return false;
}

// Completes a request without running it. Status and count move just as for a finished one, so an
// engine waiting on either goes on and finds 247 as the result.
void Refuse(uint32_t request) {
  AutoRequest = request;
  AutoResult = kAutoRefused;
  AutoStatus = 2;
  ++AutoFinished;
}

void RunRequest(uint32_t request, uint32_t code) {
  if (StarterGone() || !AutoCodeAllowed(code)) {
    Refuse(request);
    return;
  }
  AutoRequest = request;
  AutoCurrentDlg = nullptr;
  AutoStatus = 1;
  // A result query made while the screen is still open reads 239, the same value that stays when
  // the code has no launcher.
  AutoResult = 239;
  PrmLoad(nullptr);
  // Cleared after the load, so a result that came in with the parameters is not taken for this
  // run's.
  PrmMain(0)->result = 0;
  ScreenLauncher launch = FindLauncher(code);
  if (!launch) {
    AutoResult = 239;
    AutoStatus = 2;
    ++AutoFinished;
    return;
  }
  launch(AutoWnd);
  AutoCurrentDlg = nullptr;
  AutoResult = static_cast<int32_t>(PrmMain(0)->result);
  // The engine reads what was typed from the file: a failed write must not pass as done.
  if ((code == 0x21000000 || code == 0x22000000) && !PrmSave(nullptr)) AutoResult = 26;
  AutoStatus = 2;
  ++AutoFinished;
}

void ShowRequest(HWND hwnd, uint32_t request, int32_t number) {
  if (StarterGone()) {
    Refuse(request);
    return;
  }
  AutoRequest = request;
  AutoStatus = 1;
  AutoCurrentDlg = nullptr;
  SetForegroundWindow(hwnd);
  AutoResult = ShowMessage(number);
  AutoStatus = 2;
  ++AutoFinished;
  AutoCurrentDlg = nullptr;
}

}  // namespace

bool AutoCodeAllowed(uint32_t code) {
  switch (code) {
    case 0x21000000u:  // the input screens
    case 0x22000000u:
    case 0x24000000u:
    case 0x19000000u:  // a macro's job in the progress dialog
    case 0x81u:        // the field, multi-layout and special-kanji editors (a macro's file)
    case 0x82u:
    case 0x83u:
    case 0x14000000u:  // the LANFILE directory editor
    case 0x26000000u:  // the dump of a PC file
    case 0x06000021u:  // the catalogues
    case 0x06000041u:
    case 0x06000061u:
    case 0x06000022u:  // the type views
    case 0x06000042u:
    case 0x06000062u:
    case 0x06000023u:  // the dump of an office-computer file
      return true;
    default:
      return false;
  }
}

void AutoSetStarter(HANDLE process) { g_starter = process; }

// Walks a snapshot of the running processes to its own entry, which names the parent. SYNCHRONIZE
// is the one right that the wait in StarterGone needs. Null comes back when the snapshot, the
// search or the opening fails.
HANDLE AutoOpenParentProcess() {
  DWORD self = GetCurrentProcessId(), parent = 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return nullptr;
  PROCESSENTRY32 e{};
  // Process32First fails unless dwSize is set beforehand.
  e.dwSize = sizeof e;
  for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
    if (e.th32ProcessID == self) {
      parent = e.th32ParentProcessID;
      break;
    }
  }
  CloseHandle(snap);
  return parent ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
}

void AutoReset() {
  AutoStatus = 0;
  AutoResult = 0;
  AutoCurrentDlg = nullptr;
  AutoRequest = 0;
  AutoFinished = 0;
  g_starter = nullptr;
}

LRESULT CALLBACK AutoWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!AutomationMode) return DefWindowProcA(hwnd, message, wParam, lParam);
  // Cut to 16 bits so that the number fits the high word of the poll's answer: request 5 while
  // running reads as 0x00050001.
  uint32_t request = static_cast<uint32_t>(wParam) & 0xFFFF;
  switch (message) {
    case kAutoRun:
      RunRequest(request, static_cast<uint32_t>(lParam));
      return 0;
    case kAutoShowMessage:
      ShowRequest(hwnd, request, static_cast<int32_t>(lParam));
      return 0;
    case kAutoBusy:
      if (wParam == kAutoBusyFinishedCount) return static_cast<LRESULT>(AutoFinished);
      return static_cast<LRESULT>((AutoRequest << 16) | static_cast<uint32_t>(AutoStatus));
    case kAutoResult:
      return AutoResult;
    case kAutoPlanStep: {
      if (StarterGone()) return kAutoRefused;
      // A Plan step answers directly through the message's return value and leaves status, result
      // and count alone; 239 again means that no launcher is registered.
      auto step = reinterpret_cast<PlanStepLauncher>(CodeTblGet(0x23000000));
      return step ? step(AutoWnd, static_cast<uint32_t>(wParam)) : 239;
    }
    case kAutoToFront:
      if (AutoCurrentDlg) SetForegroundWindow(AutoCurrentDlg);
      return 0;
    // Sets the window that kAutoToFront raises; RunRequest clears it before and after its screen.
    case kMsgCurrentDialog:
      AutoCurrentDlg = reinterpret_cast<HWND>(lParam);
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}
