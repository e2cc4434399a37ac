// The hidden automation window's procedure: the engine's requests (AutomationMessage) in
// "forDLL:" mode.
//
// Requests carry the engine's request number in wParam (0x1700 and 0x1701); the busy poll
// 0x1702 answers it in the high word with the status in the low word, so a poll can never
// mistake the previous request's "done" for the new one's: (number << 16) | status, status
// 0 before any request, 1 while one runs, 2 when it is done. A request number of 0 gives
// the plain status.
//
// 0x1702 with wParam 1 answers instead how many requests (0x1700 and 0x1701, refused ones
// included) have finished; the engine notes the count before it posts and waits until it
// has grown, which needs no number in the request.
//
// Only the input screens (0x21000000, 0x22000000, 0x24000000), the run of a macro's job in
// the progress dialog (0x19000000), the tool screens a macro starts (the editors 0x81-0x83
// that a macro's .FLD, .MLT or .KTB file opens, the LANFILE directory editor 0x14000000,
// the PC-file dump 0x26000000, the catalogues 0x06000021/41/61, the type views
// 0x06000022/42/62 and the dump 0x06000023), messages (0x1701) and Plan progress steps
// (0x1704) are served, and only while the process that started the program is still
// running; anything else is answered with result 247 and shows nothing.
#pragma once
#include <cstdint>

#include "platform/classlib/classlib.h"

constexpr UINT kAutoRun = 0x1700;
constexpr UINT kAutoShowMessage = 0x1701;
constexpr UINT kAutoBusy = 0x1702;
constexpr UINT kAutoResult = 0x1703;
constexpr UINT kAutoPlanStep = 0x1704;
constexpr UINT kAutoToFront = 0x1705;
constexpr int32_t kAutoRefused = 247;

extern int32_t AutoStatus;
extern int32_t AutoResult;
extern HWND AutoCurrentDlg;
extern uint32_t AutoRequest;
extern uint32_t AutoFinished;
constexpr WPARAM kAutoBusyFinishedCount = 1;

LRESULT CALLBACK AutoWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

bool AutoCodeAllowed(uint32_t code);
// The process whose requests are served (the program's parent at start-up); null: any.
void AutoSetStarter(HANDLE process);
// The parent process of this one, opened for waiting, or null.
HANDLE AutoOpenParentProcess();
// Back to the state at load (tests).
void AutoReset();
