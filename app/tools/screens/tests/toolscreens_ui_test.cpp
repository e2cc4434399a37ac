// The launchers of the tool screens in this process: every code is there, page variants
// answer their object unrun, tool screens answer 0, the lists their modal result, and the
// lists put the job code back whatever the listing does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/tools/core/dumpview.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/tests/tooledit_drive.h"
#include "app/tools/screens/toolscreens.h"
#include "common/osfile_fault.h"
#include "engine/core/prmblock.h"
#include "engine/document/lwdoc.h"
#include "engine/libraries/lanfdir.h"
#include "testsupport/gui/guidrive.h"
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
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k) == ERROR_SUCCESS) RegCloseKey(k);
    wnd.CreateEx(0, "STATIC", "tools parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  }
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

// The file icon and the arrow load at both sizes.
TEST(ToolLaunchers, IconsOfTheTools) {
  for (int id : {15001, 15016})
    for (int size : {16, 32}) {
      HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0);
      EXPECT_NE(icon, nullptr) << id << " " << size;
      if (icon) DestroyIcon(static_cast<HICON>(icon));
    }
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

// A record file the engine cannot open: its message (MSG set) is kept as the run's result
// and the screen closes; a job code of no type view gives message 82.
TEST(ToolLaunchers, TypeViewOpeningFailures) {
  Parent p;
  qbnprm_s* prm = PrmMain(0);
  std::memset(prm->IF, 0, sizeof prm->IF);
  std::memcpy(prm->IF, "CUSTMAST", 8);
  prm->ID = 0x93;  // a diskette unit with nothing in it
  prm->BR = 10;
  prm->TSR = 1;
  const uint32_t msg = PrmOpt(0)->MSG;
  PrmOpt(0)->MSG = 1;
  for (uint32_t pg : {0x06000022u, 0x06000042u, 0x06000062u, 0x06000099u}) {
    prm->PG = pg;
    prm->result = 0;
    std::string box;
    uitest::OnDialog("Message (", [&](HWND b) {
      box = TextOf(b);
      PostMessageA(b, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(FindLauncher(0x06000022u)(&p.wnd), 0) << std::hex << pg;
    if (pg == 0x06000099u) {
      EXPECT_EQ(box, "Message (82)");
    } else {
      EXPECT_NE(prm->result, 0u) << std::hex << pg;
      EXPECT_EQ(box, "Message (" + std::to_string(prm->result) + ")") << std::hex << pg;
    }
  }
  PrmOpt(0)->MSG = msg;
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

// What the engine's listings leave: `docs` RERARID documents, `dirs` LANFILE directories
// (the second slot left free) and `files` office-computer files.
void FillListings(int docs, int dirs, int files) {
  auto* dir = reinterpret_cast<LwDocDirectory*>(PrmLwDoc());
  std::memset(dir, 0, sizeof *dir);
  std::memcpy(dir->media, "AB  ", 4);
  dir->listed = static_cast<int16_t>(docs);
  for (int i = 0; i < docs; ++i) {
    LwDocEntry& e = dir->ent[i];
    char name[11];
    std::snprintf(name, sizeof name, "DOC%-7d", i + 1);
    std::memcpy(e.name, name, 10);
    const std::string title = i == 0 ? "売上報告" : "TITLE";
    std::memset(e.title, ' ', sizeof e.title);
    std::memcpy(e.title, title.data(), title.size());
    std::memcpy(e.edition, "V1  ", 4);
    std::memcpy(e.pages, "12    ", 6);
    e.paper = static_cast<int16_t>(i == 1 ? 5 : i == 2 ? 9 : 0);
    e.landscape = static_cast<int16_t>(i == 1 ? 1 : 0);
  }
  auto* lf = reinterpret_cast<lfdirbuf_s*>(PrmLfDir());
  std::memset(lf, 0, sizeof *lf);
  for (auto& e : lf->ent) {
    std::memset(e.dataname, ' ', 8);
    std::memset(e.filename, '*', 8);
  }
  for (int i = 0, slot = 0; i < dirs; ++i, ++slot) {
    if (slot == 1) ++slot;
    char n[9];
    std::snprintf(n, sizeof n, "DIR%-5d", i + 1);
    std::memcpy(lf->ent[slot].dataname, n, 8);
    std::snprintf(n, sizeof n, "DATA%-4d", i + 1);
    std::memcpy(lf->ent[slot].filename, n, 8);
    lf->ent[slot].status = 1;
  }
  filprm_s* f = PrmFilSel();
  for (int k = 0; k < kFilNames; ++k) std::memset(f->name[k], 0, sizeof f->name[k]);
  for (int k = 0; k < files; ++k) std::snprintf(f->name[k], sizeof f->name[k], "FILE%02d", k + 1);
  f->count = files;
}

// The listing job this process runs in place of the engine's.
struct FakeRun {
  static INT_PTR Run(CWnd*) {
    jobs.push_back(PrmMain(0)->PG);
    if (answer == 0) FillListings(docs, 3, 16);
    return answer;
  }
  static int docs;
  static INT_PTR answer;
  static std::vector<uint32_t> jobs;
};
INT_PTR FakeRun::answer = 0;
int FakeRun::docs = 3;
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

// ---- The lists' GRIDs -----------------------------------------------------------------

std::string Cell(HWND d, int id, int col, int row) {
  char b[400] = {};
  GridGetText(d, id, col, row, b);
  return b;
}

// A point of the GRID's client area inside the cell (col, row).
POINT PointOf(HWND d, int id, int col, int row) {
  RECT r;
  GetClientRect(GetDlgItem(d, id), &r);
  for (int y = 1; y < r.bottom; y += 2)
    for (int x = 1; x < r.right; x += 4) {
      GridPair c = GridHitTest(d, id, x, y);
      if (static_cast<int>(c.col) == col && static_cast<int>(c.row) == row) return POINT{x + 2, y + 2};
    }
  return POINT{-1, -1};
}

void DoubleClick(HWND d, int id, int col, int row) {
  POINT pt = PointOf(d, id, col, row);
  HWND g = GetDlgItem(d, id);
  SendMessageA(g, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  SendMessageA(g, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
  SendMessageA(g, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  SendMessageA(g, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

// Presses `id` and, when the screen is still up after that, Back, so that a failing case
// never leaves the test waiting.
void Finish(HWND d, int id) {
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  uitest::Pump(30, 1000);
  if (IsWindow(d) && IsWindowVisible(d)) Press(d, 7003);
}

void Keys(std::initializer_list<UINT> keys) {
  for (UINT k : keys) {
    testsupport::PostKey(k);
    uitest::Pump(30, 1000);
  }
}

std::vector<int> Marked(HWND d, int id, int col, int rows) {
  std::vector<int> m;
  for (int r = 0; r < rows; ++r) m.push_back(GridIsSelected(d, id, col, r));
  return m;
}

struct ListFixture : ::testing::Test {
  void SetUp() override {
    if (!FindLauncher(0x19000000u)) CodeTblAdd(0x19000000u, &FakeRun::Run);
    FakeRun::answer = 0;
    std::memset(PrmLwSel(), 0, sizeof(lwselprm));
    std::memset(PrmLfSel(), 0, sizeof(lfselprm));
    std::memset(PrmFilSel(), 0, sizeof(filprm_s));
  }
  Parent p;
};

// Rows as the Part lays them out, keys and a double click choose, OK writes lwselprm; a
// reopening shows the choice; the PC-to-office direction keeps one document.
TEST_F(ListFixture, DocumentListFillsTogglesAndTakesTheChoice) {
  constexpr int kGrid = 10400;
  PrmMain(0)->PG = 0x8410000Au;
  std::vector<std::string> rows;
  std::string media;
  std::vector<int> marks;
  uitest::OnDialog("ＬＡＮＷＯＲＤ文書一覧", [&](HWND d) {
    media = TextOf(GetDlgItem(d, 10401));
    for (int r = 0; r < 4; ++r) rows.push_back(Cell(d, kGrid, 0, r));
    Keys({VK_SPACE, VK_DOWN, VK_RETURN});  // Enter toggles row 2, then moves on
    marks = Marked(d, kGrid, 0, 4);
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_doclist.png"));
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), IDOK);
  EXPECT_EQ(media, "媒体名[AB  ]");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "文書番号     表　　題                               用紙   版数  頁数");
  EXPECT_EQ(rows[1], "DOC1       " + std::string("売上報告") + std::string(32, ' ') + " Ａ４縦 V1   12    ");
  EXPECT_EQ(rows[2].substr(52), "Ａ３横 V1   12    ");  // paper 5, landscape
  EXPECT_EQ(rows[3].substr(52), "    縦 V1   12    ");  // paper 9 names no paper
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 1, 0}));
  lwselprm* sel = PrmLwSel();
  EXPECT_EQ(sel->count, 3);
  EXPECT_EQ(sel->selCount, 2);
  EXPECT_EQ(std::string(sel->ent[2].name, 10), "DOC3      ");
  EXPECT_EQ(sel->ent[0].selected + 2 * sel->ent[1].selected + 4 * sel->ent[2].selected, 3);

  // Reopened: the choice shows, the last chosen row is current. From the PC one document.
  PrmMain(0)->PG = 0x8400000Au;
  GridPair cur{};
  uitest::OnDialog("ＬＡＮＷＯＲＤ文書一覧", [&](HWND d) {
    marks = Marked(d, kGrid, 0, 4);
    cur = GridGetCurCell(d, kGrid);
    Keys({VK_UP, VK_SPACE, VK_SPACE});  // row 1 was chosen: off with the rest, then on alone
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), IDOK);
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(cur.row, 2u);
  EXPECT_EQ(sel->selCount, 1);
  EXPECT_EQ(sel->ent[1].selected + sel->ent[2].selected, 0);
  EXPECT_EQ(sel->ent[0].selected, 1);

  // A double click on the heading does nothing; on a row it takes that row alone, also where
  // several may be chosen. OK with nothing chosen keeps the screen.
  PrmMain(0)->PG = 0x8410000Au;
  bool stayed = false;
  uitest::OnDialog("ＬＡＮＷＯＲＤ文書一覧", [&](HWND d) {
    Keys({VK_SPACE});  // row 1 off: nothing chosen
    Press(d, 7008);
    uitest::Pump(30, 1000);
    stayed = IsWindowVisible(d) != 0;
    DoubleClick(d, kGrid, 0, 0);
    uitest::Pump(30, 1000);
    DoubleClick(d, kGrid, 0, 3);
    uitest::Pump(30, 1000);
    if (IsWindowVisible(d)) Press(d, 7003);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), IDOK);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(sel->selCount, 1);
  EXPECT_EQ(sel->ent[2].selected, 1);
  EXPECT_EQ(sel->ent[0].selected, 0);
}

TEST_F(ListFixture, DocumentListWithoutDocumentsSaysSoAndCloses) {
  FakeRun::docs = 0;
  std::string seen;
  uitest::OnDialog("Message (18)", [&](HWND box) {
    seen = TextOf(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), IDCANCEL);
  EXPECT_EQ(seen, "Message (18)");
  FakeRun::docs = 3;
}

// 16 files: two columns of 15, the 14 cells after the last file grey labels; select all and
// clear all drive OK; a double click takes one file; the PC-to-office direction keeps one.
TEST_F(ListFixture, FileSelectionColumnsChoiceAndSingleMode) {
  constexpr int kGrid = 10700;
  PrmMain(0)->PG = 0x81100005u;
  PrmMain(0)->rsv2143 = 0;
  GridPair size{};
  std::string first, last;
  uint32_t greyAttr = 0, fileAttr = 0;
  bool allShown = false, okAfterClear = true, okAfterAll = false;
  uitest::OnDialog("ファイル一覧", [&](HWND d) {
    size = GridGetSize(d, kGrid);
    first = Cell(d, kGrid, 0, 0);
    last = Cell(d, kGrid, 1, 0);
    greyAttr = GridGetAttr(d, kGrid, 1, 1);
    fileAttr = GridGetAttr(d, kGrid, 0, 14);
    allShown = IsWindowVisible(GetDlgItem(d, 10701)) != 0;
    testsupport::ClickButton(d, 10701);
    okAfterAll = IsWindowEnabled(GetDlgItem(d, 7008)) != 0;
    testsupport::ClickButton(d, 10702);
    okAfterClear = IsWindowEnabled(GetDlgItem(d, 7008)) != 0;
    SetFocus(GetDlgItem(d, kGrid));
    Keys({VK_SPACE, VK_DOWN, VK_DOWN, VK_SPACE});  // files 1 and 3
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_filesel.png"));
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK);
  EXPECT_EQ(size.col, 2u);
  EXPECT_EQ(size.row, 15u);
  EXPECT_EQ(first, "  FILE01");
  EXPECT_EQ(last, "  FILE16");
  EXPECT_NE(greyAttr & 0x40, 0u);
  EXPECT_EQ(fileAttr & 0x40, 0u);
  EXPECT_TRUE(allShown);
  EXPECT_TRUE(okAfterAll);
  EXPECT_FALSE(okAfterClear);
  filprm_s* f = PrmFilSel();
  EXPECT_EQ(f->selCount, 2);
  EXPECT_EQ(std::string(f->sel, 4), "1010");

  // A double click in the several-files mode ends with that file alone.
  uitest::OnDialog("ファイル一覧", [&](HWND d) {
    DoubleClick(d, kGrid, 1, 0);
    uitest::Pump(30, 1000);
    if (IsWindowVisible(d)) Press(d, 7003);
  });
  EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK);
  EXPECT_EQ(f->selCount, 1);
  EXPECT_EQ(f->sel[15], '1');
  EXPECT_EQ(f->sel[0], '0');

  // From the PC: one file; the buttons are hidden; a move takes the mark along.
  PrmMain(0)->PG = 0x81000005u;
  bool hidden = false;
  std::vector<int> marks;
  uitest::OnDialog("ファイル一覧", [&](HWND d) {
    hidden = !IsWindowVisible(GetDlgItem(d, 10701)) && !IsWindowVisible(GetDlgItem(d, 10702));
    GridSetCurCell(d, kGrid, 0, 2);
    Keys({VK_SPACE});
    marks = Marked(d, kGrid, 0, 4);
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(marks, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(f->selCount, 1);
  EXPECT_EQ(f->sel[2], '1');
}

// Directories in slot order without the free slot between them; the kind word holds the
// slot; single choice moves the mark, OK stays off until a row is marked.
TEST_F(ListFixture, LanfileListRowsSlotsAndChoice) {
  constexpr int kGrid = 10200;
  PrmMain(0)->PG = 0x82100002u;  // office computer to PC: several
  PrmMain(0)->rsv2143 = 0;
  PrmOpt(0)->IBMFLG = '0';
  std::vector<std::string> rows;
  uitest::OnDialog("LANFILE", [&](HWND d) {
    for (int r = 0; r < 4; ++r) rows.push_back(Cell(d, kGrid, 0, r));
    Keys({VK_DOWN, VK_SPACE, VK_DOWN, VK_SPACE});  // rows 2 and 3 besides the first's own
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_lfdirlist.png"));
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x12000000u)(&p.wnd), IDOK);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "ﾃﾞｨﾚｸﾄﾘ名  ﾃﾞｰﾀ名");
  EXPECT_EQ(rows[1], "DIR1       (DATA1   )");
  EXPECT_EQ(rows[3], "DIR3       (DATA3   )");
  lfselprm* sel = PrmLfSel();
  EXPECT_EQ(sel->count, 3);
  EXPECT_EQ(sel->ent[1].kind, 2);  // the free slot 1 is skipped
  EXPECT_EQ(sel->ent[2].kind, 3);
  EXPECT_EQ(sel->selCount, 2);
  EXPECT_EQ(sel->ent[1].selected + sel->ent[2].selected, 2);

  // The calling page asks for one: the mark moves with the rows; OK takes the last.
  PrmMain(0)->rsv2143 = 1;
  std::vector<int> marks;
  uitest::OnDialog("LANFILE", [&](HWND d) {
    GridSetCurCell(d, kGrid, 0, 1);
    Keys({VK_SPACE});
    marks = Marked(d, kGrid, 0, 4);
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x12000000u)(&p.wnd), IDOK);
  PrmMain(0)->rsv2143 = 0;
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(sel->selCount, 1);
  EXPECT_EQ(sel->ent[0].selected, 1);
}

// The directory listing stops at its message when the drive holds no diskette (36) or is
// no diskette drive (82); the screen closes. (The listing itself is tested over a diskette
// image in tools_core_tests.)
TEST(CatalogueScreen, ListingFailuresShowTheirMessage) {
  Parent p;
  PrmMain(0)->PG = 0x06000021u;
  for (const auto& [drive, want] : {std::pair<uint16_t, const char*>{0x93, "Message (36)"}, {1, "Message (82)"}}) {
    PrmMain(0)->ID = drive;
    std::string box;
    uitest::OnDialog("Message (", [&](HWND b) {
      box = TextOf(b);
      PostMessageA(b, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(FindLauncher(0x06000021u)(&p.wnd), 0) << drive;
    EXPECT_EQ(box, want) << drive;
  }
}

// The PC-file dump by records of 100 bytes over 250 bytes: blocks of 100, 100 and 50; a
// number past the end shows the short last record; the scroll bar's down arrow goes back;
// Esc leaves the screen open. Record length 0 shows the whole file.
TEST(DumpScreen, PcFileBlocksNumberFieldAndScrollBar) {
  constexpr int kGrid = 11100;
  Parent p;
  testsupport::TempDir dir;
  const std::string path = dir.path() + "\\SALES.DAT";
  std::string data;
  for (int i = 0; i < 250; ++i) data += static_cast<char>(i);
  ASSERT_TRUE(testsupport::WriteFileBytes(path, data));
  qbnprm_s* prm = PrmMain(0);
  std::memset(prm->MF, 0, sizeof prm->MF);
  std::memcpy(prm->MF, path.data(), path.size());
  prm->DC = 2;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  struct Seen {
    unsigned rows = 0;
    std::string first, last, number;
  };
  auto look = [&](HWND d) {
    Seen s;
    s.rows = GridGetSize(d, kGrid).row;
    s.first = Cell(d, kGrid, 0, 2);
    s.last = Cell(d, kGrid, 0, static_cast<int>(s.rows) - 1);
    s.number = TextOf(GetDlgItem(d, 11102));
    return s;
  };
  Seen opened, typed, back;
  bool openAfterEsc = false;
  prm->MIR = 100;
  uitest::OnDialog("DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", [&](HWND d) {
    opened = look(d);
    SetDlgItemTextA(d, 11102, "9");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(11102, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, 11102)));
    typed = look(d);
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_dump.png"));
    SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(GetDlgItem(d, 11103)));
    back = look(d);
    SetFocus(GetDlgItem(d, 11102));
    Keys({VK_ESCAPE});
    openAfterEsc = IsWindowVisible(d) != 0;
    Finish(d, 7003);
  });
  EXPECT_EQ(FindLauncher(0x26000000u)(&p.wnd), 0);
  EXPECT_EQ(opened.rows, 2u + 7u);
  EXPECT_EQ(opened.number, "1");
  EXPECT_EQ(opened.first, dumpview::Line(0, bytes, 16, false));
  EXPECT_EQ(opened.last, dumpview::Line(96, bytes + 96, 4, false));
  EXPECT_EQ(typed.number, "3");
  EXPECT_EQ(typed.rows, 2u + 4u);
  EXPECT_EQ(typed.first, dumpview::Line(0, bytes + 200, 16, false));
  EXPECT_EQ(typed.last, dumpview::Line(48, bytes + 248, 2, false));
  EXPECT_EQ(back.number, "2");
  EXPECT_EQ(back.first, dumpview::Line(0, bytes + 100, 16, false));
  EXPECT_TRUE(openAfterEsc);

  prm->MIR = 0;
  Seen whole;
  uitest::OnDialog("DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", [&](HWND d) {
    whole = look(d);
    Finish(d, 7003);
  });
  EXPECT_EQ(FindLauncher(0x26000000u)(&p.wnd), 0);
  EXPECT_EQ(whole.rows, 2u + 16u);
  EXPECT_EQ(whole.last, dumpview::Line(240, bytes + 240, 10, false));
}

}  // namespace

namespace {

// ---- The special-kanji table editor ---------------------------------------------------

struct KanjiEditor : ::testing::Test {
  static constexpr int kGrid = 10912;
  static inline std::string openPath, savePath;
  static inline int dialogs = 0;
  static bool Path(HWND, bool save, bool, const std::string&, std::string* path) {
    ++dialogs;
    *path = save ? savePath : openPath;
    return !path->empty();
  }
  void SetUp() override {
    SetKanjiPathFn(&Path);
    dialogs = 0;
    std::memset(prm->GF, 0, sizeof prm->GF);
    prm->GC = 0;
    prm->GM = 0;
  }
  void TearDown() override { SetKanjiPathFn(nullptr); }
  void SetGf(const std::string& s) {
    std::memset(prm->GF, 0, sizeof prm->GF);
    std::memcpy(prm->GF, s.data(), s.size());
  }
  std::string Gf() const { return std::string(prm->GF, strnlen(prm->GF, sizeof prm->GF)); }
  // Presses `button` and answers the message boxes it shows, in order, with `answers`
  // (each box's number is recorded).
  using Answer = tooledit::Answer;
  std::vector<int> PressAnswering(HWND d, int button, std::vector<Answer> answers) {
    return tooledit::PressAnswering(d, button, std::move(answers));
  }
  qbnprm_s* prm = PrmMain(0);
  testsupport::TempDir dir;
  Parent p;
};

const std::vector<uint8_t> kOneEntry = {0x45, 0x54, 0x4B, 0x01, 0x00, 0x9F, 0x88, 0x21, 0x30,
                                        0x9F, 0x88, 0x21, 0x30, 0x01, 0x01, 0x00, 0x00};

// An import of "889F,3021" shows the pair, leaves GF alone and counts as changed; the write
// gives the 17-byte table and names it in GF; the screen then closes without asking.
TEST_F(KanjiEditor, ImportWriteAndTheCloseQuestion) {
  const std::string ktbOld = dir.file("old.ktb");
  ASSERT_TRUE(testsupport::WriteFileBytes(ktbOld, std::string("NOTATABLE")));
  SetGf(ktbOld);  // no table: the screen opens empty
  openPath = dir.file("pairs.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(openPath, std::string("889F,3021\r\n0041 3021\r\n\r\n8940,3022\r\n")));
  savePath = dir.file("new.ktb");
  std::vector<int> readBoxes, closeBoxes, cancelBoxes;
  std::string gfAfterImport, nameAfterImport, c1, c2, office, nameAfterWrite;
  bool stayed = false;
  uitest::OnDialog("特殊漢字設定", [&](HWND d) {
    readBoxes = PressAnswering(d, 10909, {{"読込", 904}});
    gfAfterImport = Gf();
    nameAfterImport = TextOf(GetDlgItem(d, 10905));
    c1 = Cell(d, kGrid, 1, 1);
    c2 = Cell(d, kGrid, 2, 1);
    office = Cell(d, kGrid, 4, 1);
    // OK asks: キャンセル keeps the screen.
    cancelBoxes = PressAnswering(d, 7008, {{"保存", 2}});
    stayed = IsWindow(d) && IsWindowVisible(d);
    EXPECT_TRUE(PressAnswering(d, 10910, {}).empty());
    nameAfterWrite = TextOf(GetDlgItem(d, 10905));
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_ktbedit.png"));
    closeBoxes = PressAnswering(d, 7008, {});
    if (IsWindow(d) && IsWindowVisible(d)) PressAnswering(d, 7008, {{"保存", IDOK}});
  });
  EXPECT_EQ(FindLauncher(0x83u)(&p.wnd), 0);
  EXPECT_EQ(readBoxes, (std::vector<int>{504}));
  EXPECT_EQ(gfAfterImport, ktbOld);
  EXPECT_EQ(nameAfterImport, ktbOld);
  EXPECT_EQ(c1, "亜");
  EXPECT_EQ(c2, "889F");
  EXPECT_EQ(office, "3021");
  EXPECT_EQ(cancelBoxes, (std::vector<int>{505}));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(nameAfterWrite, savePath);
  EXPECT_TRUE(closeBoxes.empty());
  EXPECT_EQ(testsupport::ReadFileBytes(savePath), kOneEntry);
  EXPECT_EQ(Gf(), savePath);
  EXPECT_EQ(testsupport::ReadFileBytes(ktbOld).size(), 9u);
  EXPECT_EQ(prm->GC, 0);
  EXPECT_EQ(prm->GM, 0);
}

// The table named in GF opens; a failing write shows message 29, keeps the old file and the
// changed state (the close question still comes), and GF keeps the table that was read.
TEST_F(KanjiEditor, FailedWriteKeepsTheFileAndTheQuestion) {
  const std::string table = dir.file("table.ktb");
  ASSERT_TRUE(testsupport::WriteFileBytes(table, kOneEntry));
  SetGf(table);
  openPath = dir.file("pairs.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(openPath, std::string("8940,3022\r\n")));
  savePath = table;
  std::string loaded, imported;
  std::vector<int> writeBoxes, closeBoxes, wrongBoxes;
  uitest::OnDialog("特殊漢字設定", [&](HWND d) {
    loaded = Cell(d, kGrid, 1, 1) + Cell(d, kGrid, 2, 1) + "/" + Cell(d, kGrid, 4, 1);
    // A file of another kind: message 93, GF and the rows stay.
    const std::string other = openPath;
    openPath = dir.file("other.ktb");
    testsupport::WriteFileBytes(openPath, std::string("XYZ\x01\x00", 5));
    wrongBoxes = PressAnswering(d, 10909, {{"読込", 903}, {"Message", IDOK}});
    openPath = other;
    PressAnswering(d, 10909, {{"読込", 904}});
    imported = Cell(d, kGrid, 2, 1);
    {
      osfile::fault::Scope fail(osfile::kOpWrite, 1);
      writeBoxes = PressAnswering(d, 10910, {{"Message", IDOK}});
    }
    // 保存せずに終了 closes.
    closeBoxes = PressAnswering(d, 7008, {{"保存", IDOK}});
  });
  EXPECT_EQ(FindLauncher(0x83u)(&p.wnd), 0);
  EXPECT_EQ(loaded, "亜889F/3021");
  EXPECT_EQ(wrongBoxes, (std::vector<int>{504, 93}));
  EXPECT_EQ(imported, "8940");
  EXPECT_EQ(writeBoxes, (std::vector<int>{29}));
  EXPECT_EQ(closeBoxes, (std::vector<int>{505}));
  EXPECT_EQ(testsupport::ReadFileBytes(table), kOneEntry);
  EXPECT_EQ(Gf(), table);
  for (const char* leftover : {"table.ktb.new"})
    EXPECT_EQ(GetFileAttributesA(dir.file(leftover).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
