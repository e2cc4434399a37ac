// The launchers of the tool screens in this process: every code is there, page variants
// answer their object unrun, tool screens answer 0, the lists their modal result, and the
// lists put the job code back whatever the listing does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "engine/core/prmblock.h"
#include "testsupport/testsupport.h"

namespace {

constexpr uint32_t kAllCodes[] = {0x11000000u, 0x12000000u, 0x13000000u, 0x14000000u, 0x14020000u,
                                  0x81u,       0x20081u,    0x82u,       0x20082u,    0x83u,
                                  0x20083u,    0x06000021u, 0x06000041u, 0x06000061u, 0x06000022u,
                                  0x06000042u, 0x06000062u, 0x06000023u, 0x26000000u};

// The product key exists, as after an installation.
struct Parent {
  Parent() {
    HKEY k;
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k) == ERROR_SUCCESS) RegCloseKey(k); wnd.CreateEx(0, "STATIC", "tools parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~Parent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

std::string TextOf(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

void Press(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

TEST(ToolLaunchers, EveryCodeIsRegistered) {
  for (uint32_t code : kAllCodes) EXPECT_NE(FindLauncher(code), nullptr) << std::hex << code;
}

TEST(ToolLaunchers, PageVariantsAnswerTheirObjectUnrun) {
  Parent p;
  const std::pair<uint32_t, uint32_t> pages[] = {
      {0x14020000u, 123}, {0x20081u, 113}, {0x20082u, 114}, {0x20083u, 103}};
  for (const auto& [code, templ] : pages) {
    auto* dlg = dynamic_cast<CPrmDlg*>(reinterpret_cast<CDlgBase*>(FindLauncher(code)(&p.wnd)));
    ASSERT_NE(dlg, nullptr) << std::hex << code;
    EXPECT_EQ(dlg->m_hWnd, nullptr) << std::hex << code;
    EXPECT_EQ(dlg->DialogId(), templ) << std::hex << code;
    delete dlg;
  }
}

// With a parent the tool screens run modally and answer 0; the template's texts are there.
TEST(ToolLaunchers, ToolScreensRunModallyAndAnswerZero) {
  Parent p;
  struct Case {
    uint32_t code;
    const char* caption;
    int closeWith;
    int textId;
    const char* text;
  } cases[] = {
      {0x14000000u, "LANFILEﾃﾞｨﾚｸﾄﾘ編集", IDCANCEL, 11704, "読込(&R)"},
      {0x81u, "フィールド情報設定", IDCANCEL, 10506, "書込(&W)"},
      {0x82u, "マルチレイアウト設定", IDCANCEL, 10610, "作成(&M)"},
      {0x83u, "特殊漢字設定", IDCANCEL, 10902, "シフトＪＩＳ"},
      {0x06000021u, "ﾌｧｲﾙ一覧", 7003, 11601, "印刷(&P)"},
      {0x06000041u, "ﾌｧｲﾙ一覧", 7003, 7005, "ﾍﾙﾌﾟ(&H)"},
      {0x06000061u, "ﾌｧｲﾙ一覧", 7003, 7003, "戻る(&B)"},
      {0x06000042u, "ﾌｧｲﾙﾀｲﾌﾟ", 7003, 11201, "印刷(&P)"},
      {0x06000023u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀﾞﾝﾌﾟ : [  ] / 表示ｷｬﾗｸﾀ = ASCII", 7003, 11101, "ﾀﾞﾝﾌﾟﾚｺｰﾄﾞNo."},
  };
  std::memset(PrmMain(0)->IF, 0, sizeof PrmMain(0)->IF);
  PrmMain(0)->DC = 2;
  PrmMain(0)->DD = 0;
  for (const Case& c : cases) {
    PrmMain(0)->PG = c.code;
    std::string seenCaption, seenText;
    uitest::OnDialog(c.caption, [&](HWND d) {
      seenCaption = TextOf(d);
      seenText = TextOf(GetDlgItem(d, c.textId));
      Press(d, c.closeWith);
    });
    EXPECT_EQ(FindLauncher(c.code)(&p.wnd), 0) << std::hex << c.code;
    EXPECT_EQ(seenCaption, c.caption) << std::hex << c.code;
    EXPECT_EQ(seenText, c.text) << std::hex << c.code;
  }
}

TEST(ToolLaunchers, TypeViewOfARecordFileNamesItInTheCaption) {
  Parent p;
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x06000022u;
  std::memset(prm->IF, 0, sizeof prm->IF);
  std::memcpy(prm->IF, "CUSTMAST", 8);
  std::string caption;
  bool continueShown = false;
  uitest::OnDialog("PTOS(IBM標準)", [&](HWND d) {
    caption = TextOf(d);
    continueShown = IsWindowVisible(GetDlgItem(d, 11202)) != 0;
    Press(d, 7003);
  });
  EXPECT_EQ(FindLauncher(0x06000022u)(&p.wnd), 0);
  EXPECT_EQ(caption, "PTOS(IBM標準) ﾌｧｲﾙ ﾀｲﾌﾟ : ﾌｧｲﾙ名 [ CUSTMAST ]");
  EXPECT_TRUE(continueShown);
}

// The dump of a PC file names it in the caption; a file that cannot be opened is named in
// a box and the screen ends.
TEST(ToolLaunchers, PcFileDumpOpensTheFileOrSaysItCannot) {
  Parent p;
  testsupport::TempDir dir;
  const std::string present = dir.path() + "\\SALES.DAT";
  ASSERT_TRUE(testsupport::WriteFileBytes(present, std::string(40, 'A')));
  qbnprm_s* prm = PrmMain(0);
  for (const std::string& path : {present, dir.path() + "\\NONE.DAT"}) {
    std::memset(prm->MF, 0, sizeof prm->MF);
    std::memcpy(prm->MF, path.data(), path.size());
    prm->MIR = 16;
    std::string caption, text;
    uitest::OnDialog(path == present ? "DOS" : "ﾌｧｲﾙがｵｰﾌﾟﾝできません", [&](HWND d) {
      caption = TextOf(d);
      text = TextOf(GetDlgItem(d, 0xFFFF));
      Press(d, path == present ? 7003 : IDOK);
    });
    EXPECT_EQ(FindLauncher(0x26000000u)(&p.wnd), 0) << path;
    if (path == present) {
      EXPECT_EQ(caption, "DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ:[SALES.DAT]");
    } else {
      EXPECT_EQ(caption, "ﾌｧｲﾙがｵｰﾌﾟﾝできません");
      EXPECT_EQ(text, path);
    }
  }
}

// The listing job this process runs in place of the engine's.
struct FakeRun {
  static INT_PTR Run(CWnd*) {
    jobs.push_back(PrmMain(0)->PG);
    return answer;
  }
  static INT_PTR answer;
  static std::vector<uint32_t> jobs;
};
INT_PTR FakeRun::answer = 0;
std::vector<uint32_t> FakeRun::jobs;

// One test, because the missing listing job can be seen only before it is registered.
TEST(ToolLaunchers, ListsPutTheJobCodeBackAndAnswerTheModalResult) {
  Parent p;
  struct List {
    uint32_t code, pg, listJob;
    const char* caption;
  } lists[] = {
      {0x11000000u, 0x8410000Au, 0x11000000u, "ＬＡＮＷＯＲＤ文書一覧"},
      {0x12000000u, 0x82100002u, 0x12000000u, "LANFILEﾃﾞｨﾚｸﾄﾘ一覧"},
      {0x13000000u, 0x81100005u, 0x13000000u, "ファイル一覧"},
  };
  ASSERT_EQ(FindLauncher(0x19000000u), nullptr);
  for (const List& l : lists) {
    PrmMain(0)->PG = l.pg;
    std::string seen;
    uitest::OnDialog("Message (239)", [&](HWND box) {
      seen = TextOf(box);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(FindLauncher(l.code)(&p.wnd), 0) << std::hex << l.code;
    EXPECT_EQ(seen, "Message (239)") << std::hex << l.code;
    EXPECT_EQ(PrmMain(0)->PG, l.pg) << std::hex << l.code;
  }
  CodeTblAdd(0x19000000u, &FakeRun::Run);
  for (const List& l : lists) {
    PrmMain(0)->PG = l.pg;
    FakeRun::jobs.clear();
    FakeRun::answer = 1;  // the listing failed
    EXPECT_EQ(FindLauncher(l.code)(&p.wnd), 0) << std::hex << l.code;
    ASSERT_EQ(FakeRun::jobs.size(), 1u);
    EXPECT_EQ(FakeRun::jobs[0], l.listJob) << std::hex << l.code;
    EXPECT_EQ(PrmMain(0)->PG, l.pg) << std::hex << l.code;
    FakeRun::answer = 0;
    uitest::OnDialog(l.caption, [](HWND d) { Press(d, 7003); });  // Back
    EXPECT_EQ(FindLauncher(l.code)(&p.wnd), 2) << std::hex << l.code;
    EXPECT_EQ(PrmMain(0)->PG, l.pg) << std::hex << l.code;
  }
}

// The family of the job chooses what the file selection lists; counts the store or the
// listing left out of range are bounded, and entries past the listed count are unmarked.
TEST(ToolLaunchers, FileSelectionListJobsAndBoundedCounts) {
  Parent p;
  if (!FindLauncher(0x19000000u)) CodeTblAdd(0x19000000u, &FakeRun::Run);
  struct Case {
    uint32_t pg, listJob;
    uint16_t lanplanOnly;
  } cases[] = {
      {0x81100005u, 0x13000000u, 0}, {0x87100005u, 0x13000000u, 0},  // year-2000 PTOS as PTOS
      {0x83100002u, 0x13000000u, 1}, {0x8510000Du, 0x1F000000u, 0},
      {0x8510000Eu, 0x20000000u, 0}, {0x86000042u, 0x1F000000u, 0},
      {0x86000062u, 0x20000000u, 0}, {0x86000026u, 0x13000000u, 0},
      {0x82100002u, 0x82100002u, 0},  // no family of its own: its own code
  };
  FakeRun::answer = 1;
  for (const Case& c : cases) {
    PrmMain(0)->PG = c.pg;
    FakeRun::jobs.clear();
    FindLauncher(0x13000000u)(&p.wnd);
    ASSERT_EQ(FakeRun::jobs.size(), 1u);
    EXPECT_EQ(FakeRun::jobs[0], c.listJob) << std::hex << c.pg;
    EXPECT_EQ(PrmMain(0)->listFilter, c.lanplanOnly) << std::hex << c.pg;
  }
  // Counts past the blocks' entries.
  FakeRun::answer = 0;
  filprm_s* f = PrmFilSel();
  std::memset(f, 0, sizeof *f);
  f->selCount = 1;
  f->count = 100000;
  lfselprm* lf = PrmLfSel();
  lf->selCount = 1;
  lf->count = -5;
  for (auto& e : lf->ent) e.selected = 1;
  lwselprm* lw = PrmLwSel();
  lw->selCount = 1;
  lw->count = 3;
  for (auto& e : lw->ent) e.selected = 1;
  for (uint32_t code : {0x13000000u, 0x12000000u, 0x11000000u}) {
    PrmMain(0)->PG = 0x81100005u;
    uitest::OnDialog(code == 0x13000000u ? "ファイル一覧" : code == 0x12000000u ? "LANFILE" : "ＬＡＮＷＯＲＤ",
                     [](HWND d) { Press(d, 7003); });
    EXPECT_EQ(FindLauncher(code)(&p.wnd), 2) << std::hex << code;
  }
  for (const auto& e : lf->ent) EXPECT_EQ(e.selected, 0);
  for (int i = 0; i < kLwEntries; ++i) EXPECT_EQ(lw->ent[i].selected, i < 3 ? 1 : 0) << i;
}

}  // namespace
