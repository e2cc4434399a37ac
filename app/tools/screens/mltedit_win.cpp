// The multi-layout editor: the selector byte's position and up to 20 rows of a layout code
// with the field-information file of records of that code, kept in a .mlt file. 作成 opens
// the field-information editor on a row's file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/fldcheck.h"
#include "app/tools/core/mltcheck.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"

namespace {

constexpr int kGrid = 10602;
constexpr int kSelector = 10601;
constexpr int kRows = kMltMax + 1;  // the heading and 20 layout rows
constexpr GridTag kDefaultColour = 0x80000000u;
// COLORREF puts blue in the high byte, so 0xFF0000 is blue. kBack repeats the GT_BKCOLOR of the
// grid definition, so recoloured codes keep the same background.
constexpr COLORREF kBlack = 0x000000, kBlue = 0xFF0000, kBack = 0xEBFFFF;

// The grid is the working copy and table_ holds what was last loaded or saved; StoreTable builds a
// fresh table from the cells for each save. entryRow_ is the row where entry goes on, normally the
// blank one after the last layout, and frontier_ is the column reached there. Loading, saving,
// inserting and deleting have to keep both in step with the cells, since StoreTable and Print take
// their number of rows from entryRow_.
class CMltEditDlg : public CEditorDlg {
 public:
  explicit CMltEditDlg(CWnd* parent) : CEditorDlg(IDD_MLTEDIT, parent, 3) { frontier_ = 2; }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, kSelector, EM_LIMITTEXT, 4, 0);
    prm_ = PrmMain(0);
    if (!DefineGrid(kGrid, 3, kRows,
                    {GT_NOP, GT_WIDTHS, 2, 6, 40, 0, GT_LENGTHS, 2, 2, 255, 0, GT_WINDOWCOLOR, 0xC0C0C0, GT_BKCOLOR,
                     0xEBFFFF, GT_HIGHLIGHT, 0xFFFF00, 0, GT_TABLEAVES, 1, GT_STARTCELL, 1, 1, GT_FIXED, 0, 1,
                     GT_ENTERMODE, 0x2000, GT_FILL, reinterpret_cast<GridTag>(" "), GT_LISTRECALL, 0, GT_CURSORPEN,
                     PS_SOLID, 1, 0xFFFF00, GT_GRIDPEN, PS_SOLID, 1, 0x808080, GT_MARGINS,
                     static_cast<GridTag>(-888), static_cast<GridTag>(-99)})) {
      ShowMessage(62);
      return TRUE;
    }
    const char* heads[] = {"№", "コード", "フィールドファイル名", nullptr, nullptr};
    GridTextsRecord h{GridCellWord(0, 0), heads};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&h));
    ColumnAttrs();
    Number();
    frontier_ = 2;
    entryRow_ = 1;
    SetDlgItemTextA(m_hWnd, 10600, Ff().c_str());
    modified_ = false;
    storedSelector_ = 0;
    table_ = std::make_unique<mltinf_s>();
    std::memset(table_.get(), 0, sizeof *table_);
    // A file that cannot be read gives no message at the start: the table is wiped again, so
    // nothing of a failed load stays, and the editor opens empty.
    if (!Ff().empty() && mltlod(Ff().c_str(), table_.get()) == 0) {
      FillGrid();
      Current(1, 1);
    } else {
      std::memset(table_.get(), 0, sizeof *table_);
    }
    ::SetFocus(::GetDlgItem(m_hWnd, kSelector));
    return FALSE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kGrid) {
      ToolDrawEditorCell(m_hWnd, kGrid, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam),
                         static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)), nullptr, 0);
      return TRUE;
    }
    return CEditorDlg::WindowProc(message, wParam, lParam);
  }

 private:
  std::string Ff() const { return std::string(prm_->FF, strnlen(prm_->FF, sizeof prm_->FF)); }
  // The field is zeroed first and at most its size less one is copied, so FF always ends in a NUL;
  // a longer path is cut.
  void SetFf(const std::string& path) {
    std::memset(prm_->FF, 0, sizeof prm_->FF);
    std::memcpy(prm_->FF, path.data(), path.size() < sizeof prm_->FF ? path.size() : sizeof prm_->FF - 1);
  }
  void Current(int col, int row) { GridSetCurCell(m_hWnd, kGrid, col, row); }
  std::string CellText(int col, int row) const {
    // Larger than the 255 characters the file name column accepts, with the end byte on top.
    char text[300] = {};
    GridGetText(m_hWnd, kGrid, col, row, text);
    return text;
  }
  std::string Trimmed(int col, int row) const { return fldcheck::Trimmed(CellText(col, row)); }
  // An empty box reads as 0, the same as the initial storedSelector_, so a new editor left
  // untouched does not count as unsaved.
  int32_t Selector() const {
    char text[8] = {};
    ::GetDlgItemTextA(m_hWnd, kSelector, text, 6);
    return std::atoi(text);
  }
  // Typing in the selector box does not set modified_, so its number is compared instead. Retyping
  // 7 as 07 is no change.
  bool Unsaved() const { return modified_ || Selector() != storedSelector_; }

  void ColumnAttrs() {
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 0, 1, -1, 0x500063, 0x64FFFF, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 1, 1, -1, 0x100021, kDefaultColour, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 2, 1, -1, 0x100001, kDefaultColour, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x2000, 0, 0, -1, 0x100060, 0x64FFFF, kDefaultColour);
    // The file name takes 255 characters in its 40 shown.
    for (int r = 1; r < Rows(); ++r) GridSetLength(m_hWnd, kGrid, 2, r, 255);
  }
  // The numbers are ordinary cell texts that move with their rows, so this has to run again after
  // rows are inserted or deleted.
  void Number() {
    for (int r = 1; r < Rows(); ++r) GridSetText(m_hWnd, kGrid, 0, r, std::to_string(r).c_str());
  }
  void CodeColour(int row, mltcheck::Code c) {
    GridSetColors(m_hWnd, kGrid, 1, row, c == mltcheck::kHex ? kBlue : kBlack, kBack);
  }

  // With 5 layouts, entry goes on in the code column of row 6. With 20 there is no blank row left,
  // so it stays on row 20 in the file column.
  void FrontierFromCount(int n) {
    if (n >= kMltMax) {
      frontier_ = 2;
      entryRow_ = kMltMax;
    } else {
      frontier_ = 1;
      entryRow_ = n + 1;
    }
  }

  // Writes only the rows the table has. A grid that already holds text must be cleared first, as
  // Load does.
  void FillGrid() {
    ToolParkCursor(m_hWnd, kGrid);
    const int n = table_->count < 0 ? 0 : (table_->count > kMltMax ? kMltMax : table_->count);
    SetDlgItemTextA(m_hWnd, kSelector, std::to_string(table_->selpos).c_str());
    for (int r = 1; r <= n; ++r) {
      const mltent_s& e = table_->ent[r - 1];
      const std::string code(e.sel, strnlen(e.sel, sizeof e.sel));
      GridSetText(m_hWnd, kGrid, 1, r, code.c_str());
      // A code with a second character other than a blank is shown blue, so "41" is blue and "A"
      // black, the colours CodeColour gives to hex and other codes.
      GridSetColors(m_hWnd, kGrid, 1, r, code.size() >= 2 && code[1] != ' ' ? kBlue : kBlack, kBack);
      GridSetText(m_hWnd, kGrid, 2, r, std::string(e.path, strnlen(e.path, sizeof e.path)).c_str());
    }
    // Reset after the cells are written, so a change notice raised by this filling is not taken
    // for an edit.
    modified_ = false;
    storedSelector_ = table_->selpos;
    FrontierFromCount(n);
  }

  // The grid as a table (the editor's own stays as it is until the table is saved).
  void StoreTable(mltinf_s* t) const {
    std::memset(t, 0, sizeof *t);
    // With rows 1 to 5 filled, entryRow_ is 6 and its empty code brings n down to 5. In a full
    // table entryRow_ is 20 and filled, so all 20 count. ValidateTable sets entryRow_ for this, so
    // it has to run first.
    int n = entryRow_;
    if (Trimmed(1, entryRow_).empty()) --n;
    if (n > kMltMax) n = kMltMax;
    t->count = static_cast<int16_t>(n < 0 ? 0 : n);
    t->selpos = static_cast<int16_t>(Selector());
    for (int r = 1; r <= t->count; ++r) {
      const std::string code = Trimmed(1, r), file = Trimmed(2, r);
      // A two-character code fills the field with no NUL after it, which is why FillGrid reads it
      // with a length limit. Shorter codes keep the zeros set above.
      std::memcpy(t->ent[r - 1].sel, code.data(), code.size() < 2 ? code.size() : 2);
      std::memcpy(t->ent[r - 1].path, file.data(), file.size() < 255 ? file.size() : 255);
    }
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_CHANGING: Changing(); break;
      // Covers typing only as the GRID reports it; methods that write cells themselves set
      // modified_ on their own.
      case GRN_EDITCHANGE: modified_ = true; break;
      default: DragMarks(code); break;
    }
  }

  // The column is ignored: a row counts as filled once it has a code, with or without a file name.
  bool CellFilled(int, int row) override { return !Trimmed(1, row).empty(); }

  void CellEntered(int col, int row, int toCol, int toRow) override {
    if (col == 1) {
      const mltcheck::Code c = mltcheck::CheckCode(CellText(1, row));
      if (c == mltcheck::kBad) {
        ShowMessage(110);
        // Returns before the entry row can move, so a bad code does not open the next row.
        return;
      }
      CodeColour(row, c);
    }
    // The entry row only moves down, and no further than row 20: leaving row 3 for row 4 makes it
    // 4, while going back up to row 2 changes nothing.
    if (toRow > entryRow_) entryRow_ = toRow > kMltMax ? kMltMax : toRow;
    else if (toRow == entryRow_) frontier_ = toCol;
  }

  bool OnButton(int id) override {
    switch (id) {
      case 10603: ClearAll(); return true;
      case 10604: InsertRow(); return true;
      case 10605: DeleteRows(true); return true;
      case 10606: Load(); return true;
      case 10607: Save(); return true;
      case 10608: Print(); return true;
      case 10609: Browse(); return true;
      case 10610: Make(); return true;
      default: return false;
    }
  }

  // 印刷: columns 0 to 2 of rows 1 to the entry row, FF and the selector edit's text; the
  // driver makes the copies.
  void Print() {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= entryRow_ && r < Rows(); ++r) rows.push_back({Trimmed(0, r), Trimmed(1, r), Trimmed(2, r)});
    // Read as text and not through Selector(), so an empty box prints empty instead of as 0. The
    // limit of 5 is the four characters the box accepts and the NUL.
    char text[8] = {};
    ::GetDlgItemTextA(m_hWnd, kSelector, text, 5);
    const std::string selector = text, ff = Ff();
    // The lambda refers to this method's locals, so the pages have to be made before Print
    // returns.
    RunToolPrint(m_hWnd, Grid(), EditorPrint([&](toolprint::LineSink& s, int16_t paper) {
                   return toolprint::MultiLayoutPages(s, paper, ff, selector, rows);
                 }));
  }

  // The checks before a save; true when they pass (else the message shown, the focus put).
  bool ValidateTable() {
    std::vector<mltcheck::Row> rows;
    for (int r = 1; r <= kMltMax && r < Rows(); ++r) rows.push_back({CellText(1, r), CellText(2, r)});
    const mltcheck::Verdict v = mltcheck::ValidateTable(Selector(), rows);
    if (v.message == 0) {
      int last = 0;
      // Searches upwards for the last row with either a code or a file name. If that is row 4,
      // entryRow_ becomes 5; if it is row 20, it stays 20.
      for (int r = static_cast<int>(rows.size()); r >= 1 && last == 0; --r)
        if (!fldcheck::Trimmed(rows[r - 1].code).empty() || !fldcheck::Trimmed(rows[r - 1].file).empty()) last = r;
      frontier_ = 1;
      entryRow_ = last + 1 > kMltMax ? kMltMax : last + 1;
      return true;
    }
    ShowMessage(v.message);
    // Message 109 sends the user to the selector box; the others put the cursor on the code of the
    // row at fault, or on row 1 when the verdict names no row.
    if (v.message == 109) {
      ::SetFocus(::GetDlgItem(m_hWnd, kSelector));
    } else {
      ::SetFocus(Grid());
      Current(1, v.row < 1 ? 1 : v.row);
    }
    return false;
  }

  // The grid stored and written to a file the user names. The table and the unsaved state
  // change only when the write succeeded. 1 written, 0 not.
  int SaveSteps() {
    GridGetCurCell(m_hWnd, kGrid);
    if (!ValidateTable()) return 0;
    auto t = std::make_unique<mltinf_s>();
    // The cells are copied before the file dialog opens, so what is written is exactly what was
    // checked.
    StoreTable(t.get());
    std::string path;
    if (!LayoutPath(m_hWnd, true, true, Ff(), &path)) {
      ::SetFocus(Grid());
      return 0;
    }
    SetFf(path);
    SetDlgItemTextA(m_hWnd, 10600, path.c_str());
    // A table without layouts is never written; it gets the same message as a failed write.
    if (t->count == 0 || mltsav(path.c_str(), t.get()) != 0) {
      ShowMessage(29);
      return 0;
    }
    *table_ = *t;
    modified_ = false;
    storedSelector_ = table_->selpos;
    return 1;
  }

  void Save() {
    if (!SaveSteps()) return;
    FrontierFromCount(table_->count);
    ::SetFocus(Grid());
    Current(frontier_, entryRow_);
  }

  // Brings a row back to its starting state, which also suits a row just inserted. The number in
  // column 0 is left alone, so callers that shift rows call Number afterwards.
  void ClearRow(int row) {
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 1, row, 1, 0x100021, kDefaultColour, kDefaultColour);
    GridSetLength(m_hWnd, kGrid, 2, row, 255);
    GridSetText(m_hWnd, kGrid, 1, row, "");
    GridSetText(m_hWnd, kGrid, 2, row, "");
    for (int c = 0; c <= 2; ++c) GridSelect(m_hWnd, kGrid, c, row, 0);
  }

  void Load() {
    if (Unsaved() && ShowMessage(508) != IDYES) {
      ::SetFocus(Grid());
      return;
    }
    std::string path;
    if (!LayoutPath(m_hWnd, false, true, Ff(), &path)) return;
    SetFf(path);
    SetDlgItemTextA(m_hWnd, 10600, path.c_str());
    // Read into a separate table, so a failed load leaves table_ and the cells as they were.
    auto t = std::make_unique<mltinf_s>();
    std::memset(t.get(), 0, sizeof *t);
    if (mltlod(path.c_str(), t.get()) != 0) {
      ShowMessage(27);
      return;
    }
    *table_ = *t;
    ToolParkCursor(m_hWnd, kGrid);
    // FillGrid covers only the loaded rows, so without this a shorter file would leave old layouts
    // below its own.
    for (int r = 1; r < Rows(); ++r) ClearRow(r);
    Number();
    FillGrid();
    ::SetFocus(Grid());
    Current(1, 1);
  }

  void ClearAll() {
    if (!ClearAllAsked(kRows)) return;
    for (int r = 1; r < Rows(); ++r) ClearRow(r);
    frontier_ = 2;
    entryRow_ = 1;
    Current(1, 1);
    modified_ = true;
  }

  void InsertRow() {
    ::SetFocus(Grid());
    const int row = static_cast<int>(GridGetCurCell(m_hWnd, kGrid).row);
    // With a filled row 20 the insertion would push that layout out of the table, so it is
    // refused.
    if (entryRow_ >= kMltMax && (!Trimmed(1, entryRow_).empty() || !Trimmed(2, entryRow_).empty())) return;
    if (row < 1) return;
    GridInsertRows(m_hWnd, kGrid, row, 1);
    ClearRow(row);
    // The insertion makes 22 rows with the heading; this drops the one past row 20 and brings the
    // grid back to kRows.
    GridDeleteRows(m_hWnd, kGrid, kRows, Rows() - kRows);
    if (entryRow_ < kMltMax) ++entryRow_;
    Number();
    modified_ = true;
  }

  void RowsDeleted(int cur) override {
    // Noted before rows are added again: when all the layout rows went, the column attributes have
    // to be set anew for the replacements.
    const bool onlyHeading = Rows() <= 1;
    while (Rows() < kRows) {
      GridInsertRows(m_hWnd, kGrid, -1, 1);
      // Row -1 adds at the end, so the new row is the last one, Rows() - 1.
      ClearRow(Rows() - 1);
    }
    if (onlyHeading) ColumnAttrs();
    Number();
    int current = cur;
    if (entryRow_ <= 1) {
      entryRow_ = 1;
      current = 1;
    }
    // The entry row may now hold a layout that moved up; entry then goes on in the row below,
    // unless this is already row 20.
    if (!Trimmed(1, entryRow_).empty()) {
      frontier_ = 1;
      if (entryRow_ < kMltMax) ++entryRow_;
    }
    // The cursor may not stand below the entry row, so no gap can be typed between layouts.
    Current(1, current < entryRow_ ? current : entryRow_);
    modified_ = true;
  }

  void Browse() {
    const int row = static_cast<int>(GridGetCurCell(m_hWnd, kGrid).row);
    std::string path;
    // Nothing changes when the cursor is on the heading or the user cancels; the file name cell
    // keeps its text.
    if (row >= 1 && LayoutPath(m_hWnd, false, false, Trimmed(2, row), &path)) {
      Current(2, row);
      GridSetText(m_hWnd, kGrid, 2, row, path.c_str());
      modified_ = true;
    }
    ::SetFocus(Grid());
  }

  // The field-information editor on the row's file. FF names that file while the editor
  // runs and the multi-layout file again afterwards, so the page converts with every layout.
  void Make() {
    const int row = static_cast<int>(GridGetCurCell(m_hWnd, kGrid).row);
    if (row < 1) return;
    const std::string mlt = Ff();
    SetFf(Trimmed(2, row));
    RunJobCode(0x81u);
    // The editor hands back its file name in FF, so it has to be read before the multi-layout name
    // is restored. An empty name leaves the cell as it was.
    const std::string made = Ff();
    SetFf(mlt);
    if (!made.empty()) {
      modified_ = true;
      Current(2, row);
      GridSetText(m_hWnd, kGrid, 2, row, made.c_str());
    }
    ::SetFocus(Grid());
  }

  // 0 lets the dialog close and 1 keeps it open. The question is asked only when the cells or the
  // selector differ from what was last loaded or saved.
  int QueryClose() override {
    if (!Unsaved()) return 0;
    if (ShowMessage(503) == IDYES) return 0;
    ::SetFocus(Grid());
    return 1;
  }

  // Points at the parameter block that RunJobCode's editor also works on, so FF is shared with it
  // and not private to this dialog.
  qbnprm_s* prm_ = nullptr;
  std::unique_ptr<mltinf_s> table_;
  bool modified_ = false;
  // The selector as last loaded or saved, the value Unsaved compares the box with.
  int32_t storedSelector_ = 0;
};

}  // namespace

CToolDlg* NewMltEdit(CWnd* parent) { return new CMltEditDlg(parent); }
