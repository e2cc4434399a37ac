// The special-kanji table editor: one GRID row per pair of a PC-side character and the
// office-computer code it is exchanged with. It edits the volume library's table in memory
// (the reference: the table as last read or written) beside a working copy whose office
// codes are JIS, reads .ktb files, imports text files of code pairs and writes .ktb files.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/ktbtable.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "platform/classlib/commdlg.h"
#include "platterlib/codes/kanji.h"

namespace {

constexpr int kGrid = 10912;
// Three mark bytes ("ETK" when written here) and a 16-bit entry count. The four-byte entries
// follow directly.
constexpr int kHeaderBytes = 5;
// The last byte of the table tells in which form its office codes are stored.
constexpr int kFormOffset = ktb::kTableBytes - 1;
constexpr GridTag kDefaultColour = 0x80000000u;
const char kKtbFilter[] = "特殊漢字ﾃｰﾌﾞﾙ(*.ktb)|*.ktb|全てのﾌｧｲﾙ(*.*)|*.*||";
const char kTxtFilter[] = "ﾃｷｽﾄﾌｧｲﾙ(*.txt)|*.txt|全てのﾌｧｲﾙ(*.*)|*.*||";

// The standard way to ask for a file. Saving asks before overwriting, opening needs an existing
// file, and *path is changed only when the user confirms. The text flag selects just the filter.
bool SystemPath(HWND owner, bool save, bool text, const std::string& start, std::string* path) {
  CFileDialog dlg(save ? FALSE : TRUE, "*.ktb", start.c_str(),
                  OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST), text ? kTxtFilter : kKtbFilter,
                  nullptr);
  dlg.m_ofn.hwndOwner = owner;
  dlg.m_ofn.lpstrTitle = "特殊漢字ﾃｰﾌﾞﾙ";
  if (dlg.DoModal() != IDOK) return false;
  *path = dlg.GetPathName();
  return true;
}

// The dialog goes through this pointer for its paths, so SetKanjiPathFn can replace the file
// dialog.
KanjiPathFn g_pathFn = &SystemPath;

// Reads entry i from the stored table, low byte first. Entry 2 starts at 5 + 4 * 2 = 13, and bytes
// 9F 88 give 0x889F. There is no range check, so i must be below ktb::kMaxEntries.
ktb::Entry SlotOf(const uint8_t* table, int i) {
  const uint8_t* p = table + kHeaderBytes + 4 * i;
  return ktb::Entry{static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(p[2] | p[3] << 8)};
}

int CountOf(const uint8_t* table) {
  // The count is read as a signed number, so FF FF is -1 and becomes 0. Counts above the limit are
  // cut to it, which keeps loops inside the table.
  const int n = static_cast<int16_t>(table[3] | table[4] << 8);
  return n < 0 ? 0 : (n > ktb::kMaxEntries ? ktb::kMaxEntries : n);
}

// Zero means no code and gives an empty cell; reading that cell back gives 0 again.
std::string Hex4(uint32_t v) {
  if (v == 0) return "";
  char b[16];
  std::snprintf(b, sizeof b, "%04X", v);
  return b;
}

// Row r of the grid belongs to work_[r - 1], whose DOS codes are held in Shift-JIS and office
// codes in JIS whatever the screen shows. Loading runs from the reference to work_ and then to the
// grid; editing runs from the grid to work_; a write runs from work_ to the file and the
// reference. Changed() compares work_ with the reference to decide whether the user must be asked.
class CKanjiEditDlg : public CEditorDlg {
 public:
  explicit CKanjiEditDlg(CWnd* parent) : CEditorDlg(IDD_KANJIEDIT, parent, 5), work_(ktb::kMaxEntries) { frontier_ = 2; }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    prm_ = PrmMain(0);
    arrow_ = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(15016), IMAGE_ICON, 16,
                                             16, 0));
    if (!DefineGrid(kGrid, 5, 13,
                    {GT_NOP, GT_WIDTHS, 4, 4, 5, 2, 4, 0, GT_LENGTHS, 4, 2, 4, 2, 4, 0, GT_WINDOWCOLOR, 0xC0C0C0,
                     GT_BKCOLOR, 0xEBFFFF, GT_HIGHLIGHT, 0xFFFF00, 0, GT_TABLEAVES, 1, GT_STARTCELL, 1, 1, GT_FIXED, 0,
                     1, GT_ENTERMODE, 0x2000, GT_FILL, reinterpret_cast<GridTag>(" "), GT_LISTRECALL, 0,
                     GT_CURSORPEN, PS_SOLID, 1, 0xFFFF00, GT_GRIDPEN, PS_SOLID, 1, 0x808080, GT_MARGINS,
                     static_cast<GridTag>(-888), static_cast<GridTag>(-99)})) {
      ShowMessage(62);
      PostMessage(WM_COMMAND, IDCANCEL);
      return TRUE;
    }
    const char* heads[] = {"№", "漢字", "DOS", "", "ｵﾌｺﾝ", nullptr, nullptr};
    GridTextsRecord h{GridCellWord(0, 0), heads};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&h));
    // Turns GM into the code character: 0 gives '1', 1 gives '2', and 2 or more gives '3'. It has
    // to be set before ColumnAttrs, which chooses the settings of column 2 by it.
    input_ = '1' + (prm_->GM > 2 ? 2 : prm_->GM);
    ColumnAttrs();
    CheckRadio(prm_->GC == 1 ? 10901 : 10900);
    CheckRadio(prm_->GM == 0 ? 10902 : prm_->GM == 1 ? 10903 : 10904);
    ref_ = get_knjptr();
    // A table that the process already has is shared. Otherwise one is made here, and ownTable_
    // records that this window must free it.
    if (!ref_) {
      if (extknj_init() != 0 || !(ref_ = get_knjptr())) {
        ShowMessage(62);
        EndDialog(IDCANCEL);
        return TRUE;
      }
      ownTable_ = true;
    }
    // Loads into the library's table, which is the one ref_ points at. If the file cannot be read,
    // the editor starts from an empty table and not from older contents.
    if (knjlod(Gf().c_str(), 0) != 0) std::memset(ref_, 0, ktb::kTableBytes);
    // The order matters: this sets count_, Size() makes the grid fit count_, and Fill() then
    // writes that many rows.
    WorkFromReference();
    SetDlgItemTextA(m_hWnd, 10905, Gf().c_str());
    Size();
    Fill();
    ::SetFocus(Grid());
    return FALSE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kGrid) {
      Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    if (message == WM_DESTROY) {
      // Frees the table only if this window made it. The pointer is dropped in both cases, since
      // the table may not outlive the window.
      if (ownTable_) extknj_term();
      ownTable_ = false;
      ref_ = nullptr;
      if (arrow_) ::DestroyIcon(arrow_);
      arrow_ = nullptr;
    }
    return CEditorDlg::WindowProc(message, wParam, lParam);
  }

 private:
  std::string Gf() const { return std::string(prm_->GF, strnlen(prm_->GF, sizeof prm_->GF)); }
  void SetGf(const std::string& path) {
    std::memset(prm_->GF, 0, sizeof prm_->GF);
    std::memcpy(prm_->GF, path.data(), path.size() < sizeof prm_->GF ? path.size() : sizeof prm_->GF - 1);
  }
  bool Checked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
  void CheckRadio(int id) { ::CheckDlgButton(m_hWnd, id, BST_CHECKED); }
  void Current(int col, int row) { GridSetCurCell(m_hWnd, kGrid, col, row); }
  // A code cell: hexadecimal, except a DOS cell in kuten (decimal ku * 100 + ten).
  uint32_t CodeCell(int col, int row) const {
    char text[300] = {};
    GridGetText(m_hWnd, kGrid, col, row, text);
    // A blank cell gives 0. The text "1601" is read as decimal 1601 in kuten and as 0x1601 in the
    // other input codes. The office column is hexadecimal in either case.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, col == 2 && input_ == ktb::kKuten ? 10 : 16));
  }

  void Attr(int col, int row, int count, uint32_t attr, uint32_t back, uint32_t text, int32_t mode = 0x1000) {
    // The grid takes the request as eight words in this fixed order, the last one being 0.
    const uint32_t words[8] = {static_cast<uint32_t>(mode), static_cast<uint32_t>(col), static_cast<uint32_t>(row),
                               static_cast<uint32_t>(count), attr, back, text, 0};
    ::SendDlgItemMessageA(m_hWnd, kGrid, GRM_SETATTRS, 0, reinterpret_cast<LPARAM>(words));
  }
  void ColumnAttrs() {
    Attr(0, 1, -1, 0x500063, 0x64FFFF, kDefaultColour);
    Attr(1, 1, -1, 0x100022, kDefaultColour, 0xFF0000);
    // The DOS column has a setting of its own for kuten, because its digits are decimal there and
    // hexadecimal otherwise. SetInputCode makes the same choice when the code changes.
    Attr(2, 1, -1, input_ == ktb::kKuten ? 0x100024 : 0x2900024, kDefaultColour, kDefaultColour);
    Attr(3, 1, -1, 0x100061, kDefaultColour, kDefaultColour);
    Attr(4, 1, -1, 0x2900024, kDefaultColour, kDefaultColour);
    Attr(0, 0, -1, 0x100060, 0x64FFFF, kDefaultColour, 0x2000);
  }

  // The working table from the reference, its office codes back to JIS.
  void WorkFromReference() {
    count_ = CountOf(ref_);
    form_ = ref_[kFormOffset];
    for (int i = 0; i < ktb::kMaxEntries; ++i) {
      ktb::Entry e = SlotOf(ref_, i);
      // Only slots within the count hold codes to convert; the rest are copied as they are.
      if (i < count_) e.office = ktb::ToJis(e.office, form_);
      work_[i] = e;
    }
  }

  // The working slots against the reference, brought into the reference's stored form.
  bool Changed() const {
    // Unpacks the stored table into entries so that both sides can be compared slot by slot. The
    // form byte goes along because the reference's office codes are in that form while those of
    // work_ are JIS.
    std::vector<ktb::Entry> ref(ktb::kMaxEntries);
    for (int i = 0; i < ktb::kMaxEntries; ++i) ref[i] = SlotOf(ref_, i);
    return ktb::Changed(work_.data(), ref.data(), ktb::kMaxEntries, ref_[kFormOffset]);
  }

  // Empties the cells of columns 1 to 4 and removes the selection from the whole row. The number
  // in column 0 stays.
  void ClearRow(int row) {
    for (int c = 1; c < 5; ++c) {
      GridSetText(m_hWnd, kGrid, c, row, "");
      GridSelect(m_hWnd, kGrid, c, row, 0);
    }
    GridSelect(m_hWnd, kGrid, 0, row, 0);
  }
  void Number() {
    const int rows = Rows();
    for (int r = 1; r < rows; ++r) GridSetText(m_hWnd, kGrid, 0, r, std::to_string(r).c_str());
  }

  // Rows 13 on go, rows 1 to 12 are cleared, then the GRID is sized for the working count.
  void Size() {
    // Cuts the grid back to the heading and 12 rows before sizing, so rows of a larger earlier
    // table cannot remain.
    if (Rows() > 13) GridDeleteRows(m_hWnd, kGrid, 13, Rows() - 13);
    for (int r = 1; r < 13; ++r) ClearRow(r);
    const ktb::Sizing s = ktb::SizeFor(count_);
    // Adds just the missing rows at the end. A small table keeps the basic 13 rows.
    if (s.rows > Rows()) GridInsertRows(m_hWnd, kGrid, -1, s.rows - Rows());
    frontier_ = s.frontier;
    entryRow_ = s.entryRow;
    ColumnAttrs();
    Number();
  }

  void ShowDos(int row, uint16_t dos) {
    char ch[3] = {' ', ' ', 0};
    // dos is a Shift-JIS code with the lead byte in the high half: 0x889F gives the bytes 88 9F.
    // Anything that is not a double-byte code shows as two blanks.
    if (ktb::IsSjisDouble(dos)) {
      ch[0] = static_cast<char>(dos >> 8);
      ch[1] = static_cast<char>(dos & 0xFF);
    }
    GridSetText(m_hWnd, kGrid, 1, row, ch);
    // The code cell is shown in the chosen input code, while the value that came in stays
    // Shift-JIS.
    GridSetText(m_hWnd, kGrid, 2, row, Hex4(ktb::ConvertDosCode(ktb::kSjis, input_, dos)).c_str());
  }

  void Fill() {
    ::CheckDlgButton(m_hWnd, 10913, form_ == ktb::kNecInternal ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, 10914, form_ == ktb::kJipse ? BST_CHECKED : BST_UNCHECKED);
    // Writes only the first count_ rows. Callers must clear the rows after them, as Size() does
    // beforehand and Write() afterwards.
    for (int i = 0; i < count_; ++i) {
      ShowDos(i + 1, work_[i].dos);
      GridSetText(m_hWnd, kGrid, 4, i + 1, Hex4(work_[i].office).c_str());
    }
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_CHANGING: Changing(); break;
      case GRN_ROWOVERFLOW:
        if (LastKey() != VK_RETURN) break;
        // Rows() includes the heading, so a row is added until kMaxEntries entry rows exist. After
        // that Enter on the last row is handled as an ordinary cell change.
        if (Rows() <= ktb::kMaxEntries) {
          GridInsertRows(m_hWnd, kGrid, -1, 1);
          ClearRow(Rows() - 1);
          ColumnAttrs();
          Number();
        } else {
          Changing();
        }
        break;
      default: DragMarks(code); break;
    }
  }


  bool CellFilled(int c, int r) override {
    char text[64] = {};
    GridGetText(m_hWnd, kGrid, 1, r, text);
    // Two half-width blanks make 0x2020, so a blank or empty character cell is not counted as
    // filled. An office code counts only together with a DOS code in the same row.
    return c == 1   ? (static_cast<uint8_t>(text[0]) << 8 | static_cast<uint8_t>(text[1])) > 0x2020
           : c == 2 ? CodeCell(2, r) != 0
           : c == 4 ? CodeCell(2, r) != 0 && CodeCell(4, r) != 0
                    : false;
  }

  // Checks the cell being left and puts its value into work_. A refused entry returns early, so
  // neither the slot nor the entry row and frontier change.
  void CellEntered(int col, int row, int toCol, int toRow) override {
    if (row < 1 || row > ktb::kMaxEntries) return;
    ktb::Entry& slot = work_[row - 1];
    if (col == 1) {
      char text[64] = {};
      GridGetText(m_hWnd, kGrid, 1, row, text);
      uint16_t dos = 0;
      if (ktb::CheckCharacterCell(text, &dos) != 0) {
        ShowMessage(106);
        return Refuse();
      }
      // An empty character cell passes the check with dos 0 and leaves the slot untouched.
      if (dos != 0) {
        slot.dos = dos;
        GridSetText(m_hWnd, kGrid, 2, row, Hex4(ktb::ConvertDosCode(ktb::kSjis, input_, dos)).c_str());
        // The character has already supplied the DOS code, so the cursor skips columns 2 and 3 and
        // goes to the office code.
        Current(4, row);
      }
    } else if (col == 2) {
      uint16_t dos = 0;
      if (ktb::CheckCodeCell(CodeCell(2, row), input_, &dos) != 0) {
        ShowMessage(106);
        return Refuse();
      }
      slot.dos = dos;
      // Rewrites both the character and the code, so column 1 follows what was typed into column
      // 2.
      ShowDos(row, dos);
    } else if (col == 4) {
      // The office code is taken as typed, cut to 16 bits. Faulty entries are looked for before a
      // write, in CheckedCount.
      slot.office = static_cast<uint16_t>(CodeCell(4, row));
    }
    // The entry row only moves down here, and the frontier is the column reached in it.
    // Corrections in earlier rows leave both alone.
    if (toRow > entryRow_) entryRow_ = toRow;
    if (toRow == entryRow_) frontier_ = toCol;
  }

  bool OnButton(int id) override {
    switch (id) {
      case 10906: ClearAll(); return true;
      case 10907: InsertRow(); return true;
      case 10908: DeleteRows(); return true;
      case 10909: Read(); return true;
      case 10910: Write(); return true;
      case 10911: Print(); return true;
      case 10900:
      case 10901: ::SetFocus(Grid()); return true;
      case 10902:
      case 10903:
      case 10904:
        // The three buttons have consecutive numbers, so 10902 gives '1', 10903 gives '2' and
        // 10904 gives '3', as GM does at start-up.
        SetInputCode('1' + (id - 10902));
        ::SetFocus(Grid());
        return true;
      // Each of the two form boxes switches the other off, but both may be off; SaveAs then writes
      // the codes as entered.
      case 10913: ::CheckDlgButton(m_hWnd, 10914, BST_UNCHECKED); return true;
      case 10914: ::CheckDlgButton(m_hWnd, 10913, BST_UNCHECKED); return true;
      default: return false;
    }
  }

  // A cell's text without its trailing half-width and full-width blanks.
  std::string Trimmed(int col, int row) const {
    char text[300] = {};
    GridGetText(m_hWnd, kGrid, col, row, text);
    std::string t(text);
    // Repeats because both kinds of blank may be mixed. From the bytes 88 9F 81 40 20 it first
    // drops 20, then the pair 81 40, and stops at 88 9F.
    for (;;) {
      if (!t.empty() && t.back() == ' ') t.pop_back();
      else if (t.size() >= 2 && static_cast<uint8_t>(t[t.size() - 2]) == 0x81 && t.back() == 0x40) t.resize(t.size() - 2);
      else break;
    }
    return t;
  }

  // 印刷: rows 1 to the entry row (number, character, DOS code, office code), the DOS input
  // code and GF; the driver makes no copies, the frame prints those asked for.
  void Print() {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= entryRow_ && r < Rows(); ++r)
      rows.push_back({Trimmed(0, r), Trimmed(1, r), Trimmed(2, r), Trimmed(4, r)});
    // The print routine gets its own copies of the path and input code along with the collected
    // rows, so the pages show the state at the time of the request.
    const std::string gf = Gf();
    const int code = input_;
    RunToolPrint(m_hWnd, Grid(), EditorPrint([&](toolprint::LineSink& s, int16_t paper) {
                   return toolprint::KanjiPages(s, paper, code, gf, rows);
                 }, false));
  }

  void SetInputCode(int code) {
    if (code == input_) return;
    std::vector<uint32_t> values;
    // All the values are read before anything is changed, because CodeCell reads column 2
    // according to input_. Changing input_ first would read the old digits in the wrong base.
    // work_ needs no change, as it holds Shift-JIS in any case.
    for (int r = 1; r <= entryRow_ && r < Rows(); ++r)
      values.push_back(CodeCell(2, r));
    Attr(2, 1, -1, code == ktb::kKuten ? 0x100024 : 0x2900024, kDefaultColour, kDefaultColour);
    for (size_t i = 0; i < values.size(); ++i)
      GridSetText(m_hWnd, kGrid, 2, static_cast<int>(i) + 1, Hex4(ktb::ConvertDosCode(input_, code, values[i])).c_str());
    input_ = code;
  }

  void ClearAll() {
    if (ShowMessage(507) == IDYES) {
      if (Rows() > 13) GridDeleteRows(m_hWnd, kGrid, 13, Rows() - 13);
      for (int r = 1; r < 13; ++r) ClearRow(r);
      std::fill(work_.begin(), work_.end(), ktb::Entry{0, 0});
      count_ = 0;
      form_ = 0;
      // The reference is emptied together with work_, so the cleared table itself is not an
      // unsaved edit. The library's table in memory is therefore empty from here on as well.
      std::memset(ref_, 0, ktb::kTableBytes);
      SetGf("");
      SetDlgItemTextA(m_hWnd, 10905, "");
      frontier_ = 2;
      entryRow_ = 1;
      Current(1, 1);
    }
    ::SetFocus(Grid());
  }

  void InsertRow() {
    ::SetFocus(Grid());
    const int row = static_cast<int>(GridGetCurCell(m_hWnd, kGrid).row);
    // Nothing is inserted above a row without a double-byte character, or when the grid already
    // has a row for each possible entry.
    if (row < 1 || row > ktb::kMaxEntries || !ktb::IsSjisDouble(work_[row - 1].dos) || Rows() > ktb::kMaxEntries)
      return;
    // Runs from the end downwards so that no slot is overwritten before it is copied. For row 3,
    // work_[2] goes to work_[3] and work_[2] becomes blank. The last slot falls off; the check
    // above makes sure it had no grid row.
    for (int i = ktb::kMaxEntries - 1; i > row - 1; --i) work_[i] = work_[i - 1];
    work_[row - 1] = ktb::Entry{0, 0};
    GridInsertRows(m_hWnd, kGrid, row, 1);
    ClearRow(row);
    ++entryRow_;
    ColumnAttrs();
    Number();
  }

  void RowsDeleted(int cur) override {
    // Deleting may leave fewer than 13 rows, so the grid is filled up to the heading and 12 rows.
    if (Rows() < 13) GridInsertRows(m_hWnd, kGrid, -1, 13 - Rows());
    // The slots are rebuilt from the rows left in the grid, which saves shifting them for each
    // deleted row.
    std::fill(work_.begin(), work_.end(), ktb::Entry{0, 0});
    ColumnAttrs();
    for (int r = 1; r <= entryRow_ && r < Rows(); ++r) {
      const uint32_t v = CodeCell(2, r);
      // The cell is in the input code, so it is converted back to the Shift-JIS that work_ holds.
      work_[r - 1].dos = static_cast<uint16_t>(ktb::ConvertDosCode(input_, ktb::kSjis, v));
      work_[r - 1].office = static_cast<uint16_t>(CodeCell(4, r));
    }
    int current = cur;
    if (entryRow_ < 2) {
      if (entryRow_ <= 0) frontier_ = 2;
      entryRow_ = 1;
      current = 1;
    }
    // If the entry row holds a code, the next row becomes the entry row and the cursor goes there.
    // With entry row 13 in a grid of 14 rows, a row is appended first so that row 14 exists.
    if (CodeCell(2, entryRow_) != 0) {
      if (entryRow_ > 12 && entryRow_ == Rows() - 1) GridInsertRows(m_hWnd, kGrid, -1, 1);
      frontier_ = 2;
      current = ++entryRow_;
    }
    for (int r = entryRow_ + 1; r < Rows(); ++r) ClearRow(r);
    Number();
    ::SetFocus(Grid());
    Current(1, current < entryRow_ ? current : entryRow_);
  }

  void Read() {
    ::SetFocus(Grid());
    // Only the answer yes gives up unsaved edits. The question comes before the choice of file
    // type and path, so other answers leave everything as it was.
    if (Changed() && ShowMessage(508) != IDYES) return;
    // Answer 903 reads a .ktb file and 904 imports a text file; anything else cancels.
    const int how = ShowMessage(504);
    if (how != 903 && how != 904) return;
    std::string path;
    if (!g_pathFn(m_hWnd, false, how == 904, Gf(), &path)) {
      ::SetFocus(Grid());
      return;
    }
    if (how == 903) {
      // The conversions' table stays as it was when the file cannot be read, and GF keeps
      // naming the table that is loaded.
      std::vector<uint8_t> saved(ref_, ref_ + ktb::kTableBytes);
      const int16_t r = knjlod(path.c_str(), 0);
      if (r != 0) {
        std::memcpy(ref_, saved.data(), saved.size());
        ShowMessage(r == -2 ? 93 : 27);
        return;
      }
      SetGf(path);
      WorkFromReference();
    } else {
      // The imported pairs are edits until written: GF still names the .ktb last read or
      // written, never the text file.
      std::vector<ktb::Entry> taken;
      // The codes in the text are read according to the current input code. The result goes into a
      // separate list, so a failed import leaves work_ as it was.
      if (ktb::ImportText(path.c_str(), input_, &taken) < 0) {
        ShowMessage(27);
        return;
      }
      std::fill(work_.begin(), work_.end(), ktb::Entry{0, 0});
      // Relies on the import giving at most kMaxEntries pairs, since work_ keeps its fixed size.
      std::copy(taken.begin(), taken.end(), work_.begin());
      count_ = static_cast<int>(taken.size());
      form_ = 0;
    }
    SetDlgItemTextA(m_hWnd, 10905, Gf().c_str());
    Size();
    Fill();
    ::SetFocus(Grid());
    Current(1, 1);
  }

  // The checks before a write; the count of entries, or 0 when refused (message shown).
  int CheckedCount() {
    // bad stays -1 when no entry is at fault. Otherwise it is an index from 0, so the cursor goes
    // to row bad + 1.
    int bad = -1;
    const int n = ktb::WriteCount(work_.data(), ktb::kMaxEntries, &bad);
    if (n == 0) {
      ShowMessage(92);
      ::SetFocus(Grid());
      Current(1, 1);
      return 0;
    }
    if (bad >= 0) {
      ShowMessage(106);
      ::SetFocus(Grid());
      Current(1, bad + 1);
      return 0;
    }
    return n;
  }

  // Writes the working table to a file the user names. On success the reference and the
  // working table become the written table and GF names it; else message 29 and nothing
  // changes. 1 written, 0 not (cancelled or failed).
  int SaveAs(int n) {
    std::string path;
    if (!g_pathFn(m_hWnd, true, false, Gf(), &path)) return 0;
    // The form comes from the boxes as they stand now and not from form_, which still describes
    // the table last loaded.
    const uint8_t form = Checked(10913) ? ktb::kNecInternal : Checked(10914) ? ktb::kJipse : ktb::kAsEntered;
    std::vector<ktb::Entry> written;
    if (ktb::WriteFile(path.c_str(), work_.data(), n, form, &written) != 0) {
      ShowMessage(29);
      return 0;
    }
    // The reference is rebuilt only after the file has been written, so a failure leaves it valid.
    // It takes the codes from written, which are in the file's form; work_ still holds JIS, and
    // Write() reloads it.
    std::memset(ref_, 0, ktb::kTableBytes);
    std::memcpy(ref_, "ETK", 3);
    // The count is stored low byte first: 300 is 0x012C and gives 2C, then 01. CountOf reads it
    // back the same way.
    ref_[3] = static_cast<uint8_t>(n & 0xFF);
    ref_[4] = static_cast<uint8_t>(n >> 8);
    for (int i = 0; i < n; ++i) {
      uint8_t* p = ref_ + kHeaderBytes + 4 * i;
      p[0] = static_cast<uint8_t>(written[i].dos & 0xFF);
      p[1] = static_cast<uint8_t>(written[i].dos >> 8);
      p[2] = static_cast<uint8_t>(written[i].office & 0xFF);
      p[3] = static_cast<uint8_t>(written[i].office >> 8);
    }
    ref_[kFormOffset - 3] = 1;
    ref_[kFormOffset - 2] = 1;
    ref_[kFormOffset] = form;
    SetGf(path);
    SetDlgItemTextA(m_hWnd, 10905, path.c_str());
    return 1;
  }

  void Write() {
    GridGetCurCell(m_hWnd, kGrid);
    const int n = CheckedCount();
    if (n == 0) return;
    if (!SaveAs(n)) {
      ::SetFocus(Grid());
      return;
    }
    // Reads the written table back into work_ and updates count_, which Fill() needs to show the
    // new contents.
    WorkFromReference();
    Fill();
    for (int r = n + 1; r < Rows(); ++r) ClearRow(r);
    // A full table has no free row, so the cursor goes to the office code of the last entry.
    // Otherwise it goes to the DOS code of the row after the last entry.
    frontier_ = n == ktb::kMaxEntries ? 4 : 2;
    entryRow_ = n == ktb::kMaxEntries ? n : n + 1;
    ::SetFocus(Grid());
    Current(frontier_, entryRow_);
  }

  int QueryClose() override {
    // The radio choices are stored before the question about unsaved edits, so they are kept even
    // when the user then decides to stay.
    prm_->GC = Checked(10900) ? 0 : 1;
    prm_->GM = Checked(10902) ? 0 : Checked(10903) ? 1 : 2;
    if (!Changed()) return 0;
    switch (ShowMessage(505)) {
      case 901: {
        // Closing after answer 901 needs both a passed check and a written file. On a refusal, a
        // cancelled path or a failed write the window stays open.
        const int n = CheckedCount();
        return n != 0 && SaveAs(n) ? 0 : 1;
      }
      case IDOK: return 0;
      default: ::SetFocus(Grid()); return 1;
    }
  }

  void Draw(const DRAWITEMSTRUCT& d) {
    const auto* info = reinterpret_cast<const GridDrawInfo*>(d.itemData);
    if (!info) return;
    // Marks where the cursor is: the number cell of its row and the heading cell of its column.
    const bool lit = (info->col == 0 && info->row == info->curRow && info->row > 0) ||
                     (info->row == 0 && info->col == info->curCol);
    HBRUSH back = lit ? static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)) : info->background;
    if (back) ::FillRect(d.hDC, &d.rcItem, back);
    ::SetBkMode(d.hDC, TRANSPARENT);
    if (lit) ::SetTextColor(d.hDC, RGB(255, 255, 0));
    const char* t = info->text[0] ? info->text[0] : "";
    if (info->col == 1 && info->row >= 1 && info->row <= entryRow_) {
      // The width of "[" is measured on the first drawing and then kept. The brackets start that
      // much to the left of the text, so the character drawn afterwards falls between them.
      if (bracket_ == 0) {
        SIZE s{};
        ::GetTextExtentPoint32A(d.hDC, "[", 1, &s);
        bracket_ = s.cx;
      }
      ::ExtTextOutA(d.hDC, info->textX - bracket_, info->textY, ETO_CLIPPED, &d.rcItem, "[　]", 4, nullptr);
    }
    ::ExtTextOutA(d.hDC, info->textX, info->textY, ETO_CLIPPED, &info->textRect, t, static_cast<UINT>(std::strlen(t)),
                  nullptr);
    if (info->col == 3 && info->row > 0 && arrow_)
      ::DrawIconEx(d.hDC, d.rcItem.left + 5, d.rcItem.top, arrow_, 16, 16, 0, nullptr, DI_NORMAL);
    // The previous pen is put back at the end, since the device context belongs to the caller and
    // must be returned as it was.
    HPEN pen = static_cast<HPEN>(::SelectObject(d.hDC, ::GetStockObject(BLACK_PEN)));
    if (info->col == 0) {
      ::MoveToEx(d.hDC, d.rcItem.left, d.rcItem.top, nullptr);
      ::LineTo(d.hDC, d.rcItem.left, d.rcItem.bottom);
    }
    // The right edge of a rectangle lies just outside it, so the line is drawn at right - 1 to
    // stay within the cell.
    if ((info->col == 0 && info->row > 0) || info->col == 4) {
      ::MoveToEx(d.hDC, d.rcItem.right - 1, d.rcItem.top, nullptr);
      ::LineTo(d.hDC, d.rcItem.right - 1, d.rcItem.bottom);
    }
    ::MoveToEx(d.hDC, d.rcItem.left, d.rcItem.top, nullptr);
    ::LineTo(d.hDC, d.rcItem.right, d.rcItem.top);
    ::SelectObject(d.hDC, pen);
  }

  qbnprm_s* prm_ = nullptr;
  // Points into the library's table and is not a copy, so writing through it changes what the
  // library uses.
  uint8_t* ref_ = nullptr;
  bool ownTable_ = false;
  // Keeps kMaxEntries slots throughout; unused ones are zero after a clear or an import.
  std::vector<ktb::Entry> work_;
  // The number of entries when the table was last loaded, imported or cleared. Typing, inserting
  // and deleting do not change it; a write counts the entries anew.
  int count_ = 0;
  uint8_t form_ = 0;
  // The code in which column 2 is shown and typed. It affects the display and reading of cells but
  // not the values in work_.
  int input_ = ktb::kSjis;
  int bracket_ = 0;
  HICON arrow_ = nullptr;
};

}  // namespace

// A null pointer brings back the standard file dialog, so g_pathFn can be called without a test.
void SetKanjiPathFn(KanjiPathFn fn) { g_pathFn = fn ? fn : &SystemPath; }

CToolDlg* NewKanjiEdit(CWnd* parent) { return new CKanjiEditDlg(parent); }
