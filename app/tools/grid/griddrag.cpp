// Drag selection: the marks a running drag keeps in the attribute words, the three shapes,
// the parent's say through GRM_SELECT, and the release that settles the marks.
#include <algorithm>

#include "app/tools/grid/gridstore.h"

namespace {
using namespace gridattr;
// These bits live only as long as the drag: kDragUnder says the drag has reached the cell,
// kDragChosen that it takes the selection while covered, kDragShown that it currently looks
// selected. DragEnd turns the last into kSelected and strips all three.
constexpr GridCellAttr kDragMarks = kDragChosen | kDragUnder | kDragShown;
// Select raises these in extFlags_ when the parent marks a cell beyond the columns or rows of
// extRect_, and InDragArea reads them.
constexpr uint32_t kWideCols = 0x2000, kWideRows = 0x1000;

// The result counts cells, and right and bottom are the last ones included: (3,5) and (1,2) give
// columns 1 to 3 and rows 2 to 5. Loops over such a rectangle must use <=, unlike those over pixel
// rectangles.
GridRect Box(GridCell a, GridCell b) {
  return GridRect{std::min(a.col, b.col), std::min(a.row, b.row), std::max(a.col, b.col),
                  std::max(a.row, b.row)};
}
GridRect Union(const GridRect& a, const GridRect& b) {
  return GridRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
}
bool In(const GridRect& r, int32_t col, int32_t row) {
  return col >= r.left && col <= r.right && row >= r.top && row <= r.bottom;
}
}  // namespace

// An unchanged word returns early, so CellRestyled is called only for cells whose attributes
// really differ.
void CGridStore::SetMarks(int32_t col, int32_t row, GridCellAttr attr) {
  if (attr == GetAttr(col, row)) return;
  PutAttr(col, row, attr);
  CellRestyled(col, row);
}

// The end is a parameter and not dragEnd_, so DragTo can ask the same question for the old and the
// new end and compare the answers.
bool CGridStore::InDragArea(int32_t col, int32_t row, GridCell end) const {
  GridRect box = Box(anchor_, end);
  if (extFlags_ & kWideCols) box.left = extRect_.left, box.right = extRect_.right;
  if (extFlags_ & kWideRows) box.top = extRect_.top, box.bottom = extRect_.bottom;
  if (dragShape_ == kEnterRows || dragShape_ == kEnterWrapAll) {
    // Runs of cells in reading order between the anchor and the end.
    bool byCol = dragShape_ == kEnterRows;
    // Numbers the cells along the reading direction so that a run becomes a plain interval. By
    // column with 10 active rows, (1,8) is 18 and (2,1) is 21, so (1,9) and (2,0) lie between
    // them. The 64-bit type keeps the product from overflowing.
    auto index = [&](GridCell c) -> int64_t {
      return byCol ? int64_t{c.col} * activeRows_ + c.row : int64_t{c.row} * activeCols_ + c.col;
    };
    int64_t lo = std::min(index(anchor_), index(end)), hi = std::max(index(anchor_), index(end));
    int64_t i = index(GridCell{col, row});
    if (i >= lo && i <= hi) return true;
    return extFlags_ != 0 && In(box, col, row);  // the parent widened the drag
  }
  return In(box, col, row);
}

void CGridStore::DragBegin(GridCell anchor) {
  // All drag state is set before DragStarted, because the parent may answer from inside that call
  // with Select, which looks at dragging_, reportedDrag_, extRect_ and extFlags_.
  anchor_ = dragEnd_ = reportedDrag_ = anchor;
  dragRect_ = extRect_ = Box(anchor, anchor);
  extFlags_ = 0;
  dragging_ = true;
  anchorHandled_ = false;
  inAnchorNotify_ = true;
  DragStarted();
  inAnchorNotify_ = false;
  if (!Inside(anchor.col, anchor.row)) return;
  // Read after the notification, so that marks the parent set through Select are kept.
  GridCellAttr a = GetAttr(anchor.col, anchor.row);
  // Without an answer from the parent the anchor is chosen. With one, its marks stand, and only
  // kDragUnder is added so that DragEnd settles the cell too.
  if (!anchorHandled_) a |= kDragChosen | kDragShown;
  SetMarks(anchor.col, anchor.row, a | kDragUnder);
}

bool CGridStore::DragTo(GridCell end) {
  // False means the drag did not move: none is running, the end is the same cell, or the new end
  // lies outside the grid.
  if (!dragging_ || end == dragEnd_ || !Inside(end.col, end.row)) return false;
  GridCell old = dragEnd_;
  GridRect box = Union(Box(anchor_, old), Box(anchor_, end));
  box = Union(box, Box(old, end));
  extRect_ = Union(extRect_, box);
  if (extFlags_) box = Union(box, extRect_);
  // A run that spans more than one line crosses every cell of the lines between.
  if (dragShape_ == kEnterRows && box.right > box.left) box.top = 0, box.bottom = activeRows_ - 1;
  if (dragShape_ == kEnterWrapAll && box.bottom > box.top) box.left = 0, box.right = activeCols_ - 1;
  // Set before the loop, since DragStarted can call back into the store while cells are still
  // being marked.
  dragEnd_ = end;
  for (int32_t r = box.top; r <= box.bottom; ++r) {
    for (int32_t c = box.left; c <= box.right; ++c) {
      if (!Inside(c, r)) continue;
      bool inOld = InDragArea(c, r, old), inNew = InDragArea(c, r, end);
      // Only cells that enter or leave the area need work; those covered both before and after
      // keep their marks.
      if (inOld == inNew) continue;
      GridCellAttr a = GetAttr(c, r);
      // kDragUnder stays on after the drag leaves a cell, so the parent is asked at most once per
      // cell and its first decision holds when the drag returns.
      if (inNew && !(a & kDragUnder)) {
        a |= kDragUnder;
        bool handled = false;
        if (a & kDragSelect) {
          // The word is stored before the call so that Select works on a cell already marked as
          // reached. It is read again afterwards, because the local copy would overwrite the
          // parent's answer.
          PutAttr(c, r, a);
          reportedDrag_ = GridCell{c, r};
          anchorHandled_ = false;
          DragStarted();
          handled = anchorHandled_;
          a = GetAttr(c, r) | kDragUnder;
        }
        if (!handled) a |= kDragChosen;
      }
      // A cell that enters shows its choice; a cell that leaves goes back to kSelected, which a
      // running drag does not alter. A cell selected before the drag therefore looks selected
      // again once the drag withdraws.
      bool shown = inNew ? (a & kDragChosen) != 0 : (a & kSelected) != 0;
      a = shown ? a | kDragShown : a & ~kDragShown;
      SetMarks(c, r, a);
    }
  }
  // Grows over every end so far and never shrinks, so DragEnd also finds the cells the drag
  // reached and then left.
  dragRect_ = Union(dragRect_, Box(end, end));
  if (dragShape_ == kEnterRows && dragRect_.right > dragRect_.left)
    dragRect_.top = 0, dragRect_.bottom = activeRows_ - 1;
  if (dragShape_ == kEnterWrapAll && dragRect_.bottom > dragRect_.top)
    dragRect_.left = 0, dragRect_.right = activeCols_ - 1;
  return true;
}

void CGridStore::DragEnd() {
  if (!dragging_) return;
  dragging_ = false;
  GridRect all = Union(dragRect_, extRect_);
  for (int32_t r = all.top; r <= all.bottom; ++r) {
    for (int32_t c = all.left; c <= all.right; ++c) {
      if (!Inside(c, r)) continue;
      GridCellAttr a = GetAttr(c, r);
      if (!(a & kDragUnder)) continue;
      // What the user sees at release becomes the selection. Cells the drag left again carry their
      // earlier state in kDragShown and so keep it.
      a = (a & kDragShown) ? a | kSelected : a & ~kSelected;
      SetMarks(c, r, a & ~kDragMarks);
    }
  }
}

// Outside a drag this changes the selection at once. During one it changes only the marks, and
// DragEnd decides kSelected from them.
void CGridStore::Select(int32_t col, int32_t row, bool on) {
  if (!Inside(col, row)) return;
  GridCellAttr a = GetAttr(col, row);
  if (!dragging_) {
    SetMarks(col, row, on ? a | kSelected : a & ~kSelected);
    return;
  }
  // Turning a cell off keeps kDragUnder alone, so DragEnd still visits the cell and clears its
  // selection.
  a = on ? a | kDragMarks : (a & ~kDragMarks) | kDragUnder;
  // Tells DragBegin or DragTo, still waiting in DragStarted, that the parent has decided this cell
  // and the default must not be applied.
  if (GridCell{col, row} == reportedDrag_) anchorHandled_ = true;
  // Both tests must come before extRect_ grows below; afterwards the cell would be inside it and
  // no flag would ever be raised.
  if (col < extRect_.left || col > extRect_.right) extFlags_ |= kWideCols;
  if (row < extRect_.top || row > extRect_.bottom) extFlags_ |= kWideRows;
  extRect_ = Union(extRect_, Box(GridCell{col, row}, GridCell{col, row}));
  SetMarks(col, row, a);
}

// Only proposes the next end and changes nothing. Each axis is worked out by itself and, except
// over fixed cells, moves at most one cell a call.
GridCell CGridStore::DragNextEnd(int32_t x, int32_t y) const {
  GridCell end = dragEnd_;
  const GridRect& a = cellArea_;
  GridRect er = CellRect(end.col, end.row);
  // HitTest fails if either coordinate is outside the cell area. Testing one axis with the end
  // cell's centre, clamped into the area, on the other lets a column be found while the pointer is
  // above or below the grid.
  int32_t cx = std::clamp((er.left + er.right) / 2, a.left, a.right);
  int32_t cy = std::clamp((er.top + er.bottom) / 2, a.top, a.bottom);
  // Outside the cell area the end walks one cell a pass, which scrolls the grid.
  if (x < a.left) {
    --end.col;
  } else if (x > a.right + 1) {
    ++end.col;
  } else if (x <= a.right) {
    int32_t col = HitTest(x, cy).col;
    if (col >= 0) {
      // Fixed columns do not scroll, so the end jumps straight to them. Elsewhere it walks: from
      // column 4 with the pointer over column 8 it becomes 5.
      if (col < set_.fixedCols) end.col = col;
      else if (col != end.col) end.col += col > end.col ? 1 : -1;
    }
  }
  if (y < a.top) {
    --end.row;
  } else if (y > a.bottom + 1) {
    ++end.row;
  } else if (y <= a.bottom) {
    int32_t row = HitTest(cx, y).row;
    if (row >= 0) {
      if (row < set_.fixedRows) end.row = row;
      else if (row != end.row) end.row += row > end.row ? 1 : -1;
    }
  }
  // The inner max keeps the upper bound from falling below the lower one when there are no active
  // columns, which std::clamp does not allow.
  end.col = std::clamp(end.col, 0, std::max(0, activeCols_ - 1));
  end.row = std::clamp(end.row, 0, std::max(0, activeRows_ - 1));
  return end;
}
