/*
 * Draws two dialog controls by hand: a strip of three arrows with running stripes, and a button
 * that shows one of three stacked pictures. Both constructors take over a placeholder's style and
 * position, then slot the new window in right behind it. The arrow builds its bitmaps once and
 * composes a frame per timer tick; the ticking ends while it is hidden and resumes with the next
 * paint. The button keeps hover, pressed and focus flags, and grouped buttons find each other by
 * messages to the parent's children.
 */
#include "app/shell/controls/imagebtn.h"

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/startup/zelkapp.h"

namespace {

constexpr UINT_PTR kTimerId = 100;
const POINT kArrow[8] = {{10, 2}, {10, 38}, {2, 38}, {21, 57}, {40, 38}, {30, 38}, {30, 2}, {10, 2}};

HBITMAP ScreenBitmap(int w, int h) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  return b;
}

void ArrowAt(HDC dc, int dx, int dy) {
  POINT p[8];
  for (int i = 0; i < 8; ++i) p[i] = {kArrow[i].x + dx, kArrow[i].y + dy};
  Polygon(dc, p, 8);
}

}  // namespace

// The style is read before the placeholder is hidden, so a visible one passes WS_VISIBLE on to the
// new control. On null neither output is written, so callers must not use them.
HWND TakePlaceholder(HWND parent, int id, DWORD* style, RECT* rect) {
  HWND ph = GetDlgItem(parent, id);
  if (!ph) return nullptr;
  *style = static_cast<DWORD>(GetWindowLongA(ph, GWL_STYLE));
  GetWindowRect(ph, rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(rect), 2);
  // With -1 on the placeholder, GetDlgItem for the old id finds the new control instead.
  SetWindowLongPtrA(ph, GWLP_ID, -1);
  ShowWindow(ph, SW_HIDE);
  return ph;
}

void TakeItsPlace(HWND control, HWND placeholder) {
  if (control && placeholder)
    SetWindowPos(control, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

CAnimBitmap::CAnimBitmap() { BuildBitmaps(); }

CAnimBitmap::CAnimBitmap(CDialog* parent, int id) {
  BuildBitmaps();
  selfDelete_ = 1;
  DWORD style;
  RECT r;
  HWND ph = parent ? TakePlaceholder(parent->m_hWnd, id, &style, &r) : nullptr;
  if (!ph) return;
  int h = r.bottom - r.top;
  // Three arrows 40 wide with gaps of 10 make 140 units for a height of 60, so a placeholder 90
  // high gives a control 210 wide.
  CreateEx(0, ClasslibPlainClass(), "", style, r.left, r.top, h * 140 / 60, h, parent->m_hWnd,
           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  TakeItsPlace(m_hWnd, ph);
  if (m_hWnd) SetFont(parent->GetFont(), FALSE);
}

CAnimBitmap::~CAnimBitmap() {
  if (m_hWnd) StopTimer(kTimerId);
  for (HBITMAP b : {stripe_, mask_, frame_, output_})
    if (b) DeleteObject(b);
}

void CAnimBitmap::PostNcDestroy() {
  if (selfDelete_) delete this;
}

void CAnimBitmap::BuildBitmaps() {
  stripe_ = ScreenBitmap(40, 80);
  mask_ = ScreenBitmap(40, 80);
  frame_ = ScreenBitmap(40, 80);
  output_ = ScreenBitmap(40, 80);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBmp = SelectObject(dc, stripe_);
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  RECT all{0, 0, 40, 80};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Each band is 10 high and falls 40 rows from left to right; odd ones are yellow, so the pattern
  // repeats every 20 rows. That period lets DrawFrame wrap its offset without a visible jump.
  for (int i = 0; i < 14; ++i) {
    int y = -50 + 10 * i;
    POINT band[4] = {{0, y + 10}, {40, y + 50}, {40, y + 60}, {0, y + 20}};
    SelectObject(dc, i % 2 ? static_cast<HGDIOBJ>(yellow) : GetStockObject(BLACK_BRUSH));
    Polygon(dc, band, 4);
  }
  SelectObject(dc, frame_);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  // Grey copies shifted right and down form a shadow, white ones shifted up and left a highlight.
  // The unshifted black arrow must come last: DrawFrame ORs the stripes in, and black lets their
  // colours through unchanged.
  for (POINT s : {POINT{2, 1}, POINT{1, 1}, POINT{2, 0}, POINT{1, 0}, POINT{0, 1}}) ArrowAt(dc, s.x, s.y);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  for (POINT s : {POINT{-2, -2}, POINT{-1, -2}, POINT{-2, -1}, POINT{-2, 0}, POINT{-1, 0}, POINT{0, -2}, POINT{0, -1}})
    ArrowAt(dc, s.x, s.y);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ArrowAt(dc, 0, 0);
  SelectObject(dc, oldBmp);
  SelectObject(dc, oldPen);
  DeleteObject(yellow);
  DeleteDC(dc);
}

// The mapping scales 40 x 60 units to the given height, so the final copies use unscaled
// positions: at height 90 the arrows start at pixels 0, 75 and 150. SaveDC and RestoreDC keep the
// caller's context as it was.
void CAnimBitmap::DrawFrame(HDC target, int height) {
  int saved = SaveDC(target);
  SetMapMode(target, MM_ANISOTROPIC);
  SetWindowExtEx(target, 40, 60, nullptr);
  SetViewportExtEx(target, height * 40 / 60, height, nullptr);
  HDC dc = CreateCompatibleDC(target);
  HDC src = CreateCompatibleDC(target);
  HGDIOBJ oldBmp = SelectObject(dc, mask_);
  HGDIOBJ oldSrc = SelectObject(src, stripe_);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  RECT all{0, 0, 40, 80};
  // A white arrow on black, ANDed with the stripes, keeps them inside the arrow only. The black
  // outside then leaves the frame unchanged when ORed.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  ArrowAt(dc, 0, 0);
  BitBlt(dc, 0, 0, 40, 60, src, 0, stripeOffset_, SRCAND);
  // The offset runs 20, 18 and so on to 2, then 20 again. From 20 the 60 rows read end exactly at
  // the 80 rows of stripe_, so it must not start higher.
  stripeOffset_ -= 2;
  if (stripeOffset_ < 1) stripeOffset_ = 20;
  // This also takes mask_ out of dc; a bitmap can be selected into only one context at a time, and
  // src needs it below.
  SelectObject(dc, output_);
  SelectObject(src, frame_);
  BitBlt(dc, 0, 0, 40, 60, src, 0, 0, SRCCOPY);
  SelectObject(src, mask_);
  BitBlt(dc, 0, 0, 40, 60, src, 0, 0, SRCPAINT);
  for (int x : {0, 50, 100}) BitBlt(target, x, 0, 40, 60, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBmp);
  SelectObject(src, oldSrc);
  DeleteDC(dc);
  DeleteDC(src);
  RestoreDC(target, saved);
}

void CAnimBitmap::RunTimer() {
  StartTimer(kTimerId, 100);
  timerRunning_ = 1;
}

LRESULT CAnimBitmap::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // timerRunning_ starts at 1, so WM_PAINT alone would not start the timer; the first message
  // after the handle is set does.
  if (firstMessage_ && m_hWnd) {
    firstMessage_ = 0;
    RunTimer();
  }
  switch (message) {
    case WM_PAINT: {
      if (!timerRunning_) RunTimer();
      CPaintDC dc(this);
      DrawFrame(dc.m_hDC, ClientRect().bottom);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kTimerId) break;
      if (IsWindowVisible()) {
        CClientDC dc(this);
        DrawFrame(dc.m_hDC, ClientRect().bottom);
      } else {
        // The paint that comes when the control is shown again sees timerRunning_ at 0 and
        // restarts the timer.
        StopTimer(kTimerId);
        timerRunning_ = 0;
      }
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

CImageButton::CImageButton(CDialog* parent, int id, int bitmapId, int group, HICON icon)
    : group_(group) {
  bitmap_ = static_cast<HBITMAP>(LoadImageA(GetResInstance(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP,
                                            0, 0, LR_CREATEDIBSECTION));
  BITMAP bm{};
  if (bitmap_) GetObjectA(bitmap_, sizeof bm, &bm);
  width_ = bm.bmWidth;
  lookHeight_ = bm.bmHeight / 3;
  if (icon) {
    if (bitmap_) {
      HDC screen = GetDC(nullptr);
      HDC dc = CreateCompatibleDC(screen);
      ReleaseDC(nullptr, screen);
      HGDIOBJ old = SelectObject(dc, bitmap_);
      DrawIcon(dc, 4, 4, icon);
      DrawIcon(dc, 4, lookHeight_ + 4, icon);
      // One pixel further right and down than in the other looks, so the icon seems pushed in with
      // the button.
      DrawIcon(dc, 5, 2 * lookHeight_ + 5, icon);
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    DestroyIcon(icon);
  }
  DWORD style;
  RECT r;
  HWND ph = parent ? TakePlaceholder(parent->m_hWnd, id, &style, &r) : nullptr;
  if (!ph) return;
  CreateEx(0, ClasslibPlainClass(), "", style, r.left, r.top, width_, lookHeight_, parent->m_hWnd,
           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  TakeItsPlace(m_hWnd, ph);
  if (m_hWnd) SetFont(parent->GetFont(), FALSE);
}

CImageButton::~CImageButton() {
  if (m_hWnd) StopTimer(kTimerId);
  if (bitmap_) DeleteObject(bitmap_);
}

void CImageButton::PostNcDestroy() {
  if (selfDelete_) delete this;
}

// With forcePaint_ at 0 the paint made by Update skips the picture if the look has not changed.
// Paints that come from elsewhere find it at 1 and copy the picture again, as the window's content
// may be lost.
void CImageButton::Repaint() {
  forcePaint_ = 0;
  Invalidate(FALSE);
  Update();
  forcePaint_ = 1;
}

void CImageButton::Paint() {
  CPaintDC dc(this);
  int look = Look();
  if ((look != lastLook_ || forcePaint_) && bitmap_) {
    HDC mem = CreateCompatibleDC(dc.m_hDC);
    HGDIOBJ old = SelectObject(mem, bitmap_);
    BitBlt(dc.m_hDC, 0, 0, width_, lookHeight_, mem, 0, look * lookHeight_, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  // The frame just outside the button, on the parent.
  HWND parent = GetParent();
  if (parent) {
    RECT r = WindowRect();
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 1, 1);
    HDC pdc = GetDC(parent);
    // Without the focus the frame is still drawn, in grey, to wipe the black one.
    HBRUSH b = CreateSolidBrush(focus_ ? RGB(0, 0, 0) : RGB(192, 192, 192));
    FrameRect(pdc, &r, b);
    DeleteObject(b);
    ReleaseDC(parent, pdc);
  }
  lastLook_ = look;
}

// The siblings are released before the parent gets WM_COMMAND, so its handler already sees the new
// state of the group. A push button sends group -1, which image buttons ignore.
void CImageButton::Press() {
  pressed_ = 1;
  Repaint();
  HWND parent = GetParent();
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    if (c != m_hWnd) ::SendMessageA(c, kMsgReleaseGroup, static_cast<WPARAM>(group_), 0);
  ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CImageButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgReleaseGroup:
      if (group_ != -1 && static_cast<int>(wParam) == group_) {
        pressed_ = 0;
        Repaint();
      }
      return 0;
    case kMsgPressButton:
      SendMessage(WM_LBUTTONDOWN);
      return 0;
    // lParam 0 is the question; it goes to the parent's children, this button included, with
    // lParam 1, which stops it from going round again. The first nonzero answer wins: with 102
    // pressed out of 101 and 102 the result is 102, with none pressed 0.
    case kMsgPressedInGroup:
      if (lParam == 0) {
        for (HWND c = ::GetWindow(GetParent(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
          if (LRESULT r = ::SendMessageA(c, kMsgPressedInGroup, static_cast<WPARAM>(group_), 1)) return r;
        return 0;
      }
      return static_cast<int>(wParam) == group_ && pressed_ ? GetDlgCtrlID() : 0;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      // Pending paints must run while forcePaint_ is still 1. Left to Repaint, a newly uncovered
      // area would not be redrawn if the look is the same.
      Update();
      if (!hover_) StartTimer(kTimerId, 100);
      hover_ = 1;
      Repaint();
      return 0;
    case WM_TIMER: {
      if (wParam != kTimerId) break;
      POINT p;
      GetCursorPos(&p);
      RECT r = WindowRect();
      if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) {
        StopTimer(kTimerId);
        // The mouse is not captured, so a button-up outside does not arrive here; a push button is
        // released now instead, while a grouped one stays pressed.
        if (group_ == -1) pressed_ = 0;
        hover_ = 0;
        Repaint();
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      Press();
      return 0;
    case WM_LBUTTONUP:
      if (group_ == -1) {
        pressed_ = 0;
        Invalidate();
        Update();
      }
      return 0;
    case WM_GETDLGCODE: {
      // Enter presses the focused button instead of the dialog's default one.
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN) return DLGC_WANTMESSAGE;
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_RETURN) SendMessage(WM_LBUTTONDOWN);
      return 0;
    case WM_KEYUP:
      if (pressed_) SendMessage(WM_LBUTTONUP);
      return 0;
    case WM_SETFOCUS:
      focus_ = 1;
      CreateCaret(m_hWnd, nullptr, 1, 1);
      Invalidate();
      Update();
      return 0;
    case WM_KILLFOCUS:
      focus_ = 0;
      DestroyCaret();
      Invalidate();
      Update();
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
