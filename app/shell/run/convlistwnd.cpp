/*
 * Shows the entries of a conversion run in an owner-drawn list box that takes the place of a
 * dialog's placeholder control. The box keeps no text: the constructor adds one blank item per
 * entry and DrawItem fetches row i through GetEntry(i), so row and entry numbers must stay equal.
 * The progress dialog moves the current row and sets its comment while a timer turns the arrow;
 * both invalidate areas that DrawItem repaints from current_, frame_ and finished_. The name font
 * has to exist before the first item is added, because the row height is measured from it.
 */
#include "app/shell/run/convlistwnd.h"

#include <cstring>
#include <string>

#include "app/shell/controls/imagebtn.h"
#include "app/shell/run/runjob.h"
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmstore.h"
#include "common/pathutil.h"

namespace {

constexpr UINT_PTR kTimerId = 100;
// The arrow bitmap is a column of cells this size: cell 0 is the mask, 1 to 6 are the moving
// frames and 7 is the arrow at rest.
constexpr int kCellW = 38, kCellH = 17;

std::string NameAndExt(const char* path, bool dropExt) {
  if (!path || !*path) return {};
  // Both start null so that the delete[] below does no harm when SplitPath fails without setting
  // them.
  char *name = nullptr, *ext = nullptr;
  std::string r;
  if (SplitPath(path, nullptr, nullptr, &name, &ext)) {
    r = name ? name : "";
    if (!dropExt && ext) r += ext;
  } else {
    r = path;  // a sheet or table name
  }
  delete[] name;
  delete[] ext;
  return r;
}

int Length(const std::string& s) { return static_cast<int>(s.size()); }

}  // namespace

CConvListWnd::CConvListWnd(CDialog* parent, int id, int bitmapId) {
  list_ = new CConvList(PrmMain(0), PrmOpt(0), PrmFilSel(), PrmLfSel(), PrmLwSel());
  uint32_t pg = PrmMain(0)->PG;
  direction_ = pg & 0x00100000u;
  access_ = (pg & 0xFF) == 3;
  yellow_ = CreateSolidBrush(RGB(255, 255, 0));
  DWORD style;
  RECT r;
  HWND ph = parent ? TakePlaceholder(parent->m_hWnd, id, &style, &r) : nullptr;
  // The object then stays without a window; the creator has to test m_hWnd and delete the object
  // itself.
  if (!ph) return;
  style |= LBS_OWNERDRAWVARIABLE;
  // Sorting would break the match between item number and entry number that DrawItem relies on.
  style &= ~static_cast<DWORD>(LBS_HASSTRINGS | LBS_SORT);
  if (!CreateEx(0, "ListBox", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent->m_hWnd,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
    return;
  TakeItsPlace(m_hWnd, ph);
  arrows_ = static_cast<HBITMAP>(LoadImageA(GetResInstance(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, 0));
  StartTimer(kTimerId, 300);
  HFONT dlgFont = parent->GetFont();
  LOGFONTA lf{};
  if (dlgFont) GetObjectA(dlgFont, sizeof lf, &lf);
  TEXTMETRICA tm{};
  {
    CClientDC dc(parent);
    HGDIOBJ old = dc.SelectObject(dlgFont ? static_cast<HGDIOBJ>(dlgFont) : GetStockObject(DEFAULT_GUI_FONT));
    tm = dc.GetTextMetrics();
    dc.SelectObject(old);
  }
  // A font 16 high gives h = 20, hence a comment font 6 wide and a name font 10 wide.
  int h = tm.tmHeight + tm.tmHeight / 4;
  LOGFONTA f{};
  f.lfHeight = h;
  f.lfWeight = 400;
  f.lfCharSet = tm.tmCharSet;
  f.lfPitchAndFamily = tm.tmPitchAndFamily;
  f.lfQuality = PROOF_QUALITY;
  std::memcpy(f.lfFaceName, lf.lfFaceName, sizeof f.lfFaceName);
  f.lfWidth = h / 3;
  commentFont_ = CreateFontIndirectA(&f);
  f.lfWidth = h / 2;
  nameFont_ = CreateFontIndirectA(&f);
  SetFont(nameFont_, FALSE);
  for (int i = 0; i < list_->Count(); ++i) {
    ConvListEntry* e = GetEntry(i);
    // Lengths are in bytes, so a double-byte character takes two columns of xWidth_.
    int a = Length(NameAndExt(e->first, access_)), b = Length(NameAndExt(e->second, access_));
    if (a > longestFirst_) longestFirst_ = a;
    if (b > longestSecond_) longestSecond_ = b;
    delete e;
    SendMessage(LB_ADDSTRING, 0, 0);
  }
}

CConvListWnd::~CConvListWnd() {
  if (m_hWnd) StopTimer(kTimerId);
  if (yellow_) DeleteObject(yellow_);
  if (arrows_) DeleteObject(arrows_);
  if (commentFont_) DeleteObject(commentFont_);
  if (nameFont_) DeleteObject(nameFont_);
  delete list_;
}

// Once the window exists, destroying it frees the object, so nobody else may delete it.
void CConvListWnd::PostNcDestroy() { delete this; }

// The source comes first: the office name if direction_ is set and there is a pc name, otherwise
// the pc name, which may be empty. The texts still belong to list_; deleting the entry frees just
// the struct.
ConvListEntry* CConvListWnd::GetEntry(int32_t i) const {
  tagCONVLIST* e = (*list_)[i];
  if (!e) return new ConvListEntry{"", "", "", 0};
  const char* office = e->office ? e->office : "";
  const char* pc = e->pc ? e->pc : "";
  bool keep = *pc && direction_;
  return new ConvListEntry{keep ? office : pc, keep ? pc : office, e->comment ? e->comment : "", e->kind};
}

int CConvListWnd::First() {
  cursor_ = 0;
  return 1;
}

// Stops on the last row: with three entries, First is followed by 1, 1 and then 0.
int CConvListWnd::Next() {
  if (cursor_ >= GetCount() - 1) return 0;
  ++cursor_;
  return 1;
}

void CConvListWnd::SetCurrent(int32_t index) {
  RECT r;
  if (SendMessage(LB_GETITEMRECT, current_, reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
    InvalidateArea(&r, TRUE);
    Update();
  }
  current_ = index;
  RECT c = ClientRect();
  // Selecting a row scrolls it into view, so a row the user has scrolled out of sight is left
  // unselected.
  if (SendMessage(LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR && r.bottom > 0 && r.top < c.bottom)
    SetCurSel(index);
  // The rectangle is asked for again because the selection may have scrolled the list.
  if (SendMessage(LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) != LB_ERR) InvalidateArea(&r, TRUE);
}

void CConvListWnd::SetComment(const char* text) {
  list_->SetComment(current_, text ? text : "");
  RECT r;
  if (SendMessage(LB_GETITEMRECT, current_, reinterpret_cast<LPARAM>(&r)) != LB_ERR) InvalidateArea(&r, TRUE);
  Update();
  HostPumpIsCancel();
}

void CConvListWnd::MeasureItem(MEASUREITEMSTRUCT* m) {
  // Measured once and reused for later rows. An X 20 high gives rows of 22 and an arrow 22 * 38 /
  // 17 = 49 wide.
  if (itemHeight_ == 0) {
    CClientDC dc(this);
    HGDIOBJ old = dc.SelectObject(nameFont_);
    SIZE x = dc.GetTextExtent("X", 1);
    dc.SelectObject(old);
    xWidth_ = x.cx;
    xHeight_ = x.cy;
    itemHeight_ = x.cy + 2;
    arrowWidth_ = itemHeight_ * kCellW / kCellH;
  }
  m->itemHeight = static_cast<UINT>(itemHeight_);
}

void CConvListWnd::DrawItem(DRAWITEMSTRUCT* d) {
  if (d->itemID == static_cast<UINT>(-1) || static_cast<int>(d->itemID) >= GetCount()) return;
  int i = static_cast<int>(d->itemID);
  HDC dc = d->hDC;
  RECT row = d->rcItem;
  bool running = i == current_;
  FillRect(dc, &row, running ? yellow_ : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ConvListEntry* e = GetEntry(i);
  std::string first = NameAndExt(e->first, access_), second = NameAndExt(e->second, access_);
  int cw = xWidth_ ? xWidth_ : 8;
  // The arrow column starts after the longest source name: 12 characters of width 8 give 8 * 13 +
  // 4 = 108. WindowProc repeats this sum for the timer and must be changed along with it.
  int x1 = cw * (longestFirst_ + 1) + 4;
  if (!first.empty() && arrows_) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, arrows_);
    int cell = running && !finished_ ? frame_ : 7;
    SetStretchBltMode(dc, COLORONCOLOR);
    // The mask is combined with AND and the frame with OR, so the row's colour shows around the
    // arrow.
    StretchBlt(dc, row.left + x1, row.top, arrowWidth_, itemHeight_, mem, 0, 0, kCellW, kCellH, SRCAND);
    StretchBlt(dc, row.left + x1, row.top, arrowWidth_, itemHeight_, mem, 0, cell * kCellH, kCellW, kCellH, SRCPAINT);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (first.empty()) {
    arrowWidth_ = 0;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, i < current_ ? RGB(192, 192, 192) : RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, nameFont_);
  RECT a{row.left + cw, row.top, row.left + x1, row.bottom};
  int x2 = x1 + arrowWidth_ + 4;
  RECT b{row.left + x2, row.top, row.left + x2 + cw * (longestSecond_ + 1), row.bottom};
  // The running row is drawn twice, one pixel apart, which makes it look bold.
  for (int pass = 0; pass < (running ? 2 : 1); ++pass) {
    RECT a2 = a, b2 = b;
    OffsetRect(&a2, pass, 0);
    OffsetRect(&b2, pass, 0);
    DrawTextA(dc, first.c_str(), -1, &a2, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawTextA(dc, second.c_str(), -1, &b2, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, commentFont_);
  RECT c{b.right, row.top, row.left + 1000, row.bottom};
  DrawTextA(dc, e->comment, -1, &c, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  delete e;
}

LRESULT CConvListWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    // Frames run 1 to 6 and back to 1; cell 0 is skipped since it is the mask.
    frame_ = frame_ >= 6 ? 1 : frame_ + 1;
    RECT r;
    if (SendMessage(LB_GETITEMRECT, current_, reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
      int x1 = (xWidth_ ? xWidth_ : 8) * (longestFirst_ + 1) + 4;
      RECT cell{r.left + x1, r.top, r.left + x1 + arrowWidth_, r.bottom};
      InvalidateArea(&cell, FALSE);
      Update();
    }
    // Stopped after the repaint above, so the last tick still puts the arrow into its resting
    // cell.
    if (finished_) StopTimer(kTimerId);
    return 0;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
