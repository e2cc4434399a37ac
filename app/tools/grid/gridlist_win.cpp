// The drop-down list of a code-list cell and the movable popup frame around it.
#include "app/tools/grid/grid.h"

#include <windowsx.h>

#include "app/tools/grid/gridchild.h"
#include "common/clock.h"

namespace {
// The list steps one item a pass while the pointer is held above or below it.
constexpr uint32_t kListStepMs = 30;
}  // namespace

void CGridList::SelectUnder(int32_t y) {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  int32_t index = ListIndexUnderPointer(
      y, static_cast<int32_t>(SendMessage(LB_GETTOPINDEX)), static_cast<int32_t>(SendMessage(LB_GETITEMHEIGHT, 0)),
      static_cast<int32_t>(SendMessage(LB_GETCURSEL)), static_cast<int32_t>(SendMessage(LB_GETCOUNT)), c.bottom);
  // A negative index means there is nothing to select, so the selection stays and no notification
  // goes out.
  if (index < 0) return;
  // LB_SETCURSEL does not notify the parent by itself, so LBN_SELCHANGE is sent by hand, as if the
  // list box had handled the click.
  SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index));
  ::SendMessageA(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

// The mouse messages handled here never reach the list box class, so its own tracking does not run
// beside this one.
LRESULT CGridList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SelectUnder(GET_Y_LPARAM(lParam));
      // Moves select only between a press in the list and its release. The capture brings in moves
      // from outside the window too.
      tracking_ = true;
      ::SetCapture(m_hWnd);
      return 0;
    case WM_LBUTTONUP:
      if (tracking_) {
        tracking_ = false;
        ::ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      tracking_ = false;
      return 0;
    case WM_MOUSEMOVE: {
      if (!tracking_) return 0;
      SelectUnder(GET_Y_LPARAM(lParam));
      // Held above or below the list: it scrolls toward the pointer, one item a pass.
      while (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
        // No messages are handled while this loop runs, so pointer and button are read directly,
        // and the list is repainted by hand after each step.
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        RECT c;
        ::GetClientRect(m_hWnd, &c);
        // Back inside, the loop ends with tracking_ still on, and ordinary mouse moves go on
        // selecting.
        if (p.y >= c.top && p.y <= c.bottom) break;
        SelectUnder(p.y);
        ::UpdateWindow(m_hWnd);
        sysclock::Pause(kListStepMs);
      }
      return 0;
    }
    // The first click of the pair has already selected the item, so only the notification is left
    // to send.
    case WM_LBUTTONDBLCLK:
      ::SendMessageA(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_DBLCLK), reinterpret_cast<LPARAM>(m_hWnd));
      return 0;
    // A click must not activate the list, so the window the user was working in stays active.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

// Calls must come in pairs with dragRect_ unchanged in between; otherwise a stray frame stays on
// the screen. dragRect_ is in screen coordinates, because the frame is drawn outside the popup as
// well.
void CGridPopup::DrawFrame() {
  // Drawn twice with R2_NOT the screen is as it was.
  HDC dc = ::GetDC(nullptr);
  int rop = ::SetROP2(dc, R2_NOT);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  const RECT& r = dragRect_;
  POINT p[5] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
  ::Polyline(dc, p, 5);
  ::SelectObject(dc, old);
  ::SetROP2(dc, rop);
  ::ReleaseDC(nullptr, dc);
}

LRESULT CGridPopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are taken as signed, since with the capture held the pointer may be left of or
  // above the popup.
  auto screenPoint = [&] {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ClientToScreen(m_hWnd, &p);
    return p;
  };
  switch (message) {
    case WM_SIZE:
      // The child starts below a strip of six pixels, which is left free for dragging the popup. A
      // client of 200 by 100 gives it 199 by 94.
      if (client_)
        ::SetWindowPos(client_, nullptr, 1, 6, LOWORD(lParam) - 1, HIWORD(lParam) - 6,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT c;
      ::GetClientRect(m_hWnd, &c);
      RECT strip{0, 0, c.right, 7};
      HBRUSH b = ::CreateSolidBrush(::GetSysColor(COLOR_ACTIVECAPTION));
      ::FillRect(dc, &strip, b);
      ::DeleteObject(b);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:  // the list's items are the GRID's to draw
      if (notify_) {
        ::SendMessageA(notify_, message, wParam, lParam);
        return TRUE;
      }
      break;
    case WM_COMMAND:
      // Only the wrapped child's codes are passed on, translated into GPN codes with id 0, so the
      // receiver needs to know nothing about the list box itself.
      if (reinterpret_cast<HWND>(lParam) == client_ && notify_) {
        if (HIWORD(wParam) == LBN_SELCHANGE) ::SendMessageA(notify_, WM_COMMAND, MAKEWPARAM(0, GPN_SELCHANGE), 0);
        if (HIWORD(wParam) == LBN_DBLCLK) ::SendMessageA(notify_, WM_COMMAND, MAKEWPARAM(0, GPN_DBLCLK), 0);
      }
      break;
    case WM_LBUTTONDOWN:
      // The popup stays where it is during the drag; only the frame moves, and the window follows
      // on release.
      dragPoint_ = screenPoint();
      ::GetWindowRect(m_hWnd, &dragRect_);
      ::SetCapture(m_hWnd);
      dragging_ = true;
      DrawFrame();
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        // Wipes the frame at its old place, which must happen before dragRect_ is shifted.
        DrawFrame();
        POINT p = screenPoint();
        ::OffsetRect(&dragRect_, p.x - dragPoint_.x, p.y - dragPoint_.y);
        // Each offset is measured from the previous move: a pointer going from 100 to 105 to 112
        // shifts the frame by 5 and then by 7.
        dragPoint_ = p;
        DrawFrame();
      }
      return 0;
    case WM_LBUTTONUP:
      if (dragging_) {
        DrawFrame();
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // at once. With dragging_ still on, that case would draw the frame again and leave it on
        // the screen.
        dragging_ = false;
        ::ReleaseCapture();
        ::SetWindowPos(m_hWnd, nullptr, dragRect_.left, dragRect_.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (dragging_) {  // the drag was taken away: leave the screen clean
        DrawFrame();
        dragging_ = false;
      }
      return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
