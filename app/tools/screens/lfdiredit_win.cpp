// The LANFILE directory editor: a directory name on the directory drive, its data file and a
// table of up to 100 items (name, attribute, digits, decimals, edit mask, colour, position),
// read from and written into SYS@DIR (created when the volume has none).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/lfdirdisk.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/datafile/xfmprm.h"
#include "engine/libraries/lanfdir.h"
#include "platterlib/record/record.h"

namespace {

constexpr int kGrid = 11702;
// Heading row 0 is included, so the unscrolled table has 13 item rows, 1 to 13.
constexpr int kRows = 14;
// kAll is no control id: it tells Validate to check the whole form.
constexpr int kName = 5101, kDataFile = 11700, kAll = -1;
constexpr GridTag kDefaultColour = 0x80000000u;
// Every value has bit 0x40 set, the one IsLabel tests, so a cell takes no entry until Editable
// opens it. In columns 2, 5, 6 and 7 the digits 0x100 to 0x400 match the list numbers given with
// GRM_SETLIST.
constexpr uint32_t kColumnAttrs[8] = {0x500063, 0x900041, 0x100161, 0x100063, 0x100063, 0x100261, 0x100341, 0x100441};

// Shows the wait cursor for the length of a scope; the destructor puts the former one back on
// every way out, early returns included.
class CWait {
 public:
  CWait() : old_(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
  ~CWait() { ::SetCursor(old_); }

 private:
  HCURSOR old_;
};

// The table exists twice: as cells in the grid and as rows in buf_, where buffer index i is grid
// row i + 1. StoreCell carries an edited cell into the buffer, and Validate judges mostly the
// buffer, so a cell must be stored before it is checked. A row just opened for entry is remembered
// in newRow_ until its attribute is accepted; leaving it earlier drops it.
class CLfDirEditDlg : public CEditorDlg {
 public:
  explicit CLfDirEditDlg(CWnd* parent) : CEditorDlg(IDD_LFDIREDIT, parent, 8) { ibm_SingleSecterRead_init(); }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    dir_ = dirbuf_init();
    buf_ = std::make_unique<lfdisk::EditBuffer>();
    lfprm_ = std::make_unique<ibxfmprm_s>();
    // Without a directory buffer the dialog only posts its own close, as nothing below can work.
    if (!dir_) {
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    lfdisk::ClearBuffer(buf_.get());
    std::memset(lfprm_.get(), 0, sizeof *lfprm_);
    prm_ = PrmMain(0);
    drive_ = prm_->FD;
    lfprm_->lfdirdrive = drive_;
    // The widths and lengths each hold one number per column, eight in all, and end with 0.
    if (!DefineGrid(kGrid, 8, kRows,
                    {GT_WIDTHS, 3, 10, 4, 4, 12, 8, 6, 8, 0, GT_LENGTHS, 3, 10, 2, 2, 2, 1, 6, 8, 0, GT_STARTCELL, 1, 1,
                     GT_FIXED, 1, 1, GT_ATTR, 0x100001, GT_MARGINS, static_cast<GridTag>(-888),
                     static_cast<GridTag>(-99), GT_TABLEAVES, 1, GT_TEXTCOLOR, 0, GT_BKCOLOR, 0xDCFFFF,
                     GT_WINDOWCOLOR, 0xC0C0C0, GT_LISTRECALL, 0})) {
      ShowMessage(62);
      PostMessage(WM_COMMAND, IDCANCEL);
      return TRUE;
    }
    static const char* const attrs[] = {"A ", ":半角", "K ", ":漢字", "NU", ":外部10進数", "NP", ":内部10進数",
                                        "B2", ":単精度２進数", "B4", ":倍精度２進数", nullptr};
    static const char* const masks[] = {
        "A", ": 999999.9",   "B", ": ZZZZZ9.9",  "C", ": ZZZZZZ.9",   "D", ":\\\\\\,\\\\9.9", "E", ":***,**9.9",
        "F", ":---,--9.9",   "G", ":\\**,**9.9", "H", ":999,999.9-",  "I", ":ZZZ,ZZ9.9-",     "J", ":\\\\\\,\\\\9.9-",
        "K", ":***,**9.9-",  "L", ":\\**,**9.9-", "M", ":ZZZ,ZZ9.9",  "N", ":ZZZ,ZZZ.9",      "O", ": -----9.9",
        "P", ": ------.9",   "Q", ": 999999.9-", "R", ": ZZZZZZ.Z",   "S", ":ZZZ,ZZZ.Z",      "T", ": ------.-",
        nullptr};
    static const char* const colours[] = {"R", ":赤     ", "B", ":青     ", "C", ":水色   ", "M", ":紫     ",
                                          "W", ":白     ", "Y", ":黄色   ", "G", ":緑     ", nullptr};
    static const char* const positions[] = {"L", ":左詰め", "R", ":右詰め", "C", ":中  央", "S", ":標  準", nullptr};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETLIST, 0x100, reinterpret_cast<LPARAM>(attrs));
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETLIST, 0x200, reinterpret_cast<LPARAM>(masks));
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETLIST, 0x300, reinterpret_cast<LPARAM>(colours));
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETLIST, 0x400, reinterpret_cast<LPARAM>(positions));
    const char* heads[] = {"No", "項目名", "属性", "桁数", "小数点以下桁数", "数値編集", "カラー", "表示位置", nullptr, nullptr};
    GridTextsRecord h{GridCellWord(0, 0), heads};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&h));
    // The grid is still without column attributes here; ClearAll sets them and opens row 1. It
    // asks nothing, since changed_ is false.
    ClearAll();
    return TRUE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kGrid) {
      ToolDrawEditorCell(m_hWnd, kGrid, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam),
                         static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH)), nullptr, 0);
      return TRUE;
    }
    // The directory buffer came from dirbuf_init and goes back through dirbuf_term; clearing the
    // pointer keeps a second pass from releasing it twice.
    if (message == WM_DESTROY) {
      if (dir_) dirbuf_term(dir_);
      dir_ = nullptr;
      buf_.reset();
      lfprm_.reset();
    }
    return CEditorDlg::WindowProc(message, wParam, lParam);
  }

 private:
  void Current(int col, int row) { GridSetCurCell(m_hWnd, kGrid, col, row); }
  int CurRow() const { return static_cast<int>(GridGetCurCell(m_hWnd, kGrid).row); }
  int CurCol() const { return static_cast<int>(GridGetCurCell(m_hWnd, kGrid).col); }
  std::string CellText(int col, int row) const {
    char text[300] = {};
    GridGetText(m_hWnd, kGrid, col, row, text);
    return text;
  }
  // For list columns this gives the code letters, not the text shown beside them; it is empty when
  // the grid reports no code.
  std::string CellCode(int col, int row) const {
    char text[300] = {};
    GridGetCode(m_hWnd, kGrid, col, row, text);
    return text;
  }
  bool IsLabel(int col, int row) const { return (GridGetAttr(m_hWnd, kGrid, col, row) & 0x40) != 0; }
  void Label(int col, int row, bool on) { GridSetLabel(m_hWnd, kGrid, col, row, on ? 1 : 0); }
  void SetRowNumber(int row) {
    char n[8];
    std::snprintf(n, sizeof n, "%3d", row);
    GridSetText(m_hWnd, kGrid, 0, row, n);
  }
  void Editable(int row, int from, int to) {
    for (int c = from; c <= to; ++c) Label(c, row, false);
  }
  // The count comes from the buffer and is worked out anew on each call, so text typed but not yet
  // stored has no effect on it.
  int CountRows() {
    lfdisk::CountRows(buf_.get());
    return buf_->rows;
  }
  lfdisk::EditRow& Row(int i) { return buf_->row[i]; }

  // Copies one grid cell into the buffer without judging it. The heading row arrives as i = -1 and
  // is ignored, as is column 0.
  void StoreCell(int col, int i) {
    if (i < 0 || i >= lfdisk::kRows) return;
    lfdisk::EditRow& r = Row(i);
    const int row = i + 1;
    switch (col) {
      case 1: {
        const std::string t = CellText(1, row);
        // The name is a fixed field padded with blanks and without a terminator; longer text is
        // cut to the field size.
        std::memset(r.name, ' ', sizeof r.name);
        std::memcpy(r.name, t.data(), t.size() < sizeof r.name ? t.size() : sizeof r.name);
        break;
      }
      case 2: {
        std::string c = CellCode(2, row);
        // One-letter codes need their trailing blank: "A" becomes "A ", the form Validate compares
        // with.
        c.resize(2, ' ');
        std::memcpy(r.attr, c.data(), 2);
        break;
      }
      case 3: r.digits = GridGetNumber(m_hWnd, kGrid, 3, row); break;
      case 4: r.decimals = GridGetNumber(m_hWnd, kGrid, 4, row); break;
      // Reading [0] of an empty string gives a zero character, so a cell without a code stores 0,
      // which Validate refuses.
      case 5: r.mask = CellCode(5, row)[0]; break;
      case 6: r.colour = CellCode(6, row)[0]; break;
      case 7: r.position = CellCode(7, row)[0]; break;
      default: break;
    }
  }

  int ShowRecordLength() {
    lfdisk::RecordLength(buf_.get());
    char t[32];
    std::snprintf(t, sizeof t, "[ %d ]", buf_->reclen);
    SetDlgItemTextA(m_hWnd, 11701, t);
    return buf_->reclen;
  }

  // Validate calls this when it accepts a cell, so even a check without an edit sets changed_;
  // LoadDirectory has to reset it afterwards.
  void Used(int i) {
    Row(i).used = 1;
    changed_ = true;
  }

  // 0 accepted, 1 refused (the message shown, the cursor put back).
  int Validate(int id, int col, int i) {
    // The arguments choose the scope. kAll checks everything; kGrid with col and i both -1 checks
    // the record length alone; col -1 with a row checks that item's columns 2 to 7; otherwise one
    // cell is checked. The first refusal ends the run.
    if (id == kAll) {
      const int rows = CountRows();
      if (rows == 0) {
        ShowMessage(92);
        Current(1, 1);
        return 1;
      }
      if (Validate(kGrid, -1, -1)) return 1;
      for (int r = 0; r < rows; ++r)
        if (Validate(kGrid, -1, r)) return 1;
      if (Validate(kName, 0, 0)) return 1;
      return Validate(kDataFile, 0, 0);
    }
    if (id == kName) {
      char text[32] = {};
      ::GetDlgItemTextA(m_hWnd, kName, text, 21);
      std::string n(text);
      // The name is made exactly 8 characters, blank padded or cut: "ABC" becomes "ABC" and five
      // blanks. A leading blank, and so an empty entry, is refused.
      n.resize(8, ' ');
      if (n[0] == ' ') {
        ShowMessage(10);
        return 1;
      }
      std::memcpy(name_, n.data(), 8);
      name_[8] = 0;
      {
        CWait wait;
        if (PrepareDirectory()) return 1;
      }
      // This sets number_, the place Write will use: a name already in the directory keeps its
      // entry and is overwritten, a new name gets a free slot. Message 195 comes when there is
      // none.
      const int found = dirsrh(dir_, name_);
      if (found >= 0) {
        number_ = found;
      } else {
        const int slot = LfDirFindFreeSlot(drive_);
        if (slot < 0) {
          ShowMessage(195);
          return 1;
        }
        number_ = slot;
      }
      return 0;
    }
    if (id == kDataFile) {
      char text[32] = {};
      ::GetDlgItemTextA(m_hWnd, kDataFile, text, 9);
      if (text[0] == 0 || text[0] == ' ') {
        ShowMessage(194);
        return 1;
      }
      // Stored as 8 blank-padded characters without a terminator, so readers must give the length,
      // as LoadDirectory does.
      std::memset(buf_->dataFile, ' ', 8);
      std::memcpy(buf_->dataFile, text, strnlen(text, 8));
      return 0;
    }
    if (col == -1 && i == -1) {
      // A record of 1024 is still accepted, 1025 is refused.
      if (ShowRecordLength() > 1024) {
        ShowMessage(105);
        return 1;
      }
      return 0;
    }
    if (col == -1) {
      for (int c = 2; c <= 7; ++c)
        if (Validate(kGrid, c, i)) return 1;
      return 0;
    }
    const int row = i + 1;
    // A closed cell is passed unread: its value was fixed or cleared by the rules of the
    // attribute.
    if (IsLabel(col, row)) return 0;
    lfdisk::EditRow& r = Row(i);
    const int cls = lfdisk::AttrClass(r.attr);
    auto back = [&] {
      Current(col, row);
      return 1;
    };
    switch (col) {
      case 0: return 0;
      case 1: Used(i); return 0;
      case 2: {
        // An unknown attribute gets no message; the cursor just returns to the cell.
        if (cls < 0) return back();
        // All dependent cells are opened first and then closed to suit the new attribute.
        // Otherwise a change from B2 to NU would leave the digits closed.
        for (int c : {3, 4, 5, 7}) Label(c, row, false);
        const std::string a(r.attr, 2);
        if (a == "B2" || a == "B4") {
          r.digits = a == "B2" ? 5 : 10;
          r.decimals = 0;
          r.position = 'S';
          GridSetNumber(m_hWnd, kGrid, 3, row, r.digits);
          GridSetNumber(m_hWnd, kGrid, 4, row, 0);
          GridSetCode(m_hWnd, kGrid, 7, row, "S");
          // Only a row not yet marked used gets the default mask; one accepted earlier keeps its
          // own.
          if (!r.used) {
            r.mask = 'O';
            GridSetCode(m_hWnd, kGrid, 5, row, "O");
          }
          for (int c : {3, 4, 7}) Label(c, row, true);
          ShowRecordLength();  // the digits are fixed: no entry will show the length
        } else if (a == "NU" || a == "NP") {
          r.position = 'S';
          GridSetCode(m_hWnd, kGrid, 7, row, "S");
          Label(7, row, true);
        } else {
          // Character items have neither decimals nor an edit mask, so both cells are closed.
          Label(4, row, true);
          Label(5, row, true);
        }
        Used(i);
        // An accepted attribute turns the new row into an ordinary item. Rows below may have moved
        // down, so the numbers are rewritten from it to the end: with newRow_ 3 and 7 items, rows
        // 3 to 7.
        if (newRow_) {
          const int last = CountRows();
          for (int rr = newRow_; rr <= last; ++rr) SetRowNumber(rr);
          newRow_ = 0;
        }
        return 0;
      }
      case 3: {
        const std::string a(r.attr, 2);
        bool ok = true;
        if (a == "A " || a == "K ") ok = r.digits >= 1 && r.digits <= 64;
        else if (a == "NU" || a == "NP") ok = r.digits >= 1 && r.digits <= 18;
        else if (a == "B2") ok = r.digits == 5;
        else if (a == "B4") ok = r.digits == 10;
        if (!ok) {
          ShowMessage(137);
          return back();
        }
        ShowRecordLength();
        // Cells and buffer are cleared together, so a mask left from an earlier numeric attribute
        // is not saved with a text item.
        if (cls == 0 || cls < 0) {
          GridSetText(m_hWnd, kGrid, 4, row, "");
          GridSetText(m_hWnd, kGrid, 5, row, "");
          r.decimals = 0;
          r.mask = 0;
        }
        Used(i);
        return 0;
      }
      case 4: {
        const std::string a(r.attr, 2);
        if ((a == "NU" || a == "NP") && (r.decimals < 0 || r.decimals > 17)) {
          ShowMessage(137);
          return back();
        }
        Used(i);
        return 0;
      }
      case 5:
        if (r.mask == 0 || r.mask == ' ') return back();
        Used(i);
        return 0;
      case 6:
      case 7: {
        // An empty colour or position is accepted without marking the row. Text that yields no
        // code letter is refused.
        if (CellText(col, row).find_first_not_of(' ') == std::string::npos) return 0;
        const char letter = col == 6 ? r.colour : r.position;
        if (letter == 0 || letter == ' ') return back();
        Used(i);
        return 0;
      }
      default: return 0;
    }
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_CHANGING: {
        const int col = CurCol(), row = CurRow();
        // Stored before anything else, because both DropRow and Validate below work on the buffer.
        StoreCell(col, row - 1);
        const int toRow = static_cast<int>(GridGetNotifyCell(m_hWnd, kGrid).row);
        // The cursor is leaving a new row whose attribute was never accepted, so the row is taken
        // out again.
        if (newRow_ && toRow != newRow_) {
          DropRow(newRow_ - 1);
          newRow_ = 0;
          break;
        }
        const int key = LastKey();
        // Only Enter and Down check the cell being left. Other moves go unchecked here, and Write
        // checks the whole table later.
        if (key != VK_RETURN && key != VK_DOWN) break;
        if (Validate(kGrid, col, row - 1)) {
          Refuse();
          break;
        }
        // The blank label row after the last item becomes the new row, as at the table's
        // last row.
        const int used = CountRows();
        // With 5 items only row 6 qualifies; a closed row further down stays closed.
        if (toRow == used + 1 && toRow > 1 && IsLabel(1, toRow)) {
          if (used >= lfdisk::kMaxItems) {
            Refuse();
            break;
          }
          Editable(toRow, 1, 7);
          newRow_ = toRow;
          Current(1, toRow);
        }
        break;
      }
      case GRN_CHANGED: {
        const int col = CurCol(), row = CurRow();
        static const char kDefaults[] = {'O', 'G', 'S'};
        // Entering an empty mask, colour or position cell fills in its default; col - 5 picks the
        // letter, so column 6 takes 'G'.
        if (col >= 5 && col <= 7 && !IsLabel(col, row) && CellCode(col, row).empty()) {
          const char c[2] = {kDefaults[col - 5], 0};
          GridSetCode(m_hWnd, kGrid, col, row, c);
          StoreCell(col, row - 1);  // the buffer holds what the cell shows
        }
        break;
      }
      case GRN_ROWOVERFLOW: RowOverflow(); break;
      default: DragMarks(code); break;
    }
  }

  // Handles Enter or Down beyond the grid's last row by opening a row for another item, once the
  // last item passes its check in the current column. Enter also checks the record length first.
  void RowOverflow() {
    const int key = LastKey();
    if (key != VK_RETURN && key != VK_DOWN) return;
    if (key == VK_RETURN && Validate(kGrid, -1, -1)) return;
    const int rows = CountRows();
    const int col = CurCol(), row = CurRow();
    if (rows > 0) {
      StoreCell(col, rows - 1);
      if (Validate(kGrid, col, rows - 1)) return;
    }
    if (rows >= lfdisk::kMaxItems) {
      Current(1, rows);
      return;
    }
    if (row <= rows || rows == 0) {
      // Rows() counts the heading, so Rows() - 1 is the room for items. With 13 items in 14 rows
      // there is none left and row 14 is added.
      if (Rows() - 1 <= rows) GridInsertRows(m_hWnd, kGrid, -1, 1);
      Editable(rows + 1, 1, 7);
      Current(1, rows + 1);
      newRow_ = rows + 1;
    }
  }

  bool OnButton(int id) override {
    switch (id) {
      case 11703: Write(); return true;
      case 11704: Read(); return true;
      case 11705:
        if (CountRows() > 0 && ShowMessage(507) == IDYES) ClearAll();
        return true;
      case 11706: InsertRow(); return true;
      case 11707: DeleteRow(); return true;
      default: return false;
    }
  }

  // A write that failed keeps the changed state, so the close question still comes.
  void Write() {
    if (CountRows() == 0) {
      ShowMessage(92);
      return;
    }
    if (ShowMessage(501) != IDYES) return;
    // An unfinished new row is removed before the check, so it can neither block the write nor be
    // saved.
    if (newRow_) {
      DropRow(newRow_ - 1);
      newRow_ = 0;
    }
    // Takes in the cell under the cursor, which may hold an edit no cursor move has stored yet.
    StoreCell(CurCol(), CurRow() - 1);
    // Besides checking, this fills name_, number_ and the data file name that LfDirWrite needs.
    if (Validate(kAll, 0, 0)) return;
    int r;
    {
      CWait wait;
      drive_ = prm_->FD;
      r = LfDirWrite(drive_, number_, name_, buf_.get());
    }
    if (r != 0) ShowMessage(108);
    else changed_ = false;
    Current(1, 1);
  }

  void Read() {
    char text[32] = {};
    ::GetDlgItemTextA(m_hWnd, kName, text, 21);
    std::string n(text);
    n.resize(8, ' ');
    std::memcpy(name_, n.data(), 8);
    name_[8] = 0;
    if (PrepareDirectory()) return;
    LoadDirectory();
  }

  // Returns 0 when the drive is ready and a directory is there, 1 after a message or a refusal.
  // The drive is taken from prm_ again each time, as it may have changed while the dialog was
  // open.
  int PrepareDirectory() {
    drive_ = prm_->FD;
    if (ibm_drv_check(drive_) < 1) {
      ShowMessage(190);
      return 1;
    }
    if (fd_rdychk(static_cast<int16_t>(drive_), 0) != 0) {
      ShowMessage(60);
      return 1;
    }
    lfprm_->lfdirdrive = drive_;
    if (loddir(lfprm_.get(), dir_) != 0) {
      // Any failed load leads to the offer to create the directory; an answer other than yes ends
      // the operation.
      if (ShowMessage(193) != IDYES) return 1;
      ::UpdateWindow(m_hWnd);
      CWait wait;
      if (LfDirCreate(drive_) != 0) {
        ShowMessage(192);
        return 1;
      }
    }
    return 0;
  }

  int LoadDirectory() {
    if (ClearAll()) return 1;
    {
      CWait wait;
      // Loaded again because PrepareDirectory may just have created the directory, in which case
      // dir_ has not been read from it.
      if (loddir(lfprm_.get(), dir_) != 0) return 1;
    }
    const int found = dirsrh(dir_, name_);
    // An unknown name is no error: the table stays empty, ready for a new definition.
    if (found < 0) return 0;
    number_ = found;
    lfprm_->lfdirindex = static_cast<int16_t>(found);
    LfDirLoadDefinition(drive_, dir_, found, buf_.get());
    SetDlgItemTextA(m_hWnd, kDataFile, std::string(buf_->dataFile, 8).c_str());
    const int rows = CountRows();
    // For 20 items this adds 20 - 13 = 7 rows, giving 21 with the heading.
    if (rows >= kRows) GridInsertRows(m_hWnd, kGrid, -1, rows - (kRows - 1));
    ToolParkCursor(m_hWnd, kGrid);  // the first item after the rows are filled
    for (int i = 0; i < rows; ++i) {
      const lfdisk::EditRow& r = Row(i);
      const int row = i + 1;
      GridSetText(m_hWnd, kGrid, 1, row, std::string(r.name, strnlen(r.name, sizeof r.name)).c_str());
      const char attr[3] = {r.attr[0], r.attr[1], 0};
      GridSetCode(m_hWnd, kGrid, 2, row, attr);
      GridSetNumber(m_hWnd, kGrid, 3, row, r.digits);
      if (lfdisk::AttrClass(r.attr) != 0) {
        GridSetNumber(m_hWnd, kGrid, 4, row, r.decimals);
        const char m[2] = {r.mask, 0};
        GridSetCode(m_hWnd, kGrid, 5, row, m);
      } else {
        GridSetText(m_hWnd, kGrid, 4, row, "");
        GridSetText(m_hWnd, kGrid, 5, row, "");
      }
      const char c[2] = {r.colour, 0}, p[2] = {r.position, 0};
      GridSetCode(m_hWnd, kGrid, 6, row, c);
      GridSetCode(m_hWnd, kGrid, 7, row, p);
      // All seven columns are opened first; Validate then closes those the attribute does not
      // allow. Its result is not used, so a refused item does not stop the load.
      Editable(row, 1, 7);
      SetRowNumber(row);
      Validate(kGrid, -1, i);
    }
    newRow_ = 0;
    // Must follow the loop, where Validate marked the table as changed.
    changed_ = false;
    CountRows();
    ShowRecordLength();
    Current(1, 1);
    return 0;
  }

  // 0 cleared, 1 the user kept the rows.
  int ClearAll() {
    if (changed_ && CountRows() > 0 && ShowMessage(508) != IDYES) return 1;
    Current(1, 1);
    // Cuts a grown grid back to its 14 rows before the cells are emptied.
    if (Rows() > kRows) GridDeleteRows(m_hWnd, kGrid, kRows, Rows() - kRows);
    for (int r = 1; r < kRows; ++r)
      for (int c = 0; c < 8; ++c) {
        GridSetText(m_hWnd, kGrid, c, r, "");
        GridSelect(m_hWnd, kGrid, c, r, 0);
      }
    GridSetText(m_hWnd, kGrid, 0, 1, "  1");
    ToolSetAttrs(m_hWnd, kGrid, 0x2000, 0, 0, -1, 0x100060, 0xA0FFFF, kDefaultColour);
    ToolSetAttrs(m_hWnd, kGrid, 0x1000, 0, 1, -1, kColumnAttrs[0], 0xA0FFFF, kDefaultColour);
    for (int c = 1; c < 8; ++c) ToolSetAttrs(m_hWnd, kGrid, 0x1000, c, 1, -1, kColumnAttrs[c], kDefaultColour, kDefaultColour);
    // The attributes set above close every item row, so the first one has to be opened after them.
    Editable(1, 1, 7);
    lfdisk::ClearBuffer(buf_.get());
    std::memset(buf_->dataFile, ' ', 8);
    // Blanks are the empty value for names and attributes, matching the padding StoreCell writes.
    for (int i = 0; i < lfdisk::kRows; ++i) {
      std::memset(Row(i).name, ' ', sizeof Row(i).name);
      std::memset(Row(i).attr, ' ', 2);
    }
    newRow_ = 0;
    changed_ = false;
    ShowRecordLength();
    return 0;
  }

  // Removes one row from buffer and grid without asking; i is the buffer index. newRow_ is left
  // for the caller to reset.
  void DropRow(int i) {
    const int row = i + 1;
    lfdisk::DeleteBufferRow(buf_.get(), i);
    ShowRecordLength();
    const int counted = CountRows();
    // A row after the last item is blanked and closed in place: new row 6 below 5 items. A row
    // among the items, such as one inserted at 3, is deleted from the grid so that those below
    // move up.
    if (row < kRows && row > counted) {
      for (int c = 1; c < 8; ++c) {
        GridSetText(m_hWnd, kGrid, c, row, "");
        Label(c, row, true);
      }
    } else {
      GridDeleteRows(m_hWnd, kGrid, row, 1);
      Current(1, row > 1 && IsLabel(1, row) ? row - 1 : row);
    }
    // A deletion can leave fewer than 14 rows; the missing ones are added at the end, empty and
    // closed.
    while (Rows() < kRows) {
      GridInsertRows(m_hWnd, kGrid, -1, 1);
      for (int c = 1; c < 8; ++c) {
        GridSetText(m_hWnd, kGrid, c, Rows() - 1, "");
        Label(c, Rows() - 1, true);
      }
    }
  }

  void InsertRow() {
    const int used = CountRows();
    if (newRow_ || used >= lfdisk::kMaxItems) return;
    const int row = CurRow();
    // The buffer goes first: if it refuses the row, the grid is left as it was and the two still
    // agree.
    if (row < 1 || lfdisk::InsertBufferRow(buf_.get(), row - 1) != 0) return;
    GridInsertRows(m_hWnd, kGrid, row, 1);
    Editable(row, 0, 7);
    Label(0, row, true);
    Current(1, row);
    newRow_ = row;
    // Below 13 items the bottom row is blank, so it is removed to keep the grid at 14 rows. With
    // 13 or more the grid grows.
    if (used < 13) GridDeleteRows(m_hWnd, kGrid, kRows, 1);
  }

  void DeleteRow() {
    if (CountRows() == 0) return;
    // An unfinished new row is dropped without a question, and nothing else is deleted.
    if (newRow_) {
      DropRow(newRow_ - 1);
      newRow_ = 0;
      const int row = CurRow();
      if (IsLabel(1, row) && row > 1) Current(1, row - 1);
      return;
    }
    const int rows = CountRows();
    int first = 0;
    // Rows marked in the number column take precedence; only without any is the cursor row
    // deleted.
    for (int r = 1; r <= rows && !first; ++r)
      if (GridIsSelected(m_hWnd, kGrid, 0, r)) first = r;
    const int old = CurRow();
    if (first) Current(1, first);
    const int from = first ? first : old;
    if (ShowMessage(506) != IDYES) return;
    if (first) {
      // The extra row, unmarked, ensures that an item row remains even if all the others are
      // deleted.
      GridInsertRows(m_hWnd, kGrid, -1, 1);
      GridSelect(m_hWnd, kGrid, 0, Rows() - 1, 0);
      // Goes from the bottom up, as a deletion shifts the rows below it. With 2 and 4 marked, 4
      // goes first and 2 is still row 2.
      for (int r = rows; r >= 1; --r)
        if (GridIsSelected(m_hWnd, kGrid, 0, r)) {
          lfdisk::DeleteBufferRow(buf_.get(), r - 1);
          GridDeleteRows(m_hWnd, kGrid, r, 1);
        }
    } else if (old >= 1 && old <= rows) {
      lfdisk::DeleteBufferRow(buf_.get(), old - 1);
      GridDeleteRows(m_hWnd, kGrid, old, 1);
    }
    changed_ = true;
    const int left = CountRows();
    ShowRecordLength();
    for (int r = from; r <= left; ++r) SetRowNumber(r);
    while (Rows() < kRows) GridInsertRows(m_hWnd, kGrid, -1, 1);
    // Everything below the remaining items is emptied, unmarked and closed, including the rows
    // just added.
    for (int r = left + 1; r < Rows(); ++r)
      for (int c = 0; c < 8; ++c) {
        GridSetText(m_hWnd, kGrid, c, r, "");
        GridSelect(m_hWnd, kGrid, c, r, 0);
        Label(c, r, true);
      }
    if (left == 0) {
      Editable(1, 1, 7);
      GridSetText(m_hWnd, kGrid, 0, 1, "  1");
      Current(1, 1);
    } else {
      // The cursor keeps its old row unless that is past the end: old row 6 with 4 items left
      // gives row 4.
      Current(1, old < left ? old : left);
    }
  }

  // The rows a drag marks: the items.
  int MarkedRows() override { return CountRows(); }

  // Asks only if there are both changes and items; 1 means the user did not agree to close.
  int QueryClose() override {
    if (changed_ && CountRows() > 0) {
      if (ShowMessage(503) == IDYES) return 0;
      return 1;
    }
    return 0;
  }

  qbnprm_s* prm_ = nullptr;
  // Owned by the dialog from OnInitDialog to WM_DESTROY; null if it could not be obtained.
  lfdirbuf_s* dir_ = nullptr;
  std::unique_ptr<lfdisk::EditBuffer> buf_;
  std::unique_ptr<ibxfmprm_s> lfprm_;
  uint16_t drive_ = 0;
  // Directory index for name_, set by Validate or LoadDirectory; Write gets it afresh through
  // Validate.
  int number_ = 0;
  char name_[9] = "        ";
  bool changed_ = false;
  // Grid row number of the unfinished new row, counted from 1; 0 means there is none. The buffer
  // index is one less.
  int newRow_ = 0;
};

}  // namespace

// The class is local to this source, so this function is the way for others to create it.
CToolDlg* NewLfDirEdit(CWnd* parent) { return new CLfDirEditDlg(parent); }
