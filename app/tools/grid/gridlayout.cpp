// Geometry of the GRID: column and row sizes, bars, the cell area, cell rectangles, hit
// testing, and the walk a navigation key makes.
#include <algorithm>

#include "app/tools/grid/gridstore.h"

namespace {
constexpr uint32_t kFitWidth = 0x2000, kFitHeight = 0x1000, kFitWidthOnce = 0x200,
                   kFitHeightOnce = 0x100;
}

void CGridStore::SetFontMetrics(int32_t charWidth, int32_t charHeight) {
  // Only stores the metrics. The bars, areas and scroll limits stay as the last Layout left them
  // until it runs again.
  charWidth_ = charWidth;
  charHeight_ = charHeight;
}

int32_t CGridStore::ColWidth(int32_t col) const {
  const GridColumn& c = Column(col);
  // A pixel width is taken as it is, without the margin; 0 means the width is counted in
  // characters. Ten characters of 8 pixels with a margin of 4 give 84.
  return c.pixelWidth ? c.pixelWidth : c.width * charWidth_ + marginH_;
}

int32_t CGridStore::RowHeight(int32_t row) const {
  // A row's own height counts only while variableHeights_ is on; a stored value is otherwise
  // ignored, and 0 means the default height.
  int32_t own = rowTable_[static_cast<size_t>(row)].pixelHeight;
  return variableHeights_ && own ? own : charHeight_ + marginV_;
}

// The order matters: margins settle the totals, the totals decide the bars, the bars cut the cell
// area, and only then can the scroll positions be clamped. LayoutDone comes last, when every field
// is consistent.
void CGridStore::Layout(int32_t clientWidth, int32_t clientHeight, int32_t b) {
  clientW_ = clientWidth;
  clientH_ = clientHeight;
  bar_ = b;
  if (rows_ == 0 && cols_ == 0) return;
  // The margins of the previous pass are dropped first; otherwise they would be counted in the
  // totals and the leftover space would come out too small.
  if (fitFlags_ & kFitWidth) marginH_ = 0;
  if (fitFlags_ & kFitHeight) marginV_ = 0;
  int32_t totalW = 0, totalH = 0;
  for (int32_t c = 0; c < activeCols_; ++c) totalW += ColWidth(c);
  if (variableHeights_)
    for (int32_t r = 0; r < activeRows_; ++r) totalH += RowHeight(r);
  else
    totalH = activeRows_ * DefaultRowHeight();
  // A client narrower than the cells gives no negative margin.
  if ((fitFlags_ & kFitWidth) && activeCols_ > 0) {
    // Shares the leftover space with room for a bar of size b set aside. A client of 500, a bar of
    // 16 and cells of 400 leave 84, so ten columns get 8 each and 4 pixels remain unused.
    marginH_ = std::max(0, (clientWidth - b - totalW) / activeCols_);
    totalW += marginH_ * activeCols_;
  }
  if ((fitFlags_ & kFitHeight) && activeRows_ > 0) {
    int32_t own = 0, plain = 0;
    for (int32_t r = 0; r < activeRows_; ++r)
      (variableHeights_ && rowTable_[static_cast<size_t>(r)].pixelHeight) ? ++own : ++plain;
    marginV_ = std::max(0, (clientHeight - b - totalH) / activeRows_);
    // Rows with a height of their own do not take the margin in RowHeight, so only the plain ones
    // add to the total.
    totalH += marginV_ * plain;
  }
  // A one-time fit clears itself and the lasting flag, so the next Layout keeps the margin found
  // here instead of computing a new one.
  if (fitFlags_ & kFitWidthOnce) fitFlags_ &= ~(kFitWidthOnce | kFitWidth);
  if (fitFlags_ & kFitHeightOnce) fitFlags_ &= ~(kFitHeightOnce | kFitHeight);

  // Gives 2 when the cells overflow, 1 when they fit only if the other bar takes no space, and 0
  // when they fit either way. With room 300 and a bar of 16, totals of 310, 290 and 280 give 2, 1
  // and 0.
  auto state = [b](int32_t total, int32_t room) -> uint8_t {
    return total > room ? 2 : total + b > room ? 1 : 0;
  };
  uint8_t h = state(totalW, clientWidth), v = state(totalH, clientHeight);
  // A 1 turns into 2 only if the other bar is certain, because that bar takes the space it needed.
  // When both are 1 neither bar is required, and the next two lines drop them.
  if (h == 1 && v == 2) h = 2;
  if (v == 1 && h == 2) v = 2;
  if (h == 1) h = 0;
  if (v == 1) v = 0;
  hBar_ = h;
  vBar_ = v;
  bool hShown = h == 2, vShown = v == 2;

  int32_t fixedCols = std::clamp(set_.fixedCols, 0, activeCols_);
  int32_t fixedRows = std::clamp(set_.fixedRows, 0, activeRows_);
  fixedWidth_ = fixedHeight_ = 0;
  for (int32_t c = 0; c < fixedCols; ++c) fixedWidth_ += ColWidth(c);
  for (int32_t r = 0; r < fixedRows; ++r) fixedHeight_ += RowHeight(r);
  int32_t scrollW = totalW - fixedWidth_, scrollH = totalH - fixedHeight_;
  // Divides the scroll range below, so it must not be 0.
  int32_t unit = std::max(1, set_.scrollUnit);

  hBarRect_ = vBarRect_ = GridRect{};
  hBarMax_ = vBarMax_ = 0;
  if (hShown) {
    hBarRect_.left = fixedWidth_;
    // The bar follows directly under the last row when the grid is shorter than the client, and
    // sits at the client's bottom otherwise.
    hBarRect_.bottom = std::min(clientHeight, totalH + b);
    hBarRect_.top = hBarRect_.bottom - b;
    hBarRect_.right = std::min(clientWidth, totalW + (vShown ? b : 0)) - (vShown ? b : 0);
    // The extra position covers the remainder of the division. With 500 pixels to scroll, 300
    // visible and a unit of 16, 200 / 16 is 12, and position 13 moves 208, enough to reach the
    // end.
    hBarMax_ = std::max(0, (scrollW - (hBarRect_.right - hBarRect_.left)) / unit + 1);
  }
  if (vShown) {
    vBarRect_.top = fixedHeight_;
    vBarRect_.right = std::min(clientWidth, totalW + b);
    vBarRect_.left = vBarRect_.right - b;
    vBarRect_.bottom = std::min(clientHeight, totalH + (hShown ? b : 0)) - (hShown ? b : 0);
    vBarMax_ = std::max(0, (scrollH - (vBarRect_.bottom - vBarRect_.top)) / unit + 1);
  }
  cellArea_ = GridRect{0, 0, std::min(clientWidth, totalW), std::min(clientHeight, totalH)};
  // The cells give up space only if the bar does not fit beside them: in a client of 300 a grid of
  // 1000 loses 16 and ends at 284, while a grid of 200 keeps its full width.
  if (vShown && clientWidth < cellArea_.right + b) cellArea_.right -= b;
  if (hShown && clientHeight < cellArea_.bottom + b) cellArea_.bottom -= b;
  hArea_ = cellArea_;
  // Both scrolling areas start one pixel past the fixed cells. They are copied before cellArea_
  // grows below and so do not share its extra pixel.
  hArea_.left = fixedWidth_ + 1;
  vArea_ = cellArea_;
  vArea_.top = fixedHeight_ + 1;
  if (!(hShown && vShown)) {
    ++cellArea_.right;
    ++cellArea_.bottom;
  }
  int32_t oldH = hPos_, oldV = vPos_;
  // The limits may have shrunk, so the old positions are clamped, and without a bar the position
  // returns to 0. LayoutDone learns whether either one moved.
  hPos_ = hShown ? std::clamp(hPos_, 0, hBarMax_) : 0;
  vPos_ = vShown ? std::clamp(vPos_, 0, vBarMax_) : 0;
  LayoutDone(oldH != hPos_ || oldV != vPos_);
}

// Gives client pixels after scrolling, so a scrolled cell can start at a negative coordinate or
// behind the fixed ones. A cell outside the grid gives an empty rectangle.
GridRect CGridStore::CellRect(int32_t col, int32_t row) const {
  if (!Inside(col, row)) return GridRect{};
  int32_t unit = std::max(1, set_.scrollUnit);
  int32_t lastCol = col, lastRow = row;
  for (const auto& m : merges_)
    if (m.firstCol == col && m.firstRow == row) {
      lastCol = m.lastCol;
      lastRow = m.lastRow;
      break;
    }
  GridRect r;
  for (int32_t c = 0; c < col; ++c) r.left += ColWidth(c);
  // Fixed columns stay put; all others shift by the bar position times the scroll unit.
  if (col >= set_.fixedCols) r.left -= hPos_ * unit;
  r.right = r.left;
  for (int32_t c = col; c <= lastCol; ++c) r.right += ColWidth(c);
  if (!variableHeights_) {
    r.top = row * DefaultRowHeight();
  } else {
    for (int32_t i = 0; i < row; ++i) r.top += RowHeight(i);
  }
  if (row >= set_.fixedRows) r.top -= vPos_ * unit;
  r.bottom = r.top;
  for (int32_t i = row; i <= lastRow; ++i) r.bottom += RowHeight(i);
  return r;
}

GridCell CGridStore::HitTest(int32_t x, int32_t y) const {
  const GridRect& a = cellArea_;
  if (x < a.left || x > a.right || y < a.top || y > a.bottom) return GridCell{};
  int32_t unit = std::max(1, set_.scrollUnit);
  // Both ends of a span belong to it, so a point on a line hits the cell before it.
  auto walk = [&](int32_t count, int32_t fixed, int32_t offset, int32_t point, auto size) {
    int32_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
      // From the first scrolling column on, positions shift back by the offset. With a fixed
      // column of 40, an offset of 30 and a next column of 50, that column spans 10 to 60. The
      // fixed one is tested first, so 35 hits column 0 and 45 hits column 1.
      if (i == fixed) at -= offset;
      int32_t end = at + size(i);
      if (point >= at && point <= end) return i;
      at = end;
    }
    return -1;
  };
  int32_t col = walk(activeCols_, set_.fixedCols, hPos_ * unit, x, [&](int32_t c) { return ColWidth(c); });
  int32_t row;
  if (!variableHeights_) {
    int32_t h = DefaultRowHeight();
    int32_t fixed = std::clamp(set_.fixedRows, 0, activeRows_);
    if (fixed > 0 && y <= fixed * h) {
      // Subtracting 1 gives a boundary to the row above it, as the walk does: with a height of 20,
      // y = 20 is still row 0. The max covers y = 0.
      row = std::max(0, (y - 1) / h);
    } else {
      int32_t yy = y + vPos_ * unit;
      row = yy / h;
      // The same boundary rule for scrolling rows: a height of 20 and yy = 60 give 3, corrected to
      // 2. The first scrolling row is exempt, so the correction never leads back into the fixed
      // rows.
      if (yy % h == 0 && row > fixed) --row;
      if (row < fixed) row = -1;
      if (row >= activeRows_) row = -1;
    }
  } else {
    row = walk(activeRows_, set_.fixedRows, vPos_ * unit, y, [&](int32_t r) { return RowHeight(r); });
  }
  if (col < 0 || row < 0) return GridCell{};
  return GridCell{col, row};
}

int32_t CGridStore::PageRows() const {
  int32_t h = DefaultRowHeight();
  // Counts whole rows of the default height, even with variable heights, and gives at least 1 so
  // that a page key always has a step to make.
  return h > 0 ? std::max(1, (vArea_.bottom - vArea_.top) / h) : 1;
}

// Moves cell by cell from start and counts only enterable ones until steps are used up, the grid
// ends or Overflow stops it. An unknown key returns the default Walk, and a step count below 1 is
// treated as 1.
CGridStore::Walk CGridStore::WalkKey(GridCell start, int32_t steps, int32_t mode, int32_t key, bool notify) {
  Walk w;
  bool forward = key == kKeyTab || key == kKeyEnter;
  bool rowsMode = mode == kEnterRows;
  int32_t dc = 0, dr = 0;
  switch (key) {
    // Tab and Enter follow the entry mode: down the column in kEnterRows, along the row otherwise.
    case kKeyTab: case kKeyEnter: (rowsMode ? dr : dc) = 1; break;
    case kKeyBackTab: (rowsMode ? dr : dc) = -1; break;
    case kKeyLeft: dc = -1; break;
    case kKeyRight: dc = 1; break;
    case kKeyUp: case kKeyPageUp: dr = -1; break;
    case kKeyDown: case kKeyPageDown: dr = 1; break;
    default: return w;
  }
  // The page keys never wrap. Left and Right wrap only under kEnterWrapAll, Up and Down only under
  // kEnterRows, while Tab, Enter and back-tab wrap in every mode.
  bool wrapsForward, wrapsBack;
  if (rowsMode) {
    wrapsForward = forward || key == kKeyDown;
    wrapsBack = key == kKeyBackTab || key == kKeyUp;
  } else {
    wrapsForward = forward || (mode == kEnterWrapAll && key == kKeyRight);
    wrapsBack = key == kKeyBackTab || (mode == kEnterWrapAll && key == kKeyLeft);
  }
  int32_t sc = start.col, sr = start.row;
  int32_t startRange = FindMerge(sc, sr);
  int32_t left = std::max(1, steps);
  GridCell p = start;
  for (;;) {
    p.col += dc;
    p.row += dr;
    if (notify) {
      GridNotify code = GRN_CHANGED;
      // Leaving the last column of the last row is reported as a row overflow, because wrapping
      // from there would run past the last row.
      if (p.col >= activeCols_ && p.row == activeRows_ - 1 && !rowsMode)
        code = GRN_ROWOVERFLOW;
      else if (p.col < 0 || p.col >= activeCols_)
        code = GRN_COLOVERFLOW;
      else if (p.row < 0 || p.row >= activeRows_)
        code = GRN_ROWOVERFLOW;
      // Asked before any wrapping, so a stopped walk returns the position just past the edge, not
      // a wrapped one.
      if (code != GRN_CHANGED && Overflow(code)) {
        w.stopped = true;
        w.end = p;
        return w;
      }
    }
    if (rowsMode) {
      // With five active rows, a step down from (1,4) gives (1,5) and wraps to (2,0).
      if (wrapsForward && p.row >= activeRows_) p = GridCell{p.col + 1, 0};
      if (wrapsBack && p.row < 0) p = GridCell{p.col - 1, activeRows_ - 1};
    } else {
      if (wrapsForward && p.col >= activeCols_) p = GridCell{0, p.row + 1};
      if (wrapsBack && p.col < 0) p = GridCell{activeCols_ - 1, p.row - 1};
    }
    // Still outside after wrapping, so no cell is left in this direction. As each pass moves on by
    // one cell, the loop always ends here at the latest.
    if (p.col >= activeCols_ || p.row >= activeRows_ || p.col < 0 || p.row < 0) break;
    if (IsEnterable(p.col, p.row)) {
      int32_t pc = p.col, pr = p.row;
      int32_t range = FindMerge(pc, pr);
      // Cells of the merged range the walk began in do not count as steps; otherwise a key press
      // could end inside the cell it was meant to leave.
      if (range >= 0 && range == startRange) {
        left = std::max(left, 1);
        continue;
      }
      // Remembers the last enterable cell, to fall back on if the grid ends before the steps are
      // used up.
      w.candidate = p;
      if (--left <= 0) break;
    }
  }
  w.end = p;
  // With ten rows all enterable, five steps down from row 7 pass 8 and 9 and run off at 10, so the
  // end becomes row 9. If no enterable cell was found, the end stays outside the grid.
  if (w.candidate.col >= 0 && (p.col < 0 || p.row < 0 || p.col >= activeCols_ || p.row >= activeRows_))
    w.end = w.candidate;
  return w;
}
