/*
 * Shows a strip of drive buttons in place of a dialog's placeholder control, and a popup list of
 * hard disks behind its 'S' button. SetDrives builds buttons and layout from a device list; mouse,
 * keys and the kMsgDrive messages then change the selection and the first visible button, and
 * Paint draws from these. 'S' opens CDriveList, whose list box CDrivePopup sends the choice to it;
 * CDriveList writes it to the options and switches the drive mode. The windows delete their own
 * objects when destroyed, so code that may destroy one must not touch its members afterwards.
 */
#include "app/shell/controls/drivepicker.h"

#include <cstring>

#include "app/shell/controls/imagebtn.h"
#include "app/shell/store/prmstore.h"
#include "platterlib/record/record.h"

namespace {

constexpr UINT_PTR kScrollTimer = 999;
constexpr int kListId = 705;

const uint16_t* LibraryDevices() { return getdevlist2(); }
void LibraryDriveMode(uint16_t a, uint16_t b, uint16_t c) { ibm_drvmod_set(a, b, c); }
CDrivePicker::DeviceListFn g_devices = LibraryDevices;
CDrivePicker::DriveModeFn g_driveMode = LibraryDriveMode;

// Stroke glyphs in a 4 x 7 cell: segments (x1,y1)-(x2,y2), end points included.
struct Glyph {
  char c;
  int n;
  int8_t seg[6][4];
};
const Glyph kGlyphs[] = {
    {' ', 0, {}},
    {'0', 4, {{1, 0, 3, 0}, {0, 1, 0, 6}, {3, 1, 3, 6}, {1, 6, 3, 6}}},
    {'1', 2, {{2, 0, 2, 6}, {1, 1, 1, 1}}},
    {'2', 5, {{0, 0, 3, 0}, {3, 1, 3, 3}, {0, 3, 3, 3}, {0, 4, 0, 6}, {1, 6, 3, 6}}},
    {'3', 4, {{0, 0, 3, 0}, {3, 1, 3, 6}, {1, 3, 2, 3}, {0, 6, 2, 6}}},
    {'C', 3, {{1, 0, 3, 0}, {0, 1, 0, 5}, {1, 6, 3, 6}}},
    {'D', 4, {{0, 0, 2, 0}, {0, 1, 0, 6}, {3, 1, 3, 5}, {1, 6, 2, 6}}},
    {'E', 4, {{0, 0, 3, 0}, {0, 1, 0, 6}, {1, 3, 2, 3}, {1, 6, 3, 6}}},
    {'F', 3, {{0, 0, 3, 0}, {0, 1, 0, 6}, {1, 3, 2, 3}}},
    {'H', 3, {{0, 0, 0, 6}, {3, 0, 3, 6}, {1, 3, 2, 3}}},
    {'L', 2, {{0, 0, 0, 6}, {1, 6, 3, 6}}},
    {'S', 5, {{1, 0, 3, 0}, {0, 1, 0, 2}, {1, 3, 2, 3}, {3, 4, 3, 5}, {0, 6, 2, 6}}},
    {'T', 2, {{0, 0, 3, 0}, {1, 1, 1, 6}}},
};

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// Checks the whole text before drawing, so on false nothing has been painted and the caller can
// use another font.
bool StrokeText(HDC dc, int x, int y, const char* text, COLORREF colour) {
  for (const char* p = text; *p; ++p)
    if (!GlyphOf(*p)) return false;
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  // Each character takes 5 pixels: the 4 of the cell and a gap of 1.
  for (const char* p = text; *p; ++p, x += 5) {
    const Glyph* g = GlyphOf(*p);
    for (int i = 0; i < g->n; ++i) {
      MoveToEx(dc, x + g->seg[i][0], y + g->seg[i][1], nullptr);
      int x2 = g->seg[i][2], y2 = g->seg[i][3];
      // LineTo leaves out the last point; go one further.
      int dx = x2 > g->seg[i][0] ? 1 : 0, dy = y2 > g->seg[i][1] ? 1 : 0;
      // A segment that starts and ends on the same point would draw nothing; one step to the right
      // makes it a single pixel.
      if (!dx && !dy) dx = 1;
      LineTo(dc, x + x2 + dx, y + y2 + dy);
    }
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  return true;
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  // The pen must leave the device context before it is deleted, because GDI does not free a
  // selected object properly.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// FillRect leaves out the right and bottom edges, so l = 0 and r = 40 cover pixels 0 to 39.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH br = CreateSolidBrush(c);
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

// Paints a black rectangle, a grey one inside it that leaves a 1-pixel frame, and then 2-pixel
// edges. Swapping the light and dark edges makes the face look pressed. The bottom and right edges
// come last and win the shared corners.
void Face(HDC dc, const RECT& r, bool sunken) {
  Fill(dc, r.left, r.top, r.right, r.bottom, RGB(0, 0, 0));
  Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, RGB(192, 192, 192));
  COLORREF tl = sunken ? RGB(128, 128, 128) : RGB(255, 255, 255);
  COLORREF br = sunken ? RGB(255, 255, 255) : RGB(128, 128, 128);
  Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 3, tl);
  Fill(dc, r.left + 1, r.top + 1, r.left + 3, r.bottom - 1, tl);
  Fill(dc, r.left + 1, r.bottom - 3, r.right - 1, r.bottom - 1, br);
  Fill(dc, r.right - 3, r.top + 1, r.right - 1, r.bottom - 1, br);
}

// The black rectangle, one pixel further right and down, remains visible as a shadow.
void Lamp(HDC dc, int l, int t, int r, int b, bool on) {
  Fill(dc, l + 1, t + 1, r + 1, b + 1, RGB(0, 0, 0));
  Fill(dc, l, t, r, b, on ? RGB(255, 0, 0) : RGB(0, 255, 0));
}

}  // namespace

void CDrivePicker::SetDeviceSource(DeviceListFn list, DriveModeFn mode) {
  // Null puts the library's function back. Both pointers are shared by all pickers, not kept per
  // object.
  g_devices = list ? list : LibraryDevices;
  g_driveMode = mode ? mode : LibraryDriveMode;
}
const uint16_t* CDrivePicker::DeviceList() { return g_devices(); }
void CDrivePicker::ChangeDriveMode(uint16_t a, uint16_t b, uint16_t c) { g_driveMode(a, b, c); }

CDrivePicker::CDrivePicker() : deleteOnDestroy_(1) {}

CDrivePicker::CDrivePicker(CDialog* parent, int id) : deleteOnDestroy_(1) {
  DWORD style;
  RECT r;
  HWND ph = parent ? TakePlaceholder(parent->m_hWnd, id, &style, &r) : nullptr;
  // Without a placeholder the object stays without a window, which is why SetDrives and the
  // selection methods test m_hWnd.
  if (!ph) return;
  // WS_BORDER is taken out because SetDrives uses the layout's width and height, which are client
  // pixels, as the window's size.
  CreateEx(0, ClasslibPlainClass(), "", (style | WS_VISIBLE | WS_TABSTOP) & ~WS_BORDER, r.left, r.top,
           r.right - r.left, r.bottom - r.top, parent->m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
  TakeItsPlace(m_hWnd, ph);
  if (m_hWnd) SetFont(parent->GetFont(), FALSE);
}

CDrivePicker::~CDrivePicker() {
  // Destroying the list's window is enough: CDriveList deletes itself in PostNcDestroy.
  if (list_) list_->DestroyWindow();
}

void CDrivePicker::PostNcDestroy() {
  // With the flag set the object must come from new, and no pointer to it may be used after its
  // window is gone.
  if (deleteOnDestroy_) delete this;
}

void CDrivePicker::SetDrives(int32_t noHardDisk, const uint16_t* codes, int32_t selected) {
  noHardDisk_ = noHardDisk;
  buttons_ = BuildDriveButtons(noHardDisk != 0, codes);
  held_ = 0;
  selectPressed_ = 0;
  // The width before resizing limits how many slots fit. Without a window it is 0, which
  // LayoutDriveStrip treats as too narrow and sizes by the button count.
  int width = m_hWnd ? ClientRect().right : 0;
  layout_ = LayoutDriveStrip(buttons_.Count(), width, selected);
  if (m_hWnd) {
    RECT w = WindowRect();
    // SetWindowPos expects a child's position in its parent's coordinates, so the screen rectangle
    // is converted as two points.
    MapWindowPoints(nullptr, GetParent(), reinterpret_cast<POINT*>(&w), 2);
    ::SetWindowPos(m_hWnd, nullptr, w.left, w.top, layout_.width, kDriveHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
  }
}

// Slots start after the left arrow and are cut at the right one: with 24-pixel arrows slot 1
// covers x from 64 to 104.
RECT CDrivePicker::SlotRect(int slot) const {
  int a = layout_.arrowWidth;
  int right = layout_.width - a;
  int l = a + kDriveSlotWidth * slot, r = l + kDriveSlotWidth;
  if (r > right) r = right;
  return RECT{l, 0, r, kDriveHeight};
}

// Does nothing for a button that is scrolled out of view.
void CDrivePicker::RepaintIndex(int i) {
  int slot = i - layout_.firstVisible;
  if (slot < 0 || slot >= layout_.slots || !m_hWnd) return;
  RECT r = SlotRect(slot);
  InvalidateArea(&r, FALSE);
}

// An index outside the buttons leaves the selection as it is. Otherwise the strip scrolls only as
// far as the button needs to be visible.
void CDrivePicker::SelectIndex(int32_t i) {
  if (i < 0 || i >= buttons_.Count()) return;
  layout_.firstVisible = DriveFirstVisibleFor(i, layout_.firstVisible, layout_.slots);
  layout_.selected = i;
  if (m_hWnd) {
    Invalidate(FALSE);
    ShowCaret();
  }
}

// Takes the first button with the value and falls back to index 0, which SelectIndex ignores when
// there are no buttons.
void CDrivePicker::SelectValue(int32_t value) {
  for (int i = 0; i < buttons_.Count(); ++i) {
    if (buttons_.values[i] == value) {
      SelectIndex(i);
      return;
    }
  }
  SelectIndex(0);
}

// Asking changes the state: after 'S' was pressed the first call answers -1 and clears the mark,
// and the next one gives the selected index again.
int32_t CDrivePicker::GetIndex() {
  if (selectPressed_) {
    selectPressed_ = 0;
    return -1;
  }
  return layout_.selected;
}

// Does not look at the 'S' mark, so it gives the value of the button still selected. 0 stands for
// no buttons but is also the value of the first 'H' button.
int32_t CDrivePicker::GetValue() const {
  if (layout_.selected < 0 || layout_.selected >= buttons_.Count()) return 0;
  return buttons_.values[layout_.selected];
}

// Allows one list at a time. If its window was not created, PostNcDestroy will not run for it, so
// the object is deleted here.
void CDrivePicker::OpenHddList() {
  if (list_) return;
  list_ = new CDriveList(this, DeviceList());
  if (!list_->m_hWnd) {
    delete list_;
    list_ = nullptr;
  }
}

void CDrivePicker::ShowCaret() {
  // The caret belongs to the window with the focus: WM_SETFOCUS creates it and WM_KILLFOCUS
  // destroys it.
  if (GetFocus() != m_hWnd) return;
  int slot = layout_.selected - layout_.firstVisible;
  ::HideCaret(m_hWnd);
  caretShown_ = 0;
  if (slot >= 0 && slot < layout_.slots) {
    SetCaretPos(slot * kDriveSlotWidth + layout_.arrowWidth, 0);
    ::ShowCaret(m_hWnd);
    caretShown_ = 1;
  }
}

void CDrivePicker::DrawButton(HDC dc, const RECT& r, int index, bool selected, bool pressedLook) {
  bool sunken = selected || pressedLook;
  Face(dc, r, sunken);
  // A pressed button's picture moves down one pixel with its face.
  int x = r.left, y = r.top + (sunken ? 1 : 0);
  char letter = buttons_.letters[index];
  if (letter == 'F') {
    Line(dc, x + 5, y + 5, x + 35, y + 5, RGB(0, 0, 0));
    Line(dc, x + 5, y + 6, x + 35, y + 6, RGB(255, 255, 255));
    Fill(dc, x + 13, y + 5, x + 28, y + 9, RGB(255, 255, 255));
    Fill(dc, x + 12, y + 4, x + 27, y + 8, RGB(0, 0, 0));
    Lamp(dc, x + 30, y + 8, x + 35, y + 10, sunken);
  } else {
    Lamp(dc, x + 4, y + 3, x + 9, y + 7, sunken);
    COLORREF c = letter == 'S' ? RGB(0, 0, 255) : RGB(0, 0, 0);
    // Each coloured line has a white one directly below it, which makes it look engraved.
    for (int ly : {4, 6, 8}) {
      Line(dc, x + 12, y + ly, x + 35, y + ly, c);
      Line(dc, x + 12, y + ly + 1, x + 35, y + ly + 1, RGB(255, 255, 255));
    }
  }
  char label[16];
  DriveLabel(letter, buttons_.numbers[index], label, sizeof label);
  // "SELECT" needs 6 x 5 = 30 pixels of the 40-pixel slot and starts at 6; the four-character
  // labels need 20 and start at 12.
  int lx = letter == 'S' ? 6 : 12;
  // The white copy goes first, one pixel right and down, so the black text drawn over it gets a
  // light edge.
  if (StrokeText(dc, x + lx, y + 12, label, RGB(255, 255, 255))) {
    StrokeText(dc, x + lx - 1, y + 11, label, RGB(0, 0, 0));
  } else {
    RECT t{r.left, y + 10, r.right, r.bottom};
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, label, -1, &t, DT_CENTER | DT_SINGLELINE);
  }
}

void CDrivePicker::DrawArrow(HDC dc, const RECT& r, int dir, bool held, bool enabled) {
  Face(dc, r, held);
  int cx = (r.left + r.right) / 2, cy = 12 + (held ? 1 : 0);
  // The first pass draws the triangles in white, the second one pixel up and left in black, or in
  // grey when there is nothing to scroll to.
  for (int pass = 0; pass < 2; ++pass) {
    int off = pass ? -1 : 0;
    HBRUSH b = CreateSolidBrush(pass == 0 ? RGB(255, 255, 255) : enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
    HGDIOBJ oldB = SelectObject(dc, b);
    HGDIOBJ oldP = SelectObject(dc, GetStockObject(NULL_PEN));
    // Two triangles make a double arrow: around cx = 12 they start at x = 8 and x = 14 and are 4
    // pixels wide.
    for (int k : {-4, 2}) {
      int x = cx + k + off, y = cy + off;
      POINT p[3];
      if (dir < 0)
        p[0] = {x, y}, p[1] = {x + 4, y - 5}, p[2] = {x + 4, y + 5};
      else
        p[0] = {x + 4, y}, p[1] = {x, y - 5}, p[2] = {x, y + 5};
      Polygon(dc, p, 3);
    }
    SelectObject(dc, oldP);
    SelectObject(dc, oldB);
    DeleteObject(b);
  }
}

void CDrivePicker::Paint() {
  CPaintDC dc(this);
  bool focused = GetFocus() == m_hWnd;
  if (focused) ::HideCaret(m_hWnd);
  RECT inter;
  int a = layout_.arrowWidth;
  if (a > 0) {
    RECT left{0, 0, a, kDriveHeight}, right{layout_.width - a, 0, layout_.width, kDriveHeight};
    // Arrows and buttons outside the area to be repainted are skipped, so the small invalidations
    // elsewhere stay cheap.
    if (IntersectRect(&inter, &left, &dc.m_ps.rcPaint))
      DrawArrow(dc.m_hDC, left, -1, held_ < 0, layout_.firstVisible > 0);
    if (IntersectRect(&inter, &right, &dc.m_ps.rcPaint))
      DrawArrow(dc.m_hDC, right, 1, held_ > 0, layout_.firstVisible + layout_.slots < buttons_.Count());
  }
  for (int s = 0; s < layout_.slots; ++s) {
    int i = layout_.firstVisible + s;
    if (i >= buttons_.Count()) break;
    RECT r = SlotRect(s);
    if (!IntersectRect(&inter, &r, &dc.m_ps.rcPaint)) continue;
    DrawButton(dc.m_hDC, r, i, i == layout_.selected, s == pressedSlot_);
  }
  if (focused) ShowCaret();
}

// Runs its own message loop inside the button-down handler until the button is released or the end
// is reached. One step is made at once; after 500 ms the timer sets repeat_, and from then on
// every round makes a step.
void CDrivePicker::Scroll(int dir) {
  held_ = dir;
  repeat_ = 0;
  StartTimer(kScrollTimer, 500);
  bool first = true;
  int count = buttons_.Count();
  // Kept in a local because a dispatched message may destroy the window and, with it, this object.
  HWND self = m_hWnd;
  for (;;) {
    int next = layout_.firstVisible + dir;
    // The last allowed start is count - slots: 7 buttons in 6 slots can start at 0 or 1.
    if (!mouseDown_ || next < 0 || next > count - layout_.slots) break;
    if (first || repeat_) {
      layout_.firstVisible = next;
      if (repeat_) {
        Invalidate(FALSE);
      } else {
        // For the single step only the held arrow is redrawn; the moved buttons appear with the
        // full repaint after the loop.
        RECT r = dir < 0 ? RECT{0, 0, layout_.arrowWidth, kDriveHeight}
                         : RECT{layout_.width - layout_.arrowWidth, 0, layout_.width, kDriveHeight};
        InvalidateArea(&r, FALSE);
      }
      Update();
      first = false;
    }
    // The waiting messages: the button's release ends the hold, the timer starts the run.
    MSG m;
    bool any = false;
    while (mouseDown_ && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (m.message == WM_QUIT) {
        // PeekMessageA has removed WM_QUIT from the queue, so it is posted again for the outer
        // message loop to end on.
        PostQuitMessage(static_cast<int>(m.wParam));
        mouseDown_ = 0;
        break;
      }
      if (m.message == WM_TIMER && m.hwnd == self && m.wParam == kScrollTimer) {
        // The timer message is consumed here without being dispatched, and leaving the inner loop
        // lets the next step run.
        repeat_ = 1;
        break;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
      // Returns without stopping the timer or touching a member, since the object may already be
      // deleted.
      if (!IsWindow(self)) return;
    }
    // Sleeps until a message arrives while the button is held before the run starts; once it has
    // started, the loop must not wait.
    if (!any && !repeat_) WaitMessage();
  }
  StopTimer(kScrollTimer);
  held_ = 0;
  Invalidate(FALSE);
}

void CDrivePicker::OnLButtonDown(int x, int y) {
  if (GetFocus() != m_hWnd) SetFocus();
  // With the capture, the release arrives here even when the pointer has left the strip. That
  // message clears mouseDown_ and ends Scroll.
  SetCapture(m_hWnd);
  mouseDown_ = 1;
  int a = layout_.arrowWidth;
  if (a > 0 && x < a) {
    Scroll(-1);
    return;
  }
  if (a > 0 && x >= layout_.width - a) {
    Scroll(1);
    return;
  }
  if (y < 0 || y >= kDriveHeight || x < a) return;
  int slot = (x - a) / kDriveSlotWidth;
  int i = layout_.firstVisible + slot;
  if (slot >= layout_.slots || i >= buttons_.Count() || i == layout_.selected) return;
  // 'S' does not become the selection. The mark is set before the list opens, because the list
  // takes the focus and the parent is notified at that moment.
  if (buttons_.letters[i] == 'S') {
    selectPressed_ = 1;
    pressedSlot_ = slot;
    RECT r = SlotRect(slot);
    InvalidateArea(&r, FALSE);
    Update();
    OpenHddList();
    return;
  }
  int old = layout_.selected;
  layout_.selected = i;
  // A click can only hit a visible button, so nothing scrolls and two slots are enough to repaint.
  RepaintIndex(old);
  RepaintIndex(i);
  Update();
  ShowCaret();
}

void CDrivePicker::OnKey(UINT vk) {
  int count = buttons_.Count();
  if (count == 0) return;
  int cur = layout_.selected;
  int target = cur;
  if (vk == VK_RIGHT && cur < count - 1) target = cur + 1;
  if (vk == VK_LEFT && cur > 0) target = cur - 1;
  if (target == cur) return;
  // Done before the test for 'S', so that button scrolls into view even though the selection stays
  // where it was.
  layout_.firstVisible = DriveFirstVisibleFor(target, layout_.firstVisible, layout_.slots);
  if (buttons_.letters[target] == 'S') {
    selectPressed_ = 1;
    Invalidate(FALSE);
    Update();
    OpenHddList();
    return;
  }
  layout_.selected = target;
  Invalidate(FALSE);
  ShowCaret();
}

LRESULT CDrivePicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgDriveSelectIndex:
      SelectIndex(static_cast<int32_t>(wParam));
      return 0;
    case kMsgDriveSelectValue:
      SelectValue(static_cast<int32_t>(wParam));
      return 0;
    case kMsgDriveGetIndex:
      return GetIndex();
    case kMsgDriveGetValue:
      return GetValue();
    case kMsgDriveReload:
      if (PrmOpt(0) && PrmOpt(0)->IBMFLG == '0') {
        // Passes the old index on; if the new list is shorter, LayoutDriveStrip turns it into 0.
        SetDrives(noHardDisk_, DeviceList(), layout_.selected);
        if (HWND p = GetParent()) {
          ::InvalidateRect(p, nullptr, TRUE);
          ::UpdateWindow(p);
        }
      }
      return 0;
    case WM_GETDLGCODE:
      // Without this the dialog would use the arrow keys to move between controls, and OnKey would
      // not see them.
      return DLGC_WANTARROWS;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, which avoids flicker, since the button and arrow faces
      // fill their own rectangles.
      return 1;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      mouseDown_ = 0;
      if (pressedSlot_ >= 0) {
        RECT r = SlotRect(pressedSlot_);
        pressedSlot_ = -1;
        InvalidateArea(&r, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      OnKey(static_cast<UINT>(wParam));
      return 0;
    case WM_SETFOCUS:
    case WM_LBUTTONDBLCLK:
      if (message == WM_LBUTTONDBLCLK && GetFocus() != m_hWnd) SetFocus();
      // The caret is as large as a slot and marks the selected button while the strip has the
      // focus.
      CreateCaret(m_hWnd, nullptr, kDriveSlotWidth, kDriveHeight);
      caretShown_ = 0;
      ShowCaret();
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      caretShown_ = 0;
      if (HWND p = GetParent())
        ::SendMessageA(p, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

CDriveList::CDriveList(CDrivePicker* picker, const uint16_t* codes) : picker_(picker) {
  // Row i of the list box stands for codes_[i], which is how a selected row is turned back into a
  // device code; at most 100 are kept.
  for (const uint16_t* c = codes; c && *c && codes_.size() < 100; ++c)
    if (!IsDisketteCode(*c)) codes_.push_back(*c);
  RECT pr = picker->WindowRect();
  // The popup is 100 pixels wide, so its right edge lines up with the strip's, and it opens
  // directly below.
  if (!CreateEx(0, ClasslibPlainClass(), "", WS_POPUP | WS_BORDER | WS_VISIBLE, pr.right - 100, pr.bottom, 100, 120,
                picker->m_hWnd, nullptr))
    return;
  RECT c = ClientRect();
  list_ = new CDrivePopup;
  // LBS_SORT is left out on purpose of the row numbers: sorted rows would no longer match codes_.
  if (!list_->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, RECT{0, 0, c.right, c.bottom}, this, kListId)) {
    delete list_;
    list_ = nullptr;
    return;
  }
  if (HWND dlg = picker->GetParent()) list_->SetFont(reinterpret_cast<HFONT>(::SendMessageA(dlg, WM_GETFONT, 0, 0)));
  uint16_t chosen = PrmOpt(0) ? PrmOpt(0)->HDD_NO : 0;
  int sel = 0;
  for (size_t i = 0; i < codes_.size(); ++i) {
    char row[32];
    DriveListRow(codes_[i], row, sizeof row);
    list_->AddString(row);
    if (codes_[i] == chosen) sel = static_cast<int>(i);
  }
  if (!codes_.empty()) list_->SetCurSel(sel);
  // The focus comes last, when the rows are in place; losing it again is what closes the popup.
  list_->SetFocus();
}

CDriveList::~CDriveList() {
  if (picker_) picker_->ListGone();
}

void CDriveList::PostNcDestroy() { delete this; }

LRESULT CDriveList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgDriveTakeChoice) {
    int row = list_ ? list_->GetCurSel() : -1;
    // Without a selected row GetCurSel gives a negative number, and options and drive mode stay as
    // they were.
    if (row >= 0 && row < static_cast<int>(codes_.size()) && PrmOpt(0)) {
      optprm_s* o = PrmOpt(0);
      o->HDD_NO = codes_[row];
      CDrivePicker::ChangeDriveMode(1, static_cast<uint16_t>(o->PTOS_HDD == '1' ? 1 : 0), o->HDD_NO);
    }
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDrivePopup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Fetched before anything is handled, because the calls below may destroy this window.
  HWND popup = GetParent();
  switch (message) {
    case WM_GETDLGCODE:
      // Enter and Escape would otherwise be taken by the dialog's key handling.
      return DLGC_WANTALLKEYS;
    case WM_KILLFOCUS: {
      // The list box first finishes its own work on the focus change. The close is posted, not
      // sent, so the popup is destroyed only after this handler has returned.
      LRESULT r = CListBox::WindowProc(message, wParam, lParam);
      ::PostMessageA(popup, WM_CLOSE, 0, 0);
      return r;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        ::DestroyWindow(popup);
        return 0;
      }
      if (wParam == VK_RETURN) {
        // Sends the message to itself, so Enter takes the same path as a double click.
        SendMessage(kMsgDriveTakeChoice);
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
    case kMsgDriveTakeChoice:
      // The order matters: the list box handles the click, the popup then reads the selected row
      // from it, and only after that is the window destroyed.
      if (message == WM_LBUTTONDBLCLK) CListBox::WindowProc(message, wParam, lParam);
      ::SendMessageA(popup, kMsgDriveTakeChoice, 0, 0);
      ::DestroyWindow(popup);
      return 0;
    default:
      break;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
