/*
 * Shows a number as cells copied from a bitmap strip, inside a sunken border. SetValue stores the
 * value but asks for a repaint only when enough time has passed, so fast counting does not flood
 * the window with paints. Paint draws the cells, and the border comes with the erasing of the
 * background.
 */
#include "app/shell/controls/reccounter.h"

#include "app/shell/controls/imagebtn.h"
#include "common/clock.h"

namespace {
CounterTickSource g_tick = nullptr;
uint64_t Tick() { return g_tick ? g_tick() : sysclock::TickMs(); }
}  // namespace

void SetCounterTickSource(CounterTickSource source) { g_tick = source; }

CRecordCounter::CRecordCounter(CWnd* parent, int id, int bitmapId) {
  pen_ = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  if (!parent) return;
  HWND ph = ::GetDlgItem(parent->m_hWnd, id);
  if (!ph) return;
  auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(ph, GWLP_HINSTANCE));
  bitmap_ = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, 0));
  if (!bitmap_) bitmap_ = static_cast<HBITMAP>(LoadImageA(ClasslibResourceHandle(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, 0));
  BITMAP bm{};
  if (bitmap_) GetObjectA(bitmap_, sizeof bm, &bm);
  // The strip holds 11 equal cells. At 110 pixels a cell is 10 wide and the window 64: six cells
  // and a border of 2 on both sides. Without a bitmap the sizes are 0 and Paint draws nothing.
  cellWidth_ = bm.bmWidth / 11;
  cellHeight_ = bm.bmHeight;
  DWORD style;
  RECT r;
  TakePlaceholder(parent->m_hWnd, id, &style, &r);
  CreateEx(0, ClasslibPlainClass(), "", style & ~static_cast<DWORD>(0xFF), r.left, r.top, 6 * cellWidth_ + 4,
           cellHeight_ + 4, parent->m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  TakeItsPlace(m_hWnd, ph);
  if (m_hWnd) SetFont(parent->GetFont(), FALSE);
}

CRecordCounter::~CRecordCounter() {
  if (bitmap_) DeleteObject(bitmap_);
  if (pen_) DeleteObject(pen_);
}

void CRecordCounter::PostNcDestroy() { delete this; }

void CRecordCounter::SetValue(int32_t value) {
  // This value is a command, not a count: it draws the stored value at once. Callers need it after
  // the last SetValue, which may have come too early to be drawn.
  if (value == kCounterRedrawNow) {
    if (m_hWnd) {
      InvalidateArea(nullptr, FALSE);
      Update();
    }
    return;
  }
  value_ = value;
  uint64_t now = Tick();
  if (now - lastRequest_ >= interval_) {
    lastRequest_ = now;
    // No erasing, so the border is left alone and does not flicker.
    if (m_hWnd) InvalidateArea(nullptr, FALSE);
  }
}

void CRecordCounter::Paint() {
  CPaintDC dc(this);
  ++paints_;
  int cells[16];
  int n = CounterCells(value_, cells, 16);
  if (!bitmap_) return;
  HDC mem = CreateCompatibleDC(dc.m_hDC);
  HGDIOBJ old = SelectObject(mem, bitmap_);
  // Cell k lands at k times the cell width plus the border: with a width of 10, cell 3 goes to x =
  // 32.
  for (int k = 0; k < n; ++k)
    BitBlt(dc.m_hDC, k * cellWidth_ + 2, 2, cellWidth_, cellHeight_, mem, cells[k] * cellWidth_, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

LRESULT CRecordCounter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      RECT c = ClientRect();
      HGDIOBJ old = SelectObject(dc, pen_);
      for (int k = 0; k < 2; ++k) {
        MoveToEx(dc, c.left + k, c.bottom - 1 - k, nullptr);
        LineTo(dc, c.left + k, c.top + k);
        LineTo(dc, c.right - k, c.top + k);
      }
      SelectObject(dc, GetStockObject(WHITE_PEN));
      for (int k = 0; k < 2; ++k) {
        MoveToEx(dc, c.left + k, c.bottom - 1 - k, nullptr);
        LineTo(dc, c.right - 1 - k, c.bottom - 1 - k);
        // Ends one pixel higher because LineTo omits its end point.
        LineTo(dc, c.right - 1 - k, c.top + k - 1);
      }
      SelectObject(dc, old);
      return 1;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
