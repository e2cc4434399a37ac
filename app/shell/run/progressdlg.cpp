/*
 * Runs a conversion or a utility from inside a dialog and shows its progress. OnInitDialog swaps
 * the placeholders for the bar, counter and list; the first WM_PAINT then calls the engine, which
 * does not return until the run is over. Meanwhile the phase, Step and SetPos methods update the
 * display and pump the message queue, which keeps the window alive, and answer abort_ so that the
 * caller can stop. The stop button and the question dialogs just set that flag. At the end the
 * result is stored and Ending reports it or closes the dialog.
 */
#include "app/shell/run/progressdlg.h"

#include <cstring>
#include <string>

#include "app/shell/controls/reccounter.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/run/convlistwnd.h"
#include "app/shell/run/runjob.h"
#include "app/shell/run/runplan.h"
#include "app/shell/store/prmstore.h"
#include "common/clock.h"

namespace {

// The queue is looked at no more often than this while the engine reports: a stop still
// acts within it, and a record costs a tick read instead of a trip to the window system.
constexpr uint64_t kPumpIntervalMs = 20;

bool Exists(HWND dlg, int id) { return ::GetDlgItem(dlg, id) != nullptr; }

RECT ChildRect(HWND dlg, HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

CProgressDlg::CProgressDlg(UINT dialogId, uint32_t job, CWnd* parent)
    : CDlgBase(dialogId, parent), job_(job) {
  SetCurrentProgressDlg(this);
}

// Of the child controls the bar alone is freed here; the list deletes itself when its window goes.
// The comparison keeps a newer dialog registered if one has taken over.
CProgressDlg::~CProgressDlg() {
  if (CurrentProgressDlg() == this) SetCurrentProgressDlg(nullptr);
  PlanDialogGone(this);
  delete bar_;
}

int32_t CProgressDlg::PumpMessages() { return PumpQueue(false); }

int32_t CProgressDlg::PumpQueue(bool force) {
  uint64_t now = sysclock::TickMs();
  // After a pump at tick 1000, a call at 1015 returns at once and one at 1020 pumps again. The
  // flag is answered either way.
  if (!force && now - lastPump_ < kPumpIntervalMs) return abort_;
  // Set before dispatching, so unforced calls made from within a handler are held back too.
  lastPump_ = now;
  MSG msg;
  while (!abort_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Not ours to take: the loop that waits for it sees it again.
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Without leaving the loop, the next peek would fetch the reposted WM_QUIT again, forever.
      break;
    }
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!CWnd::WalkPreTranslateTree(root, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return abort_;
}

// Sent rather than posted: the caller waits here until OnAsk has the user's answer.
int32_t CProgressDlg::Ask(int32_t number) {
  return static_cast<int32_t>(SendMessage(kMsgProgressAsk, static_cast<WPARAM>(number)));
}

void CProgressDlg::SetListComment(const char* text) {
  if (list_) list_->SetComment(text);
}

int32_t CProgressDlg::PhaseInit() {
  // The comment changes only if the run is not aborted, so the "中断中" set by a stop stays visible.
  if (!PumpQueue(true) && list_) SetListComment("初期処理中");
  if (bar_) bar_->SetPos(0);
  return abort_;
}

int32_t CProgressDlg::PhaseConv() {
  if (!PumpQueue(true) && list_) SetListComment("変換中");
  return abort_;
}

int32_t CProgressDlg::PhaseTerm() {
  if (!PumpQueue(true) && list_) SetListComment("後処理中");
  return abort_;
}

// The engine reports every record: which of counter and bar shows is kept here rather
// than asked of the window system each time.
void CProgressDlg::ShowCounter() {
  if (!counterCtl_) return;
  if (!counterShown_) {
    counterCtl_->ShowWindow(SW_SHOW);
    counterShown_ = 1;
    if (bar_) {
      bar_->ShowWindow(SW_HIDE);
      barShown_ = 0;
    }
  }
  counterCtl_->SetValue(counter_);
}

int32_t CProgressDlg::Step() {
  ++counter_;
  ShowCounter();
  return PumpMessages();
}

int32_t CProgressDlg::SetPos(int32_t value) {
  counter_ = value;
  ShowCounter();
  return PumpMessages();
}

int32_t CProgressDlg::Refresh() {
  // Passes a special value instead of a count; counter_ itself is untouched.
  if (counterCtl_) counterCtl_->SetValue(kCounterRedrawNow);
  return PumpQueue(true);
}

int32_t CProgressDlg::SetPos2(int32_t value) {
  if (bar_) {
    if (!barShown_) {
      bar_->ShowWindow(SW_SHOW);
      barShown_ = 1;
      if (counterCtl_) {
        counterCtl_->ShowWindow(SW_HIDE);
        counterShown_ = 0;
      }
    }
    bar_->SetPos(value);
  }
  return PumpMessages();
}

void CProgressDlg::SelectEntry(int32_t index) {
  counter_ = 0;
  if (list_) list_->SetCurrent(index);
  if (counterCtl_) counterCtl_->SetValue(0);
  // SetCurrent leaves a row outside the view unselected, so the start of the list is selected
  // outright here.
  if (list_ && index == 0) {
    list_->SetCurSel(0);
    list_->Invalidate();
  }
}

void CProgressDlg::SetComment(const char* text) { SetListComment(text); }

BOOL CProgressDlg::OnInitDialog() {
  abort_ = 0;
  counterCtl_ = nullptr;
  CDlgBase::OnInitDialog();
  windowRect_ = WindowRect();
  HWND h = m_hWnd;
  if (HWND ph = ::GetDlgItem(h, kIdBar)) {
    RECT r = ChildRect(h, ph);
    // The placeholder stays in the dialog but is hidden and gives up its id, so that a lookup of
    // kIdBar finds the new bar.
    DWORD style = static_cast<DWORD>(GetWindowLongA(ph, GWL_STYLE));
    ::SetWindowLongPtrA(ph, GWLP_ID, -1);
    ::ShowWindow(ph, SW_HIDE);
    bar_ = new CProgressCtrl;
    bar_->Create((style | WS_VISIBLE | WS_BORDER) & ~WS_TABSTOP, r, this, kIdBar);
    bar_->SetRange(0, 100);
    bar_->SetPos(0);
    barShown_ = 1;
  }
  if (Exists(h, kIdCounter)) {
    if (bar_) {
      bar_->ShowWindow(SW_HIDE);
      barShown_ = 0;
    }
    counterCtl_ = new CRecordCounter(this, kIdCounter, 15002);
    if (!counterCtl_->m_hWnd) {
      // Its window was never created, so the object has to be deleted here; a null pointer makes
      // the other methods skip the counter.
      delete counterCtl_;
      counterCtl_ = nullptr;
    } else {
      counterShown_ = (counterCtl_->GetStyle() & WS_VISIBLE) ? 1 : 0;
    }
  }
  RECT w = WindowRect();
  if (HWND stop = ::GetDlgItem(h, kIdStop)) {
    RECT r = ChildRect(h, stop);
    RECT s;
    ::GetWindowRect(stop, &s);
    // Distances from the window's right edge are kept for OnSize: with the edge at 500 and the
    // button at 420 this is 80, so an edge moved to 600 puts the button at 520.
    stopRight_ = w.right - s.left;
    stopTop_ = r.top;
    stopWidth_ = r.right - r.left;
    stopHeight_ = r.bottom - r.top;
  }
  if (HWND path = ::GetDlgItem(h, kIdPath)) {
    RECT s;
    ::GetWindowRect(path, &s);
    pathLeft_ = s.left - w.left;
    pathRight_ = w.right - s.right;
    pathHeight_ = s.bottom - s.top;
    std::string line = ProgressPathLine(*PrmMain(0), *PrmOpt(0));
    ::SetWindowTextA(path, line.c_str());
  }
  if (Exists(h, kIdList)) {
    list_ = new CConvListWnd(this, kIdList, 15003);
    if (!list_->m_hWnd) {
      delete list_;
      list_ = nullptr;
    } else if (list_->GetCount() == 0) {
      // Nothing to convert: the run ends here with 90, and the engine is never called.
      firstPaint_ = 0;
      // firstPaint_ is already clear at this point, so a WM_PAINT arriving while the message is up
      // cannot start the run.
      SetLastRunResult(90);
      PrmMain(0)->result = 90;
      if (PrmOpt(0)->MSG) ShowMessage(90);
      PostMessage(WM_CLOSE);
      return FALSE;
    } else {
      RECT s = list_->WindowRect();
      listLeft_ = s.left - w.left;
      listTop_ = s.top - w.top;
      listRight_ = w.right - s.right;
      listBottom_ = w.bottom - s.bottom;
    }
  }
  if (char* name = GetProgramName(PrmMain(0)->PG)) {
    SetWindowText(name);
    delete[] name;
  }
  // A bottom of 0 marks the size as unset: the next WM_GETMINMAXINFO takes the window's size at
  // that moment as the smallest allowed.
  windowRect_.bottom = 0;
  Update();
  return TRUE;
}

void CProgressDlg::RunUtility() {
  running_ = 1;
  PumpQueue(true);
  tagSCRIPTAPIPRM block;
  BuildHostBlock(&block);
  if (counterCtl_) counterCtl_->SetValue(0);
  counter_ = 0;
  int32_t r = static_cast<int32_t>(CallUtilityDLL(&block));
  SetLastRunResult(r);
  // The abort test has to come before 0 turns into 84: a 0 becomes 85 after a stop and 84
  // otherwise, while other codes pass unchanged.
  if (abort_ && r == 0) r = 85;
  running_ = 0;
  ::SetDlgItemTextA(m_hWnd, kIdStop, "終了(&X)");
  if (r == 0) r = 84;
  SetLastRunResult(r);
  PrmMain(0)->result = static_cast<uint32_t>(r);
  Ending(r);
}

void CProgressDlg::RunConvert() {
  running_ = 1;
  PumpQueue(true);
  tagSCRIPTAPIPRM block;
  BuildHostBlock(&block);
  block.IsCancel = HostPumpIsCancel;
  // The engine works on the list window's own CConvList, so entry numbers mean the same on both
  // sides.
  block.list = list_ ? list_->List() : nullptr;
  int32_t r = static_cast<int32_t>(CallConvertDLL(&block));
  if (r == 0) r = 84;
  // "全て中止" stops the whole run: the engine reports the refusal of the entry it asked
  // about, but the user stopped it.
  if (stopAll_ && r != 84) r = 85;
  SetLastRunResult(r);
  PrmMain(0)->result = static_cast<uint32_t>(r);
  // Cleared before Ending, so that the button, now labelled as exit, closes the dialog instead of
  // asking whether to stop.
  running_ = 0;
  ::SetDlgItemTextA(m_hWnd, kIdStop, "終了(&X)");
  if (list_) list_->SetFinished();
  Ending(r);
}

void CProgressDlg::Ending(int32_t result) {
  if (counterCtl_) counterCtl_->SetValue(kCounterRedrawNow);
  if (!PrmOpt(0)->MSG) {
    // Posted, because the run is still inside the WM_PAINT handler; the close is handled after
    // that has returned.
    PostMessage(WM_CLOSE);
    return;
  }
  Ask(result);
  // After any other result the dialog stays open until the user closes it.
  if (result == 84) PostMessage(WM_CLOSE);
}

LRESULT CProgressDlg::OnAsk(int32_t number) {
  if (number == 76) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    std::string text = std::string(temp) + " に空き領域がない恐れがあります。";
    MessageBoxA(m_hWnd, text.c_str(), "エラー", MB_OK);
    return 1;
  }
  // The question may be exchanged for another one depending on the number of entries in the list.
  int32_t n = SeveralEntryQuestion(number, list_ ? list_->GetCount() : 0);
  int answer = ShowMessage(n);
  // 910 stops the whole run: abort_ makes the progress calls report the stop, and stopAll_ lets
  // RunConvert turn the engine's code into 85.
  if (answer == 910) {
    abort_ = 1;
    stopAll_ = 1;
    SetListComment("中断中");
  }
  return answer;
}

void CProgressDlg::OnCtlCommand(int id, int code) {
  if (id != kIdStop || code != BN_CLICKED) return;
  if (!running_) {
    EndTopDialog(0);
    return;
  }
  // A stop is already under way, so a second click asks nothing.
  if (abort_) return;
  // The question usually comes up inside PumpQueue, so the engine waits meanwhile. Any answer but
  // 6 lets the run go on.
  if (Ask(517) != 6) return;
  abort_ = 1;
  SetListComment("中断中");
}

void CProgressDlg::OnCancel() {
  if (!running_) {
    EndTopDialog(0);
    return;
  }
  // Cancelling during a run asks the same question as the stop button instead of closing the
  // window under the engine.
  OnCtlCommand(kIdStop, BN_CLICKED);
}

BOOL CProgressDlg::PreTranslateMessage(MSG* msg) {
  // Enter never closes nor stops anything, whichever control has the focus.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return TRUE;
  return CDlgBase::PreTranslateMessage(msg);
}

void CProgressDlg::OnSize() {
  RECT w = WindowRect();
  HWND h = m_hWnd;
  // The margins are zero until OnInitDialog has recorded them, so earlier WM_SIZE messages move
  // nothing.
  if (list_ && (listLeft_ || listTop_)) {
    int left = w.left + listLeft_, top = w.top + listTop_;
    int right = w.right - listRight_, bottom = w.bottom - listBottom_;
    POINT p{left, top};
    ScreenToClient(h, &p);
    ::SetWindowPos(list_->m_hWnd, nullptr, p.x, p.y, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (HWND path = ::GetDlgItem(h, kIdPath); path && pathHeight_) {
    RECT r = ChildRect(h, path);
    int width = (w.right - pathRight_) - (w.left + pathLeft_);
    ::SetWindowPos(path, nullptr, r.left, r.top, width, pathHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (HWND stop = ::GetDlgItem(h, kIdStop); stop && stopWidth_) {
    POINT p{w.right - stopRight_, 0};
    ScreenToClient(h, &p);
    ::SetWindowPos(stop, nullptr, p.x, stopTop_, stopWidth_, stopHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CProgressDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgProgressAsk:
      return OnAsk(static_cast<int32_t>(wParam));
    case WM_PAINT:
      if (firstPaint_) {
        // Cleared first because the run pumps messages: a further WM_PAINT would otherwise start a
        // second run inside the first.
        firstPaint_ = 0;
        // Paints the dialog before the long call begins.
        CDlgBase::WindowProc(message, wParam, lParam);
        switch (RunKindOf(static_cast<int32_t>(dialogId_))) {
          case RunKind::Convert: RunConvert(); break;
          case RunKind::Utility: RunUtility(); break;
          default: break;
        }
        return 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      if (windowRect_.bottom == 0) windowRect_ = WindowRect();
      auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
      mm->ptMinTrackSize = {windowRect_.right - windowRect_.left, windowRect_.bottom - windowRect_.top};
      mm->ptMaxTrackSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      return 0;
    }
    case WM_SIZE:
      OnSize();
      break;
    case WM_DESTROY: {
      LRESULT r = CDlgBase::WindowProc(message, wParam, lParam);
      // Unregistered as soon as the window goes, since the object may outlive it; the destructor
      // repeats this for a dialog whose window was never created.
      if (CurrentProgressDlg() == this) SetCurrentProgressDlg(nullptr);
      PlanDialogGone(this);
      return r;
    }
    default:
      break;
  }
  return CDlgBase::WindowProc(message, wParam, lParam);
}
