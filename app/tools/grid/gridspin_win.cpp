// The spin editor's window: layout, buttons, and the press that steps and repeats.
#include "app/tools/grid/grid.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "common/clock.h"

namespace {
// One tick source shared by all spin editors; it paces the repeat in Press.
uint64_t (*g_tick)() = sysclock::TickMs;
// The inner field's control id, by which WM_COMMAND tells the field's codes from others.
constexpr UINT kInnerId = 101;
constexpr uint32_t kPollMs = 5;  // between looks at the button while it is held
}  // namespace

void CGEdit::SetTickSource(uint64_t (*tick)()) { g_tick = tick ? tick : sysclock::TickMs; }

CGEdit::~CGEdit() {
  if (brush_) ::DeleteObject(brush_);
}

void CGEdit::FirstMessage() {
  // Cleared first, because creating and laying out the field sends messages back to this window,
  // which would otherwise start the creation again.
  first_ = false;
  relayFocus_ = true;
  inner.CreateEx(0, "Edit", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 0, 0, m_hWnd,
                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInnerId)));
  // Must come before Layout, which reads the digit count and the button width from the model.
  model_.Setup(nullptr);
  ::GetClientRect(m_hWnd, &client_);
  Layout(static_cast<HFONT>(::GetStockObject(SYSTEM_FONT)));
}

void CGEdit::Layout(HFONT font) {
  font_ = font;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  SIZE sz{16, 16};
  ::GetTextExtentPoint32A(dc, "あ", 2, &sz);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // Half the measured width, rounded up, serves as the width of one digit: 15 gives 8, and so does
  // 16.
  int32_t digit = sz.cx / 2 + sz.cx % 2;
  int32_t textWidth = digit * model_.digits;
  // A negative width asks for one and a half digits, so 8 gives 12. The result is stored in the
  // model, and a later Layout with another font keeps it as long as it is not negative.
  if (model_.buttonWidth < 0) model_.buttonWidth = digit + digit / 2;
  int32_t b = model_.buttonWidth;
  // The field gives way to the buttons and never gets a negative width. It is then centred in what
  // is left: a client of 100, buttons of 12 and text of 40 put it at 24.
  if (client_.right - b < textWidth) textWidth = std::max<int32_t>(0, client_.right - b);
  ::SetWindowPos(inner.m_hWnd, nullptr, (client_.right - b - textWidth) / 2, (client_.bottom - sz.cy) / 2,
                 textWidth, sz.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  inner.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  model_.inset = std::max(2, b / 4);
}

// Paints the field at once, because the loop in Press handles no paint messages while the button
// is held.
void CGEdit::Show(int32_t value) {
  inner.SetWindowText(model_.Format(value).c_str());
  ::UpdateWindow(inner.m_hWnd);
}

// The focus codes of the field arrive while SetFocus is still running. With relayFocus_ off they
// are not passed on, so the parent does not take an internal move for the user entering the
// editor.
void CGEdit::FocusInner() {
  relayFocus_ = false;
  inner.SetFocus();
  relayFocus_ = true;
}

// Returns 0 for no button, 1 for up and 2 for down. The middle line belongs to the up button: in a
// client 21 high, y = 10 gives 1 and y = 11 gives 2.
int32_t CGEdit::ButtonAt(int32_t x, int32_t y) const {
  int32_t b = model_.buttonWidth;
  if (x < client_.right - b || x > client_.right || y < client_.top || y > client_.bottom) return 0;
  return client_.top + client_.bottom / 2 >= y ? 1 : 2;
}

void CGEdit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  int32_t b = model_.buttonWidth, i = model_.inset;
  const RECT& c = client_;
  RECT up{c.right - b, c.top, c.right, c.bottom / 2}, down{c.right - b, c.bottom / 2, c.right, c.bottom};
  auto arrow = [&](const RECT& r, bool pointsUp, POINT* p) {
    // The tip lies halfway between the insets: a button 12 wide with an inset of 3 puts it 6
    // pixels from the left edge.
    int32_t apexX = r.left + i + (b - 2 * i) / 2;
    if (pointsUp) {
      p[0] = {apexX, r.top + i - 1};
      p[1] = {r.left + i, r.bottom - i};
      p[2] = {r.right - i, r.bottom - i};
    } else {
      p[0] = {apexX, r.bottom - i};
      p[1] = {r.left + i, r.top + i - 1};
      p[2] = {r.right - i, r.top + i - 1};
    }
  };
  for (int32_t button = 1; button <= 2; ++button) {
    RECT r = button == 1 ? up : down;
    POINT p[3];
    arrow(r, button == 1, p);
    if (model_.ownerDraw) {
      DRAWITEMSTRUCT d{};
      d.CtlType = 20;  // the spin buttons: no standard owner-draw type
      d.CtlID = static_cast<UINT>(GetDlgCtrlID());
      d.itemID = static_cast<UINT>(button);
      d.itemState = pressed_ == button ? 1 : 0;
      d.hwndItem = m_hWnd;
      d.hDC = dc;
      d.rcItem = r;
      // Points at the three arrow corners on this stack frame, so they are valid for the parent
      // only while it handles this message.
      d.itemData = reinterpret_cast<ULONG_PTR>(p);
      ::SendMessageA(GetParent(), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
      continue;
    }
    if (button == 2) --r.top;  // over the up button's lower edge
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(pressed_ == button ? GRAY_BRUSH : LTGRAY_BRUSH));
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
    ::Polygon(dc, p, 3);
    ::SelectObject(dc, oldBrush);
  }
  ::EndPaint(m_hWnd, &ps);
}

// Stays in its own loop until the mouse button is up. On each due pass the parent is told first,
// and the editor steps the value itself only if the parent has not set one.
void CGEdit::Press(int32_t x, int32_t y) {
  if (ButtonAt(x, y) == 0) return;
  ::SetCapture(m_hWnd);
  // Taking the focus from the field makes it send EN_KILLFOCUS, which is kept from the parent
  // here.
  relayFocus_ = false;
  ::SetFocus(m_hWnd);
  relayFocus_ = true;
  char text[32] = "";
  ::GetWindowTextA(inner.m_hWnd, text, 20);
  int32_t value = model_.Read(text);
  // The press belongs to the button it began on. Sliding onto the other one counts as being on
  // none, so one press never steps both ways.
  int32_t firstButton = pressed_ = ButtonAt(x, y);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
  SpinRepeat repeat;
  HWND parent = GetParent();
  UINT id = static_cast<UINT>(GetDlgCtrlID());
  do {
    uint64_t now = g_tick();
    if (repeat.Due(now)) {
      POINT p;
      ::GetCursorPos(&p);
      ::ScreenToClient(m_hWnd, &p);
      int32_t at = ButtonAt(p.x, p.y);
      if (at != firstButton) at = 0;
      if (at != pressed_) {
        // Slid off the button, or back onto it.
        pressed_ = at;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        repeat.ButtonChanged(now);
      }
      if (pressed_) {
        // The parent may answer SPN_UP or SPN_DOWN by setting this window's text, which turns
        // valueSet_ on while the message is still being sent. The editor's own step is then left
        // out.
        valueSet_ = false;
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, pressed_ == 1 ? SPN_UP : SPN_DOWN),
                       reinterpret_cast<LPARAM>(m_hWnd));
        if (!valueSet_) {
          int32_t next = model_.Step(value, pressed_ == 1);
          // When Step returns the same value, the field is left alone and does not flicker.
          if (next != value) {
            value = next;
            Show(value);
          }
        }
      }
      ::UpdateWindow(m_hWnd);
    }
    if (!(::GetAsyncKeyState(VK_LBUTTON) & 0x8000)) break;
    sysclock::Pause(kPollMs);
  } while (true);
  pressed_ = 0;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  // The capture may already have gone to another window, which must not lose it here.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // The focus returns before the text is selected. The selection is posted and not sent, so it
  // takes effect only once messages are handled again.
  FocusInner();
  ::PostMessageA(inner.m_hWnd, EM_SETSEL, 0, -1);
  ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, SPN_END), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CGEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The field is made once the window exists, not inside its creation.
  if (first_ && message != WM_NCCREATE && message != WM_CREATE && message != WM_NCCALCSIZE &&
      message != WM_GETMINMAXINFO)
    FirstMessage();
  switch (message) {
    case WM_SETTEXT:
      // The text passes through Read and Format, so the field shows the model's form of the number
      // and not the caller's exact string.
      Show(model_.Read(reinterpret_cast<const char*>(lParam)));
      // Lets a running Press know that the parent has supplied the value.
      valueSet_ = true;
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      char text[32] = "";
      ::GetWindowTextA(inner.m_hWnd, text, 20);
      // Callers get the number in formatted form, not the raw characters typed so far.
      std::string v = model_.Format(model_.Read(text));
      if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(v.size());
      // The limit counts the closing zero: a buffer of 4 receives "123" from "12345", and 3 is
      // returned. A size of 0 or a null buffer writes nothing.
      size_t room = std::min<size_t>(static_cast<size_t>(wParam), 20);
      if (room == 0 || !lParam) return 0;
      size_t n = std::min(v.size(), room - 1);
      std::copy_n(v.c_str(), n, reinterpret_cast<char*>(lParam));
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_SETFONT: Layout(reinterpret_cast<HFONT>(wParam)); return 0;
    case WM_SETFOCUS: FocusInner(); return 0;
    case WM_SETCURSOR:
      // Sets the arrow only over the editor's own surface; over the field wParam names the field,
      // and the default handling applies.
      if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return 1;
      }
      break;
    case EM_SETSEL:
    case GEM_GETKEY:
    case GEM_KEYTAKEN:
    case GEM_RESET:
    case GEM_GETCHAR:
    case GEM_SETCHAR:
      // Editing messages go straight to the field, so whoever drives the editor can treat it like
      // a plain text cell.
      return inner.SendMessage(message, wParam, lParam);
    case SPM_SETUP: {
      std::string start = model_.Setup(reinterpret_cast<const GridTag*>(lParam));
      // The window owns one brush at a time, so the old one is freed before the new one is made;
      // the destructor frees the last.
      if (brush_) ::DeleteObject(brush_);
      brush_ = ::CreateSolidBrush(model_.bkColorSet ? model_.bkColor : 0xFFFFFF);
      ::GetClientRect(m_hWnd, &client_);
      // Runs after Setup, since digits and button width may have changed, and keeps the current
      // font if the model names none.
      Layout(model_.font ? reinterpret_cast<HFONT>(model_.font) : font_);
      inner.SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(model_.digits));
      if (model_.navigate) inner.SendMessage(GEM_NAVIGATE);
      inner.SetWindowText(start.c_str());
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORMSGBOX:
      return ::SendMessageA(GetParent(), message, wParam, lParam);  // the GRID colours the field
    case WM_COMMAND: {
      if (LOWORD(wParam) != kInnerId) break;
      HWND parent = GetParent();
      UINT id = static_cast<UINT>(GetDlgCtrlID());
      WORD code = HIWORD(wParam);
      auto relay = [&](WORD c) {
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, c), reinterpret_cast<LPARAM>(m_hWnd));
      };
      if (code == EN_UPDATE) {
        // The same change is reported under both codes, EN_UPDATE first.
        relay(EN_UPDATE);
        relay(SPN_UPDATE);
        // If the text changes while the field lacks the focus, the field takes it, except while
        // this window holds the capture, as it does during a press.
        if (::GetFocus() != inner.m_hWnd && ::GetCapture() != m_hWnd) FocusInner();
      } else if ((code == EN_KILLFOCUS || code == EN_SETFOCUS) && relayFocus_) {
        relay(code);
      } else if (code == GEN_KEY || code == GEN_CHAR) {
        relay(code);
      }
      return 0;
    }
    case WM_PAINT: Paint(); return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click, so it is treated as a press too;
    // otherwise every other fast click would be lost.
    case WM_LBUTTONDBLCLK: Press(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
