// The GridMessage codes the store answers by itself.
#include <algorithm>

#include "app/tools/grid/gridstore.h"

namespace {
// Both halves are zero-extended, so Lo and Hi give 0 to 65535 and never a negative number. A case
// that needs a sign has to restore it, as the hit test and the row insertion do.
int32_t Lo(uint32_t w) { return static_cast<int32_t>(w & 0xFFFF); }
int32_t Hi(uint32_t w) { return static_cast<int32_t>(w >> 16); }
// Only reinterprets the parameter. A zero parameter becomes a null pointer, which the record cases
// test before they read a field.
template <typename T>
const T* Rec(intptr_t l) { return reinterpret_cast<const T*>(l); }
intptr_t Pair(int32_t a, int32_t b) { return static_cast<intptr_t>(GridCellWord(a, b)); }
}  // namespace

// Returns whether the message is one the store answers, not whether the request succeeded. The
// answer travels in result, which is zeroed first, so setters without an answer, null records and
// unknown messages all leave 0 there.
bool CGridStore::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  uint32_t cell = static_cast<uint32_t>(lParam);
  int32_t col = Lo(cell), row = Hi(cell);
  result = 0;
  switch (message) {
    case GRM_DEFINE:
      result = lParam ? Define(*Rec<GridDefinition>(lParam)) : 0;
      return true;
    case GRM_SETTEXTS:
      if (auto* r = Rec<GridTextsRecord>(lParam)) SetTexts(Lo(r->cell), Hi(r->cell), r->list);
      return true;
    case GRM_SETATTRS: SetAttrs(reinterpret_cast<const uint32_t*>(lParam)); return true;
    case GRM_SETLIST: SetList(static_cast<uint32_t>(wParam), reinterpret_cast<const char* const*>(lParam)); return true;
    case GRM_GETTEXT:
      if (auto* r = Rec<GridBufferRecord>(lParam)) result = GetText(Lo(r->cell), Hi(r->cell), r->buffer);
      return true;
    case GRM_INSERTROWS: {
      int32_t at = Hi(cell);
      // Hi cannot yield -1, so a high word of 0xFFFF, which reads as 65535, is turned into -1
      // before InsertRows sees it.
      result = InsertRows(at == 0xFFFF ? -1 : at, static_cast<int32_t>(wParam));
      return true;
    }
    case GRM_GETSIZE: result = Pair(cols_, rows_); return true;
    case GRM_GETNUMBER: result = GetNumber(col, row); return true;
    case GRM_GETCODE:
      if (auto* r = Rec<GridBufferRecord>(lParam)) result = GetCode(Lo(r->cell), Hi(r->cell), r->buffer);
      return true;
    case GRM_GETATTR: result = static_cast<intptr_t>(GetAttr(col, row)); return true;
    case GRM_GETCOLOR:
      // The comparison is unsigned, so a negative index passed by the caller becomes a huge number
      // and answers 0 like any other index above 15.
      result = wParam <= 15 ? static_cast<intptr_t>(GetColor(static_cast<int32_t>(wParam))) : 0;
      return true;
    case GRM_SETNUMBER:
      if (auto* r = Rec<GridNumberRecord>(lParam)) {
        FormatNumber(Lo(r->cell), Hi(r->cell), r->value);
        CellChanged(Lo(r->cell), Hi(r->cell));
      }
      return true;
    case GRM_SETCODE:
      if (auto* r = Rec<GridCodeRecord>(lParam)) result = SetCode(Lo(r->cell), Hi(r->cell), r->code);
      return true;
    case GRM_DELETEROWS: {
      // The narrowing keeps the sign, so a caller's -1 reaches DeleteRows as -1.
      int32_t count = static_cast<int32_t>(static_cast<intptr_t>(wParam));
      result = DeleteRows(Hi(cell), count);
      return true;
    }
    case GRM_ISSELECTED: result = (GetAttr(col, row) & gridattr::kSelected) ? 1 : 0; return true;
    case GRM_SELECT:
      Select(col, row, wParam != 0);
      return true;
    // This is 1 only while DragBegin is inside DragStarted. The calls DragTo makes for later cells
    // answer 0, which lets the parent tell the anchor from a cell the drag has reached.
    case GRM_ISDRAGANCHOR: result = inAnchorNotify_ ? 1 : 0; return true;
    case GRM_SETROWHEIGHT: SetRowHeight(Lo(cell), Hi(cell)); return true;
    case GRM_SETLINES: SetLines(col, row, static_cast<int32_t>(wParam)); return true;
    // A cell inside the grid reports at least one line even when GetLines gives 0; a cell outside
    // reports 0.
    case GRM_GETLINES: result = Inside(col, row) ? std::max(1, GetLines(col, row)) : 0; return true;
    case GRM_SETLENGTH: SetLength(col, row, static_cast<int32_t>(static_cast<intptr_t>(wParam))); return true;
    case GRM_SETCOLWIDTH: SetColWidth(Lo(cell), Hi(cell)); return true;
    case GRM_MERGE:
      if (auto* r = Rec<GridMergeRecord>(lParam)) Merge(Lo(r->cell), Hi(r->cell), Lo(r->size), Hi(r->size));
      return true;
    case GRM_SETLINETEXT:
      if (auto* r = Rec<GridLineTextRecord>(lParam)) SetLineText(Lo(r->cell), Hi(r->cell), r->line, r->text);
      return true;
    case GRM_SETACTIVESIZE: SetActiveSize(Lo(cell), Hi(cell)); return true;
    case GRM_GETACTIVESIZE: result = Pair(activeCols_, activeRows_); return true;
    case GRM_GETROWHEIGHT:
      result = static_cast<int32_t>(wParam) < rows_ ? RowHeight(static_cast<int32_t>(wParam)) : 0;
      return true;
    case GRM_HITTEST: {
      // Pointer coordinates may be negative, so the casts bring back the sign that Lo and Hi drop:
      // 0xFFFB becomes -5 instead of 65531.
      GridCell c = HitTest(static_cast<int16_t>(Lo(cell)), static_cast<int16_t>(Hi(cell)));
      result = Pair(c.col, c.row);
      return true;
    }
    case GRM_ISCELLVISIBLE: {
      if (!Inside(col, row)) return true;
      GridRect r = CellRect(col, row);
      const GridRect& a = cellArea_;
      // The comparisons are strict, so a cell that only touches the edge does not count. With
      // a.right at 200, a cell whose left is 200 is out of view and one whose left is 199 can be
      // in view.
      result = r.left < a.right && r.right > a.left && r.top < a.bottom && r.bottom > a.top ? 1 : 0;
      return true;
    }
    default:
      return false;
  }
}
