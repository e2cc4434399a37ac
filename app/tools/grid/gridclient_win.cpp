/*
 * Turns each client call into messages to the control with the given id in the dialog. Cell
 * functions first replace the kGridCurrent pair with the real cell, which then travels packed in
 * LPARAM or inside a record on the stack. Replies come back as plain numbers or are split into a
 * GridPair. The functions that change attributes read the cell's present ones first, since
 * SetRecord writes attributes and both colours together.
 */
#include "app/tools/grid/gridclient.h"

#include "app/tools/grid/gridstore.h"

namespace {
// SendDlgItemMessageA returns only after the control has handled the message, which is why callers
// may pass pointers to their own locals.
LRESULT Send(HWND dlg, int id, UINT msg, WPARAM w, LPARAM l) { return ::SendDlgItemMessageA(dlg, id, msg, w, l); }
// Works on copies, so the caller's col and row keep kGridCurrent; Word writes the resolved cell
// back instead.
LPARAM At(HWND dlg, int id, int col, int row) {
  GridResolveCell(dlg, id, col, row);
  return static_cast<LPARAM>(GridCellWord(col, row));
}
uint32_t Word(HWND dlg, int id, int& col, int& row) {
  GridResolveCell(dlg, id, col, row);
  return GridCellWord(col, row);
}
// The low half is the column and the high half the row: 0x00030005 gives col 5, row 3.
GridPair Pair(LRESULT r) { return GridPair{static_cast<uint32_t>(r) & 0xFFFF, (static_cast<uint32_t>(r) >> 16) & 0xFFFF}; }
template <typename T>
LPARAM Ptr(T* p) { return reinterpret_cast<LPARAM>(p); }

// Needs a resolved cell: col and row go out as they are, so kGridCurrent would reach the control
// unresolved.
void SetRecord(HWND dlg, int id, int col, int row, uint32_t attr, COLORREF bk, COLORREF text) {
  uint32_t rec[] = {0x2000, static_cast<uint32_t>(col), static_cast<uint32_t>(row), 1, attr, bk, text, 0};
  Send(dlg, id, GRM_SETATTRS, 0, Ptr(rec));
}
}  // namespace

void GridResolveCell(HWND dlg, int id, int& col, int& row) {
  if (col != kGridCurrent || row != kGridCurrent) return;
  // Unsigned, so the shift below brings in no sign bits: a row half of 0xFFFF becomes 65535, not
  // -1.
  uint32_t c = static_cast<uint32_t>(Send(dlg, id, GRM_GETCURCELL, 0, 0));
  col = static_cast<int>(c & 0xFFFF);
  row = static_cast<int>(c >> 16);
}

void GridSetText(HWND dlg, int id, int col, int row, const char* text) {
  // A null text is sent as an empty string; the remaining slots stay null.
  const char* list[] = {text ? text : "", nullptr, nullptr};
  GridTextsRecord r{Word(dlg, id, col, row), list};
  Send(dlg, id, GRM_SETTEXTS, 0, Ptr(&r));
}
void GridSetNumber(HWND dlg, int id, int col, int row, int32_t value) {
  GridNumberRecord r{Word(dlg, id, col, row), value};
  Send(dlg, id, GRM_SETNUMBER, 0, Ptr(&r));
}
LRESULT GridSetCode(HWND dlg, int id, int col, int row, const char* code) {
  GridCodeRecord r{Word(dlg, id, col, row), code};
  return Send(dlg, id, GRM_SETCODE, 0, Ptr(&r));
}
LRESULT GridSelect(HWND dlg, int id, int col, int row, int on) {
  return Send(dlg, id, GRM_SELECT, on ? 1 : 0, At(dlg, id, col, row));
}
int GridGetText(HWND dlg, int id, int col, int row, char* buffer) {
  GridBufferRecord r{Word(dlg, id, col, row), buffer};
  return static_cast<int>(Send(dlg, id, GRM_GETTEXT, 0, Ptr(&r)));
}
int32_t GridGetNumber(HWND dlg, int id, int col, int row) {
  return static_cast<int32_t>(Send(dlg, id, GRM_GETNUMBER, 0, At(dlg, id, col, row)));
}
int GridGetCode(HWND dlg, int id, int col, int row, char* buffer) {
  GridBufferRecord r{Word(dlg, id, col, row), buffer};
  return static_cast<int>(Send(dlg, id, GRM_GETCODE, 0, Ptr(&r)));
}
int GridIsSelected(HWND dlg, int id, int col, int row) {
  return static_cast<int>(Send(dlg, id, GRM_ISSELECTED, 0, At(dlg, id, col, row)));
}
GridPair GridGetCurCell(HWND dlg, int id) { return Pair(Send(dlg, id, GRM_GETCURCELL, 0, 0)); }
int GridSetCurCell(HWND dlg, int id, int col, int row) {
  return static_cast<int>(Send(dlg, id, GRM_SETCURCELL, 0, At(dlg, id, col, row)));
}
int GridGetLastKey(HWND dlg, int id) { return static_cast<int>(Send(dlg, id, GRM_GETLASTKEY, 0, 0)); }
void GridSetColors(HWND dlg, int id, int col, int row, COLORREF text, COLORREF background) {
  // Resolved once up front, so the attributes are read from and written to the same cell even if
  // the current cell moves between the messages.
  GridResolveCell(dlg, id, col, row);
  uint32_t attr = static_cast<uint32_t>(Send(dlg, id, GRM_GETATTR, 0, At(dlg, id, col, row)));
  SetRecord(dlg, id, col, row, attr & ~gridattr::kColours, background, text);
}
void GridSetStyle(HWND dlg, int id, int col, int row, uint32_t flags) {
  GridResolveCell(dlg, id, col, row);
  uint32_t attr = static_cast<uint32_t>(Send(dlg, id, GRM_GETATTR, 0, At(dlg, id, col, row)));
  // The record carries both colours, so the present ones are looked up to be written back. Bits 12
  // to 15 hold the background's index and 16 to 19 the text's: 0x23000 gives 3 and 2.
  COLORREF bk = static_cast<COLORREF>(Send(dlg, id, GRM_GETCOLOR, (attr >> 12) & 0xF, 0));
  COLORREF text = static_cast<COLORREF>(Send(dlg, id, GRM_GETCOLOR, (attr >> 16) & 0xF, 0));
  // Text index 0 is written as colour 0, whatever the control replied.
  if (((attr >> 16) & 0xF) == 0) text = 0;
  // The cell keeps its own kMarks bits and those in flags are ignored; every other bit comes from
  // flags, so one missing there is cleared.
  SetRecord(dlg, id, col, row, (attr & gridattr::kMarks) | (flags & ~gridattr::kMarks), bk, text);
}
// Switches kLabel and writes the other attributes back as read; the result is a constant 0, not
// the control's reply.
LRESULT GridSetLabel(HWND dlg, int id, int col, int row, int on) {
  GridResolveCell(dlg, id, col, row);
  uint32_t attr = static_cast<uint32_t>(Send(dlg, id, GRM_GETATTR, 0, At(dlg, id, col, row)));
  COLORREF bk = static_cast<COLORREF>(Send(dlg, id, GRM_GETCOLOR, (attr >> 12) & 0xF, 0));
  COLORREF text = ((attr >> 16) & 0xF) ? static_cast<COLORREF>(Send(dlg, id, GRM_GETCOLOR, (attr >> 16) & 0xF, 0)) : 0;
  SetRecord(dlg, id, col, row, on ? attr | gridattr::kLabel : attr & ~gridattr::kLabel, bk, text);
  return 0;
}
// The row sits in the high half with column 0: row 3 is sent as 0x00030000.
int GridInsertRows(HWND dlg, int id, int row, int count) {
  return static_cast<int>(Send(dlg, id, GRM_INSERTROWS, static_cast<WPARAM>(count),
                               static_cast<LPARAM>(static_cast<uint32_t>(row & 0xFFFF) << 16)));
}
int GridDeleteRows(HWND dlg, int id, int row, int count) {
  return static_cast<int>(Send(dlg, id, GRM_DELETEROWS, static_cast<WPARAM>(static_cast<intptr_t>(count)),
                               static_cast<LPARAM>(static_cast<uint32_t>(row & 0xFFFF) << 16)));
}
GridPair GridGetSize(HWND dlg, int id) { return Pair(Send(dlg, id, GRM_GETSIZE, 0, 0)); }
void GridShowCell(HWND dlg, int id, int col, int row) { Send(dlg, id, GRM_SHOWCELL, 0, At(dlg, id, col, row)); }
void GridRedrawCell(HWND dlg, int id, int col, int row) { Send(dlg, id, GRM_REDRAWCELL, 0, At(dlg, id, col, row)); }
uint32_t GridGetAttr(HWND dlg, int id, int col, int row) {
  return static_cast<uint32_t>(Send(dlg, id, GRM_GETATTR, 0, At(dlg, id, col, row)));
}
void* GridGetEditPlace(HWND dlg, int id) { return reinterpret_cast<void*>(Send(dlg, id, GRM_GETEDITPLACE, 0, 0)); }
void GridSetRowHeight(HWND dlg, int id, int row, int pixels) {
  // The index takes the column's place in the word and the pixels take the row's.
  Send(dlg, id, GRM_SETROWHEIGHT, 0, static_cast<LPARAM>(GridCellWord(row, pixels)));
}
void GridSetColWidth(HWND dlg, int id, int col, int pixels) {
  Send(dlg, id, GRM_SETCOLWIDTH, 0, static_cast<LPARAM>(GridCellWord(col, pixels)));
}
void GridSetLines(HWND dlg, int id, int col, int row, int lines) {
  Send(dlg, id, GRM_SETLINES, static_cast<WPARAM>(lines), At(dlg, id, col, row));
}
int GridGetLines(HWND dlg, int id, int col, int row) {
  return static_cast<int>(Send(dlg, id, GRM_GETLINES, 0, At(dlg, id, col, row)));
}
int GridIsDragAnchor(HWND dlg, int id) { return static_cast<int>(Send(dlg, id, GRM_ISDRAGANCHOR, 0, 0)); }
void GridSetLength(HWND dlg, int id, int col, int row, int length) {
  Send(dlg, id, GRM_SETLENGTH, static_cast<WPARAM>(static_cast<intptr_t>(length)), At(dlg, id, col, row));
}
void GridMerge(HWND dlg, int id, int col, int row, int cols, int rows) {
  GridMergeRecord r{Word(dlg, id, col, row), GridCellWord(cols, rows)};
  Send(dlg, id, GRM_MERGE, 0, Ptr(&r));
}
void GridSetLineText(HWND dlg, int id, int col, int row, int line, const char* text) {
  GridLineTextRecord r{Word(dlg, id, col, row), static_cast<uint16_t>(line), text};
  Send(dlg, id, GRM_SETLINETEXT, 0, Ptr(&r));
}
GridPair GridGetNotifyCell(HWND dlg, int id) { return Pair(Send(dlg, id, GRM_GETNOTIFYCELL, 0, 0)); }
int GridIsCellVisible(HWND dlg, int id, int col, int row) {
  return static_cast<int>(Send(dlg, id, GRM_ISCELLVISIBLE, 0, At(dlg, id, col, row)));
}
void GridSetActiveSize(HWND dlg, int id, int cols, int rows) {
  Send(dlg, id, GRM_SETACTIVESIZE, 0, static_cast<LPARAM>(GridCellWord(cols, rows)));
}
GridPair GridGetActiveSize(HWND dlg, int id) { return Pair(Send(dlg, id, GRM_GETACTIVESIZE, 0, 0)); }
int GridGetRowHeight(HWND dlg, int id, int row) {
  return static_cast<int>(Send(dlg, id, GRM_GETROWHEIGHT, static_cast<WPARAM>(row), 0));
}
GridPair GridHitTest(HWND dlg, int id, int x, int y) {
  // The point is packed like a cell but not resolved, so x = y = -999 is not taken as the current
  // cell.
  return Pair(Send(dlg, id, GRM_HITTEST, 0, static_cast<LPARAM>(GridCellWord(x, y))));
}
