// The GRID under Wine: a "GRID" static of a test dialog subclassed by CGrid, driven only by
// SendDlgItemMessage and the client functions; the dialog logs the notifications in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/tools/grid/grid.h"
#include "app/tools/grid/gridclient.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/gui/realinput.h"
#include "common/clock.h"

namespace {

constexpr int kGridId = 200;
constexpr int kOtherId = 201;

class CGridTestDlg : public CDialog {
 public:
  CGrid grid;
  std::vector<int> log;  // notification codes in order
  std::vector<GridPair> notifyCells;
  bool moveOnChanging = false;
  bool appendOnOverflow = false;
  bool enlargeOnMaxText = false;
  bool moveOnKey = false;
  int placeEdits = 0;      // GRN_PLACEEDIT, kept out of the log of moves
  int shiftEditor = 0;     // pixels the parent moves the editor right at GRN_PLACEEDIT
  GridEditPlace lastPlace{};
  bool markAnchorRow = false;
  int escapes = 0;
  bool drawOwner = false;
  std::vector<GridDrawInfo> drawn;
  std::vector<std::string> drawnText;
  std::vector<DRAWITEMSTRUCT> drawnItems;
  int measured = 0;

  BOOL OnInitDialog() override {
    grid.SubclassDlgItem(kGridId, this);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DRAWITEM && wParam == kGridId) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      drawn.push_back(*reinterpret_cast<GridDrawInfo*>(d->itemData));
      drawnText.push_back(drawn.back().text[0]);  // the record lives for the call only
      drawnItems.push_back(*d);
      return TRUE;
    }
    if (message == WM_MEASUREITEM) {
      ++measured;
      return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  void OnCancel() override { ++escapes; }  // Escape reached the dialog
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kGridId) {
      int code = HIWORD(wParam);
      if (code == GRN_PLACEEDIT) {
        auto* place = static_cast<GridEditPlace*>(GridGetEditPlace(m_hWnd, kGridId));
        place->editor.left += shiftEditor;
        place->editor.right += shiftEditor;
        lastPlace = *place;
        ++placeEdits;
        return TRUE;
      }
      log.push_back(code);
      if (code == GRN_DRAGSTART && markAnchorRow && GridIsDragAnchor(m_hWnd, kGridId)) {
        GridPair a = GridGetNotifyCell(m_hWnd, kGridId);
        for (int c = 0; c < static_cast<int>(GridGetSize(m_hWnd, kGridId).col); ++c)
          GridSelect(m_hWnd, kGridId, c, static_cast<int>(a.row), 1);
      }
      notifyCells.push_back(GridGetNotifyCell(m_hWnd, kGridId));
      if (code == GRN_CHANGING && moveOnChanging) GridSetCurCell(m_hWnd, kGridId, 0, 0);
      if (code == GRN_ROWOVERFLOW && appendOnOverflow) GridInsertRows(m_hWnd, kGridId, -1, 1);
      if (code == GRN_KEY && moveOnKey) GridSetCurCell(m_hWnd, kGridId, 2, 3);
      if (code == GRN_MAXTEXT && enlargeOnMaxText) GridSetLength(m_hWnd, kGridId, kGridCurrent, kGridCurrent, 6);
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
};

class GridUi : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, 10, 10, 240, 140, "GRID", 9, "ＭＳ ゴシック");
    t.AddControl(nullptr, 0x0082, "GRID", kGridId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 230, 110);
    t.AddControl("Edit", 0, "", kOtherId, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 120, 100, 14);
    ASSERT_TRUE(dlg.CreateIndirect(t.Get(), nullptr));
    h = dlg.m_hWnd;
  }
  void TearDown() override { dlg.DestroyWindow(); }
  LRESULT Define(std::vector<GridTag> tags, int cols, int rows) {
    tags.push_back(GT_END);
    GridDefinition def{GridCellWord(cols, rows), tags.data()};
    return SendDlgItemMessageA(h, kGridId, GRM_DEFINE, 0, reinterpret_cast<LPARAM>(&def));
  }
  std::string Text(int col, int row) {
    char b[300];
    GridGetText(h, kGridId, col, row, b);
    return b;
  }
  CGridTestDlg dlg;
  HWND h = nullptr;
};

TEST_F(GridUi, ClientFunctionsAndTheCurrentCell) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 8, 4, 0, GT_ATTR, 3}, 3, 6), 1);
  EXPECT_EQ(GridGetSize(h, kGridId).col, 3u);
  EXPECT_EQ(GridGetSize(h, kGridId).row, 6u);
  GridPair none = GridGetCurCell(h, kGridId);
  EXPECT_EQ(none.col, 65535u);
  EXPECT_EQ(none.row, 65535u);

  EXPECT_EQ(GridSetCurCell(h, kGridId, 1, 2), 1);
  EXPECT_EQ(GridSetCurCell(h, kGridId, 3, 0), 0);  // outside
  ASSERT_EQ(dlg.log, (std::vector<int>{GRN_CHANGED}));
  GridSetNumber(h, kGridId, kGridCurrent, kGridCurrent, 1234);
  EXPECT_EQ(Text(1, 2), "    1234");
  EXPECT_EQ(GridGetNumber(h, kGridId, kGridCurrent, kGridCurrent), 1234);
  GridSetText(h, kGridId, 0, 0, nullptr);
  EXPECT_EQ(Text(0, 0), "");
  GridSetText(h, kGridId, 0, 0, "abcdefghij");
  EXPECT_EQ(Text(0, 0), "abcdef");

  GridSelect(h, kGridId, kGridCurrent, kGridCurrent, 1);
  EXPECT_EQ(GridIsSelected(h, kGridId, 1, 2), 1);
  GridSetColors(h, kGridId, 1, 2, 0x0000FF, 0x00FFFF);
  uint32_t a = GridGetAttr(h, kGridId, 1, 2);
  EXPECT_TRUE(a & gridattr::kSelected);  // colours keep the marks
  EXPECT_EQ(SendDlgItemMessageA(h, kGridId, GRM_GETCOLOR, (a >> 12) & 0xF, 0), 0x00FFFF);
  GridSetStyle(h, kGridId, 1, 2, 0x35);
  a = GridGetAttr(h, kGridId, 1, 2);
  EXPECT_EQ(a & 0xFF, 0x35u);
  EXPECT_TRUE(a & gridattr::kSelected);
  EXPECT_EQ(SendDlgItemMessageA(h, kGridId, GRM_GETCOLOR, (a >> 12) & 0xF, 0), 0x00FFFF);
  GridSetLabel(h, kGridId, 1, 2, 1);
  EXPECT_TRUE(GridGetAttr(h, kGridId, 1, 2) & gridattr::kLabel);

  EXPECT_EQ(GridInsertRows(h, kGridId, -1, 2), 8);
  EXPECT_EQ(GridDeleteRows(h, kGridId, 6, -1), 6);
  EXPECT_EQ(Define({GT_NOP, 29}, 3, 3), 0);
}

TEST_F(GridUi, ClicksNotifyAndTheParentMayMoveTheCell) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 4), 1);
  testsupport::PumpMessages(h);
  int rowH = GridGetRowHeight(h, kGridId, 0);
  ASSERT_GT(rowH, 0);
  HWND g = GetDlgItem(h, kGridId);
  GridPair hit = GridHitTest(h, kGridId, 5, rowH + 5);
  EXPECT_EQ(hit.col, 0u);
  EXPECT_EQ(hit.row, 1u);
  SendMessageA(g, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, rowH + 5));
  SendMessageA(g, WM_LBUTTONUP, 0, MAKELPARAM(5, rowH + 5));
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_CHANGING, GRN_CHANGED}));
  EXPECT_EQ(dlg.notifyCells[0].row, 1u);
  EXPECT_EQ(GridGetLastKey(h, kGridId), 1);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 1u);

  dlg.log.clear();
  dlg.moveOnChanging = true;
  SendMessageA(g, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 * rowH + 5));
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_CHANGING, GRN_CHANGED}));  // the parent's own move
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 0u);

  dlg.log.clear();
  SendMessageA(g, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 3 * rowH + 5));
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_DBLCLK}));
  EXPECT_EQ(GridGetNotifyCell(h, kGridId).row, 3u);
}

TEST_F(GridUi, KeysMoveAndAParentAppendsARow) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 2), 1);
  SetForegroundWindow(h);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 1), 1);
  testsupport::PumpMessages(h);
  HWND edit = GetDlgItem(GetDlgItem(h, kGridId), 101);
  ASSERT_EQ(GetFocus(), edit);
  dlg.log.clear();
  testsupport::PostKey(VK_TAB, edit);
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 2u);
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_KEY, GRN_CHANGING, GRN_CHANGED}));

  // Tab in the last cell: the parent appends a row and the GRID goes on in it.
  dlg.log.clear();
  dlg.appendOnOverflow = true;
  testsupport::PostKey(VK_TAB, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_KEY, GRN_ROWOVERFLOW, GRN_CHANGING, GRN_CHANGED}));
  EXPECT_EQ(GridGetSize(h, kGridId).row, 3u);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 0u);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 2u);

  // One Enter is one move.
  dlg.log.clear();
  testsupport::PostKey(VK_RETURN, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);

  testsupport::PostKey(VK_ESCAPE, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(dlg.escapes, 1);
}

TEST_F(GridUi, AParentMovingTheCellOnAKeyStopsTheGrid) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 4), 1);
  SetForegroundWindow(h);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  dlg.moveOnKey = true;
  dlg.log.clear();
  testsupport::PostKey(VK_TAB, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 2u);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 3u);
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_KEY, GRN_CHANGED}));  // no GRN_CHANGING of its own
  EXPECT_EQ(GridGetLastKey(h, kGridId), VK_TAB);
}

TEST_F(GridUi, PageDownAndSkippedLabels) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 60), 1);
  SetForegroundWindow(h);
  GridSetLabel(h, kGridId, 1, 0, 1);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PostKey(VK_RIGHT, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 2u);  // over the label

  // PageDown moves by the rows the scrolling area holds, and the cell stays in view.
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  HWND g = GetDlgItem(h, kGridId);
  RECT c;
  GetClientRect(g, &c);
  int page = (c.bottom - 1) / GridGetRowHeight(h, kGridId, 0);  // no horizontal bar
  testsupport::PostKey(VK_NEXT, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(static_cast<int>(GridGetCurCell(h, kGridId).row), page);
  EXPECT_EQ(GridGetLastKey(h, kGridId), VK_NEXT);
  testsupport::PostKey(VK_NEXT, GetFocus());
  testsupport::PumpMessages(h);
  EXPECT_EQ(static_cast<int>(GridGetCurCell(h, kGridId).row), 2 * page);
  EXPECT_EQ(GridIsCellVisible(h, kGridId, 0, 2 * page), 1);
}

TEST_F(GridUi, MaxTextEnlargesTheCellAndTypesAgain) {
  ASSERT_EQ(Define({GT_WIDTHS, 3, 0, GT_LENGTHS, 6, 0}, 1, 4), 1);
  SetForegroundWindow(h);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  HWND edit = GetFocus();
  for (char c : std::string("abcd")) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  EXPECT_EQ(Text(0, 0), "abc");  // nobody enlarged it: the d is lost
  EXPECT_EQ(dlg.log.back(), GRN_MAXTEXT);
  dlg.enlargeOnMaxText = true;
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 1), 1);
  edit = GetFocus();
  for (char c : std::string("abcd")) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
  EXPECT_EQ(Text(0, 1), "abcd");
  EXPECT_EQ(SendDlgItemMessageA(h, kGridId, GRM_GETATTR, 0, GridCellWord(0, 1)) & 0xF, 1);
  // A double-byte character that does not fit goes in whole once the cell is enlarged, and
  // not at all (not its first byte alone) when it is not.
  struct {
    int row;
    bool enlarge;
    const char* stored;
  } dbcs[] = {{2, false, "ab"}, {3, true, "ab\x82\xa0"}};
  for (auto& c : dbcs) {
    dlg.enlargeOnMaxText = c.enlarge;
    ASSERT_EQ(GridSetCurCell(h, kGridId, 0, c.row), 1);
    edit = GetFocus();
    dlg.log.clear();
    for (int ch : {0x61, 0x62, 0x82, 0xA0}) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 1);
    EXPECT_EQ(Text(0, c.row), c.stored) << c.row;
    EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), GRN_MAXTEXT), dlg.log.end()) << c.row;
  }
}

TEST_F(GridUi, FocusLeavesAndComesBack) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0, GT_TABLEAVES, 1}, 3, 4), 1);
  SetForegroundWindow(h);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 2), 1);
  dlg.log.clear();
  testsupport::PostKey(VK_TAB, GetFocus());  // Tab leaves the GRID
  testsupport::PumpMessages(h);
  EXPECT_EQ(GetFocus(), GetDlgItem(h, kOtherId));
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_KEY, GRN_KILLFOCUS}));
  GridPair kept = GridGetCurCell(h, kGridId);  // the remembered cell
  EXPECT_EQ(kept.col, 1u);
  EXPECT_EQ(kept.row, 2u);
  dlg.log.clear();
  SetFocus(GetDlgItem(h, kGridId));
  testsupport::PumpMessages(h);
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_CHANGED}));
  EXPECT_EQ(GetParent(GetFocus()), GetDlgItem(h, kGridId));  // its editor again
  CreateDirectoryA(VELMORA_BINARY_DIR "/screenshots", nullptr);
  EXPECT_TRUE(testsupport::CaptureWindowPng(h, VELMORA_BINARY_DIR "/screenshots/grid_editor.png"));
}

TEST_F(GridUi, TypedCharactersAreFilteredAndCommitted) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 0, GT_ATTR, 3}, 2, 2), 1);
  GridSetStyle(h, kGridId, 1, 0, 3 | gridattr::kHex | gridattr::kUpper);
  SetForegroundWindow(h);
  struct { int col; const char* typed; const char* stored; } cases[] = {
      {0, "1a+2", "    12"},
      {1, "a9f", "   A9F"},
  };
  for (auto& c : cases) {
    ASSERT_EQ(GridSetCurCell(h, kGridId, c.col, 0), 1);
    HWND edit = GetFocus();
    for (const char* p = c.typed; *p; ++p) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    EXPECT_EQ(Text(c.col, 0), c.stored) << c.typed;
  }
  // A double-byte character arrives as its two bytes in a text cell.
  GridSetStyle(h, kGridId, 0, 1, 1);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 1), 1);
  HWND edit = GetFocus();
  SendMessageA(edit, WM_CHAR, 0x82, 1);
  SendMessageA(edit, WM_CHAR, 0xA0, 1);
  EXPECT_EQ(Text(0, 1), "\x82\xa0");
  // A numeric cell refuses one whole, both bytes, and a kana: the digit typed after stays
  // alone (the second byte never arrives as a character of its own).
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  edit = GetFocus();
  SetWindowTextA(edit, "");
  for (int ch : {0x82, 0x50, 0xB1, 0x37}) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(ch), 1);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 1), 1);
  EXPECT_EQ(Text(0, 0), "     7");
}

// A change to the cell whose editor is open: a new look (attributes, colours, marks, a code
// that matches nothing) keeps what was typed, a written text replaces it, and what the
// editor shows is what leaving the cell stores.
TEST_F(GridUi, TheOpenEditorShowsItsCellsTextAfterAChange) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 8), 1);
  SetForegroundWindow(h);
  auto setAttrs = [&](int mode, int col, int row, int count, uint32_t attr, uint32_t back) {
    uint32_t words[] = {static_cast<uint32_t>(mode), static_cast<uint32_t>(col), static_cast<uint32_t>(row),
                        static_cast<uint32_t>(count), attr, back, 0x80000000u, 0};
    SendDlgItemMessageA(h, kGridId, GRM_SETATTRS, 0, reinterpret_cast<LPARAM>(words));
  };
  auto rewriteRow = [&](int row, const char* text) {
    const char* const list[] = {"x", text, "z", nullptr, nullptr};
    GridTextsRecord r{GridCellWord(0, row), list};
    SendDlgItemMessageA(h, kGridId, GRM_SETTEXTS, 0, reinterpret_cast<LPARAM>(&r));
  };
  struct {
    const char* what;
    std::function<void(int row)> change;
    const char* shown;
  } cases[] = {
      {"attributes along the row", [&](int row) { setAttrs(0x2000, 0, row, -1, 1, 0x00FFFF); }, "typed"},
      {"attributes down the column", [&](int row) { setAttrs(0x1000, 1, 0, -1, 1, 0x00FFFF); }, "typed"},
      {"colours", [&](int row) { GridSetColors(h, kGridId, 1, row, 0x0000FF, 0xFFFF00); }, "typed"},
      {"selection mark", [&](int) { GridSelect(h, kGridId, kGridCurrent, kGridCurrent, 1); }, "typed"},
      {"a code of no list", [&](int) { GridSetCode(h, kGridId, kGridCurrent, kGridCurrent, "Q"); }, "typed"},
      {"text", [&](int row) { GridSetText(h, kGridId, 1, row, "new"); }, "new"},
      {"row rewritten, then its look",
       [&](int row) {
         rewriteRow(row, "again");
         setAttrs(0x2000, 0, row, -1, 1, 0x00FFFF);
       },
       "again"},
  };
  int row = 0;
  for (auto& c : cases) {
    ASSERT_EQ(GridSetCurCell(h, kGridId, 1, row), 1);
    SetWindowTextA(GetFocus(), "typed");
    c.change(row);
    char shown[64] = {};
    GetWindowTextA(GetFocus(), shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown) << c.what;
    ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 7), 1);
    EXPECT_EQ(Text(1, row), c.shown) << c.what;
    ++row;
  }
  // A cell made a label keeps what was typed: along its row the editor closes at once, down
  // its column it stays until the cell is left.
  for (int mode : {0x2000, 0x1000}) {
    ASSERT_EQ(GridSetCurCell(h, kGridId, 2, 0), 1);
    SetWindowTextA(GetFocus(), "typed");
    setAttrs(mode, 2, 0, 1, gridattr::kLabel | 1, 0x00FFFF);
    EXPECT_EQ(GetParent(GetFocus()) == GetDlgItem(h, kGridId), mode != 0x2000) << mode;
    ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 7), 1);
    EXPECT_EQ(Text(2, 0), "typed") << mode;
    setAttrs(0x2000, 2, 0, 1, 1, 0x00FFFF);
  }
}

// A multi-line cell made one-line while its editor is open: the single-line edit takes over
// with the first line, and leaving the cell keeps the line typed.
TEST_F(GridUi, AnOpenMultiLineCellMadeOneLineKeepsItsText) {
  ASSERT_EQ(Define({GT_WIDTHS, 5, 6, 0, GT_LINES, 2, GT_ATTR, 1}, 2, 3), 1);
  GridSetLines(h, kGridId, 0, 0, 2);
  SetForegroundWindow(h);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  HWND g = GetDlgItem(h, kGridId);
  HWND medit = GetDlgItem(g, 102);
  ASSERT_EQ(GetFocus(), medit);
  SetWindowTextA(medit, "ab\r\ncd");
  GridSetLines(h, kGridId, kGridCurrent, kGridCurrent, 0);
  EXPECT_FALSE(IsWindowVisible(medit));
  HWND edit = GetDlgItem(g, 101);
  ASSERT_EQ(GetFocus(), edit);
  char shown[64] = {};
  GetWindowTextA(edit, shown, sizeof shown);
  EXPECT_STREQ(shown, "ab");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 1), 1);
  EXPECT_EQ(Text(0, 0), "ab");
}

// The edit's side of the protocol, with a parent of its own: every key-down is GEN_KEY
// (GEM_GETKEY, GEM_KEYTAKEN), every printable character GEN_CHAR, and the parent changes
// or clears the character with GEM_SETCHAR.
class CEditParentDlg : public CDialog {
 public:
  CGrid grid;  // the edit's GRID for what it does not report (the focus leaving)
  CGridEdit edit;
  std::vector<std::pair<int, int>> keys;  // key, taken
  BOOL OnInitDialog() override {
    grid.SubclassDlgItem(kGridId, this);
    edit.grid = &grid;
    edit.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 120, 100, 14, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(301)));
    edit.SendMessage(GEM_NAVIGATE);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    HWND from = reinterpret_cast<HWND>(lParam);

    if (LOWORD(wParam) == 301 && HIWORD(wParam) == GEN_KEY) {
      keys.emplace_back(static_cast<int>(::SendMessageA(from, GEM_GETKEY, 0, 0)),
                        static_cast<int>(::SendMessageA(from, GEM_KEYTAKEN, 0, 0)));
      return TRUE;
    }
    if (LOWORD(wParam) == 301 && HIWORD(wParam) == GEN_CHAR) {
      LRESULT v = ::SendMessageA(from, GEM_GETCHAR, 0, 0);
      int first = LOBYTE(LOWORD(v));

      if (first >= 0x80) {
        ::SendMessageA(from, GEM_SETCHAR, 0, reinterpret_cast<LPARAM>(""));
      } else if (first >= 'a' && first <= 'z') {
        char up[2] = {static_cast<char>(first - 32), 0};
        ::SendMessageA(from, GEM_SETCHAR, 0, reinterpret_cast<LPARAM>(up));
      }
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
};

TEST(GridEditUi, TheParentHearsKeysAndChangesOrClearsCharacters) {
  DialogTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, 10, 10, 240, 140, "EDIT", 9, "ＭＳ ゴシック");
  t.AddControl(nullptr, 0x0082, "GRID", kGridId, WS_CHILD | WS_VISIBLE, 5, 5, 230, 100);
  CEditParentDlg dlg;
  ASSERT_TRUE(dlg.CreateIndirect(t.Get(), nullptr));
  HWND e = dlg.edit.m_hWnd;
  // Lower case comes in upper; a double-byte character the parent clears leaves no byte
  // (its second byte, the next character message, is dropped too).
  for (int ch : {0x61, 0x82, 0xA0, 0x62}) SendMessageA(e, WM_CHAR, static_cast<WPARAM>(ch), 1);
  char text[16] = "";
  GetWindowTextA(e, text, sizeof text);
  EXPECT_STREQ(text, "AB");
  EXPECT_EQ(SendMessageA(e, GEM_GETCHAR, 0, 0), 'B');
  // A leaving key is taken; a key that works in the text is reported and goes to the edit.
  SendMessageA(e, WM_KEYDOWN, VK_HOME, 0);
  SendMessageA(e, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(dlg.keys, (std::vector<std::pair<int, int>>{{VK_HOME, 0}, {VK_DOWN, 1}}));
  EXPECT_EQ(SendMessageA(e, GEM_SETMODE, 1, 0), 0);
  // Ctrl+G is Delete: at the start of "AB" it takes the A.
  SendMessageA(e, EM_SETSEL, 0, 0);
  SendMessageA(e, WM_CHAR, 0x07, 1);
  testsupport::PumpMessages(dlg.m_hWnd);
  GetWindowTextA(e, text, sizeof text);
  EXPECT_STREQ(text, "B");
  EXPECT_EQ(dlg.keys.back().first, VK_DELETE);
  dlg.DestroyWindow();
}

TEST_F(GridUi, CtrlLettersArriveAsKeys) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 60), 1);
  SetForegroundWindow(h);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 20), 1);
  HWND g = GetDlgItem(h, kGridId);
  RECT c;
  GetClientRect(g, &c);
  const int page = (c.bottom - 1) / GridGetRowHeight(h, kGridId, 0);
  struct {
    int ch, key, col, row;
  } cases[] = {{0x05, VK_UP, 1, 19},          {0x18, VK_DOWN, 1, 20},  {0x13, VK_LEFT, 0, 20},
               {0x04, VK_RIGHT, 1, 20},       {0x03, VK_NEXT, 1, 20 + page}, {0x12, VK_PRIOR, 1, 20}};
  for (auto& k : cases) {
    PostMessageA(GetFocus(), WM_CHAR, static_cast<WPARAM>(k.ch), 1);
    testsupport::PumpMessages(h);
    EXPECT_EQ(GridGetLastKey(h, kGridId), k.key) << k.ch;
    EXPECT_EQ(static_cast<int>(GridGetCurCell(h, kGridId).col), k.col) << k.ch;
    EXPECT_EQ(static_cast<int>(GridGetCurCell(h, kGridId).row), k.row) << k.ch;
  }
  // Ctrl+G is Delete: a key that works in the text, still heard by the parent, no move.
  dlg.log.clear();
  PostMessageA(GetFocus(), WM_CHAR, 0x07, 1);
  testsupport::PumpMessages(h);
  EXPECT_EQ(dlg.log, (std::vector<int>{GRN_KEY}));
  EXPECT_EQ(GridGetLastKey(h, kGridId), VK_DELETE);
  EXPECT_EQ(static_cast<int>(GridGetCurCell(h, kGridId).row), 20);
}

TEST_F(GridUi, RealClicksAndTypedText) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0}, 3, 4), 1);
  SetForegroundWindow(h);
  testsupport::PumpMessages(h);
  HWND g = GetDlgItem(h, kGridId);
  int rowH = GridGetRowHeight(h, kGridId, 0);
  ASSERT_TRUE(testsupport::MouseClick(g, 60, 2 * rowH + 5));
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 2u);
  ASSERT_TRUE(testsupport::TypeText("x7"));
  testsupport::PumpMessages(h);
  EXPECT_EQ(Text(1, 2), "x7");
  dlg.log.clear();
  ASSERT_TRUE(testsupport::MouseDoubleClick(g, 5, 3 * rowH + 5));
  testsupport::PumpMessages(h);
  EXPECT_EQ(dlg.log.back(), GRN_DBLCLK) << testing::PrintToString(dlg.log);
  EXPECT_EQ(GridGetNotifyCell(h, kGridId).row, 3u);
}

TEST_F(GridUi, OwnerDrawnCellsReachTheParent) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 0, GT_FIXED, 0, 1}, 2, 3), 1);
  GridSetStyle(h, kGridId, 1, 2, 0x100001);
  GridSetText(h, kGridId, 1, 2, "own");
  InvalidateRect(GetDlgItem(h, kGridId), nullptr, TRUE);
  UpdateWindow(GetDlgItem(h, kGridId));
  ASSERT_EQ(dlg.drawn.size(), 1u);
  EXPECT_EQ(dlg.drawn[0].col, 1);
  EXPECT_EQ(dlg.drawn[0].row, 2);
  EXPECT_EQ(dlg.drawnText[0], "own");
  EXPECT_EQ(dlg.drawn[0].cols, 2);
  EXPECT_TRUE(dlg.drawn[0].attr & gridattr::kOwnerDraw);
  CreateDirectoryA(VELMORA_BINARY_DIR "/screenshots", nullptr);
  EXPECT_TRUE(testsupport::CaptureWindowPng(h, VELMORA_BINARY_DIR "/screenshots/grid_fixed_row.png"));
}

TEST_F(GridUi, ScrollBarsKeepTheFixedRow) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0, GT_FIXED, 0, 1}, 3, 40), 1);
  int rowH = GridGetRowHeight(h, kGridId, 0);
  EXPECT_EQ(GridIsCellVisible(h, kGridId, 0, 39), 0);
  HWND g = GetDlgItem(h, kGridId);
  HWND vbar = GetDlgItem(g, 105);
  ASSERT_NE(vbar, nullptr);
  EXPECT_TRUE(IsWindowVisible(vbar));
  for (int i = 0; i < 100; ++i) SendMessageA(g, WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(vbar));
  EXPECT_EQ(GridIsCellVisible(h, kGridId, 0, 39), 1);
  GridPair top = GridHitTest(h, kGridId, 5, rowH / 2);
  EXPECT_EQ(top.row, 0u);  // the header stays
  GridPair below = GridHitTest(h, kGridId, 5, rowH + rowH / 2);
  EXPECT_GT(below.row, 1u);
}

// The open editor rides on its cell while the bars scroll, hides while its cell is out of the
// scrolling area, and stays put along a direction in which its cell is fixed.
TEST_F(GridUi, OpenEditorKeepsItsCellWhileScrolling) {
  ASSERT_EQ(Define({GT_WIDTHS, 12, 12, 12, 12, 12, 12, 12, 12, 0, GT_FIXED, 1, 1, GT_ATTR, 1}, 8, 40), 1);
  SetForegroundWindow(h);
  dlg.shiftEditor = 3;  // an offset of the parent's own is kept as well
  HWND g = GetDlgItem(h, kGridId);
  HWND vbar = GetDlgItem(g, 105), hbar = GetDlgItem(g, 104), edit = GetDlgItem(g, 101);
  ASSERT_TRUE(IsWindowVisible(vbar));
  ASSERT_TRUE(IsWindowVisible(hbar));
  auto place = [&] {
    RECT r;
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, g, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  auto scroll = [&](bool vertical, int request) {
    SendMessageA(g, vertical ? WM_VSCROLL : WM_HSCROLL, request, reinterpret_cast<LPARAM>(vertical ? vbar : hbar));
  };
  const int unit = 10;  // the default scroll unit

  ASSERT_EQ(GridSetCurCell(h, kGridId, 2, 3), 1);
  SetWindowTextA(edit, "typed");
  RECT start = place();
  struct Step {
    bool vertical;
    int request;
    int dx, dy;  // from the start place, in scroll units
    bool shown;
  };
  const Step steps[] = {
      {true, SB_LINEDOWN, 0, -1, true},
      {false, SB_LINERIGHT, -1, -1, true},
      {true, SB_BOTTOM, -1, 0, false},  // out of view: hidden
      {true, SB_TOP, -1, 0, true},      // back on its cell
      {false, SB_LEFT, 0, 0, true},
  };
  for (const Step& s : steps) {
    scroll(s.vertical, s.request);
    SCOPED_TRACE(s.request);
    EXPECT_EQ(IsWindowVisible(edit) != 0, s.shown);
    if (!s.shown) continue;
    RECT now = place();
    EXPECT_EQ(now.left, start.left + s.dx * unit);
    EXPECT_EQ(now.top, start.top + s.dy * unit);
    GridPair under = GridHitTest(h, kGridId, (now.left + now.right) / 2, (now.top + now.bottom) / 2);
    EXPECT_EQ(under.col, 2u);
    EXPECT_EQ(under.row, 3u);
  }
  char text[16];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "typed");  // scrolling keeps what is being typed

  // A cell of the fixed column moves only with the vertical bar.
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 3), 1);
  EXPECT_EQ(Text(2, 3), "typed");
  start = place();
  scroll(false, SB_LINERIGHT);
  EXPECT_EQ(place().left, start.left);
  scroll(true, SB_LINEDOWN);
  EXPECT_EQ(place().top, start.top - unit);
  EXPECT_TRUE(IsWindowVisible(edit));

  // A key in the hidden editor scrolls its cell back into view first, even one that moves
  // nothing (Escape goes to the dialog).
  scroll(true, SB_BOTTOM);
  ASSERT_FALSE(IsWindowVisible(edit));
  EXPECT_EQ(GetFocus(), edit);  // hiding kept the focus and the open cell
  SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 3u);
  EXPECT_EQ(GridIsCellVisible(h, kGridId, 0, 3), 1);
  EXPECT_TRUE(IsWindowVisible(edit));
  RECT back = place();
  EXPECT_EQ(GridHitTest(h, kGridId, back.left, (back.top + back.bottom) / 2).row, 3u);
}

TEST_F(GridUi, MultiLineEditorPlacedByTheParent) {
  ASSERT_EQ(Define({GT_WIDTHS, 5, 6, 0, GT_LINES, 2, GT_ATTR, 1}, 2, 3), 1);
  GridSetLines(h, kGridId, 0, 0, 2);
  GridSetLineText(h, kGridId, 0, 0, 1, "ab");
  GridSetLineText(h, kGridId, 0, 0, 2, "cd");
  SetForegroundWindow(h);
  dlg.shiftEditor = 3;
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PumpMessages(h);
  HWND g = GetDlgItem(h, kGridId);
  HWND medit = GetDlgItem(g, 102);
  ASSERT_EQ(GetFocus(), medit);
  EXPECT_EQ(dlg.placeEdits, 1);
  EXPECT_EQ(dlg.lastPlace.kind, 11);
  RECT wr;
  GetWindowRect(medit, &wr);
  MapWindowPoints(nullptr, g, reinterpret_cast<POINT*>(&wr), 2);
  EXPECT_EQ(wr.left, dlg.lastPlace.editor.left);  // where the parent put it
  char text[64];
  GetWindowTextA(medit, text, sizeof text);
  EXPECT_STREQ(text, "ab\r\ncd");

  // A long text wraps at the display length when committed.
  SetWindowTextA(medit, "abcdefgh");
  EXPECT_EQ(Text(0, 0), "abcde");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  GetWindowTextA(GetDlgItem(g, 102), text, sizeof text);
  EXPECT_STREQ(text, "abcde\r\nfgh");

  // Before typing, Enter leaves; after typing, Enter breaks the line until the last line.
  dlg.log.clear();
  testsupport::PostKey(VK_RETURN, medit);
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PumpMessages(h);
  SendMessageA(medit, WM_CHAR, 'x', 1);
  testsupport::PostKey(VK_RETURN, medit);
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 0u);  // still in the cell, on its second line
  GetWindowTextA(medit, text, sizeof text);
  EXPECT_STREQ(text, "x\r\n");
  SendMessageA(medit, WM_CHAR, 'y', 1);
  testsupport::PostKey(VK_RETURN, medit);
  testsupport::PumpMessages(h);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);  // Enter on the last line leaves
  EXPECT_EQ(Text(0, 0), "x");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  GetWindowTextA(medit, text, sizeof text);
  EXPECT_STREQ(text, "x\r\ny");
}

// The real pointer follows injected input a little later: wait (a bounded number of
// looks, no sleep) until it is within a pixel of where it was sent.
void AwaitPointer(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  POINT now{};
  for (int i = 0; i < 20000 && GetCursorPos(&now) &&
                  (std::abs(now.x - client.x) > 1 || std::abs(now.y - client.y) > 1);
       ++i) {
  }
}

void AwaitRelease() {
  for (int i = 0; i < 20000 && (GetAsyncKeyState(VK_LBUTTON) & 0x8000); ++i) {
  }
}

// The drag loop's wait: each pass moves the real pointer one point further along a path,
// and releases the button at its end, as a user's hand would.
struct DragScript {
  HWND grid = nullptr;
  std::vector<POINT> path;
  size_t next = 0;
  int holdAtEnd = 0;  // passes with the pointer kept at the last point
  std::string screenshot;
  HWND shotOf = nullptr;
  size_t shotAt = 0;  // pass at which the screenshot is taken
  size_t passes = 0;
  bool released = false;
};
DragScript* g_script = nullptr;

void DragPause(uint32_t) {
  DragScript& s = *g_script;
  if (!s.screenshot.empty() && ++s.passes == s.shotAt) {
    testsupport::CaptureWindowPng(s.shotOf, s.screenshot);
    s.screenshot.clear();
  }
  if (s.next < s.path.size()) {
    testsupport::MouseMoveTo(s.grid, s.path[s.next].x, s.path[s.next].y);
    AwaitPointer(s.grid, s.path[s.next]);
    ++s.next;
  } else if (s.holdAtEnd > 0) {
    --s.holdAtEnd;
  } else if (!s.released) {
    s.released = true;
    testsupport::MouseRelease(s.grid, s.path.back().x, s.path.back().y);
    AwaitRelease();
  }
}

class GridDragUi : public GridUi {
 protected:
  void SetUp() override {
    GridUi::SetUp();
    g = GetDlgItem(h, kGridId);
    sysclock::SetPauseHook(DragPause);
  }
  void TearDown() override {
    sysclock::SetPauseHook(nullptr);
    g_script = nullptr;
    GridUi::TearDown();
  }
  // A point inside a cell (rows of the default height).
  POINT At(int col, int row) {
    RECT c;
    GetClientRect(g, &c);
    int rowH = GridGetRowHeight(h, kGridId, 0);
    for (int x = 1; x < c.right; ++x) {
      GridPair p = GridHitTest(h, kGridId, x, row * rowH + rowH / 2);
      if (static_cast<int>(p.col) == col) return POINT{x + 3, row * rowH + rowH / 2};
    }
    return POINT{-1, -1};
  }
  // Presses at `from`, follows `path` and releases; the notifications in order.
  void Drag(POINT from, std::vector<POINT> path, int hold = 2, const std::string& shot = {}, size_t shotAt = 0) {
    DragScript script;
    script.grid = g;
    script.path = std::move(path);
    script.holdAtEnd = hold;
    script.screenshot = shot;
    script.shotOf = h;
    script.shotAt = shotAt;
    g_script = &script;
    SetForegroundWindow(h);
    testsupport::PumpMessages(h);
    dlg.log.clear();
    ASSERT_TRUE(testsupport::MouseMoveTo(g, from.x, from.y));
    ASSERT_TRUE(testsupport::MousePress(g, from.x, from.y));
    testsupport::PumpMessages(h);
    EXPECT_TRUE(script.released) << "the loop stopped before the path ended";
    if (!script.released) testsupport::MouseRelease(g, from.x, from.y);
    testsupport::PumpMessages(h);
    g_script = nullptr;
  }
  std::string Selected(int cols, int firstRow, int lastRow) {
    std::string s;
    for (int r = firstRow; r <= lastRow; ++r) {
      for (int c = 0; c < cols; ++c) s += GridIsSelected(h, kGridId, c, r) ? '#' : '.';
      s += '/';
    }
    return s;
  }
  HWND g = nullptr;
};

TEST_F(GridDragUi, RealDragSelectsTheRectangle) {
  ASSERT_EQ(Define({GT_WIDTHS, 5, 5, 5, 5, 0, GT_ATTR, 0x400001}, 4, 4), 1);
  testsupport::PumpMessages(h);
  POINT a = At(1, 1), e = At(2, 3);
  ASSERT_GE(a.x, 0);
  ASSERT_GE(e.x, 0);
  Drag(a, {e}, 3, VELMORA_BINARY_DIR "/screenshots/grid_drag.png", 4);
  EXPECT_EQ(Selected(4, 0, 3), "..../.##./.##./.##./");
  ASSERT_GE(dlg.log.size(), 3u);
  EXPECT_EQ(dlg.log.front(), GRN_CHANGING);
  EXPECT_EQ(dlg.log[1], GRN_DRAGSTART);
  // The release settles the marks and makes the cell under it current.
  EXPECT_EQ(dlg.log[dlg.log.size() - 2], GRN_DRAGEND) << testing::PrintToString(dlg.log);
  EXPECT_EQ(dlg.log.back(), GRN_CHANGED);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 2u);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 3u);
  EXPECT_EQ(GridGetAttr(h, kGridId, 2, 2) & gridattr::kMarks, gridattr::kSelected);

  // The parent marking the anchor's row makes the drag take whole rows.
  dlg.markAnchorRow = true;
  POINT b = At(0, 0);
  Drag(b, {At(0, 1)}, 2);
  EXPECT_EQ(Selected(4, 0, 3), "####/####/.##./.##./");
}

TEST_F(GridDragUi, PointerBelowTheGridScrollsTheDrag) {
  ASSERT_EQ(Define({GT_WIDTHS, 5, 5, 0, GT_ATTR, 0x400001, GT_FIXED, 0, 1}, 2, 30), 1);
  testsupport::PumpMessages(h);
  RECT c;
  GetClientRect(g, &c);
  ASSERT_EQ(GridIsCellVisible(h, kGridId, 0, 29), 0);
  POINT a = At(0, 2);
  // Outside below the cells: one row a pass, the view following the end.
  Drag(a, {POINT{a.x, c.bottom + 20}}, 40);
  EXPECT_EQ(GridIsCellVisible(h, kGridId, 0, 29), 1);
  EXPECT_EQ(GridIsSelected(h, kGridId, 0, 29), 1);
  EXPECT_EQ(GridIsSelected(h, kGridId, 0, 2), 1);
  EXPECT_EQ(GridIsSelected(h, kGridId, 1, 15), 0);
  EXPECT_EQ(GridIsSelected(h, kGridId, 0, 1), 0);
  EXPECT_EQ(GridHitTest(h, kGridId, a.x, GridGetRowHeight(h, kGridId, 0) / 2).row, 0u);  // the fixed row stays
  // Released outside the cells: no current cell.
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 65535u);
}

// Column 0 offers list 1: twelve items, the last longer than the cells show.
const char* const kNato[] = {"A", "Alfa", "B", "Bravo", "C", "Charlie", "D", "Delta", "E", "Echo",
                             "F", "Foxtrot", "G", "Golf", "H", "Hotel", "I", "India", "J", "Juliett",
                             "K", "Kilo", "L", "Longer-name", nullptr};

class GridListUi : public GridUi {
 protected:
  void SetUp() override {
    GridUi::SetUp();
    ASSERT_EQ(Define({GT_WIDTHS, 8, 8, 0, GT_LISTROWS, 10, GT_ATTR, 0x101}, 2, 4), 1);
    SendDlgItemMessageA(h, kGridId, GRM_SETLIST, 0x100, reinterpret_cast<LPARAM>(kNato));
    g = GetDlgItem(h, kGridId);
    SetForegroundWindow(h);
    testsupport::PumpMessages(h);
  }
  // The list shown over the screen where the popup was placed.
  HWND ListWindow() {
    const RECT& r = dlg.lastPlace.editor;
    HWND w = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    return w && GetDlgCtrlID(w) == 103 && IsWindowVisible(w) ? w : nullptr;
  }
  int GridRectLeftOfColumn1() {
    for (int x = 0; x < 400; ++x)
      if (GridHitTest(h, kGridId, x, 5).col == 1u) return x - 1;  // the line before it
    return -1;
  }
  std::string EditText() {
    char b[64] = "";
    GetWindowTextA(GetFocus(), b, sizeof b);
    return b;
  }
  HWND g = nullptr;
};

TEST_F(GridListUi, KeysTakeCodeAndText) {
  GridSetText(h, kGridId, 0, 0, "C");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PumpMessages(h);
  EXPECT_EQ(dlg.lastPlace.kind, 13);
  HWND list = ListWindow();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 12);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);  // the item the text begins with
  int itemH = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  const RECT& pr = dlg.lastPlace.editor;
  EXPECT_EQ(pr.bottom - pr.top, itemH * 10 + 8);  // twelve items shown as ten
  POINT below{dlg.lastPlace.cell.left, dlg.lastPlace.cell.bottom};
  ClientToScreen(g, &below);
  EXPECT_EQ(pr.left, below.x);
  EXPECT_EQ(pr.top, below.y);
  EXPECT_EQ(GetActiveWindow(), h);  // the popup never takes activation
  CreateDirectoryA(VELMORA_BINARY_DIR "/screenshots", nullptr);
  EXPECT_TRUE(testsupport::CaptureWindowPng(h, VELMORA_BINARY_DIR "/screenshots/grid_list.png"));

  // Down moves the list; the editor takes the item, cut to the cell's length.
  dlg.log.clear();
  HWND edit = GetFocus();
  testsupport::PostKey(VK_DOWN, edit);
  testsupport::PumpMessages(h);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(EditText(), "DDelta");
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 0u);
  EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), GRN_EDITCHANGE), dlg.log.end());
  testsupport::PostKey(VK_RETURN, edit);
  testsupport::PumpMessages(h);
  EXPECT_EQ(Text(0, 0), "DDelta");
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);
  EXPECT_EQ(dlg.lastPlace.cell.left, GridRectLeftOfColumn1());  // the list follows the cell

  // A typed code is stored as its whole item; the last item is cut to 8 characters.
  struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"k", "KKilo"}, {"l", "LLonger-"}, {"?", "?"}};
  for (auto& c : cases) {
    ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 1), 1);
    SendMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(c.typed[0]), 1);
    ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 1), 1);
    EXPECT_EQ(Text(0, 1), c.stored) << c.typed;
  }
  // A text that begins no item recalls the last choice (the "L" item left behind in row 3).
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 3), 1);
  SendMessageA(GetFocus(), WM_CHAR, 'l', 1);
  GridSetText(h, kGridId, 0, 2, "?");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 2), 1);
  EXPECT_EQ(EditText(), "LLonger-");
  EXPECT_EQ(SendMessageA(ListWindow(), LB_GETCURSEL, 0, 0), 11);
}

TEST_F(GridListUi, MouseChoosesAndTheFrameMoves) {
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PumpMessages(h);
  HWND list = ListWindow();
  ASSERT_NE(list, nullptr);
  int itemH = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_TRUE(testsupport::MouseClick(list, 5, itemH + 2));
  testsupport::PumpMessages(h);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(EditText(), "BBravo");
  EXPECT_EQ(GetActiveWindow(), h);
  ASSERT_TRUE(testsupport::MouseDoubleClick(list, 5, 2 * itemH + 2));
  testsupport::PumpMessages(h);
  EXPECT_EQ(Text(0, 0), "CCharlie");  // taken as by Enter
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);

  // The caption strip drags the popup: up and to the left of where it was.
  HWND popup = GetParent(ListWindow());
  ASSERT_NE(popup, nullptr);
  RECT before;
  GetWindowRect(popup, &before);
  ASSERT_TRUE(testsupport::MousePress(popup, 20, 2));
  ASSERT_TRUE(testsupport::MouseMoveTo(popup, 10, -8));
  ASSERT_TRUE(testsupport::MouseMoveTo(popup, -10, -18));
  ASSERT_TRUE(testsupport::MouseRelease(popup, -10, -18));
  testsupport::PumpMessages(h);
  RECT after;
  GetWindowRect(popup, &after);
  EXPECT_EQ(after.left - before.left, -30);
  EXPECT_EQ(after.top - before.top, -20);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(GridListUi, TheListFollowsItsCellWhenTheViewScrolls) {
  ASSERT_EQ(Define({GT_WIDTHS, 8, 8, 0, GT_LISTROWS, 10, GT_ATTR, 0x101}, 2, 40), 1);
  SendDlgItemMessageA(h, kGridId, GRM_SETLIST, 0x100, reinterpret_cast<LPARAM>(kNato));
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 2), 1);
  testsupport::PumpMessages(h);
  HWND list = ListWindow();
  ASSERT_NE(list, nullptr);
  HWND popup = GetParent(list);
  RECT before, after;
  GetWindowRect(popup, &before);
  SendMessageA(g, WM_VSCROLL, SB_LINEDOWN, 0);  // one scroll unit of 10 pixels
  GetWindowRect(popup, &after);
  EXPECT_EQ(after.top - before.top, -10);
  EXPECT_EQ(after.left, before.left);
  EXPECT_TRUE(IsWindowVisible(popup));
  // Its cell out of sight, the list is too; back in, it shows where it was.
  SendMessageA(g, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_FALSE(IsWindowVisible(popup));
  SendMessageA(g, WM_VSCROLL, SB_TOP, 0);
  EXPECT_TRUE(IsWindowVisible(popup));
  GetWindowRect(popup, &after);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(GridListUi, ListItemsAndSpinButtonsDrawnByTheParent) {
  // Without the tag the GRID draws the items itself; with it they reach the parent as
  // type 13 with the current cell's record, the item text and its brush.
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PumpMessages(h);
  EXPECT_TRUE(dlg.drawnItems.empty());
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 0), 1);
  ASSERT_EQ(Define({GT_WIDTHS, 8, 8, 0, GT_LISTROWS, 10, GT_ATTR, 0x101, GT_LISTOWNERDRAW, 1}, 2, 4), 1);
  SendDlgItemMessageA(h, kGridId, GRM_SETLIST, 0x100, reinterpret_cast<LPARAM>(kNato));
  GridSetText(h, kGridId, 0, 1, "B");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 1), 1);
  testsupport::PumpMessages(h);
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_GE(dlg.measured, 12);
  std::vector<std::string> texts;
  bool selectedSeen = false;
  for (size_t i = 0; i < dlg.drawnItems.size(); ++i) {
    const DRAWITEMSTRUCT& d = dlg.drawnItems[i];
    const GridDrawInfo& info = dlg.drawn[i];
    ASSERT_EQ(d.CtlType, 13u);
    EXPECT_EQ(info.curCol, 0);
    EXPECT_EQ(info.curRow, 1);
    EXPECT_EQ(info.prevCol, -1);
    EXPECT_EQ(info.attr & 0xFFF, 0x101u);  // the current cell's kind and list
    EXPECT_NE(info.background, nullptr);
    if (d.itemState & ODS_SELECTED) {
      selectedSeen = true;
      EXPECT_EQ(dlg.drawnText[i], "BBravo");
      EXPECT_NE(info.background, GetStockObject(WHITE_BRUSH));
    }
    texts.push_back(dlg.drawnText[i]);
  }
  EXPECT_TRUE(selectedSeen);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "AAlfa"), texts.end());

  // The spin buttons: type 12, item 1 up and 2 down, the arrow the spin editor would draw.
  dlg.drawnItems.clear();
  dlg.drawn.clear();
  dlg.drawnText.clear();
  ASSERT_EQ(Define({GT_WIDTHS, 5, 5, 0, GT_ATTR, 0x200003, GT_SPINOWNERDRAW, 1}, 2, 2), 1);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 1), 1);
  testsupport::PumpMessages(h);
  std::vector<UINT> buttons;
  for (size_t i = 0; i < dlg.drawnItems.size(); ++i) {
    const DRAWITEMSTRUCT& d = dlg.drawnItems[i];
    if (d.CtlType != 12) continue;
    buttons.push_back(d.itemID);
    const GridDrawInfo& info = dlg.drawn[i];
    EXPECT_EQ(info.curCol, 1);
    EXPECT_EQ(info.curRow, 1);
    EXPECT_EQ(d.hwndItem, GetDlgItem(g, 106));
    // The apex lies above the base for the up button, below it for the down button.
    if (d.itemID == 1) {
      EXPECT_LT(info.arrow[0].y, info.arrow[1].y);
    } else {
      EXPECT_GT(info.arrow[0].y, info.arrow[1].y);
    }
    EXPECT_GT(info.arrow[2].x, info.arrow[1].x);
  }
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), 1u), buttons.end());
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), 2u), buttons.end());
}

TEST_F(GridListUi, HeldBelowTheListTheSelectionWalksDown) {
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
  testsupport::PumpMessages(h);
  HWND list = ListWindow();
  ASSERT_NE(list, nullptr);
  RECT c;
  GetClientRect(list, &c);
  POINT below{5, c.bottom + 30}, inside{5, 5};
  struct {
    std::vector<POINT> path;
    int hold;
    LRESULT selected;
  } cases[] = {
      {{below}, 20, 11},  // one item a pass down to the last, then it stays
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.selected);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    DragScript script;
    script.grid = list;
    script.path = k.path;
    script.holdAtEnd = k.hold;
    g_script = &script;
    sysclock::SetPauseHook(DragPause);
    ASSERT_TRUE(testsupport::MousePress(list, 5, 2));
    testsupport::PumpMessages(h, 20);
    ASSERT_TRUE(testsupport::MouseMoveTo(list, below.x, below.y));
    testsupport::PumpMessages(h, 20);
    sysclock::SetPauseHook(nullptr);
    g_script = nullptr;
    if (!script.released) testsupport::MouseRelease(list, inside.x, inside.y);
    testsupport::PumpMessages(h, 20);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), k.selected);
  }
}

TEST_F(GridListUi, OpensAboveACellNearTheScreensBottom) {
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT d;
  GetWindowRect(h, &d);
  SetWindowPos(h, nullptr, d.left, screenH - (d.bottom - d.top) + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 3), 1);
  testsupport::PumpMessages(h);
  POINT top{dlg.lastPlace.cell.left, dlg.lastPlace.cell.top};
  ClientToScreen(g, &top);
  EXPECT_EQ(dlg.lastPlace.editor.bottom, top.y);
  EXPECT_LE(dlg.lastPlace.editor.bottom, screenH);
}

// The spin editor's held button on the test clock: each poll's wait advances the tick; the
// pointer moves and the button is released at set ticks.
uint64_t g_tick = 0;
uint64_t TestTick() { return g_tick; }
struct HoldScript {
  HWND spin = nullptr;
  struct Move { uint64_t at; POINT to; bool done; };
  std::vector<Move> moves;
  uint64_t releaseAt = 0;
  bool released = false;
  uint64_t peekAt = 0;
  std::string peeked;
};
HoldScript* g_hold = nullptr;

void HoldPause(uint32_t ms) {
  g_tick += ms;
  HoldScript& s = *g_hold;
  for (auto& m : s.moves)
    if (!m.done && g_tick >= m.at) {
      testsupport::MouseMoveTo(s.spin, m.to.x, m.to.y);
      m.done = true;
      AwaitPointer(s.spin, m.to);
    }
  if (s.peekAt && g_tick >= s.peekAt && s.peeked.empty()) {
    char b[32];
    GetWindowTextA(s.spin, b, sizeof b);
    s.peeked = b;
  }
  if (!s.released && g_tick >= s.releaseAt) {
    s.released = true;
    testsupport::MouseRelease(s.spin, 0, 0);
    AwaitRelease();
  }
}

class GridSpinUi : public GridUi {
 protected:
  void SetUp() override {
    GridUi::SetUp();
    ASSERT_EQ(Define({GT_WIDTHS, 5, 5, 0, GT_ATTR, 0x200003}, 2, 2), 1);
    SetForegroundWindow(h);
    GridSetText(h, kGridId, 0, 0, "9");
    ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 0), 1);
    testsupport::PumpMessages(h);
    spin = GetDlgItem(GetDlgItem(h, kGridId), 106);
    ASSERT_NE(spin, nullptr);
    RECT c;
    GetClientRect(spin, &c);
    up = POINT{c.right - 2, c.bottom / 4};
    down = POINT{c.right - 2, c.bottom * 3 / 4};
  }
  void TearDown() override {
    sysclock::SetPauseHook(nullptr);
    CGEdit::SetTickSource(nullptr);
    g_hold = nullptr;
    GridUi::TearDown();
  }
  void Setup(std::vector<GridTag> tags) {
    tags.push_back(SPT_END);
    SendMessageA(spin, SPM_SETUP, 0, reinterpret_cast<LPARAM>(tags.data()));
  }
  std::string Value() {
    char b[32];
    GetWindowTextA(spin, b, sizeof b);
    return b;
  }
  // Holds a button from tick 1000 until `release`, following the script's moves.
  void Hold(POINT at, HoldScript& script, uint64_t release) {
    g_tick = 1000;
    script.spin = spin;
    script.releaseAt = release;
    g_hold = &script;
    CGEdit::SetTickSource(TestTick);
    sysclock::SetPauseHook(HoldPause);
    ASSERT_TRUE(testsupport::MouseMoveTo(spin, at.x, at.y));
    ASSERT_TRUE(testsupport::MousePress(spin, at.x, at.y));
    testsupport::PumpMessages(h);
    EXPECT_TRUE(script.released);
    sysclock::SetPauseHook(nullptr);
  }
  HWND spin = nullptr;
  POINT up{}, down{};
};

TEST_F(GridSpinUi, OpensOverTheCellAndClicksStepInRange) {
  EXPECT_EQ(dlg.lastPlace.kind, 12);
  EXPECT_TRUE(IsWindowVisible(spin));
  EXPECT_EQ(GetFocus(), GetDlgItem(spin, 101));
  EXPECT_EQ(Value(), "    9");  // the cell's display length is the field's width

  Setup({SPT_RANGE, 1, 10, SPT_STEP, 3, SPT_DIGITS, 3});
  EXPECT_EQ(Value(), "  1");  // the start: 0 raised to the minimum
  struct {
    const char* start;
    bool up;
    const char* after;
  } cases[] = {{"9", true, " 10"}, {"10", true, " 10"}, {"2", false, "  1"}, {"5", false, "  2"},
               {"no number", true, "  4"}, {"99", false, "  7"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.start);
    SetWindowTextA(spin, c.start);
    POINT p = c.up ? up : down;
    ASSERT_TRUE(testsupport::MouseClick(spin, p.x, p.y));
    testsupport::PumpMessages(h);
    EXPECT_EQ(Value(), c.after);
  }
  EXPECT_EQ(GetFocus(), GetDlgItem(spin, 101));  // the field has the focus back
  Setup({SPT_RANGE, static_cast<GridTag>(-5), 10, SPT_DIGITS, 4});
  EXPECT_EQ(Value(), "   0");
  SetWindowTextA(spin, "-9");
  EXPECT_EQ(Value(), "  -5");

  // Leaving the cell stores the value.
  SetWindowTextA(spin, "7");
  ASSERT_EQ(GridSetCurCell(h, kGridId, 1, 0), 1);
  EXPECT_EQ(GridGetNumber(h, kGridId, 0, 0), 7);
  EXPECT_GT(dlg.lastPlace.cell.left, 0);  // the spin editor went on to the next cell
}

TEST_F(GridSpinUi, HeldButtonRepeatsFasterAndStopsOffTheButton) {
  Setup({SPT_RANGE, static_cast<GridTag>(-1000), 1000, SPT_DIGITS, 5});
  HoldScript held;
  // Steps at 0, 300 and 600 ms, nine more every 150 ms to 1950, then every 75 ms: 27 more by 4000.
  Hold(up, held, 1000 + 4000);
  EXPECT_EQ(Value(), "   39");

  Setup({SPT_RANGE, static_cast<GridTag>(-1000), 1000, SPT_DIGITS, 5});
  HoldScript slide;
  slide.moves = {{1700, down, false}, {2500, up, false}};
  slide.peekAt = 2400;
  // Three steps; none on the other button; back on it one at once and one every 150 ms.
  Hold(up, slide, 3000);
  EXPECT_EQ(slide.peeked, "    3");
  EXPECT_EQ(Value(), "    7");
}

TEST_F(GridDragUi, Nt3MouseIsPolledOnHitTests) {
  CGrid::SetNt3MouseEmulation(1);
  ASSERT_EQ(Define({GT_WIDTHS, 5, 5, 5, 0, GT_ATTR, 0}, 3, 4), 1);  // no editor covers the cells
  testsupport::PumpMessages(h);
  EXPECT_EQ(SendMessageA(g, WM_NCHITTEST, 0, 0), 0);  // presses never reach the window itself
  SetForegroundWindow(h);
  // The button is polled: each press and release is seen while it lasts.
  auto click = [&](POINT p) {
    ASSERT_TRUE(testsupport::MousePress(g, p.x, p.y));
    testsupport::PumpMessages(h, 20);
    ASSERT_TRUE(testsupport::MouseRelease(g, p.x, p.y));
    testsupport::PumpMessages(h, 20);
  };
  POINT c = At(1, 2);
  click(c);
  EXPECT_EQ(GridGetCurCell(h, kGridId).col, 1u);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 2u);
  POINT d = At(0, 3);
  ASSERT_TRUE(testsupport::MouseMoveTo(g, d.x, d.y));
  testsupport::PumpMessages(h);
  dlg.log.clear();
  click(d);
  click(d);
  EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), GRN_DBLCLK), dlg.log.end()) << testing::PrintToString(dlg.log);
  EXPECT_EQ(GridGetNotifyCell(h, kGridId).row, 3u);

  // A drag ends when the loop sees the button up; no release message is needed.
  ASSERT_EQ(Define({GT_WIDTHS, 5, 5, 5, 0, GT_ATTR, 0x400001}, 3, 4), 1);
  testsupport::PumpMessages(h);
  Drag(At(0, 0), {At(1, 1)}, 2);
  CGrid::SetNt3MouseEmulation(-1);
  EXPECT_EQ(Selected(3, 0, 2), "##./##./.../");
  EXPECT_EQ(dlg.log[dlg.log.size() - 2], GRN_DRAGEND) << testing::PrintToString(dlg.log);
  EXPECT_EQ(GridGetCurCell(h, kGridId).row, 1u);
}

TEST_F(GridUi, ColoursShowInTheCells) {
  ASSERT_EQ(Define({GT_WIDTHS, 6, 6, 6, 0, GT_FIXED, 0, 1, GT_ATTR, 1}, 3, 4), 1);
  struct {
    int col, row;
    COLORREF text, back;
    uint32_t style;
    const char* value;
  } cells[] = {{0, 0, 0xFFFFFF, 0x800000, 0x41, "Header"}, {1, 0, 0xFFFFFF, 0x800000, 0x61, "Centre"},
               {2, 0, 0xFFFFFF, 0x800000, 0x71, "Right"},  {0, 1, 0x0000FF, 0xC0FFC0, 0x01, "red"},
               {1, 2, 0x000000, 0x00FFFF, 0x31, "42"},     {2, 3, 0xFF0000, 0xFFE0E0, 0x21, "mid"}};
  for (auto& c : cells) {
    GridSetStyle(h, kGridId, c.col, c.row, c.style);
    GridSetColors(h, kGridId, c.col, c.row, c.text, c.back);
    GridSetText(h, kGridId, c.col, c.row, c.value);
  }
  HWND g = GetDlgItem(h, kGridId);
  InvalidateRect(g, nullptr, TRUE);
  UpdateWindow(g);
  // Each background fills its cell: sample a pixel near the cell's corner.
  int rowH = GridGetRowHeight(h, kGridId, 0);
  HDC dc = GetDC(g);
  for (auto& c : cells) {
    int x = -1;
    for (int px = 0; px < 400 && x < 0; ++px)
      if (static_cast<int>(GridHitTest(h, kGridId, px, c.row * rowH + 3).col) == c.col) x = px + 2;
    EXPECT_EQ(GetPixel(dc, x, c.row * rowH + 3), c.back) << c.value;
  }
  ReleaseDC(g, dc);
  SetForegroundWindow(h);
  testsupport::PumpMessages(h);
  CreateDirectoryA(VELMORA_BINARY_DIR "/screenshots", nullptr);
  EXPECT_TRUE(testsupport::CaptureWindowPng(h, VELMORA_BINARY_DIR "/screenshots/grid_colours.png"));
  // The open editor takes its cell's background: a pixel right of its text.
  ASSERT_EQ(GridSetCurCell(h, kGridId, 0, 1), 1);
  testsupport::PumpMessages(h);
  HWND edit = GetDlgItem(g, 101);
  ASSERT_TRUE(IsWindowVisible(edit));
  RECT er;
  GetClientRect(edit, &er);
  HDC edc = GetDC(edit);
  EXPECT_EQ(GetPixel(edc, er.right - 2, er.bottom / 2), 0xC0FFC0u);
  ReleaseDC(edit, edc);
}

}  // namespace
