// List views, radio groups, icons, ownerless modeless dialogs and member exchange.
#include <gtest/gtest.h>

#include <string>

#include "platform/classlib/classlib.h"
#include "platform/classlib/tests/example_screen.h"

namespace {

// The radio ids must be consecutive, because CheckedRadio and DDX_Radio step from the first to the
// last.
enum { kName = 10, kBox = 11, kRadio1 = 21, kRadio2 = 22, kRadio3 = 23, kList = 30 };

class CMembersDlg : public CExchangeDialog {
 public:
  std::string name;
  int box = 0, choice = -1;
  // Serves both directions: UpdateData decides by the save flag in dx whether members or controls
  // are overwritten.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, name);
    DDX_Check(dx, kBox, box);
    DDX_Radio(dx, kRadio1, kRadio3, choice);
  }
};

DialogTemplate Template() {
  DialogTemplate t(WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 140, "機種", 9, "ＭＳ ゴシック");
  t.AddControl("Edit", 0, "", kName, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 12);
  t.AddControl("Button", 0, "箱", kBox, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 20, 60, 12);
  // WS_GROUP on the first button opens the group in which automatic radio buttons clear one
  // another. The ids run from 21 to 23 and the tops are 35, 47 and 59 dialog units.
  for (int i = 0; i < 3; ++i)
    t.AddControl("Button", 0, "選", WORD(kRadio1 + i),
                 WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 5,
                 short(35 + 12 * i), 60, 12);
  return t;
}

TEST(ClasslibExchange, MembersToControlsAndBack) {
  DialogTemplate t = Template();
  CMembersDlg dlg;
  // Ownerless and modeless: no parent window at all.
  ASSERT_TRUE(dlg.CreateIndirect(t.Get(), nullptr));
  EXPECT_EQ(dlg.GetParent(), nullptr);
  dlg.name = "ブライトクイル";
  dlg.box = BST_CHECKED;
  dlg.choice = 2;
  // Members set before this call do not show in the controls until they are loaded. Choice 2
  // becomes id 21 + 2 = 23.
  dlg.UpdateData(FALSE);
  EXPECT_EQ(CheckedRadio(&dlg, kRadio1, kRadio3), kRadio3);
  // From here the controls are changed directly, so the following save must bring in three new
  // values. Button 21 is the first of the group and reads back as index 0.
  CheckRadio(&dlg, kRadio1, kRadio3, kRadio1);
  SetDlgItemTextA(dlg.m_hWnd, kName, "変更");
  CheckDlgButton(dlg.m_hWnd, kBox, BST_UNCHECKED);
  dlg.UpdateData(TRUE);
  EXPECT_EQ(dlg.name, "変更");
  EXPECT_EQ(dlg.box, BST_UNCHECKED);
  EXPECT_EQ(dlg.choice, 0);
  // No index: the whole group is cleared, and reads back as none.
  dlg.choice = -1;
  dlg.UpdateData(FALSE);
  // A stray value is put in after loading, so the -1 checked below must come from the cleared
  // buttons and not from what the member held before.
  dlg.choice = 5;
  dlg.UpdateData(TRUE);
  EXPECT_EQ(dlg.choice, -1);
  EXPECT_TRUE(SetWindowIcon(&dlg, IDI_TEST));
  EXPECT_NE(dlg.SendMessage(WM_GETICON, ICON_BIG), 0);
  // An id without an icon fails before any message is sent, so the icon set above stays.
  EXPECT_FALSE(SetWindowIcon(&dlg, 9999));
  dlg.DestroyWindow();
}

TEST(ClasslibExchange, ListViewRowsAndSelection) {
  DialogTemplate t(WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 140, "一覧", 9, "ＭＳ ゴシック");
  CDialog host;
  ASSERT_TRUE(host.CreateIndirect(t.Get(), nullptr));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_SINGLESEL | LVS_SHOWSELALWAYS, RECT{0, 0, 300, 200},
                          &host, kList));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  EXPECT_EQ(list.InsertColumn(0, "機種タイプ", 120), 0);
  EXPECT_EQ(list.InsertColumn(1, "番号", 50), 1);
  const char* names[] = {"ＰＣ－９８２１", "ＰＣ／ＡＴ互換機", "その他"};
  for (int i = 0; i < 3; ++i) {
    // A row has to exist before its second column can be set. InsertItem fills column 0 and
    // SetItemText column 1 with 200 to 202, which is why row 2 reads "202" later.
    ASSERT_EQ(list.InsertItem(i, names[i]), i);
    EXPECT_TRUE(list.SetItemText(i, 1, std::to_string(200 + i).c_str()));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(1, 0), "ＰＣ／ＡＴ互換機");
  EXPECT_EQ(list.GetItemText(2, 1), "202");
  EXPECT_EQ(list.GetSelectedRow(), -1);
  list.SelectRow(2);
  EXPECT_EQ(list.GetSelectedRow(), 2);
  // Moving the selection upwards shows row 0 whether or not row 2 was cleared; the
  // single-selection style allows one selected row in any case.
  list.SelectRow(0);
  EXPECT_EQ(list.GetSelectedRow(), 0);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_EQ(list.GetSelectedRow(), -1);
  host.DestroyWindow();
}

}  // namespace
