// The program's own controls in a test dialog, driven by keys, mouse and messages: the page
// host, the image buttons and the arrow, the drive strip and its hard-disk list, the counter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/drivepicker.h"
#include "app/shell/controls/imagebtn.h"
#include "app/shell/controls/pagehost.h"
#include "app/shell/controls/reccounter.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/shell/tests/run_test.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

constexpr UINT kMsgProbe = 0x7F00;  // a broadcast of the tests' own

// A page whose replies the test sets: refuse is its answer when asked to leave, answer its reply
// to the probe. Everything but the probe goes on to CDlgBase, so the page otherwise behaves like a
// normal one.
class CTestPage : public CDlgBase {
 public:
  CTestPage(UINT id, CWnd* parent) : CDlgBase(id, parent) {}
  int refuse = 0;
  int probes = 0;
  LRESULT answer = 0;
  int OnQueryLeavePage() override { return refuse; }
  LRESULT OnFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kMsgProbe) {
      ++probes;
      return answer;
    }
    return CDlgBase::OnFrameMessage(message, wParam, lParam);
  }
};

// The dialog under test, which also keeps a record: commands holds the ids of commands with code 0
// in order of arrival, and createdPages has one entry per creation, so a page made twice appears
// twice.
class CCtlDlg : public CDlgBase {
 public:
  CCtlDlg() : CDlgBase(IDD_CTLHOST, nullptr) {}
  CPageHost* host = nullptr;
  CDrivePicker* picker = nullptr;
  CAnimBitmap* arrow = nullptr;
  CImageButton* buttons[6] = {};
  std::vector<int> commands;
  std::vector<UINT> createdPages;
  // An entry is overwritten when its page is made again but not cleared when the page is
  // destroyed; ask the host's PageAt whether a page exists.
  CTestPage* made[3] = {};

  BOOL OnInitDialog() override {
    CDlgBase::OnInitDialog();
    host = new CPageHost(this, IDC_C_HOST);
    host->AddPage(nullptr, IDD_CPAGE1, 0);
    host->AddPage(nullptr, IDD_CPAGE2, 0);
    host->AddPage(nullptr, IDD_CPAGE_EMPTY, 1);  // destroyed on leave
    picker = new CDrivePicker(this, IDC_C_PICKER);
    arrow = new CAnimBitmap(this, IDC_C_ARROW);
    int ids[6] = {IDC_C_FAM1, IDC_C_FAM2, IDC_C_FAM3, IDC_C_DIR1, IDC_C_DIR2, IDC_C_PUSH};
    int bitmaps[6] = {15004, 15005, 15006, 15014, 15015, 15009};
    // The three family buttons form group 1 and the two directions group 2. The push button has -1
    // and releases no other.
    int groups[6] = {1, 1, 1, 2, 2, -1};
    for (int i = 0; i < 6; ++i) buttons[i] = new CImageButton(this, ids[i], bitmaps[i], groups[i], nullptr);
    // Comes after the last control is created, so that none is missing when the list is built.
    BuildFocusList();
    return TRUE;
  }
  CDlgBase* CreateSubPage(UINT id, HWND) override {
    createdPages.push_back(id);
    auto* p = new CTestPage(id, host);
    // Relies on the three page ids being consecutive, with IDD_CPAGE1 the lowest.
    made[id - IDD_CPAGE1] = p;
    return p;
  }
  void OnCtlCommand(int id, int code) override {
    if (code == 0) commands.push_back(id);
  }
};

// Device codes ended by 0, as the drive strip reads them. Assigning a new list may move the
// storage, so a pointer taken earlier must not be used afterwards.
std::vector<uint16_t> g_devices;
const uint16_t* TestDevices() { return g_devices.data(); }
struct DriveModeCall {
  uint16_t a, b, c;
};
std::vector<DriveModeCall> g_modes;
void TestDriveMode(uint16_t a, uint16_t b, uint16_t c) { g_modes.push_back({a, b, c}); }

// The counter's clock in milliseconds. It stands still unless a test moves it, which makes the
// interval checks independent of real time.
uint64_t g_now = 1000;
uint64_t TestTick() { return g_now; }

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    g_devices = {0x90, 0x91, 0x80, 0x181, 0};
    g_modes.clear();
    // Set before the dialog exists, because OnInitDialog already creates the drive strip.
    CDrivePicker::SetDeviceSource(TestDevices, TestDriveMode);
    dlg = new CCtlDlg;
    ASSERT_TRUE(dlg->CreateModeless(IDD_CTLHOST, nullptr));
    dlg->ShowWindow(SW_SHOW);
    SetForegroundWindow(dlg->m_hWnd);
    uitest::Pump();
  }
  void TearDown() override {
    SetKeys(false);
    // TearDown also runs when an ASSERT in SetUp failed, so there may be no window. The device and
    // tick sources are put back only after the window is gone and its messages are handled.
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    uitest::Pump();
    CDrivePicker::SetDeviceSource(nullptr, nullptr);
    SetCounterTickSource(nullptr);
  }
  // Posted key messages do not change the thread's key state, so Shift is written into it
  // directly; 0x80 is the bit that means held down.
  static void SetKeys(bool shift) {
    BYTE k[256];
    GetKeyboardState(k);
    k[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(k);
  }
  void Key(UINT vk, bool shift = false) {
    SetKeys(shift);
    testsupport::PostKey(vk, GetFocus());
    // The key is handled inside Pump, so Shift has to stay set until it returns and is cleared
    // only then.
    uitest::Pump();
    SetKeys(false);
  }
  // Takes client coordinates. Both messages are queued before pumping, so the release is already
  // waiting while the press is handled.
  static void Click(HWND h, int x, int y) {
    PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    uitest::Pump();
  }
  HWND Ctl(int id) { return dlg->GetDlgItem(id); }
  CCtlDlg* dlg = nullptr;
};

// --- page host ---

TEST_F(Controls, PageHostShowsCreatesAndIgnoresWhatItCannotShow) {
  CPageHost* h = dlg->host;
  EXPECT_EQ(h->SendMessage(kMsgShownPageId), IDD_CPAGE1) << "none shown: the first entry's id";
  EXPECT_EQ(h->SendMessage(kMsgShownPageWnd), 0);
  EXPECT_EQ(h->SelectPage(0, 0), 0);
  ASSERT_NE(h->ShownPage(), nullptr);
  EXPECT_EQ(dlg->createdPages, std::vector<UINT>{IDD_CPAGE1});
  HWND shown = reinterpret_cast<HWND>(h->SendMessage(kMsgShownPageWnd));
  EXPECT_EQ(shown, h->ShownPage()->m_hWnd);
  EXPECT_TRUE(IsWindowVisible(shown));
  RECT hr = h->ClientRect(), pr;
  GetWindowRect(shown, &pr);
  // Treats the RECT as two points and moves it from screen to host coordinates, where the margins
  // of 3 and 4 can be compared.
  MapWindowPoints(nullptr, h->m_hWnd, reinterpret_cast<POINT*>(&pr), 2);
  EXPECT_EQ(pr.left, 3);
  EXPECT_EQ(pr.top, 3);
  EXPECT_EQ(pr.right, hr.right - 4);
  EXPECT_EQ(pr.bottom, hr.bottom - 4);
  // The shown index again, and indexes past the table, change nothing.
  for (uint32_t i : {0u, 3u, 100u, 0xFFFEu}) {
    EXPECT_EQ(h->SelectPage(i, 1), 0);
    EXPECT_EQ(h->ShownIndex(), 0u);
  }
  EXPECT_EQ(dlg->createdPages.size(), 1u);
  EXPECT_EQ(h->SelectPageById(IDD_CPAGE2, 0), 0);
  EXPECT_EQ(h->SendMessage(kMsgShownPageId), IDD_CPAGE2);
  EXPECT_FALSE(IsWindowVisible(shown)) << "the page left is hidden, not destroyed";
  EXPECT_TRUE(IsWindow(shown));
  // An unknown id behaves differently from an index past the table: it leaves no page shown
  // instead of keeping the current one.
  EXPECT_EQ(h->SelectPageById(9999, 0), 0);  // no such page: none shown
  EXPECT_EQ(h->ShownIndex(), CPageHost::kNone);
  EXPECT_EQ(h->SelectPage(0, 0), 0);
  EXPECT_EQ(h->ShownPage()->m_hWnd, shown) << "made once, shown again";
}

TEST_F(Controls, PageHostRefusedLeaveKeepsThePage) {
  CPageHost* h = dlg->host;
  h->SelectPage(0, 1);
  CTestPage* first = dlg->made[0];
  ASSERT_NE(first, nullptr);
  first->refuse = 1;
  // The flag 1 makes the host ask the shown page through OnQueryLeavePage. A refusal gives a
  // nonzero result, and the selection stays as it was.
  EXPECT_EQ(h->SelectPage(1, 1), 1);
  EXPECT_EQ(h->ShownIndex(), 0u);
  EXPECT_EQ(h->ShownPage(), first);
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(dlg->made[1], nullptr) << "the next page is not even made";
  // Without the focus flag nobody is asked.
  EXPECT_EQ(h->SelectPage(1, 0), 0);
  EXPECT_EQ(h->ShownIndex(), 1u);
}

TEST_F(Controls, PageHostDestroysAPageMarkedSoWhenLeft) {
  CPageHost* h = dlg->host;
  h->SelectPage(2, 0);
  HWND empty = h->ShownPage()->m_hWnd;
  h->SelectPage(0, 0);
  EXPECT_FALSE(IsWindow(empty));
  EXPECT_EQ(h->PageAt(2), nullptr);
  h->SelectPage(2, 0);
  EXPECT_NE(h->PageAt(2), nullptr);
  // The record reads empty page, first page, empty page. The second entry shows that a new page
  // was made, which a window handle alone could not prove, since handle values can be reused.
  EXPECT_EQ(std::count(dlg->createdPages.begin(), dlg->createdPages.end(), IDD_CPAGE_EMPTY), 2);
}

TEST_F(Controls, PageHostTabAndShiftTabEnterThePage) {
  CPageHost* h = dlg->host;
  h->SelectPage(0, 0);
  HWND e1 = h->ShownPage()->GetDlgItem(IDC_Q_EDIT1), e2 = h->ShownPage()->GetDlgItem(IDC_Q_EDIT2);
  SetFocus(Ctl(IDC_C_BEFORE));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), e1);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), e2);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Ctl(IDC_C_AFTER)) << "out of the page at its end";
  Key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), e2) << "Shift+Tab from the control after: the page's last control";
  Key(VK_TAB, true);
  // Two steps back: the first Shift+Tab goes from e2 to e1, the second leaves the page.
  Key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), Ctl(IDC_C_BEFORE)) << "back out before the host";
}

TEST_F(Controls, PageHostFocusWithoutControlsGoesOn) {
  CPageHost* h = dlg->host;
  h->SelectPage(2, 0);  // a page without a focusable control
  SetFocus(Ctl(IDC_C_BEFORE));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Ctl(IDC_C_AFTER));
  Key(VK_TAB, true);
  EXPECT_EQ(GetFocus(), Ctl(IDC_C_BEFORE));
}

TEST_F(Controls, BroadcastReachesHiddenPagesAndStopsAtTheFirstAnswer) {
  CPageHost* h = dlg->host;
  h->SelectPage(0, 0);
  h->SelectPage(1, 0);  // page 1 now hidden
  CTestPage *a = dlg->made[0], *b = dlg->made[1];
  EXPECT_EQ(dlg->Broadcast(kMsgProbe, 0, 0, nullptr), 0);
  EXPECT_EQ(a->probes, 1);
  EXPECT_EQ(b->probes, 1);
  a->answer = 1;
  // Pages are asked in table order, so the 1 from a comes back before b is reached, though a is
  // the hidden one.
  EXPECT_EQ(dlg->Broadcast(kMsgProbe, 0, 0, nullptr), 1);
  EXPECT_EQ(a->probes, 2);
  EXPECT_EQ(b->probes, 1) << "stopped at the first page that answered";
  // From the host down to its pages only.
  a->answer = 0;
  // With a answering 0 again the probe passes on to b, whose count goes from 1 to 2.
  EXPECT_EQ(h->Broadcast(kMsgProbe, 0, 0, 1), 0);
  EXPECT_EQ(b->probes, 2);
  // The hiding notice hides the shown page.
  EXPECT_EQ(h->Broadcast(kMsgHidingPage, 0, 0, 1), 0);
  EXPECT_EQ(h->ShownIndex(), CPageHost::kNone);
}

// --- image buttons and the arrow ---

TEST_F(Controls, FamilyPressReleasesItsGroupOnly) {
  CImageButton** b = dlg->buttons;
  EXPECT_EQ(b[3]->SendMessage(kMsgPressedInGroup, 2, 0), 0) << "none of the group pressed";
  Click(b[3]->m_hWnd, 5, 5);  // a direction
  // Three presses in two groups: the direction first, then two families. The second family has to
  // release the first and leave the direction alone.
  Click(b[0]->m_hWnd, 5, 5);
  Click(b[1]->m_hWnd, 5, 5);
  EXPECT_FALSE(b[0]->Pressed());
  EXPECT_TRUE(b[1]->Pressed());
  EXPECT_TRUE(b[3]->Pressed()) << "the direction stays pressed";
  EXPECT_EQ(b[4]->SendMessage(kMsgPressedInGroup, 2, 0), IDC_C_DIR1);
  EXPECT_EQ(b[0]->SendMessage(kMsgPressedInGroup, 2, 0), IDC_C_FAM2) << "lParam 0 asks the button's own group";
  // b[0] belongs to group 1 but is up, so this form of the question gives 0 even though b[1] of
  // the same group is down.
  EXPECT_EQ(b[0]->SendMessage(kMsgPressedInGroup, 1, 1), 0);
  EXPECT_EQ(b[1]->SendMessage(kMsgPressedInGroup, 2, 1), 0) << "asked for another group";
  EXPECT_EQ(dlg->commands, (std::vector<int>{IDC_C_DIR1, IDC_C_FAM1, IDC_C_FAM2}));
  // 0x731 to the pressed button commands again.
  b[1]->SendMessage(kMsgPressButton);
  uitest::Pump();
  EXPECT_EQ(dlg->commands.back(), IDC_C_FAM2);
  EXPECT_EQ(dlg->commands.size(), 4u);
  // Look is 0 at rest, 1 under the pointer and 2 while pressed.
  EXPECT_EQ(b[1]->Look(), 2);
}

TEST_F(Controls, ImageButtonKeysAndPushButton) {
  CImageButton** b = dlg->buttons;
  SetFocus(b[2]->m_hWnd);
  Key(VK_SPACE);
  EXPECT_TRUE(b[2]->Pressed());
  // The button is already down, so Enter changes nothing in its state but still sends a second
  // command.
  Key(VK_RETURN);
  EXPECT_EQ(dlg->commands, (std::vector<int>{IDC_C_FAM3, IDC_C_FAM3}));
  SetFocus(b[5]->m_hWnd);
  Key(VK_SPACE);
  EXPECT_FALSE(b[5]->Pressed()) << "a push button comes up with its key";
  EXPECT_TRUE(b[2]->Pressed()) << "group -1 releases nobody";
  EXPECT_EQ(dlg->commands.back(), IDC_C_PUSH);
}

TEST_F(Controls, ImageButtonHoverLookAndLeaving) {
  CImageButton* b = dlg->buttons[5];  // the push button
  // The hover comes only from the message below, while the real pointer is parked in the screen
  // corner. That is what the timer tick finds when it checks whether the pointer is still over the
  // button.
  SetCursorPos(1, 1);
  b->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(b->Look(), 1);
  EXPECT_EQ(b->LastDrawnLook(), 1);
  b->SendMessage(WM_LBUTTONDOWN);
  EXPECT_EQ(b->Look(), 2);
  // The cursor is away from the button: the next tick ends the hover and the press.
  b->SendMessage(WM_TIMER, 100);
  EXPECT_EQ(b->Look(), 0);
  EXPECT_FALSE(b->Pressed());
}

TEST_F(Controls, ImageButtonTakesTheBitmapsSize) {
  RECT r;
  GetClientRect(dlg->buttons[0]->m_hWnd, &r);
  EXPECT_EQ(r.right, 96);
  EXPECT_EQ(r.bottom, 28);
  GetClientRect(dlg->buttons[3]->m_hWnd, &r);
  EXPECT_EQ(r.bottom, 24);
  EXPECT_EQ(GetDlgCtrlID(dlg->buttons[0]->m_hWnd), IDC_C_FAM1);
}

TEST_F(Controls, ArrowWidthAndTimer) {
  CAnimBitmap* a = dlg->arrow;
  RECT r;
  GetClientRect(a->m_hWnd, &r);
  // Multiplied before dividing: in integers 140 / 60 alone would be 2 and lose the fraction.
  EXPECT_EQ(r.right, r.bottom * 140 / 60) << "whatever the template's width";
  EXPECT_TRUE(a->TimerRunning());
  int before = a->StripeOffset();
  // The tick is sent by hand, so the test need not wait for the real timer.
  a->SendMessage(WM_TIMER, 100);
  EXPECT_NE(a->StripeOffset(), before) << "a tick draws a frame";
  a->ShowWindow(SW_HIDE);
  a->SendMessage(WM_TIMER, 100);
  EXPECT_FALSE(a->TimerRunning()) << "hidden: the next tick stops the timer";
  a->ShowWindow(SW_SHOW);
  uitest::Pump();
  EXPECT_TRUE(a->TimerRunning()) << "the first paint starts it again";
}

// --- drive strip ---

TEST_F(Controls, DriveStripLayouts) {
  CDrivePicker* p = dlg->picker;
  // Each button is 40 wide. Any hard disk brings the four buttons HDD0-3, and a second hard-disk
  // code adds SELECT. Above six buttons the strip keeps six slots and gains two arrows of 24: 6 *
  // 40 + 48 = 288.
  struct Case {
    std::vector<uint16_t> codes;
    int32_t noHardDisk;
    int count, width;
  } cases[] = {
      {{0x90, 0x80, 0}, 0, 5, 200},                 // FDD0, HDD0-3, no SELECT
      {{0x90, 0x80, 0x181, 0}, 0, 6, 240},          // two areas: SELECT; six: no arrows
      {{0x90, 0x91, 0x80, 0x181, 0}, 0, 7, 288},    // seven: six slots and arrows
      {{0x90, 0x91, 0x80, 0x181, 0}, 1, 2, 80},     // diskettes only
      {{0}, 0, 0, 0},                               // nothing at all
  };
  for (const Case& c : cases) {
    p->SetDrives(c.noHardDisk, c.codes.data(), 0);
    EXPECT_EQ(p->Count(), c.count);
    RECT r;
    GetClientRect(p->m_hWnd, &r);
    EXPECT_EQ(r.right, c.width) << c.count;
    EXPECT_EQ(r.bottom, c.count ? 24 : 24);
  }
}

TEST_F(Controls, DriveStripSavedPositionOutsideTheButtons) {
  CDrivePicker* p = dlg->picker;
  // The strip has seven buttons, 0 to 6, so 7 is the first position outside. Each of these falls
  // back to the first button, FDD0.
  for (int32_t saved : {-1, 7, 99999}) {
    p->SetDrives(0, g_devices.data(), saved);
    EXPECT_EQ(p->SendMessage(kMsgDriveGetIndex), 0) << saved;
    EXPECT_EQ(p->SendMessage(kMsgDriveGetValue), 0x90) << saved;
  }
  p->SendMessage(kMsgDriveSelectIndex, static_cast<WPARAM>(-1));
  EXPECT_EQ(p->Selected(), 0) << "-1 is ignored";
  p->SendMessage(kMsgDriveSelectIndex, 50);
  EXPECT_EQ(p->Selected(), 0);
  // Buttons 0 and 1 are the diskettes and 2 to 5 the hard disks, so value 2 lands on button 4. An
  // unknown value, as below, goes back to button 0.
  p->SendMessage(kMsgDriveSelectValue, 2);
  EXPECT_EQ(p->Selected(), 4) << "the first button of value 2: HDD2";
  p->SendMessage(kMsgDriveSelectValue, 77);
  EXPECT_EQ(p->Selected(), 0);
}

TEST_F(Controls, DriveStripClicksAndSelectOnce) {
  CDrivePicker* p = dlg->picker;
  p->SetDrives(0, g_devices.data(), 1);  // seven buttons, arrows
  ASSERT_EQ(p->Layout().arrowWidth, 24);
  std::vector<int> before = dlg->commands;
  // 24 skips the left arrow and 40 the first slot, which puts the click 5 pixels into slot 1.
  Click(p->m_hWnd, 24 + 40 + 5, 5);  // the selected button FDD1
  EXPECT_EQ(p->Selected(), 1);
  Click(p->m_hWnd, 24 + 5, 5);  // FDD0
  EXPECT_EQ(p->Selected(), 0);
  // Scroll to SELECT and click it.
  Click(p->m_hWnd, 288 - 5, 5);
  EXPECT_EQ(p->FirstVisible(), 1);
  Click(p->m_hWnd, 24 + 5 * 40 + 5, 5);  // slot 5 = button 6, SELECT
  EXPECT_EQ(p->Selected(), 0) << "SELECT keeps the selection";
  ASSERT_NE(p->HddList(), nullptr);
  // Reading the index changes state: after SELECT it reports -1 a single time, then the kept
  // selection again.
  EXPECT_EQ(p->SendMessage(kMsgDriveGetIndex), -1);
  EXPECT_EQ(p->SendMessage(kMsgDriveGetIndex), 0) << "-1 only once";
  PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  uitest::Pump();
  EXPECT_EQ(p->HddList(), nullptr);
  EXPECT_TRUE(g_modes.empty()) << "Esc chooses nothing";
}

TEST_F(Controls, DriveStripArrowHeldRunsToTheEnd) {
  CDrivePicker* p = dlg->picker;
  g_devices = {0x90, 0x91, 0x92, 0x93, 0x80, 0x181, 0};  // FFFF HHHH S: nine buttons
  p->SetDrives(0, g_devices.data(), 0);
  ASSERT_EQ(p->Count(), 9);
  PostMessageA(p->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(288 - 5, 5));
  // Sent while the button is still down, so scrolling runs on without a real wait. Nine buttons in
  // six slots leave 3 as the last possible first button.
  PostMessageA(p->m_hWnd, WM_TIMER, 999, 0);  // as if held for half a second
  uitest::Pump();
  EXPECT_EQ(p->FirstVisible(), 3) << "on to the end";
  PostMessageA(p->m_hWnd, WM_LBUTTONUP, 0, 0);
  Click(p->m_hWnd, 288 - 5, 5);
  EXPECT_EQ(p->FirstVisible(), 3) << "nothing further right";
  Click(p->m_hWnd, 5, 5);
  EXPECT_EQ(p->FirstVisible(), 2) << "a click moves one";
}

TEST_F(Controls, DriveStripKeysAndHardDiskList) {
  CDrivePicker* p = dlg->picker;
  // Decides which row the list marks when it opens. These settings outlive the test, as TearDown
  // does not restore them.
  PrmOpt(0)->HDD_NO = 0x181;
  PrmOpt(0)->PTOS_HDD = '1';
  p->SetDrives(0, g_devices.data(), 5);  // HDD3
  SetFocus(p->m_hWnd);
  Key(VK_LEFT);
  EXPECT_EQ(p->Selected(), 4);
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // onto SELECT: the list opens, the selection stays
  EXPECT_EQ(p->Selected(), 5);
  ASSERT_NE(p->HddList(), nullptr);
  CDrivePopup* list = p->HddList()->List();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetText(0), "IDE  HDD #0");
  EXPECT_EQ(list->GetText(1), "IDE  HDD #1-1");
  EXPECT_EQ(list->GetCurSel(), 1) << "the row of HDD_NO";
  list->SetCurSel(0);
  // Taking the choice closes the list, stores the row's device code in HDD_NO and calls the
  // drive-mode function once, with that code as its third argument.
  list->SendMessage(kMsgDriveTakeChoice);
  uitest::Pump();
  EXPECT_EQ(p->HddList(), nullptr);
  EXPECT_EQ(PrmOpt(0)->HDD_NO, 0x80);
  ASSERT_EQ(g_modes.size(), 1u);
  EXPECT_EQ(g_modes[0].a, 1);
  EXPECT_EQ(g_modes[0].b, 1);
  EXPECT_EQ(g_modes[0].c, 0x80);
}

TEST_F(Controls, DriveStripReloadsOnlyForStandardData) {
  CDrivePicker* p = dlg->picker;
  g_devices = {0x90, 0};
  p->SetDrives(0, g_devices.data(), 0);
  ASSERT_EQ(p->Count(), 1);
  // The reload message carries no list, so the strip fetches this one through TestDevices. One
  // diskette and the four hard-disk buttons make the 5 expected at the end.
  g_devices = {0x90, 0x80, 0};
  PrmOpt(0)->IBMFLG = '1';
  p->SendMessage(kMsgDriveReload);
  EXPECT_EQ(p->Count(), 1) << "communication data: the strip stays";
  PrmOpt(0)->IBMFLG = '0';
  p->SendMessage(kMsgDriveReload);
  EXPECT_EQ(p->Count(), 5);
}

TEST_F(Controls, DriveStripTellsItsParentWhenLeft) {
  CDrivePicker* p = dlg->picker;
  p->SetDrives(0, g_devices.data(), 0);
  SetFocus(p->m_hWnd);
  // Cleared once the strip has the focus, so that the single command expected below can only come
  // from losing it.
  dlg->commands.clear();
  SetFocus(Ctl(IDC_C_BEFORE));
  uitest::Pump();
  EXPECT_EQ(dlg->commands, std::vector<int>{IDC_C_PICKER});
}

TEST_F(Controls, PictureOfTheDriveStripAndItsList) {
  CDrivePicker* p = dlg->picker;
  p->SetDrives(0, g_devices.data(), 1);  // FDD0 FDD1 HDD0-3 SELECT: arrows
  dlg->host->SelectPage(0, 0);
  SetFocus(p->m_hWnd);
  uitest::Pump();
  ASSERT_EQ(p->Layout().arrowWidth, 24);
  std::string peer = testsupport::BinaryDir() + "/run-peer";
  CreateDirectoryA(peer.c_str(), nullptr);
  auto keep = [&](HWND w, const char* name) {
    // Paints whatever is still pending, so that the picture shows the current state.
    UpdateWindow(w);
    EXPECT_TRUE(testsupport::CaptureWindowPng(w, uitest::ScreenshotPath(std::string(name) + ".png")));
    RECT r;
    GetWindowRect(w, &r);
    // Opened for appending, so both pictures, and those of earlier runs, keep their lines of name,
    // width and height.
    std::ofstream(peer + "/pictures.txt", std::ios::app)
        << name << ".png " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
  };
  keep(dlg->m_hWnd, "drive_strip");
  Click(p->m_hWnd, 288 - 5, 5);
  Click(p->m_hWnd, 24 + 5 * 40 + 5, 5);  // SELECT
  ASSERT_NE(p->HddList(), nullptr);
  CDrivePopup* list = p->HddList()->List();
  EXPECT_EQ(list->GetText(0), "IDE  HDD #0");
  keep(p->HddList()->m_hWnd, "drive_strip_select_list");
  PostMessageA(list->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  uitest::Pump();
}

// --- record counter ---

TEST_F(Controls, CounterRepaintsAtMostOncePerInterval) {
  SetCounterTickSource(TestTick);
  g_now = 5000;
  DialogTemplate t(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 40, "", 9, "ＭＳ ゴシック");
  // 0x0082 is the Windows class atom of a static control. Its six characters give the counter six
  // digits, each 32 by 40, with 4 added in both directions.
  t.AddControl(nullptr, 0x0082, "999999", 8001, WS_CHILD | WS_VISIBLE, 2, 2, 110, 30);
  CDialog host;
  ASSERT_TRUE(host.CreateIndirect(t.Get(), nullptr));
  auto* c = new CRecordCounter(&host, 8001, 15002);
  ASSERT_NE(c->m_hWnd, nullptr);
  RECT r;
  GetClientRect(c->m_hWnd, &r);
  EXPECT_EQ(r.right, 6 * 32 + 4);
  EXPECT_EQ(r.bottom, 40 + 4);
  uitest::Pump();
  // The first paint is counted beforehand, so the checks below measure only repaints asked for by
  // the test.
  int painted = c->Paints();
  c->SetValue(1);
  c->Update();
  EXPECT_EQ(c->Paints(), painted + 1);
  g_now += 199;
  c->SetValue(2);
  c->Update();
  EXPECT_EQ(c->Paints(), painted + 1) << "within 200 ms: no repaint";
  EXPECT_EQ(c->Value(), 2) << "but the value is kept";
  // This is an order, not a number to show: it draws at once, past the interval, and leaves the
  // value at 2.
  c->SetValue(kCounterRedrawNow);
  EXPECT_EQ(c->Paints(), painted + 2) << "drawn at once";
  EXPECT_EQ(c->Value(), 2);
  // The clock is now at 5200, 200 after the repaint at 5000. The forced drawing at 5199 did not
  // restart the interval, or this update would be held back.
  g_now += 1;
  c->SetValue(3);
  c->Update();
  EXPECT_EQ(c->Paints(), painted + 3) << "200 ms after the last request";
  c->SetInterval(1000);
  // Only 500 of the new 1000 ms have passed, so the update is held back; under the old interval it
  // would have been drawn.
  g_now += 500;
  c->SetValue(4);
  c->Update();
  EXPECT_EQ(c->Paints(), painted + 3);
  host.DestroyWindow();
}

}  // namespace
