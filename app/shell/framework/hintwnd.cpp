/*
 * Shows a control's hint from a low-priority thread that samples the window under the mouse. Once
 * the mouse has rested long enough, the poller loads the string into text_, measures it and places
 * the window; the creating thread then paints from the same text_. Moving the window from the
 * poller waits on the creating thread, which must therefore keep handling sent messages, even in
 * the destructor.
 */
#include "app/shell/framework/hintwnd.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"

namespace {
HintTimings g_timings;
}

// The constructor copies the times, so a change affects only hint windows created later.
void SetHintTimings(const HintTimings& t) { g_timings = t; }

CHintWnd::CHintWnd(CWnd* owner) : t_(g_timings) {
  brush_.CreateSolidBrush(RGB(255, 255, 128));
  // The font is borrowed and not freed here; null makes measuring and painting both use
  // DEFAULT_GUI_FONT.
  font_ = owner ? owner->GetFont() : nullptr;
  CreateEx(0, "Static", "Zelk hint", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr);
  MoveWindow(0, 0, 0, 0, FALSE);
  ShowWindow(SW_HIDE);
  // Started last, because the poller uses the window, the font and the times at once.
  thread_ = CreateThread(nullptr, 0, PollerEntry, this, 0, nullptr);
  if (thread_) SetThreadPriority(thread_, THREAD_PRIORITY_LOWEST);
}

CHintWnd::~CHintWnd() {
  stop_ = true;
  if (thread_) {
    // The poller may be waiting for this thread to move the window: keep serving that.
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG m;
      // PeekMessage delivers waiting sent messages by itself, so nothing has to be removed or
      // dispatched.
      PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread_);
  }
  // Only now that the poller has ended can the window go, since the poller uses its handle.
  DestroyWindow();
}

DWORD WINAPI CHintWnd::PollerEntry(void* self) {
  static_cast<CHintWnd*>(self)->Poll();
  return 0;
}

HWND CHintWnd::WindowUnderCursor() const {
  POINT pt;
  if (!GetCursorPos(&pt)) return nullptr;
  HWND h = WindowFromPoint(pt);
  DWORD pid = 0;
  if (h) GetWindowThreadProcessId(h, &pid);
  // Another process's window counts as none; its control ids would mean nothing in this program's
  // string table.
  return pid == GetCurrentProcessId() ? h : nullptr;
}

void CHintWnd::Poll() {
  uint64_t stamp = sysclock::TickMs();
  bool shown = false;
  while (!stop_) {
    sysclock::Pause(t_.pollMs);
    if (stop_) break;
    uint32_t wait = t_.delayMs;
    HWND under = WindowUnderCursor();
    if (under != current_.load()) {
      // By default the first hint waits 1000 ms, but moving from a hinted control to the next
      // waits only 300.
      if (shown) wait = t_.nextDelayMs;
      current_ = under;
      SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      stamp = sysclock::TickMs();
      HWND now = under;
      while (!stop_ && sysclock::TickMs() - stamp < wait && (now = WindowUnderCursor()) == under)
        SwitchToThread();
      if (stop_) break;
      HWND target = under;
      if (target) {
        int n = LoadStringA(ClasslibResourceHandle(), static_cast<UINT>(::GetDlgCtrlID(target)), text_, sizeof text_);
        if (n <= 0) target = nullptr;
      }
      if (!target) shown = false;
      // If the mouse moved on during the wait, the next round sees the new window as a change and
      // starts timing afresh.
      if (now != under || !target) continue;
      // Size: the widest line + 8, the lines' heights + 4.
      std::string all = std::string(text_) + "\n";
      HDC dc = ::GetDC(m_hWnd);
      HGDIOBJ old = SelectObject(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
      int w = 0, h = 0;
      // The appended newline closes the last line, so "ab" is measured as one line. An empty line
      // is measured as a blank to keep its height.
      for (size_t from = 0, nl; (nl = all.find('\n', from)) != std::string::npos; from = nl + 1) {
        SIZE sz{};
        std::string line = all.substr(from, nl - from);
        GetTextExtentPoint32A(dc, line.empty() ? " " : line.c_str(), line.empty() ? 1 : static_cast<int>(line.size()), &sz);
        if (sz.cx > w) w = sz.cx;
        h += sz.cy;
      }
      SelectObject(dc, old);
      ::ReleaseDC(m_hWnd, dc);
      RECT r;
      GetWindowRect(target, &r);
      shown = true;
      SetWindowPos(m_hWnd, HWND_TOPMOST, r.left + 5, r.bottom + 5, w + 8, h + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else if (shown && sysclock::TickMs() - stamp >= t_.hideAfterMs) {
      // Time runs from arrival, so with 1000 ms of delay and a limit of 5000 the hint stays about
      // 4 seconds. current_ is unchanged, so it returns only after the mouse has been on another
      // window.
      shown = false;
      SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
  }
}

LRESULT CHintWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    CPaintDC dc(this);
    RECT r;
    GetClientRect(m_hWnd, &r);
    dc.FillRect(r, brush_);
    HGDIOBJ old = dc.SelectObject(font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    dc.SetBkMode(TRANSPARENT);
    OffsetRect(&r, 4, 1);
    dc.DrawText(text_, -1, &r, DT_LEFT | DT_NOPREFIX);
    dc.SelectObject(old);
    return 0;
  }
  if (message == WM_DESTROY) return 0;
  return CWnd::WindowProc(message, wParam, lParam);
}
