// The field-information editor: one GRID row per field of an office-computer record
// layout (name, attribute, digits, decimals, level, repeat count, the widths on the office
// computer and in a PC file, the year-2000 flag), loaded from and saved to .fld files.
//
// Every editor keeps its own records. The engine's field set and conversion table exist
// once per process and conversions use them too, so an editor puts its records into them
// only around an engine call (load, save, count, widths, table build) and puts the engine's
// own contents back afterwards; two editors open at once (the tools tab page and the popup
// of the multi-layout editor's 作成) never load over each other. The tables are freed when
// the last editor closes.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/fldcheck.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"

namespace {

// Control number of the grid. The grid calls, the owner-draw test in WindowProc and the
// engine-to-cell transfers below go through it.
constexpr int kGrid = 10501;
constexpr int kRows = 13;  // the heading and 12 field rows
// The top bit is set, so this cannot equal an RGB colour, whose top byte is zero. It is passed
// where a column or cell gives no colour of its own.
constexpr GridTag kDefaultColour = 0x80000000u;
constexpr int kLoad = 1, kSave = 0;

int g_editors = 0;  // field editors with a window

// Three copies of the data meet here: the grid text, the records in mine_ and the engine's tables.
// Leaving a cell stores it in mine_, Engine() lends mine_ to the engine, and results such as
// widths go back to the grid. Grid row r belongs to record r - 1. frontier_ and entryRow_ track
// how far the user has got: the row open for the next field and the column reached in it.
class CFldEditDlg : public CEditorDlg {
 public:
  explicit CFldEditDlg(CWnd* parent) : CEditorDlg(IDD_FLDEDIT, parent, 9) {
    // Both sets are cleared whole because Changed() compares raw bytes. With equal zeros an editor
    // whose start-up stops early counts as unchanged.
    std::memset(&mine_, 0, sizeof mine_);
    std::memset(&snapshot_, 0, sizeof snapshot_);
  }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    prm_ = PrmMain(0);
    kanji_ = static_cast<uint8_t>(prm_->KC);
    strike_ = ::CreatePen(PS_SOLID, 2, 0x808080);
    listFont_ = ::CreateFontA(14, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS,
                              PROOF_QUALITY, DEFAULT_PITCH, "ＭＳ ゴシック");
    // The pen and font exist before this call because the tag list hands the font handle to the
    // grid. The handle has to stay valid while the grid uses it, so it is deleted only in
    // WM_DESTROY.
    if (!DefineGrid(kGrid, 10, kRows,
                    {GT_NOP, GT_WIDTHS, 6, 10, 4, 4, 10, 4, 4, 7, 7, 4, 0, GT_LENGTHS, 3, 10, 2, 4, 2, 2, 2, 4, 4,
                     1, 0, GT_WINDOWCOLOR, 0xC0C0C0, GT_BKCOLOR, 0xEBFFFF, GT_HIGHLIGHT, 0xFFFF00, 0,
                     GT_TABLEAVES, 1, GT_STARTCELL, 1, 1, GT_FIXED, 0, 1, GT_ENTERMODE, 0x2000, GT_FILL,
                     reinterpret_cast<GridTag>(" "), GT_LISTRECALL, 0, GT_CURSORPEN, PS_SOLID, 1, 0xFFFF00,
                     GT_GRIDPEN, PS_SOLID, 1, 0x808080, GT_MARGINS, static_cast<GridTag>(-888),
                     static_cast<GridTag>(-99), GT_LISTFONT, reinterpret_cast<GridTag>(listFont_)})) {
      ShowMessage(62);
      return TRUE;
    }
    const char* heads[] = {"項目№", "項目名", "属性", "桁数", "小数点以下", "ﾚﾍﾞﾙ", "繰返", "IBM桁数", "DOS桁数", "2000",
                           nullptr, nullptr};
    GridTextsRecord h{GridCellWord(0, 0), heads};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&h));
    ColumnAttrs();
    // Code and description alternate, and a null pointer ends the list. The text must keep this
    // pairing when a code is added.
    static const char* const attrs[] = {
        "AK", ": 半角文字", "N1", ": 漢字I/O ｺｰﾄﾞ削除", "N2", ": 漢字I/O ｽﾍﾟｰｽ変換", "N3", ": 漢字I/O 末尾移動",
        "N4", ": 漢字I/O なし", "NU", ": 外部10進数(ｿﾞｰﾝ10進符号なし)", "NP", ": 内部10進数(ﾊﾟｯｸ10進符号なし)",
        "SU", ": 外部10進数(ｿﾞｰﾝ10進符号あり)", "SP", ": 内部10進数(ﾊﾟｯｸ10進符号あり)", "B1", ": １バイト２進数",
        "B2", ": ２バイト２進数", "B4", ": ４バイト２進数", "BI", ": ２バイト２進数(INT)", "BL",
        ": ４バイト２進数(LONG)", "DL", ": 未変換(PTOS->MS-DOS読みとばし)", "MV", ": 無変換(強制複写)", "BK",
        ": 強制空白", "SK", ": 未変換(MS-DOS->PTOS読みとばし)", "NK", ": ASCII-EBCDIC ｺｰﾄﾞ変換", "NZ",
        ": 外部10進数 0埋込(ｿﾞｰﾝ10進符号なし)", "N0", ": 内部10進数 0埋込(ﾊﾟｯｸ10進符号なし)", "SZ",
        ": 外部10進数 0埋込(ｿﾞｰﾝ10進符号あり)", "S0", ": 内部10進数 0埋込(ﾊﾟｯｸ10進符号あり)", nullptr};
    static const char* const y2k[] = {"0", ": 通常データ", "1", ": 日付データ(2000年対応の変換をする)", nullptr};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETLIST, 0x100, reinterpret_cast<LPARAM>(attrs));
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETLIST, 0x200, reinterpret_cast<LPARAM>(y2k));
    Number();
    // This has to succeed before get_fldptr() and get_tblptr() are dereferenced below. On failure
    // the editor is not counted, so its destruction does not touch the shared tables.
    if (FldEngineTables() != 0) return TRUE;
    tbl_ = std::make_unique<fldtbl_s>();
    std::memset(tbl_.get(), 0, sizeof *tbl_);
    ++g_editors;
    counted_ = true;
    // The editor starts from the field set as the engine holds it, then from the file FF
    // names (a file that cannot be read leaves that).
    mine_ = *get_fldptr();
    *tbl_ = *get_tblptr();
    const std::string ff = Ff();
    if (!ff.empty()) Engine([&] { return fldlod(ff.c_str(), 1); });
    // Taken after the load, so that a freshly opened file does not count as changed.
    snapshot_ = mine_;
    SetDlgItemTextA(m_hWnd, 10500, ff.c_str());
    const int n = Count();
    if (n > 0) {
      FillGrid();
      ShowTotal();
    }
    // Sets entryRow_ and frontier_ from the loaded count before the cursor is placed, since the
    // cell-change handling relies on them.
    FrontierFromCount();
    Current(1, 1);
    ::SetFocus(Grid());
    // FALSE tells the dialog manager that the focus has been set here. TRUE would let it move the
    // focus to its default control.
    return FALSE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For WM_DRAWITEM, wParam is the number of the control that wants drawing, so other
    // owner-drawn controls pass on to the base class.
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kGrid) {
      ToolDrawEditorCell(m_hWnd, kGrid, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam),
                         static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)), strike_, 7);
      return TRUE;
    }
    if (message == WM_DESTROY) {
      if (strike_) ::DeleteObject(strike_);
      if (listFont_) ::DeleteObject(listFont_);
      strike_ = nullptr;
      listFont_ = nullptr;
      // counted_ is tested first, so an editor that never raised g_editors does not lower it. With
      // two editors open the first to close takes the count from 2 to 1 and frees nothing; the
      // second reaches 0 and frees both tables.
      if (counted_ && --g_editors == 0) {
        fldtblterm();
        fldterm();
      }
      counted_ = false;
    }
    return CEditorDlg::WindowProc(message, wParam, lParam);
  }

 private:
  // Runs an engine call over this editor's records: they go into the engine's field set
  // and conversion table for the call and come back with what the call made of them; the
  // engine's own contents are put back afterwards.
  template <class F>
  int16_t Engine(F call) {
    // Calls must not be nested. An inner call would bring its results into mine_, but the outer
    // one then copies the engine's set over mine_ again and loses them. For the same reason the
    // lambda must change the engine's set and not mine_.
    fldset_s* set = get_fldptr();
    fldtbl_s* tbl = get_tblptr();
    // Callers see a missing table as a failed call: ShowTotal shows 0 and ValidateTable refuses
    // with message 92.
    if (!set || !tbl) return -1;
    auto keptSet = std::make_unique<fldset_s>(*set);
    auto keptTbl = std::make_unique<fldtbl_s>(*tbl);
    *set = mine_;
    *tbl = *tbl_;
    const int16_t r = call();
    // The results must be copied out before the kept contents go back, or the editor would receive
    // the engine's old records.
    mine_ = *set;
    *tbl_ = *tbl;
    *set = *keptSet;
    *tbl = *keptTbl;
    return r;
  }

  // strnlen stops at the end of the array, so a path that fills FF without a terminating zero is
  // still read within bounds.
  std::string Ff() const { return std::string(prm_->FF, strnlen(prm_->FF, sizeof prm_->FF)); }
  void SetFf(const std::string& path) {
    // Clearing first removes the tail of a longer old path. A path that does not fit is cut to one
    // byte less than the array, which leaves the final zero.
    std::memset(prm_->FF, 0, sizeof prm_->FF);
    std::memcpy(prm_->FF, path.data(), path.size() < sizeof prm_->FF ? path.size() : sizeof prm_->FF - 1);
  }
  // Clamped to 0 and kFldRecMax, because the result is used as a loop bound over rec.
  int Count() const { return mine_.count < 0 ? 0 : (mine_.count > kFldRecMax ? kFldRecMax : mine_.count); }
  void Current(int col, int row) { GridSetCurCell(m_hWnd, kGrid, col, row); }
  // Compares the whole record array, including slots past the count, but not the count itself.
  // Leftover bytes in unused slots therefore count as a change, which is why Save() zeroes them.
  bool Changed() const { return std::memcmp(mine_.rec, snapshot_.rec, sizeof mine_.rec) != 0; }

  std::string CellText(int col, int row) const {
    char text[300] = {};
    GridGetText(m_hWnd, kGrid, col, row, text);
    return text;
  }
  int32_t CellNumber(int col, int row) const { return GridGetNumber(m_hWnd, kGrid, col, row); }
  // Gives exactly two characters, padded with blanks: "N" becomes "N " and an empty cell becomes
  // two blanks. StoreCell relies on this when it copies two bytes.
  std::string AttrCode(int row) const {
    std::string t = CellText(2, row);
    t.resize(2, ' ');
    for (char& c : t)
      if (c == 0) c = ' ';
    return t;
  }
  int AttrOf(int row) const {
    const std::string code = AttrCode(row);
    return fldattr(code.c_str());
  }
  void SetNumber(int col, int row, int32_t v) { GridSetText(m_hWnd, kGrid, col, row, std::to_string(v).c_str()); }
  void Label(int col, int row, bool on) { GridSetLabel(m_hWnd, kGrid, col, row, on ? 1 : 0); }
  void CellAttr(int col, int row, uint32_t attr) {
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, col, row, 1, attr, kDefaultColour, kDefaultColour);
  }

  void ColumnAttrs() {
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 0, 1, -1, 0x500063, 0x64FFFF, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 1, 1, -1, 0x100002, kDefaultColour, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 2, 1, -1, 0x100121, kDefaultColour, kDefaultColour);
    for (int c = 3; c <= 6; ++c) ToolSetAttrs(m_hWnd, kGrid, 0x1000, c, 1, -1, 0x1000A3, kDefaultColour, kDefaultColour);
    for (int c = 7; c <= 8; ++c) ToolSetAttrs(m_hWnd, kGrid, 0x1000, c, 1, -1, 0x1000E3, kDefaultColour, 0xFF0000);
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 9, 1, -1, 0x1002A3, kDefaultColour, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x2000, 0, 0, -1, 0x100060, 0x64FFFF, kDefaultColour);
  }
  void Number() {
    for (int r = 1; r < Rows(); ++r) SetNumber(0, r, r);
  }

  // The entry row is the row after the last field: with 5 fields it is row 6, column 1. A full
  // table has no such row, so the last field stays the entry row with column 6 as reached.
  void FrontierFromCount() {
    const int n = Count();
    if (n >= kFldRecMax) {
      frontier_ = 6;
      entryRow_ = n;
    } else {
      frontier_ = 1;
      entryRow_ = n + 1;
    }
  }

  // The grid from the records.
  void FillGrid() {
    ToolParkCursor(m_hWnd, kGrid);
    const int n = Count();
    // Expects a grid of exactly kRows rows, which Load() restores first. With 15 fields, 15 - 12 =
    // 3 rows are added, giving the heading and rows 1 to 15.
    if (n >= kRows) GridInsertRows(m_hWnd, kGrid, kRows, n - (kRows - 1));
    // The column settings come before the loop, so that the Label calls for single cells are made
    // on top of them.
    ColumnAttrs();
    for (int r = 1; r <= n; ++r) {
      const fldrec_s& f = mine_.rec[r - 1];
      SetNumber(0, r, r);
      GridSetText(m_hWnd, kGrid, 1, r, std::string(f.name, strnlen(f.name, sizeof f.name)).c_str());
      // A zero byte in the attribute becomes a blank. Otherwise the string would end early and the
      // code would no longer be two characters long.
      const char code[3] = {f.attr[0] ? f.attr[0] : ' ', f.attr[1] ? f.attr[1] : ' ', 0};
      GridSetText(m_hWnd, kGrid, 2, r, code);
      SetNumber(9, r, f.y2k >= 1 ? 1 : 0);
      // Column 9 starts as a label with its flag shown. The attribute test further down opens it
      // for kinds 6 to 9 and 21 to 24, and puts 0 there for the others.
      Label(9, r, true);
      const int a = fldattr(code);
      if (a != 0) {
        SetNumber(3, r, f.digits);
        // Only attribute numbers 6 to 9 carry decimals. For the others the cell is blanked and
        // made a label, whatever the record holds.
        if (a >= 6 && a <= 9) {
          SetNumber(4, r, f.decimals);
        } else {
          GridSetText(m_hWnd, kGrid, 4, r, "");
          Label(4, r, true);
        }
      } else {
        GridSetText(m_hWnd, kGrid, 3, r, "");
        GridSetText(m_hWnd, kGrid, 4, r, "");
        Label(3, r, true);
        Label(4, r, true);
      }
      if ((a >= 6 && a <= 9) || (a >= 21 && a <= 24)) Label(9, r, false);
      else SetNumber(9, r, 0);
      SetNumber(5, r, f.level);
      // A repeat count of 1 or less is shown as blank. StoreCell turns a value below 2 back into
      // 1, so a blank cell and a count of 1 mean the same.
      if (f.repeat >= 2) SetNumber(6, r, f.repeat);
      else GridSetText(m_hWnd, kGrid, 6, r, "  ");
      SetNumber(7, r, f.ibmlen);
      SetNumber(8, r, f.pclen);
    }
    // Adds one empty row for the next field when the fields have filled the first 12 rows and
    // more. With 15 fields this is row 16. A full table gets none.
    if (n >= kRows && n < kFldRecMax) {
      GridInsertRows(m_hWnd, kGrid, -1, 1);
      const int e = Rows() - 1;
      for (int c : {3, 4, 9}) Label(c, e, false);
      SetNumber(0, e, n + 1);
    }
  }

  // One cell (the one the cursor leaves) into record row - 1.
  void StoreCell(int col, int row) {
    if (row < 1 || row > kFldRecMax) return;
    fldrec_s& f = mine_.rec[row - 1];
    switch (col) {
      case 1: {
        const std::string t = CellText(1, row);
        // The name is a fixed-width field padded with blanks and without a terminating zero.
        // Longer text is cut at the field's size.
        std::memset(f.name, ' ', sizeof f.name);
        std::memcpy(f.name, t.data(), t.size() < sizeof f.name ? t.size() : sizeof f.name);
        break;
      }
      case 2: std::memcpy(f.attr, AttrCode(row).data(), 2); break;
      case 3: f.digits = static_cast<uint16_t>(CellNumber(3, row)); break;
      case 4: f.decimals = static_cast<uint16_t>(CellNumber(4, row)); break;
      case 5: {
        const int32_t v = CellNumber(5, row);
        // The level is at least 1 once stored, so level 0 marks a record nobody has filled.
        // InsertRow depends on that.
        f.level = static_cast<int8_t>(v < 2 ? 1 : v);
        break;
      }
      case 6: {
        const int32_t v = CellNumber(6, row);
        f.repeat = static_cast<int8_t>(v < 2 ? 1 : v);
        break;
      }
      case 9: f.y2k = CellNumber(9, row) != 0 ? 1 : 0; break;
      default: break;
    }
  }
  // Rebuilds a whole record from the grid, widths included. Used before a save and after rows were
  // deleted, when the records must follow what the grid shows.
  void StoreRow(int row) {
    if (row < 1 || row > kFldRecMax) return;
    for (int c : {1, 2, 3, 4, 5, 6, 9}) StoreCell(c, row);
    mine_.rec[row - 1].ibmlen = static_cast<int16_t>(CellNumber(7, row));
    mine_.rec[row - 1].pclen = static_cast<uint16_t>(CellNumber(8, row));
  }

  fldcheck::Row RowOf(int row) const {
    fldcheck::Row r;
    r.name = CellText(1, row);
    r.attr = CellText(2, row);
    // Columns 3 to 8 land in num[0] to num[5], so digits are num[0] and the PC width is num[5].
    for (int c = 3; c <= 8; ++c) r.num[c - 3] = CellNumber(c, row);
    return r;
  }

  // The check of one cell; on an error its message is shown and the cursor goes to the
  // cell (refusing the move under way). True when it passes.
  bool CheckCell(int col, int row, bool moving) {
    if (col == 3 || col == 5 || col == 6) {
      // A negative number is set to 0 in the grid before the check reads the row, so the check
      // sees the corrected value.
      if (CellNumber(col, row) < 0) SetNumber(col, row, 0);
    }
    const fldcheck::Row r = RowOf(row);
    fldcheck::Row above;
    // Row 1 has only the heading above it, so the check gets a null pointer there instead of a
    // neighbouring row.
    if (row >= 2) above = RowOf(row - 1);
    error_ = fldcheck::CheckCell(col, row, r, row >= 2 ? &above : nullptr);
    if (error_ == 0) return true;
    // During a cursor move the move itself is refused, which keeps the cursor where it is. In a
    // check of the whole table there is no move to refuse, so the cursor is sent to the cell.
    if (moving) Refuse();
    else Current(col, row);
    ShowMessage(error_);
    return false;
  }

  void ShowTotal() {
    // Counting and building run inside one Engine call, so the table is built from the count just
    // made. As a side effect mine_.count and tbl_ are brought up to date.
    const int16_t built = Engine([&] {
      fldcnt_get();
      return fldtblchg(kanji_, 0);
    });
    const int32_t length = built == -1 ? 0 : tbl_->reclen;
    // Keeps the real length for printing even when the display cannot hold it: 12000 shows as
    // "####" but is printed from total_.
    total_ = length;
    std::string text = std::to_string(length);
    if (text.size() > 4) text = "####";
    SetDlgItemTextA(m_hWnd, 10508, text.c_str());
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_CHANGING: Changing(); break;
      case GRN_ROWOVERFLOW:
        // Rows() includes the heading, so this still allows a row when kFldRecMax - 1 field rows
        // exist and stops at kFldRecMax. Keys other than Enter do not extend the grid.
        if (LastKey() == VK_RETURN && Rows() <= kFldRecMax) {
          GridInsertRows(m_hWnd, kGrid, -1, 1);
          const int e = Rows() - 1;
          for (int c : {3, 4, 9}) Label(c, e, false);
          Number();
        }
        break;
      default: DragMarks(code); break;
    }
  }

  bool CellFilled(int c, int r) override {
    if (c == 2) return !fldcheck::Trimmed(CellText(2, r)).empty();
    if (c >= 3 && c <= 5) return CellNumber(c, r) != 0;
    // A blank repeat count is valid and means 1, so the cell counts as filled when the row as a
    // whole has data.
    return c == 6 && fldcheck::RowHasData(RowOf(r));
  }

  void CellLeft(int col, int row) override { StoreCell(col, row); }

  // Runs for the cell being left, with the target cell in toCol and toRow. It first brings the
  // entry into its normal form, then updates dependent cells, and only then checks; a refused
  // entry returns before the entry row and frontier move.
  void CellEntered(int col, int row, int toCol, int toRow) override {
    if (row < 1 || row > kFldRecMax) return;
    switch (col) {
      case 2: {
        std::string code = AttrCode(row);
        for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A code beginning with A or K is completed to "AK", so typing "k" is enough.
        if (code[0] == 'A' || code[0] == 'K') code = "AK";
        GridSetText(m_hWnd, kGrid, 2, row, code.c_str());
        // Stored again because the text in the cell may have just been changed by the completion.
        StoreCell(2, row);
        const int a = fldattr(code.c_str());
        if (a == 0) {
          for (int c : {3, 4, 7, 8}) GridSetText(m_hWnd, kGrid, c, row, "");
          SetNumber(9, row, 0);
          for (int c : {3, 4, 7, 8}) StoreCell(c, row);
          // StoreCell ignores columns 7 and 8, so the widths are cleared directly in the record.
          // ShowTotal then counts the field without them.
          mine_.rec[row - 1].ibmlen = 0;
          mine_.rec[row - 1].pclen = 0;
          ShowTotal();
          for (int c : {3, 4, 9}) Label(c, row, true);
        } else {
          Label(3, row, false);
          Label(4, row, false);
          Label(9, row, true);
          if (a < 6 || a > 9) {
            GridSetText(m_hWnd, kGrid, 4, row, "");
            StoreCell(4, row);
            Label(4, row, true);
          }
          if ((a >= 6 && a <= 9) || (a >= 21 && a <= 24)) Label(9, row, false);
          else SetNumber(9, row, 0);
        }
        break;
      }
      case 3:
      case 4: {
        // The engine works on the stored record and not on the grid, so the digits and decimals
        // must already be in mine_. The index starts at 0, hence row - 1.
        Engine([&] { return fldopt_1(static_cast<int16_t>(row - 1)); });
        if (col == 3) SetNumber(7, row, mine_.rec[row - 1].ibmlen);
        SetNumber(8, row, mine_.rec[row - 1].pclen);
        ShowTotal();
        break;
      }
      case 5:
        // Shows the same minimum that StoreCell writes, so the grid and the record agree on level
        // 1.
        if (CellNumber(5, row) == 0) GridSetText(m_hWnd, kGrid, 5, row, "1");
        break;
      case 6:
        if (CellNumber(6, row) == 1) GridSetText(m_hWnd, kGrid, 6, row, "  ");
        ShowTotal();
        break;
      case 9:
        if (CellNumber(9, row) != 0) SetNumber(9, row, 1);
        break;
      default: break;
    }
    if (!CheckCell(col, row, true)) return;
    // The entry row only grows here. The frontier follows the cursor just while it moves within
    // that row, so going back to correct an earlier field does not reset it.
    if (toRow > entryRow_) entryRow_ = toRow;
    if (toRow == entryRow_) frontier_ = toCol;
  }

  bool OnButton(int id) override {
    switch (id) {
      case 10502: ClearAll(); return true;
      case 10503: InsertRow(); return true;
      case 10504: DeleteRows(); return true;
      case 10505: Load(); return true;
      case 10506: Save(); return true;
      case 10507: Print(); return true;
      default: return false;
    }
  }

  // 印刷: the trimmed cells of rows 1 to the entry row (columns 0 to 8), FF and the total as
  // last shown; the driver makes the copies.
  void Print() {
    std::vector<std::vector<std::string>> rows;
    // The entry row can lie one past the last grid row, for example row 13 after exactly 12
    // fields, so Rows() bounds the loop as well.
    for (int r = 1; r <= entryRow_ && r < Rows(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c <= 8; ++c) cells.push_back(fldcheck::Trimmed(CellText(c, r)));
      rows.push_back(std::move(cells));
    }
    const std::string ff = Ff();
    const double total = total_;
    RunToolPrint(m_hWnd, Grid(), EditorPrint([&](toolprint::LineSink& s, int16_t paper) {
                   return toolprint::FieldPages(s, paper, ff, total, rows);
                 }));
  }

  // The whole table before a save: 0, or the message shown (the cursor on its cell).
  int ValidateTable() {
    // The count and the table build read the records, while the cell checks read the grid. The
    // caller must therefore have stored the rows first, as SaveSteps does.
    const int n = Engine([] { return fldcnt_get(); });
    if (n <= 0) {
      Current(1, 1);
      ShowMessage(92);
      return 92;
    }
    for (int r = 1; r <= n; ++r) {
      if (!fldcheck::RowHasData(RowOf(r))) {
        Current(1, r);
        ShowMessage(103);
        return 103;
      }
      for (int c = 1; c <= 6; ++c)
        if (!CheckCell(c, r, false)) return error_;
    }
    if (Engine([&] { return fldtblchg(kanji_, 0); }) == -1) {
      ShowMessage(104);
      return 104;
    }
    // tbl_ holds the table from the build just above, so this test has to stay after it.
    if (tbl_->reclen > kFldRecLenMax) {
      ShowMessage(105);
      return 105;
    }
    return 0;
  }

  // Steps 1 to 6 of a save: 1 saved, 0 not (refused, cancelled or failed).
  int SaveSteps() {
    GridGetCurCell(m_hWnd, kGrid);
    const int n = Engine([] { return fldcnt_get(); });
    // The entry row counts as a field only when the cursor got past column 2 or it is the sole
    // row. With entry row 6, a frontier of 3 examines rows 1 to 6 and a frontier of 1 examines
    // rows 1 to 5.
    const int examined = (frontier_ > 2 || entryRow_ == 1) ? entryRow_ : entryRow_ - 1;
    if ((n > 1 || entryRow_ > 1) && examined >= 1 && examined < Rows() && AttrOf(examined) == 0 &&
        fldcheck::Trimmed(CellText(2, examined)).empty()) {
      Current(2, examined);
      ShowMessage(102);
      return 0;
    }
    for (int r = 1; r <= examined && r < Rows(); ++r) StoreRow(r);
    if (ValidateTable() != 0) {
      ::SetFocus(Grid());
      return 0;
    }
    std::string path;
    // The path is asked for only after the table has passed, so a refused table never brings up
    // the file dialog. Cancelling leaves FF as it was.
    if (!LayoutPath(m_hWnd, true, false, Ff(), &path)) return 0;
    SetFf(path);
    SetDlgItemTextA(m_hWnd, 10500, path.c_str());
    if (Engine([&] { return fldsav(path.c_str()); }) != 0) {
      ShowMessage(29);
      return 0;
    }
    return 1;
  }

  void Save() {
    if (!SaveSteps()) return;
    const int n = Count();
    // Unused slots are zeroed before the snapshot is taken, so that remains of an abandoned entry
    // row cannot show up later as a change.
    for (int i = n; i < kFldRecMax; ++i) std::memset(&mine_.rec[i], 0, sizeof mine_.rec[i]);
    for (int r = n + 1; r <= entryRow_ && r < Rows(); ++r) ClearRow(r);
    snapshot_ = mine_;
    FrontierFromCount();
    ::SetFocus(Grid());
    // After 12 fields the entry row is 13 while the last grid row is 12, so the cursor is kept on
    // an existing row.
    Current(frontier_, entryRow_ < Rows() ? entryRow_ : Rows() - 1);
  }

  void ClearRow(int row) {
    // Columns 3, 4 and 9 may be labels left from the old attribute. Their input settings are
    // restored so that the empty row can be typed into.
    CellAttr(3, row, 0x1000A3);
    CellAttr(4, row, 0x1000A3);
    CellAttr(9, row, 0x1002A3);
    for (int c = 1; c <= 9; ++c) GridSetText(m_hWnd, kGrid, c, row, "");
    for (int c = 0; c <= 8; ++c) GridSelect(m_hWnd, kGrid, c, row, 0);
  }

  void Load() {
    ::SetFocus(Grid());
    std::string path;
    if (!LayoutPath(m_hWnd, false, false, Ff(), &path)) return;
    SetDlgItemTextA(m_hWnd, 10500, path.c_str());
    if (Changed() && ShowMessage(508) != IDYES) return;
    SetFf(path);
    const int16_t r = Engine([&] { return fldlod(path.c_str(), 1); });
    if (r != 0) {
      mltterm();
      ShowMessage(r == -2 ? 120 : 27);
      return;
    }
    // From here the loaded records are the state that Changed() compares with.
    snapshot_ = mine_;
    ToolParkCursor(m_hWnd, kGrid);
    // Back to the basic 13 rows before FillGrid, which adds its rows on the assumption that it
    // starts from that size.
    if (Rows() > kRows) GridDeleteRows(m_hWnd, kGrid, kRows, Rows() - kRows);
    for (int row = 1; row < kRows; ++row) ClearRow(row);
    Number();
    FillGrid();
    ShowTotal();
    FrontierFromCount();
    ::SetFocus(Grid());
    Current(1, 1);
  }

  void ClearAll() {
    if (!ClearAllAsked(kRows)) return;
    for (int row = 1; row < Rows(); ++row) ClearRow(row);
    // snapshot_ is left alone, so clearing a table that had records counts as a change and is
    // asked about on closing.
    std::memset(mine_.rec, 0, sizeof mine_.rec);
    mine_.count = 0;
    Engine([] { return fldcnt_get(); });
    ShowTotal();
    frontier_ = 1;
    entryRow_ = 1;
    Current(1, 1);
  }

  void InsertRow() {
    ::SetFocus(Grid());
    const int row = static_cast<int>(GridGetCurCell(m_hWnd, kGrid).row);
    // A record with level 0 was never filled, so nothing is inserted above it. The entry row must
    // lie below the limit, because the shift drops the last slot.
    if (entryRow_ >= kFldRecMax || row < 1 || row > kFldRecMax || mine_.rec[row - 1].level == 0) return;
    // Moves records row - 1 onward one slot up. For row 3, rec[2] goes to rec[3] and kFldRecMax -
    // 3 records move. The regions overlap, so memmove is needed.
    std::memmove(&mine_.rec[row], &mine_.rec[row - 1], sizeof(fldrec_s) * (kFldRecMax - row));
    std::memset(&mine_.rec[row - 1], 0, sizeof(fldrec_s));
    // The grid row goes in at the same place, which keeps grid row r matched with record r - 1.
    GridInsertRows(m_hWnd, kGrid, row, 1);
    ClearRow(row);
    ++mine_.count;
    ++entryRow_;
    Number();
  }

  void RowsDeleted(int cur) override {
    // Noted before the grid is filled up again to 13 rows, since afterwards this can no longer be
    // told from Rows().
    const bool onlyHeading = Rows() <= 1;
    while (Rows() < kRows) {
      GridInsertRows(m_hWnd, kGrid, -1, 1);
      for (int c : {3, 4, 9}) Label(c, Rows() - 1, false);
    }
    // The records are not shifted but rebuilt from the rows still in the grid, so the deleted ones
    // disappear without any index arithmetic.
    std::memset(mine_.rec, 0, sizeof mine_.rec);
    if (onlyHeading) ColumnAttrs();
    else
      for (int r = 1; r <= entryRow_ && r < Rows(); ++r) StoreRow(r);
    Engine([] { return fldcnt_get(); });
    int current = cur;
    if (entryRow_ <= 0) frontier_ = 1;
    if (entryRow_ <= 1) {
      entryRow_ = 1;
      current = 1;
    }
    // If the entry row now holds data, the next row becomes the entry row. With entry row 13 in a
    // grid of 14 rows, a row is appended first so that row 14 exists.
    if (fldcheck::RowHasData(RowOf(entryRow_))) {
      if (entryRow_ >= kRows && entryRow_ == Rows() - 1) {
        GridInsertRows(m_hWnd, kGrid, -1, 1);
        ClearRow(Rows() - 1);
      }
      frontier_ = 1;
      ++entryRow_;
    }
    Number();
    ShowTotal();
    ::SetFocus(Grid());
    Current(1, current < entryRow_ ? current : entryRow_);
  }

  // Returns 0 to let the window close and 1 to keep it. Answer 901 closes only when the save
  // succeeded, IDOK closes without saving, and other answers go back to the grid.
  int QueryClose() override {
    if (!Changed()) return 0;
    switch (ShowMessage(505)) {
      case 901: return SaveSteps() ? 0 : 1;
      case IDOK: return 0;
      default: ::SetFocus(Grid()); return 1;
    }
  }

  qbnprm_s* prm_ = nullptr;
  uint8_t kanji_ = 0;
  HPEN strike_ = nullptr;
  HFONT listFont_ = nullptr;
  // The message number of the last CheckCell, 0 when it passed. ValidateTable returns it after a
  // failed check.
  int error_ = 0;
  int32_t total_ = 0;  // the record length the total shows
  fldset_s mine_;
  // The records as last loaded or saved; Changed() compares mine_ with them.
  fldset_s snapshot_;
  std::unique_ptr<fldtbl_s> tbl_;
  // True while this editor is included in g_editors.
  bool counted_ = false;
};

}  // namespace

// Makes whichever of the two engine tables does not exist yet. Returns 0 when both are there, or
// 62 after showing that message.
int FldEngineTables() {
  const bool hadTable = get_tblptr() != nullptr;
  if (!hadTable && fldtblinit() != 0) {
    ShowMessage(62);
    return 62;
  }
  if (!get_fldptr() && fldinit() != 0) {
    // Undoes only what this call made: a conversion table that existed before may be in use
    // elsewhere and stays.
    if (!hadTable) fldtblterm();
    ShowMessage(62);
    return 62;
  }
  return 0;
}

CToolDlg* NewFldEdit(CWnd* parent) { return new CFldEditDlg(parent); }
