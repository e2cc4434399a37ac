// The GRID in a framework screen: keys go through the framework's message translation
// first, as in the program's own loop.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/tools/grid/grid.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/grid/tests/grid_ui_test.h"
#include "testsupport/gui/guidrive.h"

namespace {

constexpr int kGrid = IDC_GRIDSCREEN_GRID;

class CGridScreen : public CDlgBase {
 public:
  CGridScreen() : CDlgBase(IDD_GRIDSCREEN, nullptr) {}
  CGrid grid;
  std::vector<int> log;
  bool appendOnOverflow = false;
  int cancels = 0;
  BOOL OnInitDialog() override {
    grid.SubclassDlgItem(kGrid, this);
    return CDlgBase::OnInitDialog();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kGrid && lParam == reinterpret_cast<LPARAM>(grid.m_hWnd)) {
      int code = HIWORD(wParam);
      if (code != GRN_PLACEEDIT) log.push_back(code);
      if (code == GRN_ROWOVERFLOW && appendOnOverflow) GridInsertRows(m_hWnd, kGrid, -1, 1);
      return TRUE;
    }
    return CDlgBase::OnCommand(wParam, lParam);
  }
  void OnCancel() override { ++cancels; }
};

// The program's loop: every message passes the framework's translation first.
void Pump() {
  DWORD start = GetTickCount(), last = start;
  for (;;) {
    MSG m;
    bool any = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (!CWnd::WalkPreTranslateTree(nullptr, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    DWORD now = GetTickCount();
    if (any) last = now;
    if (now - last >= 50 || now - start >= 2000) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

class GridScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg = new CGridScreen;
    ASSERT_TRUE(dlg->CreateModeless(IDD_GRIDSCREEN, nullptr));
    h = dlg->m_hWnd;
    dlg->ShowWindow(SW_SHOW);
    SetForegroundWindow(h);
    Pump();
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();  // modeless: deletes itself
    Pump();
  }
  void Define(std::vector<GridTag> tags, int cols, int rows) {
    tags.push_back(GT_END);
    GridDefinition def{GridCellWord(cols, rows), tags.data()};
    ASSERT_EQ(SendDlgItemMessageA(h, kGrid, GRM_DEFINE, 0, reinterpret_cast<LPARAM>(&def)), 1);
  }
  void Key(UINT vk) {
    testsupport::PostKey(vk, GetFocus());
    Pump();
  }
  GridPair Cur() { return GridGetCurCell(h, kGrid); }
  CGridScreen* dlg = nullptr;
  HWND h = nullptr;
};

TEST_F(GridScreen, KeysInAFrameworkScreen) {
  Define({GT_WIDTHS, 5, 5, 5, 0}, 3, 2);
  ASSERT_EQ(GridSetCurCell(h, kGrid, 0, 0), 1);
  Pump();
  HWND edit = GetDlgItem(GetDlgItem(h, kGrid), 101);
  ASSERT_EQ(GetFocus(), edit);
  struct {
    UINT key;
    unsigned col, row;
  } walk[] = {
      {VK_RETURN, 1, 0},  // one press, one move
      {VK_DOWN, 1, 1},    // the arrows stay with the GRID's edit
      {VK_UP, 1, 0},
      {VK_RIGHT, 2, 0},
      {VK_RETURN, 0, 1},  // wrap to the next row
  };
  for (auto& w : walk) {
    Key(w.key);
    EXPECT_EQ(Cur().col, w.col) << w.key;
    EXPECT_EQ(Cur().row, w.row) << w.key;
  }
  // The Ctrl letters arrive as their keys through the framework's translation too.
  ASSERT_EQ(GridSetCurCell(h, kGrid, 1, 0), 1);
  Pump();
  PostMessageA(GetFocus(), WM_CHAR, 0x18, 1);  // Ctrl+X: Down
  Pump();
  EXPECT_EQ(Cur().row, 1u);
  PostMessageA(GetFocus(), WM_CHAR, 0x05, 1);  // Ctrl+E: Up
  Pump();
  EXPECT_EQ(Cur().row, 0u);
  EXPECT_EQ(Cur().col, 1u);
  // The last cell's Enter overflows; the screen appends a row and the walk goes on in it.
  dlg->appendOnOverflow = true;
  ASSERT_EQ(GridSetCurCell(h, kGrid, 2, 1), 1);
  dlg->log.clear();
  Key(VK_RETURN);
  EXPECT_EQ(dlg->log, (std::vector<int>{GRN_KEY, GRN_ROWOVERFLOW, GRN_CHANGING, GRN_CHANGED}));
  EXPECT_EQ(Cur().row, 2u);
  EXPECT_EQ(Cur().col, 0u);

  Key(VK_ESCAPE);
  EXPECT_EQ(dlg->cancels, 1);
  // Tab belongs to the framework: it moves the focus to the next control.
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(h, IDC_GRIDSCREEN_EDIT));
}

TEST_F(GridScreen, EnterGoesDownInRowMode) {
  Define({GT_WIDTHS, 5, 5, 0, GT_ENTERMODE, 0x1000}, 2, 2);
  ASSERT_EQ(GridSetCurCell(h, kGrid, 0, 0), 1);
  Pump();
  Key(VK_RETURN);
  EXPECT_EQ(Cur().row, 1u);
  Key(VK_RETURN);  // past the last row: row 0 of the next column
  EXPECT_EQ(Cur().col, 1u);
  EXPECT_EQ(Cur().row, 0u);
}

}  // namespace
