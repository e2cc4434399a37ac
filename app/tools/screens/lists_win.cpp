// The three selection lists: RERARID documents, office-computer files and LANFILE
// directories. The launchers have the engine list the names first; the screens fill their
// GRID from the listing and write the choice back into lwselprm, filprm_s or lfselprm.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/startup/zelkapp.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/document/lwdoc.h"
#include "engine/libraries/lanfdir.h"
#include "platterlib/diskette/diskette.h"

// Turns grid notifications, keys and button clicks into virtual calls that three list dialogs
// answer, and holds those dialogs. Each dialog takes a listing made beforehand, defines a grid
// over it, restores the marks left in the selection block and puts the cursor on a marked line.
// From then on the grid itself holds the selection: OnGrid changes it, and confirming with button
// 7008 copies it back as flags and a count before the dialog ends. DefineGrid has to come before
// the cells are filled, and it also sets gridId_, which routes notifications to OnGrid.
BOOL CToolDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // A control's WM_COMMAND carries its window handle in lParam, while a posted command leaves it
  // 0. Comparing the handle keeps a menu or posted command with the same id out of OnGrid.
  if (gridId_ && id == gridId_ && lParam && reinterpret_cast<HWND>(lParam) == Grid()) {
    OnGrid(HIWORD(wParam));
    return TRUE;
  }
  // BN_CLICKED is 0, so a command posted with only an id in wParam passes this test too. The
  // document list's double-click depends on that to reach OnButton.
  if (HIWORD(wParam) == BN_CLICKED && OnButton(id)) return TRUE;
  return CPrmDlg::OnCommand(wParam, lParam);
}

BOOL CToolDlg::PreTranslateMessage(MSG* msg) {
  // The GRID hands the focus back to its hidden edit only while an editor is open, which a
  // drag-select cell never has: keys the GRID itself gets go to the edit, as they would
  // with the focus there.
  if (gridId_ && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) &&
      msg->hwnd == Grid()) {
    if (HWND edit = ::GetDlgItem(Grid(), 101)) {
      ::SetFocus(edit);
      msg->hwnd = edit;
    }
  }
  // Runs after the redirection above, so a space sent to the GRID itself now names the edit, whose
  // parent is the GRID, and passes this test as well.
  if (gridId_ && msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE && Grid() &&
      ::GetParent(msg->hwnd) == Grid()) {
    // LastKey answers VK_SPACE only while this flag is up, so it has to be raised before OnGrid
    // and dropped straight after. Otherwise later GRN_KEY notifications would all read as a space.
    spaceKey_ = true;
    OnGrid(GRN_KEY);
    spaceKey_ = false;
    // TRUE ends the handling of the message here: it is neither translated nor dispatched, so the
    // edit gets no blank character from the key.
    return TRUE;
  }
  return CPrmDlg::PreTranslateMessage(msg);
}

int CToolDlg::LastKey() const { return spaceKey_ ? VK_SPACE : GridGetLastKey(m_hWnd, gridId_); }

// Attaches the control on the first call only, then sends the tag list. The list is taken by value
// because the end tag is appended to it here; callers leave GT_END out. The result is true only
// when the GRID answers 1.
bool CToolDlg::DefineGrid(int id, int cols, int rows, std::vector<GridTag> tags) {
  if (!grid_.m_hWnd && !grid_.SubclassDlgItem(static_cast<UINT>(id), this)) return false;
  // Set before GRM_DEFINE is sent, so notifications raised during the definition already reach
  // OnGrid.
  gridId_ = id;
  tags.push_back(GT_END);
  GridDefinition def{GridCellWord(cols, rows), tags.data()};
  return ::SendDlgItemMessageA(m_hWnd, id, GRM_DEFINE, 0, reinterpret_cast<LPARAM>(&def)) == 1;
}

namespace {

// Takes a fixed-width field that need not end in a NUL: the copy stops at the first NUL or after n
// bytes, whichever comes first.
std::string Fixed(const char* bytes, size_t n) { return std::string(bytes, strnlen(bytes, n)); }

// One GRM_SETATTRS record and the end word.
void SetAttrs(HWND dlg, int id, int32_t mode, int32_t col, int32_t row, int32_t count, uint32_t attr,
              uint32_t background, uint32_t text) {
  const uint32_t words[8] = {static_cast<uint32_t>(mode), static_cast<uint32_t>(col), static_cast<uint32_t>(row),
                             static_cast<uint32_t>(count), attr, background, text, 0};
  ::SendDlgItemMessageA(dlg, id, GRM_SETATTRS, 0, reinterpret_cast<LPARAM>(words));
}

void SetRowTexts(HWND dlg, int id, int row, const char* text) {
  const char* list[] = {text, nullptr, nullptr};
  GridTextsRecord r{GridCellWord(0, row), list};
  ::SendDlgItemMessageA(dlg, id, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&r));
}

// A COLORREF keeps its top byte zero, so this value cannot be mistaken for a real colour.
constexpr GridTag kDefaultColour = 0x80000000u;

// ---- RERARID document list --------------------------------------------------------------

constexpr int kDocGrid = 10400;

// Grid row 0 is the heading and directory entry i stands on row i + 1, so each loop here shifts by
// one between rows and entries. With exclusive_ set, switching a row on by hand clears the others.
class CLwDocListDlg : public CToolDlg {
 public:
  CLwDocListDlg(CWnd* parent, bool exclusive) : CToolDlg(IDD_LWDOCLIST, parent), exclusive_(exclusive) {
    ibm_SingleSecterRead_init();
  }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    dir_ = reinterpret_cast<LwDocDirectory*>(PrmLwDoc());
    sel_ = PrmLwSel();
    // The count is brought into 0 to kLwSlots before anything uses it, since it sizes the grid and
    // bounds the indexes into both ent arrays.
    listed_ = dir_->listed < 0 ? 0 : (dir_->listed > kLwSlots ? kLwSlots : dir_->listed);
    if (!DefineGrid(kDocGrid, 1, listed_ + 1,
                    {GT_NOP, GT_WIDTHS, 70, 0, GT_WINDOWCOLOR, 0xC0C0C0, GT_BKCOLOR, 0xEBFFFF, GT_HIGHLIGHT,
                     0xFFFF00, 0, GT_STARTCELL, 0, 1, GT_FIXED, 0, 1, GT_ENTERMODE, 0x1000, GT_FILL,
                     reinterpret_cast<GridTag>(" "), GT_CURSORPEN, PS_SOLID, 1, 0xFF0000, GT_GRIDPEN, PS_NULL,
                     1, 0x808080, GT_MARGINS, static_cast<GridTag>(-888), static_cast<GridTag>(-99), GT_ATTR,
                     0x400010})) {
      ShowMessage(62);
      // Posted rather than sent, so the dialog closes from the message loop after OnInitDialog has
      // returned.
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    SetRowTexts(m_hWnd, kDocGrid, 0,
                "文書番号     表　　題                               用紙   版数  頁数");
    SetAttrs(m_hWnd, kDocGrid, 0x2000, 0, 0, -1, 0x50, 0x64FFFF, kDefaultColour);
    // Tested after the grid is defined, so an empty list still shows its heading behind the
    // message.
    if (listed_ == 0) {
      ShowMessage(18);
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    Fill();
    ::SetFocus(Grid());
    // FALSE tells Windows that the focus has been set here; TRUE would let it move the focus to
    // the default control.
    return FALSE;
  }

 private:
  void Fill() {
    char label[32];
    // The media name is padded or cut to four bytes, so "AB" shows as AB and two blanks inside the
    // brackets.
    std::snprintf(label, sizeof label, "媒体名[%-4.4s]", Fixed(dir_->media, sizeof dir_->media).c_str());
    SetDlgItemTextA(m_hWnd, 10401, label);
    sel_->count = listed_;
    static const char* const kPaper[] = {"Ａ４", "Ａ５", "Ａ６", "Ｂ４", "Ｂ５", "Ａ３"};
    // Row 1 unless something is marked; with several marks the last one wins, because the loop
    // overwrites it each time.
    int current = 1;
    for (int i = 0; i < listed_; ++i) {
      const LwDocEntry& e = dir_->ent[i];
      const char* paper = e.paper >= 0 && e.paper <= 5 ? kPaper[e.paper] : "";  // others name no paper
      char row[128];
      // The fields and blanks add up to 10+1+40+1+4+2+1+4+1+6 = 70 bytes, the width given to
      // GT_WIDTHS. Changing a field means changing that width and the heading text with it.
      std::snprintf(row, sizeof row, "%-10.10s %-40.40s %-4.4s%-2.2s %-4.4s %-6.6s",
                    Fixed(e.name, sizeof e.name).c_str(), Fixed(e.title, sizeof e.title).c_str(), paper,
                    e.landscape ? "横" : "縦", Fixed(e.edition, sizeof e.edition).c_str(),
                    Fixed(e.pages, sizeof e.pages).c_str());
      GridSetText(m_hWnd, kDocGrid, 0, i + 1, row);
      // Earlier marks are matched by position and not by name: the flag in slot i goes to whatever
      // document is now listed at i.
      GridSelect(m_hWnd, kDocGrid, 0, i + 1, sel_->ent[i].selected ? 1 : 0);
      if (sel_->ent[i].selected) current = i + 1;
      std::memcpy(sel_->ent[i].name, e.name, sizeof e.name);
    }
    GridSetCurCell(m_hWnd, kDocGrid, 0, current);
  }

  int CurrentRow() { return static_cast<int>(GridGetCurCell(m_hWnd, kDocGrid).row); }

  // Flips the row under the cursor. The old state is read before the others are cleared, so in
  // exclusive mode a second press on the chosen row leaves nothing chosen.
  void Toggle() {
    const int row = CurrentRow();
    if (row < 1 || row > listed_) return;
    const bool was = GridIsSelected(m_hWnd, kDocGrid, 0, row) != 0;
    if (exclusive_)
      for (int r = 1; r <= listed_; ++r)
        if (r != row) GridSelect(m_hWnd, kDocGrid, 0, r, 0);
    GridSelect(m_hWnd, kDocGrid, 0, row, was ? 0 : 1);
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_DRAGSTART: Toggle(); break;
      case GRN_DRAGEND: {
        int row = CurrentRow();
        // A drag can end on the heading, row 0; the cursor is then put on the first document.
        if (row < 1) row = 1;
        GridSetCurCell(m_hWnd, kDocGrid, 0, row);
        break;
      }
      case GRN_KEY: {
        const int key = LastKey();
        if (key == VK_RETURN || key == VK_SPACE) Toggle();
        break;
      }
      case GRN_DBLCLK: {
        const int row = static_cast<int>(GridGetNotifyCell(m_hWnd, kDocGrid).row);
        if (row < 1 || row > listed_) break;
        // Sets each row outright instead of toggling, so whatever the clicks before the
        // double-click did to the marks, just the clicked row is left on.
        for (int r = 1; r <= listed_; ++r) GridSelect(m_hWnd, kDocGrid, 0, r, r == row ? 1 : 0);
        // Goes through OnCommand to OnButton, so a double-click is confirmed by the same code as
        // the button.
        PostMessage(WM_COMMAND, 7008);
        break;
      }
      default: break;
    }
  }

  bool OnButton(int id) override {
    if (id != 7008) return false;
    // The button is used up without effect while there is no list, as the close posted by
    // OnInitDialog may still be waiting.
    if (!gridId_ || listed_ == 0) return true;
    int chosen = 0;
    sel_->selCount = 0;
    for (int row = 1; row <= listed_; ++row) {
      const int on = GridIsSelected(m_hWnd, kDocGrid, 0, row) ? 1 : 0;
      sel_->ent[row - 1].selected = on;
      chosen += on;
    }
    sel_->selCount = chosen;
    // With nothing chosen the dialog stays open, but the cleared flags and a selCount of 0 have
    // already been stored.
    if (chosen == 0) {
      ::SetFocus(m_hWnd);
      return true;
    }
    EndTopDialog(IDOK);
    return true;
  }

  bool exclusive_;
  LwDocDirectory* dir_ = nullptr;
  lwselprm* sel_ = nullptr;
  int listed_ = 0;
};

// ---- Office-computer file selection -----------------------------------------------------

constexpr int kFileGrid = 10700;

// Files run down the columns, 15 to a column, and cells behind the last file become labels that
// cannot be chosen. Toggle and Update work as a pair: in single mode Toggle only clears and Update
// marks the cell the cursor ended on.
class CFileSelDlg : public CToolDlg {
 public:
  CFileSelDlg(CWnd* parent, filprm_s* files, bool single)
      : CToolDlg(IDD_FILESEL, parent), files_(files), single_(single) {
    ibm_SingleSecterRead_init();
  }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    listed_ = files_->count < 0 ? 0 : (files_->count > kFilNames ? kFilNames : files_->count);
    // Rounds up to whole columns of 15. 32 files give 46 / 15 = 3 columns of 15 rows, leaving 13
    // cells over; 7 files give one column of 7 rows; 15 files give remainder 0, which the next
    // test turns back into 15.
    cols_ = (listed_ + 14) / 15;
    rows_ = listed_ % 15;
    if (cols_ > 1 || rows_ == 0) rows_ = 15;
    if (!DefineGrid(kFileGrid, cols_, rows_,
                    {GT_NOP, GT_DEFWIDTH, 20, GT_TEXTCOLOR, 0, GT_BKCOLOR, 0xDCFFFF, GT_WINDOWCOLOR, 0xC0C0C0,
                     GT_HIGHLIGHT, 0xFFFF00, kDefaultColour, GT_STARTCELL, 0, 0, GT_FIXED, 0, 0, GT_MARGINS,
                     22, 6, GT_CURSORPEN, PS_SOLID, 1, 0xFF0000, GT_GRIDPEN, PS_SOLID, 1, 0xC0C0C0, GT_FILL,
                     reinterpret_cast<GridTag>(" "), GT_TABLEAVES, 1, GT_DRAGSHAPE, 0x1000, GT_ENTERMODE,
                     0x1000, GT_ATTR, 0x500000})) {
      ShowMessage(62);
      PostMessage(WM_COMMAND, IDCANCEL);
      return TRUE;
    }
    // Loaded without LR_SHARED, so the dialog owns the icon and the destructor destroys it. If
    // loading fails, DrawCell draws the names alone.
    icon_ = static_cast<HICON>(::LoadImageA(GetResInstance(), MAKEINTRESOURCEA(15001), IMAGE_ICON, 16, 16, 0));
    Fill();
    // Select all and select none make no sense when one file is wanted.
    if (single_)
      for (int id : {10701, 10702}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    ::SetFocus(Grid());
    return FALSE;
  }

  ~CFileSelDlg() override {
    if (icon_) ::DestroyIcon(icon_);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kFileGrid) {
      DrawCell(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    return CToolDlg::WindowProc(message, wParam, lParam);
  }

 private:
  // Col and Row turn a file index into its cell, column by column: with 15 rows, k = 17 is column
  // 1, row 2. Both need the rows_ set in OnInitDialog, which is at least 1.
  int Col(int k) const { return k / rows_; }
  int Row(int k) const { return k % rows_; }

  void Fill() {
    for (int k = 0; k < listed_; ++k) {
      GridSetLength(m_hWnd, kFileGrid, Col(k), Row(k), 19);
      const std::string text = "  " + Fixed(files_->name[k], sizeof files_->name[k]);
      GridSetText(m_hWnd, kFileGrid, Col(k), Row(k), text.c_str());
    }
    // With 32 files these are cells 32 to 44. They take the window's grey and the 0x40 style bit
    // that IsLabel looks for, so Toggle, Update and the double-click pass them over.
    for (int k = listed_; k < cols_ * rows_; ++k) {
      GridSetColors(m_hWnd, kFileGrid, Col(k), Row(k), 0, 0xC0C0C0);
      GridSetStyle(m_hWnd, kFileGrid, Col(k), Row(k), 0x40);
    }
    bool any = false;
    for (int k = 0; k < listed_; ++k) {
      // The marks are the characters '1' and '0', not numbers, so a zero byte counts as unmarked.
      if (files_->sel[k] != '1') continue;
      GridSelect(m_hWnd, kFileGrid, Col(k), Row(k), 1);
      GridSetCurCell(m_hWnd, kFileGrid, Col(k), Row(k));
      any = true;
    }
    if (!any) GridSetCurCell(m_hWnd, kFileGrid, 0, 0);
    // In single mode this also marks the cursor cell, so with no earlier mark the first file
    // starts out chosen.
    Update();
  }

  // The GRID passes a GridDrawInfo in itemData, and without one nothing is painted. The background
  // goes first because text and icon are laid over it.
  void DrawCell(const DRAWITEMSTRUCT& d) {
    const auto* info = reinterpret_cast<const GridDrawInfo*>(d.itemData);
    if (!info) return;
    if (info->background) ::FillRect(d.hDC, &d.rcItem, info->background);
    ::SetBkMode(d.hDC, TRANSPARENT);
    const char* text = info->text[0] ? info->text[0] : "";
    ::ExtTextOutA(d.hDC, info->textX, info->textY, ETO_CLIPPED, &info->textRect, text,
                  static_cast<UINT>(std::strlen(text)), nullptr);
    if (*text && icon_)
      ::DrawIconEx(d.hDC, d.rcItem.left + 2, d.rcItem.top + 2, icon_, 16, 16, 0, nullptr, DI_NORMAL);
  }

  bool IsLabel(int col, int row) { return (GridGetAttr(m_hWnd, kFileGrid, col, row) & 0x40) != 0; }

  // Changes only cells whose state differs from the one wanted, and never reaches the label cells,
  // since k stops at listed_.
  void SelectAll(bool on) {
    for (int k = 0; k < listed_; ++k)
      if ((GridIsSelected(m_hWnd, kFileGrid, Col(k), Row(k)) != 0) != on)
        GridSelect(m_hWnd, kFileGrid, Col(k), Row(k), on ? 1 : 0);
  }

  void Toggle() {
    // The new mark is left to Update, which runs after the key or at the end of the drag, so the
    // file taken is the one the cursor finally rests on.
    if (single_) {
      SelectAll(false);
      return;
    }
    const GridPair c = GridGetCurCell(m_hWnd, kFileGrid);
    const int col = static_cast<int>(c.col), row = static_cast<int>(c.row);
    if (IsLabel(col, row)) return;
    GridSelect(m_hWnd, kFileGrid, col, row, GridIsSelected(m_hWnd, kFileGrid, col, row) ? 0 : 1);
  }

  // Keeps button 7008 enabled exactly while some file is selected. OnButton relies on this, so a
  // change to the selection has to be followed by a call here.
  void Update() {
    if (single_) {
      const GridPair c = GridGetCurCell(m_hWnd, kFileGrid);
      const int col = static_cast<int>(c.col), row = static_cast<int>(c.row);
      // A cursor on a label cell marks nothing; Toggle has already cleared the rest, so the button
      // goes grey.
      if (col < cols_ && row < rows_ && !IsLabel(col, row)) GridSelect(m_hWnd, kFileGrid, col, row, 1);
    }
    bool any = false;
    for (int k = 0; k < listed_ && !any; ++k) any = GridIsSelected(m_hWnd, kFileGrid, Col(k), Row(k)) != 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, 7008), any ? TRUE : FALSE);
  }

  // Writes a flag for each listed file, including '0' for those not chosen, so no mark from an
  // earlier run survives among them.
  void Take() {
    int chosen = 0;
    for (int k = 0; k < listed_; ++k) {
      const bool on = GridIsSelected(m_hWnd, kFileGrid, Col(k), Row(k)) != 0;
      files_->sel[k] = on ? '1' : '0';
      chosen += on ? 1 : 0;
    }
    files_->selCount = chosen;
    EndTopDialog(IDOK);
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_KEY: {
        const int key = LastKey();
        if (key == VK_RETURN || key == VK_SPACE) {
          Toggle();
          Update();
        }
        break;
      }
      case GRN_DRAGSTART: Toggle(); break;
      case GRN_DRAGEND: Update(); break;
      case GRN_DBLCLK: {
        const GridPair n = GridGetNotifyCell(m_hWnd, kFileGrid);
        if (static_cast<int>(n.col) >= cols_ || static_cast<int>(n.row) >= rows_ ||
            IsLabel(static_cast<int>(n.col), static_cast<int>(n.row)))
          break;
        // From here on the dialog works in single mode, so an Update from a late notification
        // cannot bring back a multiple choice.
        single_ = true;
        SelectAll(false);
        const GridPair c = GridGetCurCell(m_hWnd, kFileGrid);
        GridSelect(m_hWnd, kFileGrid, static_cast<int>(c.col), static_cast<int>(c.row), 1);
        Take();
        break;
      }
      default: break;
    }
  }

  bool OnButton(int id) override {
    switch (id) {
      case 7008:
        // The command can arrive without a mouse click, so the button's enabled state is checked
        // again as the sign that a file is selected.
        if (gridId_ && ::IsWindowEnabled(::GetDlgItem(m_hWnd, 7008))) Take();
        return true;
      case 10701:
      case 10702:
        SelectAll(id == 10701);
        Update();
        return true;
      default: return false;
    }
  }

  // The caller's block, read at the start and written by Take; it has to outlive the dialog.
  filprm_s* files_;
  bool single_;
  int listed_ = 0, cols_ = 0, rows_ = 15;
  HICON icon_ = nullptr;
};

// ---- LANFILE directory list -------------------------------------------------------------

constexpr int kLfGrid = 10200;

// Row 0 is the heading and slot n of sel_ belongs to row n + 1. Blank directory entries are
// skipped, so a row's place in the list may differ from its place in the directory; the latter is
// kept in kind.
class CLfDirListDlg : public CToolDlg {
 public:
  CLfDirListDlg(CWnd* parent, lfselprm* sel, bool single)
      : CToolDlg(IDD_LFDIRLIST, parent), sel_(sel), single_(single) {
    ibm_SingleSecterRead_init();
  }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    dir_ = reinterpret_cast<lfdirbuf_s*>(PrmLfDir());
    int used = 0;
    // Counts over the whole directory to size the grid. Fill applies another test, on the name,
    // and may list fewer, after which it lowers listed_ and the stored count.
    for (const lfdirent_s& e : dir_->ent) used += e.status != 0 ? 1 : 0;
    sel_->count = used;
    // Leaves before DefineGrid, so nothing later in this method runs without entries.
    if (used == 0) {
      ShowMessage(189);
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    if (!DefineGrid(kLfGrid, 1, used + 1,
                    {GT_NOP, GT_WIDTHS, 22, 0, GT_TEXTCOLOR, 0, GT_BKCOLOR, 0xF0FFFF, GT_WINDOWCOLOR, 0xC0C0C0,
                     GT_HIGHLIGHT, 0xFFFF00, 0, GT_STARTCELL, 0, 1, GT_FIXED, 0, 1, GT_ENTERMODE, 0x1000,
                     GT_FILL, reinterpret_cast<GridTag>(" "), GT_CURSORPEN, PS_SOLID, 1, 0xFF0000, GT_GRIDPEN,
                     PS_NULL, 1, 0xFF0000, GT_MARGINS, static_cast<GridTag>(-888), 6, GT_TABLEAVES, 1, GT_ATTR,
                     0x20})) {
      ShowMessage(62);
      PostMessage(WM_COMMAND, IDCANCEL);
      return TRUE;
    }
    listed_ = used;
    SetRowTexts(m_hWnd, kLfGrid, 0, "ﾃﾞｨﾚｸﾄﾘ名  ﾃﾞｰﾀ名");
    SetAttrs(m_hWnd, kLfGrid, 0, 0, 0, 1, 0x40, 0xA0FFFF, kDefaultColour);
    SetAttrs(m_hWnd, kLfGrid, 0, 0, 1, -1, 0x400000, kDefaultColour, kDefaultColour);
    ::SetFocus(Grid());
    Fill();
    return FALSE;
  }

 private:
  void Fill() {
    int groups = dir_->groups < 0 ? 0 : (dir_->groups > 5 ? 5 : dir_->groups);
    // Each group adds 16 entries to a first 16: groups = 2 walks 48, a negative value 16, and 5 or
    // more 96, unless kLfDirEntries is smaller.
    const int limit = std::min(kLfDirEntries, 16 * (groups + 1));
    int n = 0, current = 1;
    for (int i = 0; i < limit && n < listed_; ++i) {
      const lfdirent_s& e = dir_->ent[i];
      // The cast matters where char is signed: Japanese bytes from 0x80 up would be negative there
      // and the name would pass for blank.
      if (static_cast<unsigned char>(e.dataname[0]) <= ' ') continue;
      // Both names are taken at their full 8 bytes, padding included, so the brackets line up:
      // 8+3+1+8+1 = 21 characters in a column 22 wide.
      const std::string text = std::string(e.dataname, 8) + "   (" + std::string(e.filename, 8) + ")";
      GridSetText(m_hWnd, kLfGrid, 0, n + 1, text.c_str());
      GridSelect(m_hWnd, kLfGrid, 0, n + 1, sel_->ent[n].selected ? 1 : 0);
      std::memcpy(sel_->ent[n].name, e.dataname, 8);
      std::memcpy(sel_->ent[n].name2, e.filename, 8);
      // The directory index, not the row. If entries 0 and 1 are blank, entry 2 lands on row 1 and
      // slot 0 gets kind 2.
      sel_->ent[n].kind = i;
      if (sel_->ent[n].selected) current = n + 1;
      ++n;
    }
    listed_ = n;  // what the walk reached
    sel_->count = n;
    GridSetCurCell(m_hWnd, kLfGrid, 0, current);
    UpdateOk();
  }

  int Row() { return static_cast<int>(GridGetCurCell(m_hWnd, kLfGrid).row); }

  void ToggleRow() {
    if (single_) {
      // Starts at row 0 because the heading can pick up a mark too. MarkCurrent then sets the one
      // row wanted.
      for (int r = 0; r <= listed_; ++r) GridSelect(m_hWnd, kLfGrid, 0, r, 0);
      return;
    }
    const int row = Row();
    if (row >= 1 && row <= listed_) GridSelect(m_hWnd, kLfGrid, 0, row, GridIsSelected(m_hWnd, kLfGrid, 0, row) ? 0 : 1);
  }

  void MarkCurrent() {
    const int row = Row();
    if (single_ && row >= 1 && row <= listed_) GridSelect(m_hWnd, kLfGrid, 0, row, 1);
  }

  // Pulls the cursor back to rows 1 to listed_ before MarkCurrent reads it, so in single mode a
  // drag that ends on the heading chooses the first directory. The button's state is worked out
  // last, from the final marks.
  void UpdateOk() {
    int row = Row();
    if (row < 1) GridSetCurCell(m_hWnd, kLfGrid, 0, 1);
    else if (row > listed_) GridSetCurCell(m_hWnd, kLfGrid, 0, listed_);
    MarkCurrent();
    bool any = false;
    for (int r = 1; r <= listed_ && !any; ++r) any = GridIsSelected(m_hWnd, kLfGrid, 0, r) != 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, 7008), any ? TRUE : FALSE);
  }

  void Confirm() {
    int chosen = 0;
    for (int r = 1; r <= listed_; ++r) {
      const int on = GridIsSelected(m_hWnd, kLfGrid, 0, r) ? 1 : 0;
      sel_->ent[r - 1].selected = on;
      chosen += on;
    }
    sel_->selCount = chosen;
    EndTopDialog(IDOK);
  }

  void OnGrid(int code) override {
    switch (code) {
      case GRN_KEY: {
        const int key = LastKey();
        if (key == VK_RETURN || key == VK_SPACE) {
          ToggleRow();
          UpdateOk();
        }
        break;
      }
      case GRN_DRAGSTART: ToggleRow(); break;
      case GRN_DRAGEND: UpdateOk(); break;
      case GRN_DBLCLK:
        single_ = true;
        ToggleRow();
        MarkCurrent();
        // A double-click on the heading confirms nothing: its mark is taken off and the dialog
        // stays open.
        if (GridGetNotifyCell(m_hWnd, kLfGrid).row == 0) {
          GridSelect(m_hWnd, kLfGrid, 0, 0, 0);
          break;
        }
        Confirm();
        break;
      default: break;
    }
  }

  bool OnButton(int id) override {
    if (id != 7008) return false;
    RefreshFocus();
    // A true answer from CheckPages ends the command here, with nothing stored and the dialog
    // still open.
    if (CheckPages()) return true;
    if (gridId_ && ::IsWindowEnabled(::GetDlgItem(m_hWnd, 7008))) Confirm();
    return true;
  }

  lfselprm* sel_;
  bool single_;
  lfdirbuf_s* dir_ = nullptr;
  int listed_ = 0;
};

}  // namespace

// The three classes are local to this file, so these functions are how other code creates them.
// Each returns a plain new object that nothing here deletes.
CToolDlg* NewLwDocList(CWnd* parent, bool exclusive) { return new CLwDocListDlg(parent, exclusive); }
CToolDlg* NewFileSel(CWnd* parent, filprm_s* files, bool single) { return new CFileSelDlg(parent, files, single); }
CToolDlg* NewLfDirList(CWnd* parent, lfselprm* sel, bool single) { return new CLfDirListDlg(parent, sel, single); }
