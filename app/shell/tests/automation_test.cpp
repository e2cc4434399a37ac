// The automation window in this process: an "engine" thread posts requests and polls as
// the engine's bridge does, while this thread runs the screens. Two requests in a row
// with their numbers, a screen announcing itself, refused codes and a message.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "app/shell/automation/autownd.h"
#include "app/shell/framework/dlgbase.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "common/clock.h"
#include "testsupport/testsupport.h"

namespace {

std::atomic<HWND> g_inputDlg{nullptr};
HWND g_announcedDuring = nullptr;

// Stands in for an input screen: announces itself, writes the result field, and closes
// when the engine side tells it to.
class CInputProbe : public CDlgBase {
 public:
  explicit CInputProbe(CWnd* parent) : CDlgBase(IDD_PROBEINPUT, parent) {}
  BOOL OnInitDialog() override {
    g_announcedDuring = AutoCurrentDlg;
    g_inputDlg = m_hWnd;
    PrmMain(0)->result = 1234;
    return CDlgBase::OnInitDialog();
  }
};

INT_PTR InputLauncher(CWnd* parent) {
  CInputProbe dlg(parent);
  dlg.DoModal();
  return 0;  // input screens leave their answer in the result field
}

INT_PTR MachineLauncher(CWnd*) {
  ADD_FAILURE() << "a refused code ran";
  return 0;
}

struct EngineLog {
  HWND wnd;
  LRESULT before[2];
  bool sawBusy = false;
  LRESULT done[4] = {}, results[4] = {};
  bool timedOut = false;
};

LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, m, wp, lp, SMTO_BLOCK, 10000, &r);
  return static_cast<LRESULT>(r);
}

// Polls 0x1702 until the request `n` is done, as the bridge does.
bool WaitDone(EngineLog* log, uint32_t n, LRESULT* status) {
  DWORD start = GetTickCount();
  for (;;) {
    LRESULT s = Send(log->wnd, kAutoBusy);
    if (s == static_cast<LRESULT>((n << 16) | 1)) log->sawBusy = true;
    if (s == static_cast<LRESULT>((n << 16) | 2)) {
      *status = s;
      return true;
    }
    if (GetTickCount() - start > 15000) return false;
    sysclock::Pause(5);
  }
}

DWORD WINAPI Engine(void* p) {
  auto* log = static_cast<EngineLog*>(p);
  log->before[0] = Send(log->wnd, kAutoBusy);
  log->before[1] = Send(log->wnd, kAutoResult);
  // 1: an input screen; it stays open until we have seen it busy and announced.
  PostMessageA(log->wnd, kAutoRun, 1, 0x22000000);
  DWORD start = GetTickCount();
  while (!g_inputDlg.load() && GetTickCount() - start < 15000) sysclock::Pause(5);
  while (Send(log->wnd, kAutoBusy) != ((1 << 16) | 1) && GetTickCount() - start < 15000) sysclock::Pause(5);
  log->sawBusy = Send(log->wnd, kAutoBusy) == ((1 << 16) | 1);
  Send(log->wnd, kAutoToFront);
  while (!IsWindowVisible(g_inputDlg.load()) && GetTickCount() - start < 15000) sysclock::Pause(5);
  PostMessageA(g_inputDlg.load(), WM_COMMAND, IDCANCEL, 0);
  if (!WaitDone(log, 1, &log->done[0])) log->timedOut = true;
  log->results[0] = Send(log->wnd, kAutoResult);
  // 2: right after it, a code that is not served; the status must not be the old "done".
  PostMessageA(log->wnd, kAutoRun, 2, 0x28000000);
  if (!WaitDone(log, 2, &log->done[1])) log->timedOut = true;
  log->results[1] = Send(log->wnd, kAutoResult);
  // 3: a served code without a screen in this program yet.
  PostMessageA(log->wnd, kAutoRun, 3, 0x24000000);
  if (!WaitDone(log, 3, &log->done[2])) log->timedOut = true;
  log->results[2] = Send(log->wnd, kAutoResult);
  // 4: a message; press its first button.
  PostMessageA(log->wnd, kAutoShowMessage, 4, 515);
  start = GetTickCount();
  HWND msg = nullptr;
  while (!(msg = FindWindowA(nullptr, "確認 (515)")) && GetTickCount() - start < 15000) sysclock::Pause(5);
  while (msg && !GetDlgItem(msg, 7) && GetTickCount() - start < 15000) sysclock::Pause(5);
  if (msg) PostMessageA(GetDlgItem(msg, 7), BM_CLICK, 0, 0);
  if (!WaitDone(log, 4, &log->done[3])) log->timedOut = true;
  log->results[3] = Send(log->wnd, kAutoResult);
  return 0;
}

class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    AutoReset();
    std::strcpy(AutoWndClassName, "VelmoraAutomationTest");
    RegisterAutoWndClass(GetModuleHandleA(nullptr));
    AutoWnd = new CWnd;
    ASSERT_TRUE(AutoWnd->CreateEx(0, AutoWndClassName, "Zelk32", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
  }
  void TearDown() override {
    AutomationMode = 0;
    delete AutoWnd;
    AutoWnd = nullptr;
    UnregisterAutoWndClass();
    AutoReset();
  }
};

TEST_F(Automation, RequestsInARowWithTheirNumbers) {
  CodeTblAdd(0x22000000, InputLauncher);
  CodeTblAdd(0x28000000, MachineLauncher);
  AutomationMode = 1;
  EngineLog log{AutoWnd->m_hWnd, {-1, -1}};
  HANDLE engine = CreateThread(nullptr, 0, Engine, &log, 0, nullptr);
  // This thread serves the window (and the screens) until the engine is through.
  while (MsgWaitForMultipleObjects(1, &engine, FALSE, 20000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!CWnd::WalkPreTranslateTree(nullptr, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
  }
  CloseHandle(engine);
  EXPECT_FALSE(log.timedOut);
  EXPECT_EQ(log.before[0], 0);  // nothing asked yet
  EXPECT_EQ(log.before[1], 0);
  EXPECT_TRUE(log.sawBusy);
  EXPECT_EQ(g_announcedDuring, g_inputDlg.load());  // the screen announced itself
  EXPECT_EQ(AutoCurrentDlg, nullptr);               // and is forgotten after
  EXPECT_EQ(log.results[0], 1234);
  EXPECT_EQ(log.results[1], kAutoRefused);
  EXPECT_EQ(log.results[2], 239);
  EXPECT_EQ(log.results[3], 7);
  // The input screen's values reach the engine through the parameter file.
  std::vector<uint8_t> prm = testsupport::ReadFileBytes(PrmStoreGet()->Path());
  ASSERT_EQ(prm.size(), 20707u);
  uint32_t result;
  std::memcpy(&result, prm.data() + 2 + 2416, 4);
  EXPECT_EQ(result, 1234u);
}

TEST_F(Automation, OnlyWhileTheStarterRuns) {
  AutomationMode = 1;
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  char cmd[] = "cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hThread);
  AutoSetStarter(pi.hProcess);
  ::SendMessageA(AutoWnd->m_hWnd, kAutoRun, 9, 0x22000000);
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoBusy, 0, 0), (9 << 16) | 2);
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoResult, 0, 0), kAutoRefused);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // and the loop ends
  AutoSetStarter(GetCurrentProcess());
  ::SendMessageA(AutoWnd->m_hWnd, kAutoRun, 10, 0x21000000);
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoResult, 0, 0), 239);  // served: no screen yet
  CloseHandle(pi.hProcess);
}

TEST_F(Automation, InteractiveWindowAnswersNothing) {
  AutomationMode = 0;
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoBusy, 0, 0), 0);
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoToFront, 0, 0), 0);
  AutomationMode = 1;
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoToFront, 0, 0), 0);  // nobody announced
  EXPECT_EQ(::SendMessageA(AutoWnd->m_hWnd, kAutoPlanStep, 1, 0), 239);
  EXPECT_TRUE(AutoCodeAllowed(0x24000000));
  EXPECT_TRUE(AutoCodeAllowed(0x19000000));  // a macro's run shown in the progress dialog
  // The tool screens a macro starts, not their page variants nor the lists.
  for (uint32_t code : {0x81u, 0x82u, 0x83u, 0x14000000u, 0x26000000u, 0x06000021u, 0x06000041u, 0x06000061u,
                        0x06000022u, 0x06000042u, 0x06000062u, 0x06000023u})
    EXPECT_TRUE(AutoCodeAllowed(code)) << std::hex << code;
  for (uint32_t code : {0x10000000u, 0x27000000u, 0x28000000u, 0x93u, 0x06000024u, 0x20081u, 0x20083u, 0x14020000u,
                        0x84u, 0x80u, 0x11000000u, 0x12000000u, 0x13000000u, 0x06000025u})
    EXPECT_FALSE(AutoCodeAllowed(code)) << std::hex << code;
}

}  // namespace
