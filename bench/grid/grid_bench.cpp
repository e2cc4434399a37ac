// 10,000 rows of 5 columns filled as the views fill them (one insert and one text run a
// row), then paged from top to bottom with PageDown, every page painted; "grid" runs the
// GRID, "listview" the report-mode list view. Prints the milliseconds of both phases and
// the milliseconds a page.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/tools/grid/grid.h"
#include "app/tools/grid/gridclient.h"

namespace {

constexpr int kRows = 10000, kCols = 5, kId = 200;

// Empties the message queue without waiting, so messages left by creating and activating the
// dialog are handled before timing starts.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// Row 42, column 3 gives "R00042C3"; five digits cover every row below kRows, so all texts have
// the same length.
void RowTexts(int r, char (*cells)[32]) {
  for (int c = 0; c < kCols; ++c) std::snprintf(cells[c], 32, "R%05dC%d", r, c);
}

// Host dialog for either control. Only the GRID is subclassed; the list view is driven by plain
// messages.
class CHost : public CDialog {
 public:
  CGrid grid;
  BOOL OnInitDialog() override {
    if (GetDlgItem(kId) && useGrid) grid.SubclassDlgItem(kId, this);
    return TRUE;
  }
  bool useGrid = true;
};

}  // namespace

int main(int argc, char** argv) {
  bool grid = argc < 2 || std::strcmp(argv[1], "listview") != 0;
  InitCommonControls();
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 320, 240, "bench", 9, "ＭＳ ゴシック");
  if (grid)
    t.AddControl(nullptr, 0x0082, "GRID", kId, WS_CHILD | WS_VISIBLE, 0, 0, 320, 240);
  else
    t.AddControl(WC_LISTVIEWA, 0, "", kId, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 320, 240);
  CHost host;
  // Must be set before CreateIndirect, which runs OnInitDialog while the dialog is being created.
  host.useGrid = grid;
  if (!host.CreateIndirect(t.Get(), nullptr)) return 1;
  HWND dlg = host.m_hWnd;
  HWND ctl = GetDlgItem(dlg, kId);
  SetForegroundWindow(dlg);
  Pump();

  char cells[kCols][32];
  LARGE_INTEGER f, t0, t1, t2;
  QueryPerformanceFrequency(&f);
  // Both views page the same rows: the GRID's rows are made as tall as the list view's
  // (its default vertical margin gives taller rows, and so more pages to paint).
  int rowPx = 0;
  if (grid) {
    // A hidden list view with the GRID's font serves as a ruler. It needs one column and one item,
    // since LVM_GETITEMRECT measures an existing item.
    HWND probe = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 100, 100, dlg, nullptr, nullptr, nullptr);
    SendMessageA(probe, WM_SETFONT, SendMessageA(ctl, WM_GETFONT, 0, 0), FALSE);
    LVCOLUMNA col{};
    col.mask = LVCF_WIDTH;
    col.cx = 80;
    SendMessageA(probe, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.pszText = const_cast<char*>("x");
    SendMessageA(probe, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    // LVM_GETITEMRECT takes the wanted part in the left member and then overwrites the rectangle.
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(probe, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    rowPx = r.bottom - r.top;
    DestroyWindow(probe);
    // A trial definition of one column and one row with a vertical margin of 0 gives the GRID's
    // bare row height. If the list view's row is 17 pixels and the bare one 14, rowPx becomes 3.
    GridTag one[] = {GT_WIDTHS, 10, 0, GT_MARGINS, 10, 0, GT_END};
    GridDefinition d{GridCellWord(1, 1), one};
    SendMessageA(ctl, GRM_DEFINE, 0, reinterpret_cast<LPARAM>(&d));
    rowPx -= GridGetRowHeight(dlg, kId, 0);  // the vertical margin that gives that height
    // A margin cannot shrink a row, so a GRID row already taller keeps its height and the row_px
    // values printed for the two views differ.
    if (rowPx < 0) rowPx = 0;
  }
  QueryPerformanceCounter(&t0);
  if (grid) {
    // The zero after the five widths ends that list, so the number of widths has to follow kCols.
    // The definition starts with no rows; the loop below inserts them.
    GridTag tags[] = {GT_WIDTHS, 10, 10, 10, 10, 10, 0, GT_ATTR, 1, GT_MARGINS, 10, static_cast<GridTag>(rowPx), GT_END};
    GridDefinition def{GridCellWord(kCols, 0), tags};
    SendMessageA(ctl, GRM_DEFINE, 0, reinterpret_cast<LPARAM>(&def));
    for (int r = 0; r < kRows; ++r) {
      RowTexts(r, cells);
      const char* list[] = {cells[0], cells[1], cells[2], cells[3], cells[4], nullptr, nullptr};
      // The inserted row has to become row r, because the text run that follows starts at column 0
      // of that row.
      GridInsertRows(dlg, kId, -1, 1);
      GridTextsRecord rec{GridCellWord(0, r), list};
      SendMessageA(ctl, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&rec));
    }
  } else {
    for (int c = 0; c < kCols; ++c) {
      LVCOLUMNA col{};
      col.mask = LVCF_WIDTH | LVCF_TEXT;
      col.cx = 80;
      col.pszText = const_cast<char*>("col");
      SendMessageA(ctl, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    for (int r = 0; r < kRows; ++r) {
      RowTexts(r, cells);
      LVITEMA it{};
      it.mask = LVIF_TEXT;
      it.iItem = r;
      it.pszText = cells[0];
      SendMessageA(ctl, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
      // Inserting an item sets only its first column; the other columns are subitems, each needing
      // a message of its own.
      for (int c = 1; c < kCols; ++c) {
        it.iSubItem = c;
        it.pszText = cells[c];
        SendMessageA(ctl, LVM_SETITEMTEXTA, r, reinterpret_cast<LPARAM>(&it));
      }
    }
  }
  // Paints what is still pending, so the first page counts towards the fill time and not the
  // paging time.
  UpdateWindow(ctl);
  QueryPerformanceCounter(&t1);

  int pages = 0;
  if (grid) {
    GridSetCurCell(dlg, kId, 0, 0);
    // The key goes to the GRID's child window 101, while progress is read from the GRID's current
    // cell.
    HWND edit = GetDlgItem(ctl, 101);
    // The limit on pages ends the loop even if the current row stops advancing.
    while (GridGetCurCell(dlg, kId).row < kRows - 1 && pages < kRows) {
      SendMessageA(edit, WM_KEYDOWN, VK_NEXT, 0);
      UpdateWindow(ctl);
      ++pages;
    }
  } else {
    SetFocus(ctl);
    LVITEMA it{};
    // Focus starts on item 0, matching the GRID's start at row 0.
    it.stateMask = it.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageA(ctl, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&it));
    // Searching from -1 includes item 0, so the result is the index of the focused item.
    while (SendMessageA(ctl, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) < kRows - 1 && pages < kRows) {
      SendMessageA(ctl, WM_KEYDOWN, VK_NEXT, 0);
      // Painting at once after each key keeps several pages from merging into a single repaint.
      UpdateWindow(ctl);
      ++pages;
    }
  }
  QueryPerformanceCounter(&t2);
  // Ticks divided by ticks per second, times 1000: 25,000,000 ticks at 10,000,000 a second give
  // 2500 ms.
  double fill = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
  double page = 1000.0 * static_cast<double>(t2.QuadPart - t1.QuadPart) / static_cast<double>(f.QuadPart);
  // Printed so that runs of the two views can be checked for equal row heights before their times
  // are compared.
  int shownRow = 0;
  if (grid) {
    shownRow = GridGetRowHeight(dlg, kId, 0);
  } else {
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(ctl, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    shownRow = r.bottom - r.top;
  }
  std::printf("%s fill_ms=%.1f paging_ms=%.1f pages=%d ms_per_page=%.3f row_px=%d\n", grid ? "grid" : "listview", fill,
              page, pages, pages ? page / pages : 0.0, shownRow);
  host.DestroyWindow();
  return 0;
}
