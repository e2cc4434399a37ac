// The class library under Wine: a small example screen, the window map, reflection of
// owner-draw messages, pre-translation up the parent chain and templates built in memory.
#include <gtest/gtest.h>

#include <string>

#include "platform/classlib/classlib.h"
#include "platform/classlib/tests/example_screen.h"
#include "testsupport/gui/guidrive.h"

namespace {

// The example screen of docs/classlib.md: a name, a kind and a list; OK hands the name out.
class CExampleDlg : public CDialog {
 public:
  explicit CExampleDlg(CWnd* parent = nullptr) : CDialog(IDD_EXAMPLE, parent) {}
  std::string name;  // out
  int kind = -1;     // out

  // Runs inside the creation of the window, when the controls exist but the modal loop has not
  // started. Entry 1 is selected so that a later kind of 1 differs from the initial -1.
  BOOL OnInitDialog() override {
    kind_.SubclassDlgItem(IDC_KIND, this);
    kind_.AddString("ＣＳＶ");
    kind_.AddString("ＳＤＦ");
    kind_.SetCurSel(1);
    list_.SubclassDlgItem(IDC_LIST, this);
    list_.AddString("一");
    // Called last, so that the test's hook finds the controls attached and filled.
    if (onInit) onInit(this);
    return TRUE;
  }
  void OnOK() override {
    // The name is read on condition that the window map leads from the handle back to this object,
    // so the test's check of the name covers the map as well.
    name = CWnd::FromHandlePermanent(m_hWnd) == this ? GetItemText(IDC_NAME) : "";
    kind = kind_.GetCurSel();
    CDialog::OnOK();
  }
  std::string GetItemText(int id) const {
    char b[256] = {};
    GetDlgItemTextA(m_hWnd, id, b, sizeof b);
    return b;
  }
  void (*onInit)(CExampleDlg*) = nullptr;

 private:
  CComboBox kind_;
  CListBox list_;
};

// The cast keeps bytes from 0x80 up from being sign-extended in wParam.
void PostChars(HWND h, const char* s) {
  for (; *s; ++s) PostMessageA(h, WM_CHAR, static_cast<unsigned char>(*s), 1);
}

TEST(ClasslibExample, TypedNameComesOutAndEnterEndsWithOk) {
  CExampleDlg dlg;
  // The input is posted, not sent, so it waits in the queue until DoModal's loop runs. Enter
  // stands behind the characters and ends the dialog after the edit has received them.
  dlg.onInit = [](CExampleDlg* d) {
    HWND edit = d->GetDlgItem(IDC_NAME);
    PostChars(edit, "abc");
    testsupport::PostKey(VK_RETURN, edit);
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.name, "abc");
  EXPECT_EQ(dlg.kind, 1);
  EXPECT_EQ(dlg.m_hWnd, nullptr);  // the window is gone, the object stays
}

TEST(ClasslibExample, EscEndsWithCancel) {
  CExampleDlg dlg;
  dlg.onInit = [](CExampleDlg* d) { testsupport::PostKey(VK_ESCAPE, d->GetDlgItem(IDC_NAME)); };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Cancel does not go through OnOK, so the name stays as constructed.
  EXPECT_EQ(dlg.name, "");
}

// The object sees its window's first messages and is forgotten when the window goes.
class CCountingWnd : public CWnd {
 public:
  int creates = 0, postNcDestroys = 0;
  // Both messages arrive while CreateEx is still running. Counting two shows that the hook
  // attached the object before WM_NCCREATE.
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_NCCREATE || m == WM_CREATE) ++creates;
    return CWnd::WindowProc(m, w, l);
  }
  void PostNcDestroy() override { ++postNcDestroys; }
};

TEST(ClasslibWindowMap, ObjectFromFirstMessageToDestruction) {
  CCountingWnd w;
  ASSERT_TRUE(w.CreateEx(0, "Static", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  HWND h = w.m_hWnd;
  EXPECT_EQ(w.creates, 2);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), &w);
  // Refused for two reasons: w already has a window, and h already has an object in the map.
  EXPECT_FALSE(w.SubclassWindow(h));  // one object per window
  // Destruction is synchronous: WM_NCDESTROY has been handled when this returns, so the count and
  // the cleared handle can be checked at once.
  w.DestroyWindow();
  EXPECT_EQ(w.postNcDestroys, 1);
  EXPECT_EQ(w.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

class CDrawnButton : public CButton {
 public:
  int draws = 0;
  // The system sends WM_DRAWITEM to the dialog. CWnd::WindowProc there finds this object through
  // hwndItem and offers it the message.
  void DrawItem(DRAWITEMSTRUCT* d) override {
    ++draws;
    FillRect(d->hDC, &d->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
};

class COwnerDrawDlg : public CDialog {
 public:
  COwnerDrawDlg() : CDialog(IDD_OWNERDRAW, nullptr) {}
  CDrawnButton button;
  // The button has to be attached before the dialog is painted, or the drawing message would find
  // no object for it.
  BOOL OnInitDialog() override { return button.SubclassDlgItem(IDC_ODBUTTON, this); }
};

TEST(ClasslibReflection, OwnerDrawReachesTheControlObject) {
  COwnerDrawDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_OWNERDRAW, nullptr));
  // The dialog must be visible and its messages pumped, since drawing requests come with painting.
  dlg.ShowWindow(SW_SHOW);
  UpdateWindow(dlg.m_hWnd);
  testsupport::PumpMessages(dlg.m_hWnd);
  EXPECT_GT(dlg.button.draws, 0);
  dlg.DestroyWindow();
}

// A page embedded in a popup: the page's pre-translation sees keys first, the popup's
// only what the page lets through.
class CKeySpy : public CDialog {
 public:
  int seen = 0;
  bool consume = false;
  BOOL PreTranslateMessage(MSG* m) override {
    // Counts presses of Q alone; consume decides whether the walk ends here or goes on to the
    // parent. Other messages get the usual dialog keys.
    if (m->message == WM_KEYDOWN && m->wParam == 'Q') {
      ++seen;
      return consume;
    }
    return CDialog::PreTranslateMessage(m);
  }
};

TEST(ClasslibPreTranslate, WalksFromTheFocusUpToTheStopWindow) {
  CKeySpy outer, page;
  DialogTemplate t(WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 100, "外", 9, "ＭＳ ゴシック");
  ASSERT_TRUE(outer.CreateIndirect(t.Get(), nullptr));
  std::vector<uint8_t> copy = CopyDialogResource(GetModuleHandleA(nullptr), IDD_PAGE);
  ASSERT_FALSE(copy.empty());
  EXPECT_TRUE(TemplateStyle(copy) & WS_POPUP);
  // A page inside another window has to be a child, not a popup. The style is replaced as a whole,
  // so DS_SETFONT is named again: the bit must agree with the font fields stored in the template.
  SetTemplateStyle(copy, WS_CHILD | WS_VISIBLE | DS_SETFONT);
  ASSERT_TRUE(page.CreateIndirect(copy.data(), &outer));
  EXPECT_EQ(page.GetParent(), outer.m_hWnd);
  EXPECT_TRUE(page.GetStyle() & WS_CHILD);

  HWND edit = page.GetDlgItem(IDC_PAGE_EDIT);
  ASSERT_NE(edit, nullptr);
  // The message is built by hand and given straight to the walk, so neither focus nor the message
  // queue plays a part.
  MSG m{edit, WM_KEYDOWN, 'Q', 0, 0, {}};
  page.consume = true;
  // The edit has no object in the map and is skipped. The page is asked next and takes the key, so
  // the popup's count stays 0.
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(outer.m_hWnd, &m));
  EXPECT_EQ(page.seen, 1);
  EXPECT_EQ(outer.seen, 0);
  // The page now lets the key through, so both are asked: the page counts 2 and the popup 1.
  page.consume = false;
  outer.consume = true;
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(outer.m_hWnd, &m));
  EXPECT_EQ(page.seen, 2);
  EXPECT_EQ(outer.seen, 1);
  // The walk stops at the given window: the popup is not asked.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(page.m_hWnd, &m));
  EXPECT_EQ(outer.seen, 1);
  outer.DestroyWindow();  // takes the page with it
  EXPECT_EQ(page.m_hWnd, nullptr);
}

// A dialog with no resource: built in memory, its button's id comes back from DoModal.
class CMemDlg : public CDialog {
 public:
  // The click is posted, so it is handled in the modal loop, after initialisation is complete.
  BOOL OnInitDialog() override {
    ::PostMessageA(GetDlgItem(42), BM_CLICK, 0, 0);
    return TRUE;
  }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    // Handled ahead of CDialog::OnCommand, which acts on IDOK and IDCANCEL and would leave 42
    // without effect.
    if (LOWORD(w) == 42) {
      EndDialog(42);
      return TRUE;
    }
    return CDialog::OnCommand(w, l);
  }
};

TEST(ClasslibTemplate, InMemoryDialogRunsModally) {
  DialogTemplate t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 100, 60, "メモリ", 9, "ＭＳ ゴシック");
  // The two controls cover both ways to name a class: the button by its predefined atom, the edit
  // by a string.
  t.AddControl(nullptr, 0x0080, "押す(&P)", 42, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 10, 60, 14);
  t.AddControl("Edit", 0, "", 43, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 30, 60, 14);
  CMemDlg dlg;
  // The dialog keeps a pointer into t, so t has to live until DoModal returns.
  dlg.InitModalIndirect(t.Get(), nullptr);
  EXPECT_EQ(dlg.DoModal(), 42);
}

TEST(ClasslibControls, WrappersTalkToTheirControls) {
  DialogTemplate t(WS_POPUP, 0, 0, 0, 200, 100, "", 9, "ＭＳ ゴシック");
  CDialog host;
  // The host has an empty template; the controls are created on it afterwards through their
  // wrappers, and the values set are read back from the real controls.
  ASSERT_TRUE(host.CreateIndirect(t.Get(), nullptr));
  CTabCtrl tab;
  CProgressCtrl bar;
  CComboBox combo;
  CEdit edit;
  ASSERT_TRUE(tab.Create(WS_VISIBLE, RECT{0, 0, 200, 100}, &host, 10));
  ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{0, 0, 100, 10}, &host, 11));
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 100, 80}, &host, 12));
  ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{0, 0, 100, 20}, &host, 13));
  EXPECT_EQ(tab.InsertItem(0, "ＰＴＯＳ"), 0);
  EXPECT_EQ(tab.InsertItem(1, "ＬＡＮＦＩＬＥ"), 1);
  EXPECT_EQ(tab.GetItemCount(), 2);
  tab.SetCurSel(1);
  EXPECT_EQ(tab.GetCurSel(), 1);
  bar.SetRange(0, 200);
  bar.SetPos(150);
  EXPECT_EQ(bar.GetPos(), 150);
  combo.AddString("あ");
  combo.AddString("い");
  combo.SetCurSel(1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.GetCount(), 2);
  edit.SetWindowText("ＡＢＣ");
  EXPECT_EQ(edit.GetWindowText(), "ＡＢＣ");
  // CreateWindowEx does not hand a parent's font to a new control, so equal fonts show that Create
  // passed it on.
  EXPECT_EQ(edit.GetFont(), host.GetFont());
  EXPECT_EQ(edit.GetDlgCtrlID(), 13);
  // Destroying the host takes its child windows along. Each wrapper is detached at its own
  // WM_NCDESTROY, so the destructors find no window left to destroy.
  host.DestroyWindow();
}

TEST(ClasslibFileDialog, FilterBecomesNulSeparatedPairs) {
  // The expected strings contain NULs, so their lengths are given explicitly. In the first case 12
  // characters and a NUL, 5 characters and two closing NULs make 20.
  struct Case {
    const char* filter;
    std::string expect;
  } cases[] = {
      {"Text (*.txt)|*.txt||", std::string("Text (*.txt)\0*.txt\0\0", 20)},
      {"A|*.a|B|*.b", std::string("A\0*.a\0B\0*.b\0\0", 13)},
      {"", std::string("\0\0", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(CFileDialog::SystemFilter(c.filter), c.expect) << c.filter;
}

}  // namespace
