// The catalogue screen: the directory listing of a diskette as fixed-width lines in a
// one-column GRID (the bare file names in a hidden second column), a file picked by keys or
// the mouse, a double click opening the utility selection for it.
#include <windows.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/shell/framework/msgdlg.h"
#include "app/shell/store/prmstore.h"
#include "app/tools/core/catalogue.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/toolids.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/libraries/sullib.h"
#include "engine/libraries/sysbas.h"
#include "platterlib/record/record.h"

namespace {

constexpr int kCatGrid = 11600;
// PS_NULL is the GDI pen style that draws nothing. With it, the grid lines, the cursor frame and
// the saved cell stay invisible and the rows look like plain text.
constexpr GridTag kNullPen = PS_NULL;

// Shows one of three listings, chosen by the low byte of PG: 0x21 the diskette's files, 0x41 the
// members of a library, 0x61 the BASIC files. The last two are built in one go and can only be
// read and printed. For 0x21 the rows are inserted one by one, and OnGrid lets the user select a
// file and open it.
class CCatalogDlg : public CToolDlg {
 public:
  explicit CCatalogDlg(CWnd* parent) : CToolDlg(IDD_CATALOG, parent) { ibm_SingleSecterRead_init(); }

  BOOL OnInitDialog() override {
    CToolDlg::OnInitDialog();
    kind_ = static_cast<int>(PrmMain(0)->PG & 0xFFu);
    if (kind_ == 0x41 || kind_ == 0x61) {
      HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
      // Both report their failures themselves and post the close, so nothing has to be checked
      // here.
      if (kind_ == 0x41) SulCatalogue();
      else BasCatalogue();
      ::SetCursor(old);
      return TRUE;
    }
    if (kind_ != 0x21) {
      ShowMessage(82);
      // The close is posted, not carried out, because the dialog is still being set up; it is
      // handled after this function has returned.
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    ::SetWindowTextA(m_hWnd, "PTOS(IBM標準) ﾌｧｲﾙ一覧");
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // The seven rows are the four heading lines and the three footer lines. Fill puts the file
    // rows between them. The second column is for the bare names.
    const bool defined =
        DefineGrid(kCatGrid, 2, 7,
                   {GT_NOP, GT_ATTR, 0x500000, GT_DEFWIDTH, 86, GT_STARTCELL, 0, 4, GT_MARGINS,
                    static_cast<GridTag>(-999), 2, GT_TABLEAVES, 1, GT_FIXED, 0, 4, GT_TEXTCOLOR, 0, GT_BKCOLOR,
                    0xDCFFFF, GT_WINDOWCOLOR, 0xDCFFFF, GT_HIGHLIGHT, 0xFFFF00, 0x80000000u, GT_GRIDPEN, kNullPen,
                    1, 0, GT_CURSORPEN, kNullPen, 1, 0, GT_SAVEDPEN, kNullPen, 1, 0});
    if (!defined) {
      ::SetCursor(old);
      ShowMessage(62);
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    catalogue::Listing listing;
    // The result is already a message number and goes straight to ShowMessage, unlike the codes of
    // the two library calls below, which are translated first.
    const int r = catalogue::ListDiskette(PrmMain(0)->ID, &listing);
    ::SetCursor(old);
    if (r != 0) {
      ShowMessage(r);
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    Fill(listing);
    ::SetFocus(Grid());
    // FALSE tells Windows that the focus has been set here; with TRUE the dialog would move it to
    // its first control.
    return FALSE;
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For WM_DRAWITEM, wParam is the control's id, so other owner-drawn controls still reach the
    // base class.
    if (message == WM_DRAWITEM && static_cast<int>(wParam) == kCatGrid) {
      DrawGridCellLines(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    return CToolDlg::WindowProc(message, wParam, lParam);
  }

  int ListedRows() const { return listedRows_; }

 private:
  // The library catalogues' GRID: one column of `rows` read-only label-like lines.
  bool DefineList(int rows, int width, bool startCell) {
    std::vector<GridTag> tags = {GT_NOP, GT_FIXED, 0, 4};
    // Only the BASIC list sets a start cell, row 4, the first row below the fixed heading.
    if (startCell) tags.insert(tags.end(), {GT_STARTCELL, 0, 4});
    tags.insert(tags.end(), {GT_ATTR, 0x400000, GT_DEFWIDTH, static_cast<GridTag>(width), GT_GRIDPEN, kNullPen, 1, 0,
                             GT_CURSORPEN, kNullPen, 1, 0, GT_SAVEDPEN, kNullPen, 1, 0, GT_MARGINS, 10, 2,
                             GT_TABLEAVES, 1, GT_TEXTCOLOR, 0, GT_BKCOLOR, 0xDCFFFF, GT_WINDOWCOLOR, 0xDCFFFF});
    return DefineGrid(kCatGrid, 1, rows, tags);
  }

  // A failed catalogue: an empty GRID and its message; the screen closes unless `stay`.
  void Fail(int msg, bool stay) {
    // The one-cell grid replaces whatever the control showed before. If even that cannot be
    // defined, the screen closes although `stay` was asked for.
    const bool empty = DefineGrid(kCatGrid, 1, 1, {GT_NOP});
    ShowMessage(msg);
    if (!stay || !empty) PostMessage(WM_CLOSE);
  }

  // The GRID narrowed to `chars` characters, the buttons and the window's right edge with it.
  void Narrow(int chars) {
    // Narrow is called before DefineList, when Grid() may still be null, so the control is then
    // looked up by its id.
    HWND g = Grid() ? Grid() : ::GetDlgItem(m_hWnd, kCatGrid);
    RECT rc{};
    ::GetClientRect(g, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const int u = w / 86;
    // The widths are the GRID's client widths: its frame and scroll bar come on top, so
    // the narrowed lines fit beside the scroll bar.
    RECT gr{};
    ::GetWindowRect(g, &gr);
    const int frame = (gr.right - gr.left) - w;
    ::MoveWindow(g, 10, 10, u * chars + 20 + frame, h + 5, TRUE);
    const int s = w - u * chars - 20;
    // The left edges are fixed numbers for the full width. The buttons' rectangles come in screen
    // coordinates and are used only for their sizes.
    const int ids[3] = {11601, 7003, 7005}, xs[3] = {305, 390, 475};
    for (int i = 0; i < 3; ++i) {
      HWND b = ::GetDlgItem(m_hWnd, ids[i]);
      RECT br{};
      ::GetWindowRect(b, &br);
      ::MoveWindow(b, xs[i] - s, 280, br.right - br.left, br.bottom - br.top, TRUE);
    }
    RECT wr{};
    ::GetWindowRect(m_hWnd, &wr);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left - (s + 5), wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
  }

  void FillRows(const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size(); ++r) GridSetText(m_hWnd, kCatGrid, 0, static_cast<int>(r), rows[r].c_str());
  }

  void SulCatalogue() {
    qbnprm_s* p = PrmMain(0);
    char lib[9] = {};
    // The name may fill its eight bytes without a NUL. The ninth byte of the zeroed copy ends it.
    std::memcpy(lib, p->SF, strnlen(p->SF, 8));
    ::SetWindowTextA(m_hWnd, (std::string("SUL/JML ﾒﾝﾊﾞ ｶﾀﾛｸﾞ : ﾌｧｲﾙ名 [ ") + lib + " ]").c_str());
    Narrow(59);
    // Set before anything can fail, so a print after an error finds an empty range from row 4 to
    // row 3 under the heading.
    listedRows_ = 4;
    // With nothrow, a lack of memory gives a null pointer, which becomes message 62 and leaves the
    // screen open.
    std::unique_ptr<libdir_s> dir(new (std::nothrow) libdir_s);
    if (!dir) return Fail(62, true);
    std::memset(dir.get(), 0, sizeof(libdir_s));
    const int16_t r = SulCtlg(p->ID, lib, dir.get());
    if (r != 0) {
      // The library's codes are not message numbers and are translated here: -4 and -5 both give
      // 65, for example, and a code without an entry gives 54.
      const int msg = r == -1 ? 62 : r == -2 ? 35 : r == -3 ? 82 : (r == -4 || r == -5) ? 65 : 54;
      return Fail(msg, false);
    }
    int members = 0;
    const std::vector<std::string> rows = catalogue::SulCatalogue(lib, *dir, &members);
    // The catalogue call has to come first, because the member count decides how many rows the
    // grid gets. FillRows can write only after that.
    if (!DefineList(members + 7, 57, false)) {
      ShowMessage(62);
      PostMessage(WM_CLOSE);
      return;
    }
    FillRows(rows);
    listedRows_ += members;
  }

  void BasCatalogue() {
    ::SetWindowTextA(m_hWnd, "BASIC ﾌｧｲﾙ ｶﾀﾛｸﾞ");
    Narrow(77);
    listedRows_ = 4;
    std::unique_ptr<basctlg_s> cat(new (std::nothrow) basctlg_s);
    std::unique_ptr<uint8_t[]> prm(new (std::nothrow) uint8_t[1333]);
    if (!cat || !prm) return Fail(62, true);
    std::memset(cat.get(), 0, sizeof(basctlg_s));
    // The parameter block starts as zeros, and only the 16-bit device id is put in, at its first
    // two bytes.
    std::memset(prm.get(), 0, 1333);
    const uint16_t dev = PrmMain(0)->ID;
    std::memcpy(prm.get(), &dev, sizeof dev);
    const int16_t r = BasCtlg(prm.get(), cat.get());
    if (r != 0) {
      // Same translation as for the library, with the codes of this call: 1751 and 1756 share
      // message 62, and 54 again stands for the rest.
      const int msg = r == 1751 || r == 1756 ? 62 : r == 1752 ? 2 : r == 1753 ? 187 : r == 1754 ? 1
                      : r == 1755 ? 36 : r == 1757 ? 3 : 54;
      return Fail(msg, false);
    }
    int files = 0;
    const std::vector<std::string> rows = catalogue::BasCatalogue(*cat, &files);
    // Four heading rows and one row for each file; the library list above has three rows more.
    if (!DefineList(files + 4, 77, true)) {
      ShowMessage(62);
      PostMessage(WM_CLOSE);
      return;
    }
    FillRows(rows);
    listedRows_ += files;
  }

  // 印刷: rows 0 to 3 head every page, the listing lines follow from row 4 up to the listed
  // rows (the file rows and the footer of a directory).
  bool OnButton(int id) override {
    if (id != 11601) return false;
    const std::vector<std::string> heading = GridColumnTexts(m_hWnd, kCatGrid, 0, 3);
    const std::vector<std::string> rows = GridColumnTexts(m_hWnd, kCatGrid, 4, listedRows_ - 1);
    // The function passed on refers to the local heading and rows, so it must have run before
    // OnButton returns.
    RunToolPrint(m_hWnd, Grid(), ViewPrint([&](toolprint::LineSink& s, int16_t paper) {
                   ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
                   return toolprint::CataloguePages(s, paper, heading, rows);
                 }));
    return true;
  }

  // Asked from the grid at each call, so the answer is current between the inserts in Fill.
  int Rows() { return static_cast<int>(GridGetSize(m_hWnd, kCatGrid).row); }

  void Fill(const catalogue::Listing& l) {
    listedRows_ = 7;
    const int frameRows[] = {0, 1, 2, 3};
    for (int row : frameRows) GridSetText(m_hWnd, kCatGrid, 0, row, l.rows[static_cast<size_t>(row)].c_str());
    const size_t n = l.rows.size();
    for (int i = 0; i < 3; ++i) GridSetText(m_hWnd, kCatGrid, 0, 4 + i, l.rows[n - 3 + static_cast<size_t>(i)].c_str());
    // A run of count 7 from cell 0, 0 gives the frame rows the label bit 0x40, by which the double
    // click later tells them from files.
    const uint32_t labels[] = {0, 0, 0, 7, 0x40, 0xDCFFFF, 0, 0};
    ::SendDlgItemMessageA(m_hWnd, kCatGrid, GRM_SETATTRS, 0, reinterpret_cast<LPARAM>(labels));
    GridSetActiveSize(m_hWnd, kCatGrid, 1, 7);
    GridSetLabel(m_hWnd, kCatGrid, 1, -1, 1);
    for (int f = 0; f < l.Files(); ++f) {
      if (GridInsertRows(m_hWnd, kCatGrid, Rows() - 3, 1) < 0) break;  // the GRID's last row
      // After the insert the new row is the fourth from the end. The first file makes 8 rows and
      // lands in row 4, the second makes 9 and lands in row 5.
      const int row = Rows() - 4;
      // In the grid store an inserted row takes the attributes of the row it pushes down, here a
      // footer label, so the style and colours of a file row have to be set again.
      GridSetStyle(m_hWnd, kCatGrid, 0, row, 0x500000);
      GridSetColors(m_hWnd, kCatGrid, 0, row, 0, 0xDCFFFF);
      GridSetText(m_hWnd, kCatGrid, 0, row, l.rows[4 + static_cast<size_t>(f)].c_str());
      // The name goes into the same row as the visible line, which is how a double click gets from
      // the line to its file.
      GridSetText(m_hWnd, kCatGrid, 1, row, l.names[static_cast<size_t>(f)].c_str());
      ++listedRows_;
    }
    // One active column keeps the names out of view, while the rows now include the inserted ones.
    GridSetActiveSize(m_hWnd, kCatGrid, 1, Rows());
  }

  // File rows run from 4 to Rows() - 4; with 9 rows these are 4 and 5. A row outside that range
  // only clears the selection.
  void SelectOnly(int row) {
    for (int r = 4; r <= Rows() - 4; ++r) GridSelect(m_hWnd, kCatGrid, 0, r, 0);
    if (row >= 4 && row <= Rows() - 4) GridSelect(m_hWnd, kCatGrid, 0, row, 1);
  }

  void OnGrid(int code) override {
    if (code == GRN_DRAGSTART) {
      // Done before the kind is checked, so dragging leaves no mark in the two library lists
      // either.
      GridSelect(m_hWnd, kCatGrid, kGridCurrent, kGridCurrent, 0);
      return;
    }
    if (kind_ != 0x21) return;
    const int files = Rows() - 7;
    switch (code) {
      case GRN_DRAGEND: {
        int row = static_cast<int>(GridGetCurCell(m_hWnd, kCatGrid).row);
        if (row < 4) row = 4;
        if (row >= Rows() - 3) row = Rows() - 4;
        // Without files there are 7 rows, and the limits above would end at row 3, a heading line.
        // Returning here keeps the cursor and the selection off it.
        if (files <= 0) return;
        GridSetCurCell(m_hWnd, kCatGrid, 0, row);
        SelectOnly(row);
        break;
      }
      case GRN_KEY: {
        const GridPair c = GridGetCurCell(m_hWnd, kCatGrid);
        const int col = static_cast<int>(c.col), row = static_cast<int>(c.row);
        // The mark is taken off first and set again by the cases below. After a key not listed
        // there, the row stays unmarked.
        GridSelect(m_hWnd, kCatGrid, 0, row, 0);
        switch (LastKey()) {
          case VK_RETURN:
          // At the last file row the mark stays where it is, as it does for the up key at row 4.
          // Only left and right also set the current cell, back to the one just read.
          case VK_DOWN: GridSelect(m_hWnd, kCatGrid, 0, row < Rows() - 4 ? row + 1 : row, 1); break;
          case VK_UP: GridSelect(m_hWnd, kCatGrid, 0, row > 4 ? row - 1 : row, 1); break;
          case VK_SPACE: GridSelect(m_hWnd, kCatGrid, col, row, 1); break;
          case VK_LEFT:
          case VK_RIGHT:
            GridSetCurCell(m_hWnd, kCatGrid, col, row);
            GridSelect(m_hWnd, kCatGrid, col, row, 1);
            break;
          default: break;
        }
        break;
      }
      case GRN_DBLCLK: {
        const int row = static_cast<int>(GridGetNotifyCell(m_hWnd, kCatGrid).row);
        if (GridGetAttr(m_hWnd, kCatGrid, 0, row) & 0x40) break;
        char name[400] = {};
        GridGetText(m_hWnd, kCatGrid, 1, row, name);
        qbnprm_s* p = PrmMain(0);
        // The name field is cleared so that no rest of a longer name remains. A name that fills
        // the field has no NUL, and readers must go by the field's size. It has to be in place
        // before the job starts.
        std::memset(p->IF, 0, sizeof p->IF);
        std::memcpy(p->IF, name, strnlen(name, sizeof p->IF));
        RunJobCode(0x1E000000u);
        break;
      }
      default: break;
    }
  }

  // Low byte of PG, set once in OnInitDialog.
  int kind_ = 0;
  // Number of rows that belong to the listing, counted from row 0. Printing stops at the row
  // before this number, so it has to grow with the rows filled in.
  int listedRows_ = 0;
};

}  // namespace

// The class is local to this file, so this is the way to create it from outside. Nothing here
// deletes the dialog.
CToolDlg* NewCatalog(CWnd* parent) { return new CCatalogDlg(parent); }
