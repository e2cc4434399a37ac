// The framework's keyboard behaviour with posted keys, checking where the focus goes: a
// radio group as one stop, arrows in edit, combo and list boxes, Tab out of an embedded
// page, Alt mnemonics across pages, Enter as IDOK with the focused control's id, Esc in a
// page. Also the small string helpers.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/framework/strhelp.h"
#include "app/shell/tests/framework_test.h"
#include "testsupport/gui/guidrive.h"

namespace {

class CPage : public CTabPageDlg {
 public:
  CPage() : CTabPageDlg(IDD_KPAGE, nullptr) {}
  std::vector<int> commands;
  int cancels = 0;
  void OnCtlCommand(int id, int code) override {
    if (code == 0) commands.push_back(id);
  }
  void OnCancel() override {
    ++cancels;
    CTabPageDlg::OnCancel();
  }
};

class CKeysDlg : public CDlgBase {
 public:
  CKeysDlg() : CDlgBase(IDD_KEYS, nullptr) {}
  std::vector<int> notifies, stores, commands;
  int oks = 0, cancels = 0;
  BOOL OnInitDialog() override {
    HWND tab = GetDlgItem(IDC_K_TAB);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("頁");
    ::SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    CComboBox combo;
    combo.SubclassDlgItem(IDC_K_COMBO, this);
    combo.AddString("あ");
    combo.AddString("い");
    combo.AddString("う");
    combo.SetCurSel(0);
    combo.UnsubclassWindow();
    for (const char* s : {"一", "二", "三"}) ::SendMessageA(GetDlgItem(IDC_K_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ::SendMessageA(GetDlgItem(IDC_K_LIST), LB_SETCURSEL, 0, 0);
    return CDlgBase::OnInitDialog();
  }
  void OnCtlNotify(int id, int code) override { notifies.push_back(id); }
  void StoreCtl(int id, int code) override { stores.push_back(id); }
  void OnCtlCommand(int id, int code) override { commands.push_back(id); }
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
};

class FrameworkKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg = new CKeysDlg;
    ASSERT_TRUE(dlg->CreateModeless(IDD_KEYS, nullptr));
    HWND tab = dlg->GetDlgItem(IDC_K_TAB);
    page = new CPage;
    // The page sits in the tab control, as the tab pages of the screens do.
    ASSERT_TRUE(CreatePageIn(tab));
    dlg->ShowWindow(SW_SHOW);
    SetForegroundWindow(dlg->m_hWnd);
    uitest::Pump();
  }
  bool CreatePageIn(HWND tab) {
    CWnd holder;
    holder.m_hWnd = tab;  // only to name the parent
    BOOL ok = page->CreateAsChild(IDD_KPAGE, &holder);
    holder.m_hWnd = nullptr;
    if (!ok) return false;
    RECT r;
    GetClientRect(tab, &r);
    ::SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    ::SetWindowPos(page->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_SHOWWINDOW);
    return true;
  }
  void TearDown() override {
    SetKeys(false, false);
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();  // modeless: deletes itself and the page
    uitest::Pump();
  }
  static void SetKeys(bool shift, bool ctrl) {
    BYTE k[256];
    GetKeyboardState(k);
    k[VK_SHIFT] = shift ? 0x80 : 0;
    k[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(k);
  }
  HWND Ctl(int id) { return dlg->GetDlgItem(id); }
  HWND PageCtl(int id) { return page->GetDlgItem(id); }
  void Key(UINT vk, bool shift = false) {
    SetKeys(shift, false);
    testsupport::PostKey(vk, GetFocus());
    uitest::Pump();
    SetKeys(false, false);
  }
  CKeysDlg* dlg = nullptr;
  CPage* page = nullptr;
};

TEST_F(FrameworkKeys, FrameworkDialogAnswersAndFocusOrder) {
  EXPECT_EQ(static_cast<uint32_t>(::SendMessageA(dlg->m_hWnd, kMsgIsFrameDialog, 0, 0)), 0x80706050u);
  EXPECT_EQ(::SendMessageA(Ctl(IDC_K_NAME), kMsgIsFrameDialog, 0, 0), 0);
  // The radios share one group number; the controls around them have none.
  int r1 = -1;
  for (int i = 0; i < dlg->FocusCount(); ++i)
    if (dlg->FocusId(i) == IDC_K_R1) r1 = i;
  ASSERT_GE(r1, 1);
  EXPECT_EQ(dlg->GroupOf(r1 - 1), 0);
  EXPECT_NE(dlg->GroupOf(r1), 0);
  EXPECT_EQ(dlg->GroupOf(r1 + 1), dlg->GroupOf(r1));
  EXPECT_EQ(dlg->GroupOf(r1 + 2), dlg->GroupOf(r1));
  EXPECT_EQ(dlg->GroupOf(r1 + 3), 0);
  EXPECT_TRUE(dlg->IsInFocusList(IDC_K_TAB));
  EXPECT_FALSE(dlg->IsInFocusList(IDC_P_EDIT1));  // the page keeps its own
}

TEST_F(FrameworkKeys, RadioGroupIsOneTabStop) {
  ::SendMessageA(Ctl(IDC_K_R2), BM_SETCHECK, BST_CHECKED, 0);
  SetFocus(Ctl(IDC_K_NAME));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_R2));  // enters at the checked button
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_EDIT));  // and leaves the group
  Key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_R2));
  for (int id : {IDC_K_R1, IDC_K_R2, IDC_K_R3}) ::SendMessageA(Ctl(id), BM_SETCHECK, BST_UNCHECKED, 0);
  SetFocus(Ctl(IDC_K_NAME));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_R1));  // none checked: the first
}

TEST_F(FrameworkKeys, ArrowsInEditComboAndListBoxes) {
  SetFocus(Ctl(IDC_K_EDIT));
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_COMBO));  // Down in an edit moves on
  Key(VK_UP);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_EDIT));   // Up moves back
  SetFocus(Ctl(IDC_K_COMBO));
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_LIST));   // a closed combo box moves on
  SetFocus(Ctl(IDC_K_COMBO));
  ::SendMessageA(Ctl(IDC_K_COMBO), CB_SHOWDROPDOWN, TRUE, 0);
  uitest::Pump();
  ASSERT_TRUE(::SendMessageA(Ctl(IDC_K_COMBO), CB_GETDROPPEDSTATE, 0, 0));
  testsupport::PostKey(VK_DOWN, Ctl(IDC_K_COMBO));
  uitest::Pump();
  EXPECT_TRUE(GetFocus() == Ctl(IDC_K_COMBO) || IsChild(Ctl(IDC_K_COMBO), GetFocus()) ||
              ::SendMessageA(Ctl(IDC_K_COMBO), CB_GETDROPPEDSTATE, 0, 0))
      << "an open combo box keeps the key";
  ::SendMessageA(Ctl(IDC_K_COMBO), CB_SHOWDROPDOWN, FALSE, 0);
  SetFocus(Ctl(IDC_K_LIST));
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_LIST));   // a list box keeps the key
  EXPECT_EQ(::SendMessageA(Ctl(IDC_K_LIST), LB_GETCURSEL, 0, 0), 1);
}

TEST_F(FrameworkKeys, TabWalksOutOfTheEmbeddedPage) {
  SetFocus(PageCtl(IDC_P_EDIT2));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_AFTER));  // the control after the tab control
  SetFocus(PageCtl(IDC_P_EDIT1));
  Key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), Ctl(IDC_K_TAB));    // back to the tab control
  SetFocus(PageCtl(IDC_P_EDIT1));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), PageCtl(IDC_P_START));  // inside the page: its own order
}

TEST_F(FrameworkKeys, AltMnemonicClicksAButtonOnTheEmbeddedPage) {
  SetFocus(Ctl(IDC_K_NAME));
  HWND focus = GetFocus();
  UINT scan = MapVirtualKeyA('S', 0);
  PostMessageA(focus, WM_SYSKEYDOWN, 'S', 1 | (scan << 16) | (1u << 29));
  PostMessageA(focus, WM_SYSKEYUP, 'S', 1 | (scan << 16) | (1u << 29) | (3u << 30));
  uitest::Pump();
  EXPECT_EQ(GetFocus(), PageCtl(IDC_P_START));
  EXPECT_EQ(page->commands, std::vector<int>{IDC_P_START});
}

TEST_F(FrameworkKeys, EnterArrivesAsOkWithTheFocusedControl) {
  SetFocus(Ctl(IDC_K_EDIT));
  dlg->notifies.clear();
  dlg->stores.clear();
  dlg->commands.clear();
  Key(VK_RETURN);
  EXPECT_EQ(dlg->oks, 1);
  EXPECT_EQ(dlg->notifies, std::vector<int>{IDC_K_EDIT});
  EXPECT_EQ(dlg->stores, std::vector<int>{IDC_K_EDIT});
  EXPECT_EQ(dlg->commands, std::vector<int>{IDC_K_EDIT});
}

TEST_F(FrameworkKeys, EscInAPageRunsTheOuterDialogsHandling) {
  SetFocus(PageCtl(IDC_P_EDIT1));
  Key(VK_ESCAPE);
  EXPECT_EQ(dlg->cancels, 1);
  EXPECT_EQ(page->cancels, 0);
  EXPECT_TRUE(IsWindow(page->m_hWnd));
  EXPECT_TRUE(IsWindowVisible(page->m_hWnd));
}

// Every framework dialog tells its owner that it is the current one.
TEST(Framework, DialogAnnouncesItselfToItsOwner) {
  struct Owner : CWnd {
    HWND announced = nullptr;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == kMsgCurrentDialog) announced = reinterpret_cast<HWND>(l);
      return CWnd::WindowProc(m, w, l);
    }
  } owner;
  ASSERT_TRUE(owner.CreateEx(0, "Static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
  struct Probe : CDlgBase {
    explicit Probe(CWnd* p) : CDlgBase(IDD_PROBEINPUT, p) {}
    HWND self = nullptr;
    BOOL OnInitDialog() override {
      self = m_hWnd;
      PostMessage(WM_COMMAND, IDCANCEL);
      return CDlgBase::OnInitDialog();
    }
  } probe(&owner);
  EXPECT_EQ(probe.DoModal(), IDCANCEL);
  EXPECT_NE(probe.self, nullptr);
  EXPECT_EQ(owner.announced, probe.self);
  owner.DestroyWindow();
}

TEST(StringHelpers, HasTextAndTrailingHex) {
  EXPECT_EQ(StrHasText("  a"), 1);
  EXPECT_EQ(StrHasText("   "), 0);
  EXPECT_EQ(StrHasText(""), 0);
  EXPECT_EQ(StrHasText("\t"), 1);  // only the blank counts as blank
  struct {
    const char* text;
    long value;
  } hex[] = {{"1A", 26}, {"X1F", 31}, {"1a", 0}, {"", 0}, {"FFFF", 0xFFFF}, {"G10", 16}};
  for (const auto& h : hex) EXPECT_EQ(HexToLong(h.text), h.value) << h.text;
}

}  // namespace
