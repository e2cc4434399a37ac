// The main dialog and its pages on the screen: the buttons and pages a saved job code and
// every kind of menu command choose, the checks before a run, and pictures of the pages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/shell/controls/ctlmsg.h"
#include "app/shell/controls/drivepicker.h"
#include "app/shell/main/jobtables.h"
#include "app/shell/main/maindlg.h"
#include "app/shell/main/tabs.h"
#include "app/shell/main/tabcond.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "engine/formats/access/accessdb.h"
#include "engine/core/xfm.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

const uint16_t* TwoDiskettes() {
  static const uint16_t list[] = {0x90, 0x91, 0};
  return list;
}
void NoDriveMode(uint16_t, uint16_t, uint16_t) {}
struct HelpCall {
  UINT command;
  uintptr_t data;
};
std::vector<HelpCall> g_help;
int NoHelp(HWND, const char*, UINT command, uintptr_t data) {
  g_help.push_back({command, data});
  return 1;
}

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

// Takes the picture `name` of `w` and lists it with the window's size in pages_pictures.txt,
// for PIL to open afterwards (ctest shell_pages_pictures_peer).
bool Picture(HWND w, const std::string& name) {
  static bool first = true;
  if (!testsupport::CaptureWindowPng(w, uitest::ScreenshotPath(name))) return false;
  RECT r;
  GetWindowRect(w, &r);
  std::ofstream(testsupport::BinaryDir() + "/pages_pictures.txt", first ? std::ios::trunc : std::ios::app)
      << name << " " << (r.right - r.left) << " " << (r.bottom - r.top) << "\n";
  first = false;
  return true;
}
int PressedOf(HWND dlg, int member) { return static_cast<int>(SendMessageA(Item(dlg, member), kMsgPressedInGroup, 0, 0)); }
std::string TextOf(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

bool ClickButton(HWND dlg, const char* text) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (TextOf(c) == text) {
      SendMessageA(c, BM_CLICK, 0, 0);
      return true;
    }
  return false;
}

// Closes every other visible window of this thread that pops up, noting its title.
struct PopupCloser {
  static HWND keep;
  static std::vector<std::string> seen;
  static std::vector<HWND> windows;
  static BOOL CALLBACK Each(HWND h, LPARAM) {
    if (h != keep && IsWindowVisible(h) && (GetWindowLongA(h, GWL_STYLE) & WS_POPUP)) {
      for (HWND w : windows)
        if (w == h) return TRUE;  // closing already
      windows.push_back(h);
      seen.push_back(TextOf(h));
      PostMessageA(h, WM_CLOSE, 0, 0);
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), Each, 0); }
  explicit PopupCloser(HWND main) {
    keep = main;
    seen.clear();
    windows.clear();
    timer = SetTimer(nullptr, 0, 100, Tick);
  }
  ~PopupCloser() { KillTimer(nullptr, timer); }
  UINT_PTR timer;
};
HWND PopupCloser::keep;
std::vector<std::string> PopupCloser::seen;
std::vector<HWND> PopupCloser::windows;

class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CDrivePicker::SetDeviceSource(TwoDiskettes, NoDriveMode);
    pages::TabConditions c;
    pages::SetTabConditions(&c);
    SetHelpFn(NoHelp);
    std::memset(PrmMain(0), 0, sizeof(qbnprm_s));
    PrmMain(0)->rawFddIo = 1;
    PrmMain(0)->osKind = 4;
    PrmMain(0)->ID = 0x90;
    PrmOpt(0)->IBMFLG = '0';
  }
  void TearDown() override {
    Close();
    pages::SetTabConditions(nullptr);
    SetHelpFn(nullptr);
  }
  HWND Open(uint32_t pg, bool comm) {
    Close();
    PrmMain(0)->PG = pg;
    PrmOpt(0)->IBMFLG = comm ? '1' : '0';
    pages::TabConditions tc;
    tc.comm = comm;
    tc.dao = dao_;
    pages::SetTabConditions(&tc);
    dlg_ = new CMainDlg(nullptr);
    EXPECT_TRUE(dlg_->CreateModeless(100, nullptr));
    ShowWindow(dlg_->m_hWnd, SW_SHOW);
    uitest::Pump(80);
    return dlg_->m_hWnd;
  }
  void Close() {
    if (dlg_ && IsWindow(dlg_->m_hWnd)) DestroyWindow(dlg_->m_hWnd);  // the object deletes itself
    dlg_ = nullptr;
    uitest::Pump(20);
  }
  // The container shown, and the page its PC-side tab (or the utility tab) selects.
  uint32_t Container() { return static_cast<uint32_t>(SendMessageA(Item(dlg_->m_hWnd, 10800), kMsgShownPageId, 0, 0)); }
  HWND ContainerWnd() { return reinterpret_cast<HWND>(SendMessageA(Item(dlg_->m_hWnd, 10800), kMsgShownPageWnd, 0, 0)); }
  uint32_t Selected(HWND page, uint32_t tab) {
    HWND t = page ? Item(page, static_cast<int>(tab)) : nullptr;
    return t ? static_cast<uint32_t>(SendMessageA(t, kMsgShownPageId, 0, 0)) : 0;
  }
  uint32_t SelectedFormat() {
    uint32_t c = Container();
    if (c == 1021) {
      HWND util = reinterpret_cast<HWND>(SendMessageA(Item(ContainerWnd(), 4020), kMsgShownPageWnd, 0, 0));
      return Selected(ContainerWnd(), 4020) * 10000 + Selected(util, pages::FormatTabOf(Selected(ContainerWnd(), 4020)));
    }
    return Selected(ContainerWnd(), pages::FormatTabOf(c));
  }
  CMainDlg* dlg_ = nullptr;
  bool dao_ = true;
};

TEST_F(MainDialogTest, SavedJobCodeChoosesButtonsAndPages) {
  struct Case {
    uint32_t pg;
    bool comm;
    int dir, family;
    uint32_t container, selected;
  };
  const Case cases[] = {
      {0, false, 10808, 0, 0xFFFF, 0},
      {0x83000005u, false, 10809, 10803, 1006, 1604},
      {0x83000005u, true, 10809, 10803, 1016, 1604},
      {0x06000023u, true, 10809, 0, 0xFFFF, 0},
      {0x0600002Au, false, 10809, 10806, 1021, 2050 * 10000 + 2109},
      {0x87100006u, false, 10808, 10810, 1023, 1107},
      {0x82100006u, false, 10808, 10802, 1003, 1307},
  };
  for (const Case& c : cases) {
    HWND d = Open(c.pg, c.comm);
    EXPECT_EQ(PressedOf(d, 10808), c.dir) << std::hex << c.pg;
    EXPECT_EQ(PressedOf(d, 10801), c.family) << std::hex << c.pg;
    if (c.container == 0xFFFF) {
      EXPECT_EQ(ContainerWnd(), nullptr) << std::hex << c.pg;  // the page area stays empty
    } else {
      EXPECT_EQ(Container(), c.container) << std::hex << c.pg;
    }
    if (c.selected) {
      EXPECT_EQ(SelectedFormat(), c.selected) << std::hex << c.pg;
    }
    bool enabled = IsWindowEnabled(Item(d, 7001)) != 0;
    EXPECT_EQ(enabled, c.family != 0) << std::hex << c.pg;
    EXPECT_EQ(TextOf(Item(d, 7001)), c.family == 10806 ? "処理開始(&S)" : "変換開始(&S)");
  }
}

// Menu commands, from the menu, the page lists and the job codes: pressed buttons, the
// container shown, its selected page and the job code the pages give.
TEST_F(MainDialogTest, MenuCommandsMoveToTheirJob) {
  struct Case {
    uint32_t cmd;
    bool comm;
    int dir, family;
    uint32_t container, selected, code;
  };
  const Case cases[] = {
      {16001, false, 10808, 10801, 1001, 1102, 0x81100001u},
      {16009, false, 10808, 10801, 1001, 1110, 0x81100009u},
      {16009, true, 10808, 10801, 1011, 1102, 0x81100001u},  // no format page for communication data
      {16005, true, 10808, 10801, 1011, 1106, 0x81100005u},
      {16016, false, 10808, 10802, 1003, 1308, 0x82100007u},
      {16019, false, 10808, 10803, 1005, 1504, 0x83100005u},
      {16021, false, 10808, 10804, 1007, 1703, 0x8410000Bu},
      {16023, false, 10808, 10805, 1009, 1900, 0x8510000Du},
      {16023, true, 10808, 10805, 1019, 1903, 0x8510000Eu},  // BASIC only
      {16024, false, 10808, 10805, 1009, 1902, 0x8510000Eu},
      {16025, false, 10809, 10801, 1002, 1202, 0x81000001u},
      {16032, false, 10809, 10801, 1002, 1209, 0x81000008u},
      {16033, false, 10809, 10801, 1002, 1210, 0x81000009u},
      {16038, true, 10809, 10802, 1014, 1406, 0x82000005u},
      {16042, false, 10809, 10803, 1006, 1603, 0x83000002u},
      {16045, false, 10809, 10804, 1008, 1803, 0x8400000Cu},
      {16046, false, 10809, 10804, 1008, 1804, 0x84000008u},
      {16048, false, 10809, 10805, 1010, 2002, 0x8500000Eu},
      {16083, false, 10808, 10810, 1023, 1102, 0x87100001u},
      {16090, true, 10808, 10810, 1024, 2703, 0x8710000Fu},
      {16052, false, 10809, 10806, 1021, 2050 * 10000 + 2103, 0x06000024u},
      {16057, false, 10809, 10806, 1021, 2050 * 10000 + 2108, 0x06000029u},
      {16061, false, 10809, 10806, 1021, 2051 * 10000 + 2202, 0x06000043u},
      {16068, true, 10809, 10806, 1021, 2052 * 10000 + 2304, 0x06000065u},
  };
  for (const Case& c : cases) {
    HWND d = Open(0, c.comm);
    SendMessageA(d, WM_COMMAND, c.cmd, 0);
    uitest::Pump(60);
    EXPECT_EQ(PressedOf(d, 10808), c.dir) << c.cmd;
    EXPECT_EQ(PressedOf(d, 10801), c.family) << c.cmd;
    EXPECT_EQ(Container(), c.container) << c.cmd;
    EXPECT_EQ(SelectedFormat(), c.selected) << c.cmd;
    EXPECT_EQ(dlg_->QueryJobCode(), c.code) << c.cmd;
  }
}

TEST_F(MainDialogTest, DirectionFollowsAndYear2000StaysOneWay) {
  HWND d = Open(0x81100005u, false);
  SendMessageA(Item(d, 10809), kMsgPressButton, 0, 0);
  uitest::Pump();
  EXPECT_EQ(Container(), 1002u);
  SendMessageA(Item(d, 10810), kMsgPressButton, 0, 0);
  uitest::Pump();
  EXPECT_EQ(Container(), 1023u);
  EXPECT_EQ(PressedOf(d, 10808), 10808);
  SendMessageA(Item(d, 10809), kMsgPressButton, 0, 0);
  uitest::Pump();
  EXPECT_EQ(Container(), 1023u);  // pressed again: one direction only
  EXPECT_EQ(PressedOf(d, 10808), 10808);
}

// A fault the check finds is shown and its control gets the focus; nothing runs.
TEST_F(MainDialogTest, CheckBeforeARunFocusesTheFaultyControl) {
  struct Case {
    uint32_t pg;
    void (*spoil)(qbnprm_s*);
    const char* title;
    int focus;
  };
  // The engine checks the drive against the volume library's list first; under the test
  // prefix that list holds none of the pages' diskettes, so the drive is the fault shown.
  const Case cases[] = {
      {0x81100005u, [](qbnprm_s* p) { std::strcpy(p->IF, "CUSTMAST"); p->ID = 0x97; }, "Message (285)", 5000},
      {0x82100005u, [](qbnprm_s* p) { p->FD = 0x97; }, "Message (285)", 5100},
  };
  for (const Case& c : cases) {
    HWND d = Open(c.pg, false);
    c.spoil(PrmMain(0));
    // Reload the pages from the spoiled blocks before the press.
    for (int id : {5000, 5001, 5002, 5100}) dlg_->Broadcast(kMsgReloadCtl, static_cast<WPARAM>(id), 0, nullptr);
    PopupCloser closer(d);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(7001, BN_CLICKED), reinterpret_cast<LPARAM>(Item(d, 7001)));
    uitest::Pump(80);
    // The message, and no start dialog or run (the system's own box about the missing
    // diskette drive may come beside it).
    bool message = false;
    for (const std::string& t : PopupCloser::seen) {
      message = message || t == c.title;
      EXPECT_TRUE(t == c.title || t == "エラー") << t;
    }
    EXPECT_TRUE(message) << c.title;
    HWND focus = GetFocus();
    EXPECT_EQ(focus ? GetDlgCtrlID(focus) : 0, c.focus) << c.title;
  }
}

TEST_F(MainDialogTest, CloseBoxSavesTheJobCodeOnce) {
  HWND d = Open(0x82100006u, false);
  uitest::OnDialog("終了確認", [](HWND box) { ClickButton(box, "はい(&Y)"); });
  PostMessageA(d, WM_CLOSE, 0, 0);
  uitest::Pump(100);
  std::ifstream f(PrmStoreGet()->Path(), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), kPrmFileSize);
  uint32_t pg;
  std::memcpy(&pg, bytes.data() + 2 + offsetof(qbnprm_s, PG), 4);
  EXPECT_EQ(pg, 0x82100006u);
  EXPECT_FALSE(PrmStoreGet()->WillSaveAtExit());
}

// Pictures of the main dialog for every family and direction, after its texts are checked.
TEST_F(MainDialogTest, Screenshots) {
  const std::pair<uint32_t, const char*> shots[] = {
      {0x81100005u, "main_ptos_to_pc"},    {0x81000005u, "main_ptos_from_pc"}, {0x82100002u, "main_lanfile_to_pc"},
      {0x82000002u, "main_lanfile_from_pc"}, {0x83100002u, "main_lanplan_to_pc"}, {0x83000002u, "main_lanplan_from_pc"},
      {0x8410000Au, "main_rerarid_to_pc"}, {0x84000008u, "main_rerarid_from_pc"}, {0x8510000Du, "main_devel_to_pc"},
      {0x8500000Eu, "main_devel_from_pc"}, {0x87100005u, "main_y2k"},          {0x06000021u, "main_utility"},
  };
  for (const auto& [pg, name] : shots) {
    HWND d = Open(pg, false);
    EXPECT_EQ(TextOf(d), "Velmora32");
    EXPECT_EQ(TextOf(Item(d, 7004)), "ﾏｸﾛ作成(&M)");
    RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    uitest::Pump(40);
    EXPECT_TRUE(Picture(d, std::string(name) + ".png")) << name;
  }
}

}  // namespace

namespace {

// Every page of every tab of the container pages, in both modes: its template's controls
// are there, then a picture of the container with it.
TEST_F(MainDialogTest, EveryPageOfEveryTab) {
  struct Family {
    int button;
    uint32_t pg;
  };
  const Family families[] = {{10801, 0x81100005u}, {10801, 0x81000005u}, {10802, 0x82100005u},
                             {10802, 0x82000005u}, {10803, 0x83100005u}, {10803, 0x83000005u},
                             {10804, 0x84100008u}, {10804, 0x84000008u}, {10805, 0x8510000Du},
                             {10805, 0x8500000Eu}, {10810, 0x87100005u}};
  int pictures = 0;
  for (bool comm : {false, true}) {
    for (const Family& f : families) {
      Open(f.pg, comm);
      HWND container = ContainerWnd();
      ASSERT_NE(container, nullptr) << std::hex << f.pg;
      uint32_t cid = Container();
      for (HWND c = GetWindow(container, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        auto* tab = dynamic_cast<CTabBase*>(CWnd::FromHandlePermanent(c));
        if (!tab) continue;
        for (int i = 0; i < tab->Count(); ++i) {
          uint32_t idd = tab->IdAt(i);
          tab->SelectPageById(idd);
          uitest::Pump(20);
          HWND page = reinterpret_cast<HWND>(SendMessageA(c, kMsgShownPageWnd, 0, 0));
          ASSERT_NE(page, nullptr) << idd;
          EXPECT_TRUE(IsWindowVisible(page)) << idd;
          // A field page carries a bound control or the no-DAO text.
          bool bound = false;
          for (HWND k = GetWindow(page, GW_CHILD); k && !bound; k = GetWindow(k, GW_HWNDNEXT))
            bound = GetDlgCtrlID(k) >= 5000 && GetDlgCtrlID(k) < 13000;
          EXPECT_TRUE(bound || idd == 132) << idd;
          RedrawWindow(container, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          std::string name = "page_" + std::to_string(cid) + "_" + std::to_string(idd) + ".png";
          if (Picture(container, name)) ++pictures;
        }
      }
    }
  }
  EXPECT_GT(pictures, 100);
}

// Typing a bare name into the PC file name of a CSV target page: the folder of the value
// before and the remembered extension; leaving a record length formats it.
TEST_F(MainDialogTest, TypedNamesAreCompletedOnLeaving) {
  std::strcpy(PrmMain(0)->MF, "C:\\OUT\\OLD.CSV");
  std::strcpy(PrmMain(0)->pcExt[1], ".csv");
  std::strcpy(PrmMain(0)->IF, "CUSTMAST");
  HWND d = Open(0x81100005u, false);
  HWND page = nullptr;
  for (HWND c = GetWindow(ContainerWnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == 4017) page = reinterpret_cast<HWND>(SendMessageA(c, kMsgShownPageWnd, 0, 0));
  ASSERT_NE(page, nullptr);
  HWND mf = GetDlgItem(page, 6000);
  ASSERT_NE(mf, nullptr);
  SetFocus(mf);
  uitest::Pump(20);
  SetWindowTextA(mf, "");
  for (char ch : std::string("NEW")) PostMessageA(mf, WM_CHAR, static_cast<WPARAM>(ch), 0);
  uitest::Pump(20);
  SetFocus(GetDlgItem(page, 6001));
  uitest::Pump(40);
  EXPECT_EQ(TextOf(mf), "C:\\OUT\\NEW.csv");
  EXPECT_STREQ(PrmMain(0)->MF, "C:\\OUT\\NEW.csv");
  // The folder only: the office-computer name is added.
  SetFocus(mf);
  SetWindowTextA(mf, "D:\\DATA\\");
  SetFocus(GetDlgItem(page, 6001));
  uitest::Pump(40);
  EXPECT_STREQ(PrmMain(0)->MF, "D:\\DATA\\CUSTMAST.csv");
  (void)d;
}

}  // namespace

namespace {

// The start dialogs, the utility selection and the medium initialisation as popups, and
// the start dialog shown inside a page keeps no buttons.
TEST_F(MainDialogTest, PopupPages) {
  const std::pair<uint32_t, const char*> popups[] = {
      {104, "開始行・終了行 設定"}, {105, "開始行・終了行 設定"}, {106, "開始行・終了行 設定"},
      {107, "開始行・終了行 設定"}, {108, "開始行・終了行 設定"}, {109, "処理開始"},
      {110, "処理開始"},           {111, "ﾀｲﾌﾟ範囲指定"},       {121, "RERARID文書媒体初期化"},
      {1022, "ﾕｰﾃｨﾘﾃｨｰ選択"}};
  PrmMain(0)->PG = 0x81100005u;
  for (const auto& [idd, caption] : popups) {
    auto* page = new CPrmDlg(idd, nullptr);
    ASSERT_TRUE(page->CreateModeless(idd, nullptr)) << idd;
    ShowWindow(page->m_hWnd, SW_SHOW);
    uitest::Pump(40);
    EXPECT_EQ(TextOf(page->m_hWnd), caption) << idd;
    int button = idd == 121 ? 7008 : idd == 1022 ? 7001 : 7002;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page->m_hWnd, button))) << idd;
    EXPECT_TRUE(Picture(page->m_hWnd, "popup_" + std::to_string(idd) + ".png")) << idd;
    DestroyWindow(page->m_hWnd);
    uitest::Pump(10);
  }
  // A CSV export: appending stays, converting into the existing file does not.
  auto* start = new CPrmDlg(104, nullptr);
  start->CreateModeless(104, nullptr);
  ShowWindow(start->m_hWnd, SW_SHOW);
  uitest::Pump(20);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(start->m_hWnd, 10109)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(start->m_hWnd, 10110)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(start->m_hWnd, 10112)));
  DestroyWindow(start->m_hWnd);
  // PC to office computer: no viewer list, and SHELL is 0.
  PrmMain(0)->PG = 0x81000005u;
  PrmMain(0)->SHELL = 3;
  start = new CPrmDlg(104, nullptr);
  start->CreateModeless(104, nullptr);
  ShowWindow(start->m_hWnd, SW_SHOW);
  uitest::Pump(20);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(start->m_hWnd, 10112)));
  EXPECT_EQ(+PrmMain(0)->SHELL, 0);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(start->m_hWnd, 10110)));
  DestroyWindow(start->m_hWnd);
  uitest::Pump(10);
}

}  // namespace

namespace {

// F1 on a page asks the help of that page's job; Alt+Down on a field without a companion
// passes on.
TEST_F(MainDialogTest, F1OpensTheHelpOfTheShownJob) {
  struct Case {
    uint32_t pg;
    uint32_t tab;
    uintptr_t context;
  };
  const Case cases[] = {{0x81100002u, 4017, 16001}, {0x81000002u, 4019, 16001}, {0x82100007u, 4001, 16026}};
  for (const Case& c : cases) {
    Open(c.pg, false);
    HWND page = nullptr;
    for (HWND k = GetWindow(ContainerWnd(), GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
      if (static_cast<uint32_t>(GetDlgCtrlID(k)) == c.tab) page = reinterpret_cast<HWND>(SendMessageA(k, kMsgShownPageWnd, 0, 0));
    ASSERT_NE(page, nullptr);
    HWND field = GetDlgItem(page, 6000);
    SetFocus(field);
    uitest::Pump(20);
    g_help.clear();
    testsupport::PostKey(VK_F1, field);
    uitest::Pump(40);
    ASSERT_EQ(g_help.size(), 1u) << std::hex << c.pg;
    EXPECT_EQ(g_help[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(g_help[0].data, c.context) << std::hex << c.pg;
  }
  // A job without a context: the contents.
  Open(0, false);
  g_help.clear();
  SendMessageA(dlg_->m_hWnd, WM_COMMAND, 16080, 0);
  ASSERT_EQ(g_help.size(), 1u);
  EXPECT_EQ(g_help[0].command, static_cast<UINT>(HELP_FINDER));
}

}  // namespace

namespace {

// Alt+Down on the PC file name opens the browse dialog of the page's format and direction.
TEST_F(MainDialogTest, AltDownBrowsesForThePcFile) {
  struct Case {
    uint32_t pg, tab;
    const char* title;
  };
  const Case cases[] = {{0x81100005u, 4017, "CSVﾃｷｽﾄ"}, {0x81100003u, 4017, "MS-Access"}, {0x81000002u, 4019, "MS-Excel"}};
  for (const Case& c : cases) {
    Open(c.pg, false);
    HWND page = nullptr;
    for (HWND k = GetWindow(ContainerWnd(), GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
      if (static_cast<uint32_t>(GetDlgCtrlID(k)) == c.tab) page = reinterpret_cast<HWND>(SendMessageA(k, kMsgShownPageWnd, 0, 0));
    ASSERT_NE(page, nullptr);
    HWND field = GetDlgItem(page, 6000);
    SetFocus(field);
    uitest::Pump(20);
    PopupCloser closer(dlg_->m_hWnd);
    PostMessageA(field, WM_SYSKEYDOWN, VK_DOWN, 1 << 29);
    uitest::Pump(150, 5000);
    ASSERT_FALSE(PopupCloser::seen.empty()) << c.title;
    EXPECT_EQ(PopupCloser::seen[0], c.title);
  }
}

}  // namespace

namespace {

// The tab `id` anywhere under `top`.
CTabBase* TabUnder(HWND top, int id) {
  struct Find {
    int id;
    CTabBase* tab;
  } f{id, nullptr};
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        auto* t = GetDlgCtrlID(h) == f->id ? dynamic_cast<CTabBase*>(CWnd::FromHandlePermanent(h)) : nullptr;
        if (t) f->tab = t;
        return t ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.tab;
}

bool HasText(HWND page, const char* text) {
  for (HWND k = GetWindow(page, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
    if (TextOf(k) == text) return true;
  return false;
}

// Every page of the utility tabs (catalogue to reorganise, SUL/JML, BASIC, each group a tab
// of its own inside the utility container, and the medium initialisation): its texts, then
// a picture of the container. The editor entries leave the area empty.
TEST_F(MainDialogTest, EveryUtilityPage) {
  Open(0x06000021u, false);
  ASSERT_EQ(Container(), 1021u);
  HWND container = ContainerWnd();
  auto* outer = dynamic_cast<CTabBase*>(CWnd::FromHandlePermanent(Item(container, 4020)));
  ASSERT_NE(outer, nullptr);
  std::vector<uint32_t> seen;
  for (int i = 0; i < outer->Count(); ++i) {
    uint32_t group = outer->IdAt(i);
    outer->SelectPageById(group);
    uitest::Pump(20);
    HWND groupPage = reinterpret_cast<HWND>(SendMessageA(Item(container, 4020), kMsgShownPageWnd, 0, 0));
    if (group == 123 || group == 113 || group == 114 || group == 103) {
      EXPECT_EQ(groupPage, nullptr) << group;  // the editors come from screens not built yet
      seen.push_back(group);
      continue;
    }
    ASSERT_NE(groupPage, nullptr) << group;
    if (pages::FormatTabOf(group) == 0) {  // a page of its own (the medium initialisation)
      EXPECT_TRUE(HasText(groupPage, "RERARID文書ﾄﾞﾗｲﾌﾞ")) << group;
      EXPECT_NE(GetDlgItem(groupPage, 11500), nullptr) << group;
      seen.push_back(group);
      RedrawWindow(container, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      EXPECT_TRUE(Picture(container, "utility_" + std::to_string(group) + ".png")) << group;
      continue;
    }
    CTabBase* inner = TabUnder(groupPage, static_cast<int>(pages::FormatTabOf(group)));
    ASSERT_NE(inner, nullptr) << group;
    HWND innerWnd = inner->m_hWnd;
    for (int j = 0; j < inner->Count(); ++j) {
      uint32_t idd = inner->IdAt(j);
      inner->SelectPageById(idd);
      uitest::Pump(20);
      HWND page = reinterpret_cast<HWND>(SendMessageA(innerWnd, kMsgShownPageWnd, 0, 0));
      ASSERT_NE(page, nullptr) << idd;
      EXPECT_TRUE(IsWindowVisible(page)) << idd;
      EXPECT_TRUE(HasText(page, "PTOSﾄﾞﾗｲﾌﾞ")) << idd;  // the drive heads every utility page
      EXPECT_NE(GetDlgItem(page, 5000), nullptr) << idd;
      if (idd == 2107) {
        EXPECT_TRUE(HasText(page, "ｸｲｯｸﾌｫｰﾏｯﾄ"));
        EXPECT_NE(GetDlgItem(page, 9015), nullptr);
      }
      if (idd == 2108) EXPECT_NE(GetDlgItem(page, 5005), nullptr);
      seen.push_back(idd);
      RedrawWindow(container, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      EXPECT_TRUE(Picture(container, "utility_" + std::to_string(idd) + ".png"))
          << idd;
    }
  }
  const std::vector<uint32_t> want = {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2109, 2107, 2108,
                                      2200, 2201, 2202, 2203, 2204, 2300, 2301, 2302, 2303, 2304,
                                      121, 123, 113, 114, 103};
  EXPECT_EQ(seen, want);
}

// Without the DAO engine the MS-Access entry of a conversion tab is the page that offers
// its installation; an MS-Access job code then selects nothing, so the first page stays.
TEST_F(MainDialogTest, NoDaoPageTakesTheAccessPlace) {
  dao_ = false;
  const struct {
    uint32_t pg;
    int tab;
    uint32_t first;
  } cases[] = {{0x81100003u, 4017, 1102}, {0x81000003u, 4019, 1202}};
  for (const auto& [pg, tab, first] : cases) {
    Open(pg, false);
    EXPECT_EQ(Selected(ContainerWnd(), static_cast<uint32_t>(tab)), first) << std::hex << pg;
    CTabBase* t = TabUnder(ContainerWnd(), tab);
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->Count(), 2);
    EXPECT_EQ(t->IdAt(2), 132u);
    t->SelectPageById(132);
    uitest::Pump(20);
    HWND page = reinterpret_cast<HWND>(SendMessageA(Item(ContainerWnd(), tab), kMsgShownPageWnd, 0, 0));
    ASSERT_NE(page, nullptr) << std::hex << pg;
    EXPECT_EQ(Selected(ContainerWnd(), static_cast<uint32_t>(tab)), 132u) << std::hex << pg;
    EXPECT_TRUE(HasText(page, "ＤＡＯがインストールされていません。"));
    EXPECT_TRUE(HasText(page, "今すぐインストールしますか。"));
    EXPECT_EQ(TextOf(GetDlgItem(page, 6307)), "ｲﾝｽﾄｰﾙを実行(&I)");
    RedrawWindow(ContainerWnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(Picture(ContainerWnd(), "page_no_dao_" + std::to_string(tab) + ".png"));
  }
}

}  // namespace

namespace {

// The field button of an MS-Access target page reached by the menu from another page: the
// job code of the page shown decides, so a database that already holds the table asks 546
// first (No: on to the editor, not built yet, 239).
TEST_F(MainDialogTest, FieldButtonAsksAboutTheTableOfThePageShown) {
  const std::string db = testsupport::BinaryDir() + "/pages_field.mdb";
  DeleteFileA(db.c_str());
  ASSERT_TRUE(CopyFileA((testsupport::BinaryDir() + "/bin/Access97.dat").c_str(), db.c_str(), FALSE));  // an empty database
  {
    CAccessDB a;
    ASSERT_EQ(a.Open(db.c_str(), 1), 1);
    AcsFieldDef def{};
    std::strcpy(def.name, "CODE");
    def.type = 4;
    def.size = 4;
    ASSERT_EQ(a.CreateTable("CUSTMAST", &def, 1), 1);
    ASSERT_EQ(a.Close(), 1);
  }
  std::strcpy(PrmMain(0)->MF, db.c_str());
  std::strcpy(PrmMain(0)->TBL, "CUSTMAST");
  std::strcpy(PrmMain(0)->FF, "C:\\FIELDS.FLD");
  HWND d = Open(0x06000021u, false);
  SendMessageA(d, WM_COMMAND, 16003, 0);  // PTOS to MS-Access
  uitest::Pump(60);
  ASSERT_EQ(dlg_->QueryJobCode(), 0x81100003u);
  HWND page = reinterpret_cast<HWND>(SendMessageA(Item(ContainerWnd(), 4017), kMsgShownPageWnd, 0, 0));
  ASSERT_NE(page, nullptr);
  std::vector<std::string> titles;
  // Any box: noted, then 546 answered No and any other closed.
  std::function<void(HWND)> answer = [&](HWND box) {
    titles.push_back(TextOf(box));
    if (titles.size() < 2) uitest::OnDialog("", answer);
    if (!ClickButton(box, "いいえ(&N)")) PostMessageA(box, WM_CLOSE, 0, 0);
  };
  uitest::OnDialog("", answer);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(6003, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 6003)));
  uitest::Pump(100);
  const std::vector<std::string> want = {"確認 (546)", "Message (239)"};
  EXPECT_EQ(titles, want);
  EXPECT_STREQ(PrmMain(0)->FF, "C:\\FIELDS.FLD");  // No: the stored field file stays
  DeleteFileA(db.c_str());
}

}  // namespace
