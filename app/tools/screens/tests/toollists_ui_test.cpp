// The three selection lists over the sample media with the real listing: the launcher of
// the listing job (0x19000000) is the main program's run launcher, registered here as
// Zelk32 registers it, so the engine lists the diskette, a PTOS volume, library members,
// LANPLAN sheets, the LANFILE directory and the RERARID documents. Choices made by keys and
// by mouse are read back from the blocks the main program keeps.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/run/runjob.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/tests/tooledit_drive.h"
#include "app/tools/screens/tests/toolmedia_test.h"
#include "app/tools/screens/tests/toolprint_test.h"
#include "app/tools/screens/toolscreens.h"
#include "common/codetbl.h"
#include "engine/core/prmblock.h"
#include "engine/core/xfm.h"
#include "engine/document/lwdoc.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

struct Parent {
  Parent() { wnd.CreateEx(0, "STATIC", "tools parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~Parent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

std::string TextOf(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

std::string Cell(HWND d, int id, int col, int row) {
  char b[400] = {};
  GridGetText(d, id, col, row, b);
  return b;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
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

void Keys(std::initializer_list<UINT> keys) {
  for (UINT k : keys) {
    testsupport::PostKey(k);
    uitest::Pump(30, 1000);
  }
}

// Presses `id` and, when the screen is still up after that, Back, so that a failing case
// never leaves the test waiting.
void Finish(HWND d, int id) {
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  uitest::Pump(30, 1000);
  if (IsWindow(d) && IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
}

// The file names the screen shows, column by column (the grey cells after the last name
// hold none).
std::vector<std::string> FileCells(HWND d, int id) {
  std::vector<std::string> names;
  const GridPair size = GridGetSize(d, id);
  for (unsigned c = 0; c < size.col; ++c)
    for (unsigned r = 0; r < size.row; ++r) {
      const std::string t = Trim(Cell(d, id, static_cast<int>(c), static_cast<int>(r)));
      if (!t.empty()) names.push_back(t);
    }
  return names;
}

std::vector<std::string> ListedFiles() {
  const filprm_s* f = PrmFilSel();
  std::vector<std::string> names;
  for (int k = 0; k < f->count && k < kFilNames; ++k)
    names.push_back(Trim(std::string(f->name[k], strnlen(f->name[k], sizeof f->name[k]))));
  return names;
}

std::vector<std::string> ChosenFiles() {
  const filprm_s* f = PrmFilSel();
  std::vector<std::string> names;
  for (int k = 0; k < f->count && k < kFilNames; ++k)
    if (f->sel[k] == '1') names.push_back(Trim(std::string(f->name[k], strnlen(f->name[k], sizeof f->name[k]))));
  return names;
}

void SetField(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, std::strlen(text) < size ? std::strlen(text) : size);
}

constexpr int kFileGrid = 10700, kLfGrid = 10200, kDocGrid = 10400;

}  // namespace

// The floppy driver bound as an installation leaves it, over copies of the sample images
// (A: the diskette, B: the RERARID diskette, C: the library diskette, the PTOS hard disk),
// and the main program's run launcher under the listing job.
struct ListMedia : ::testing::Test {
  void SetUp() override {
    if (!FindLauncher(0x19000000u)) CodeTblAdd(0x19000000u, &RunJob);
    binding_.emplace();
    const std::string media = testsupport::BinaryDir() + "/samples";
    for (const char* f : {"ibmdisk.d88", "rerarid.d88", "ptos.hdd", "libdisk.d88"})
      ASSERT_TRUE(CopyFileA(toolprinttest::Backslashed(media + "/" + f).c_str(), dir.file(f).c_str(), FALSE)) << f;
    const std::string ini = "[fd0]\r\nimage = " + dir.file("ibmdisk.d88") + "\r\nletter = A\r\n[fd1]\r\nimage = " +
                            dir.file("rerarid.d88") + "\r\nletter = B\r\n[fd2]\r\nimage = " +
                            dir.file("libdisk.d88") + "\r\nletter = C\r\n[hd0]\r\nimage = " + dir.file("ptos.hdd") +
                            "\r\nformat = hdd\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("rawfdd.ini"), ini));
    SetEnvironmentVariableA("RAWFDD_INI", dir.file("rawfdd.ini").c_str());
    BeginRAWFDDIO(0);
    savedOpt_ = *PrmOpt(0);
    optprm_s* o = PrmOpt(0);
    o->IBMFLG = o->FATJIS = o->FAT256 = '0';
    o->DCOD = '2';
    o->MSG = 1;
    o->PTOS_HDD = '0';
    std::memset(PrmFilSel(), 0, sizeof(filprm_s));
    std::memset(PrmLfSel(), 0, sizeof(lfselprm));
    std::memset(PrmLwSel(), 0, sizeof(lwselprm));
    PrmMain(0)->rsv2143 = 0;
    PrmMain(0)->carried2412 = 0;
  }
  void TearDown() override {
    ibm_drvmod_set(0, 0, 0);
    *PrmOpt(0) = savedOpt_;
    SetEnvironmentVariableA("RAWFDD_INI", nullptr);
    binding_.reset();
    BeginRAWFDDIO(0);
  }
  // The PTOS hard disk switched on in the options, as the engine takes it from them (and
  // for this process's own reading).
  static void PtosOn() {
    PrmOpt(0)->PTOS_HDD = '1';
    PrmOpt(0)->HDD_NO = 0x0080;
    ibm_drvmod_set(0, 1, 0x0080);
  }
  std::optional<toolmediatest::DriverBinding> binding_;
  testsupport::TempDir dir;
  optprm_s savedOpt_{};
  Parent p;
};

// The sample diskette's files: Space on the first and the third by keys, OK; reopened, the
// choice shows; a double click takes the last file alone. The job code is kept.
TEST_F(ListMedia, FileSelectionOnTheDisketteByKeysAndMouse) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x81100005u;
  prm->ID = 0x90;
  std::vector<std::string> shown;
  uitest::OnDialog("ファイル一覧", [&](HWND d) {
    shown = FileCells(d, kFileGrid);
    SetFocus(GetDlgItem(d, kFileGrid));
    Keys({VK_SPACE, VK_DOWN, VK_DOWN, VK_SPACE});
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_filesel-diskette.png"));
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK);
  EXPECT_EQ(prm->PG, 0x81100005u);
  const std::vector<std::string> files{"CUSTMAST", "PRICE", "ORDERS", "PLAN3"};
  EXPECT_EQ(ListedFiles(), files);
  EXPECT_EQ(shown, files);
  EXPECT_EQ(PrmFilSel()->selCount, 2);
  EXPECT_EQ(ChosenFiles(), (std::vector<std::string>{"CUSTMAST", "ORDERS"}));

  std::vector<int> marks;
  uitest::OnDialog("ファイル一覧", [&](HWND d) {
    for (int r = 0; r < 4; ++r) marks.push_back(GridIsSelected(d, kFileGrid, 0, r));
    DoubleClick(d, kFileGrid, 0, 3);
    uitest::Pump(30, 1000);
    if (IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK);
  EXPECT_EQ(marks, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(PrmFilSel()->selCount, 1);
  EXPECT_EQ(ChosenFiles(), (std::vector<std::string>{"PLAN3"}));
}

// PTOS volume 0 of the sample hard disk: its files only, one chosen from the PC side (the
// mark goes with the cursor); the year-2000 family lists the same volume.
TEST_F(ListMedia, FileSelectionOnAPtosVolume) {
  qbnprm_s* prm = PrmMain(0);
  PtosOn();
  prm->ID = 0;
  const std::vector<std::string> files{"CUSTMAST", "PRICE", "ORDERS", "DUEDATES", "PLAN5"};
  for (uint32_t pg : {0x81000005u, 0x87000005u}) {
    prm->PG = pg;
    PrmFilSel()->selCount = 0;  // a fresh choice: the cursor starts on the first file
    std::vector<std::string> shown;
    bool buttonsHidden = false;
    uitest::OnDialog("ファイル一覧", [&](HWND d) {
      shown = FileCells(d, kFileGrid);
      buttonsHidden = !IsWindowVisible(GetDlgItem(d, 10701)) && !IsWindowVisible(GetDlgItem(d, 10702));
      SetFocus(GetDlgItem(d, kFileGrid));
      Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_SPACE});
      if (pg == 0x81000005u) testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_filesel-ptos0.png"));
      Finish(d, 7008);
    });
    EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK) << std::hex << pg;
    EXPECT_EQ(prm->PG, pg);
    EXPECT_EQ(ListedFiles(), files) << std::hex << pg;
    EXPECT_EQ(shown, files) << std::hex << pg;
    EXPECT_TRUE(buttonsHidden);
    EXPECT_EQ(PrmFilSel()->selCount, 1);
    EXPECT_EQ(ChosenFiles(), (std::vector<std::string>{"DUEDATES"})) << std::hex << pg;
  }
}

// LANPLAN only: of the diskette's files the sheet PLAN3, of PTOS volume 0 PLAN5; the list
// filter the launcher set stays in the main block for the listing.
TEST_F(ListMedia, FileSelectionOfLanplanSheetsOnly) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x83100002u;
  for (const auto& [drive, sheet] : {std::pair<uint16_t, const char*>{0x90, "PLAN3"}, {0, "PLAN5"}}) {
    if (drive == 0) PtosOn();
    prm->ID = drive;
    PrmFilSel()->selCount = 0;
    std::vector<std::string> shown;
    uitest::OnDialog("ファイル一覧", [&](HWND d) {
      shown = FileCells(d, kFileGrid);
      SetFocus(GetDlgItem(d, kFileGrid));
      Keys({VK_SPACE});
      if (drive == 0x90) testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_filesel-lanplan.png"));
      Finish(d, 7008);
    });
    EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK) << drive;
    EXPECT_EQ(prm->listFilter, 1) << drive;
    EXPECT_EQ(shown, (std::vector<std::string>{sheet})) << drive;
    EXPECT_EQ(ChosenFiles(), (std::vector<std::string>{sheet})) << drive;
  }
}

// The members of the SUL library SRCLIB and the files of SYS@BAS on the library diskette.
TEST_F(ListMedia, FileSelectionOfLibraryMembers) {
  qbnprm_s* prm = PrmMain(0);
  prm->ID = 0x92;
  SetField(prm->SF, sizeof prm->SF, "SRCLIB");
  struct Case {
    uint32_t pg;
    std::vector<std::string> members;
    const char* shot;
  } cases[] = {
      {0x06000042u, {"PAYROLL", "REPORT"}, "tools_filesel-sul.png"},
      {0x06000062u, {"PROG", "TABLE"}, "tools_filesel-basic.png"},
  };
  for (const Case& c : cases) {
    prm->PG = c.pg;
    std::vector<std::string> shown;
    uitest::OnDialog("ファイル一覧", [&](HWND d) {
      shown = FileCells(d, kFileGrid);
      testsupport::CaptureWindowPng(d, uitest::ScreenshotPath(c.shot));
      DoubleClick(d, kFileGrid, 0, 1);
      uitest::Pump(30, 1000);
      if (IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
    });
    EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), IDOK) << std::hex << c.pg;
    EXPECT_EQ(prm->PG, c.pg);
    EXPECT_EQ(ListedFiles(), c.members) << std::hex << c.pg;
    EXPECT_EQ(shown, c.members) << std::hex << c.pg;
    EXPECT_EQ(ChosenFiles(), (std::vector<std::string>{c.members[1]})) << std::hex << c.pg;
  }
}

// A drive without a diskette image: the listing's message, no screen, the job code back.
TEST_F(ListMedia, FileSelectionOfAnEmptyDriveShowsTheListingsMessage) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x81100005u;
  prm->ID = 0x93;
  std::string box;
  uitest::OnDialog("Message (", [&](HWND b) {
    box = TextOf(b);
    PostMessageA(b, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(FindLauncher(0x13000000u)(&p.wnd), 0);
  EXPECT_EQ(box, "Message (36)");
  EXPECT_EQ(prm->PG, 0x81100005u);
}

// The LANFILE directory SYS@DIR on PTOS drive 3: SALES and SALESBK with their data files;
// both chosen, by keys and by a click; then one by a double click.
TEST_F(ListMedia, LanfileListOfPtosDrive3) {
  qbnprm_s* prm = PrmMain(0);
  PtosOn();
  prm->PG = 0x82100002u;
  prm->FD = 3;
  prm->PD = 3;
  std::memset(prm->DN, ' ', sizeof prm->DN);
  std::vector<std::string> rows;
  uitest::OnDialog("LANFILE", [&](HWND d) {
    for (int r = 0; r < 3; ++r) rows.push_back(Cell(d, kLfGrid, 0, r));
    SetFocus(GetDlgItem(d, kLfGrid));
    Keys({VK_SPACE, VK_DOWN, VK_SPACE});
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_lfdirlist-ptos3.png"));
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x12000000u)(&p.wnd), IDOK) << prm->result;
  EXPECT_EQ(prm->PG, 0x82100002u);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "SALES      (LFSALES )");
  EXPECT_EQ(rows[2], "SALESBK    (LFCOPY  )");
  lfselprm* sel = PrmLfSel();
  EXPECT_EQ(sel->count, 2);
  EXPECT_EQ(sel->ent[0].kind, 0);
  EXPECT_EQ(sel->ent[1].kind, 1);
  EXPECT_EQ(std::string(sel->ent[1].name, 8), "SALESBK ");
  EXPECT_EQ(std::string(sel->ent[1].name2, 8), "LFCOPY  ");
  EXPECT_EQ(sel->selCount, 2);
  EXPECT_EQ(sel->ent[0].selected + sel->ent[1].selected, 2);

  uitest::OnDialog("LANFILE", [&](HWND d) {
    DoubleClick(d, kLfGrid, 0, 1);
    uitest::Pump(30, 1000);
    if (IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x12000000u)(&p.wnd), IDOK);
  EXPECT_EQ(sel->selCount, 1);
  EXPECT_EQ(sel->ent[0].selected, 1);
  EXPECT_EQ(sel->ent[1].selected, 0);
}

// The documents of the sample RERARID diskette (B:): the two rows with title, paper,
// orientation; the second by keys, then the first by a double click.
TEST_F(ListMedia, DocumentListOfTheRereridDiskette) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x8410000Au;
  prm->BD = 0x91;
  std::vector<std::string> rows;
  std::string media;
  uitest::OnDialog("ＬＡＮＷＯＲＤ文書一覧", [&](HWND d) {
    media = TextOf(GetDlgItem(d, 10401));
    for (int r = 0; r < 3; ++r) rows.push_back(Cell(d, kDocGrid, 0, r));
    SetFocus(GetDlgItem(d, kDocGrid));
    Keys({VK_DOWN, VK_SPACE});
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_doclist-rerarid.png"));
    Finish(d, 7008);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), IDOK) << prm->result;
  EXPECT_EQ(prm->PG, 0x8410000Au);
  EXPECT_EQ(media, "媒体名[SMPL]");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].substr(0, 19), "REPO000001 営業報告");
  EXPECT_EQ(rows[2].substr(0, 15), "NOTE000002 メモ");
  EXPECT_NE(rows[2].find("Ｂ５横"), std::string::npos) << rows[2];
  lwselprm* sel = PrmLwSel();
  EXPECT_EQ(sel->count, 2);
  EXPECT_EQ(std::string(sel->ent[1].name, 10), "NOTE000002");
  EXPECT_EQ(sel->selCount, 1);
  EXPECT_EQ(sel->ent[1].selected, 1);

  uitest::OnDialog("ＬＡＮＷＯＲＤ文書一覧", [&](HWND d) {
    DoubleClick(d, kDocGrid, 0, 1);
    uitest::Pump(30, 1000);
    if (IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), IDOK);
  EXPECT_EQ(sel->selCount, 1);
  EXPECT_EQ(sel->ent[0].selected, 1);
  EXPECT_EQ(sel->ent[1].selected, 0);
}

// A diskette without the document library: the listing's message, no list.
TEST_F(ListMedia, DocumentListOfADisketteWithoutDocuments) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x8410000Au;
  prm->BD = 0x90;
  std::string box;
  uitest::OnDialog("Message (", [&](HWND b) {
    box = TextOf(b);
    PostMessageA(b, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(FindLauncher(0x11000000u)(&p.wnd), 0);
  EXPECT_EQ(box, "Message (18)");
  EXPECT_EQ(prm->PG, 0x8410000Au);
}

// ---- The special-kanji table in a real conversion ----------------------------------------

namespace {

std::string Bytes(const std::string& path) {
  std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// A LANFILE job between the data `name` (its data file `file`, slot `slot` of SYS@DIR on
// PTOS drive 3) and the CSV file `csv`, through the run launcher with messages off.
int32_t LanfileCsvJob(uint32_t pg, const char* name, const char* file, int slot, const std::string& csv,
                      uint8_t gc, const std::string& ktb) {
  qbnprm_s* p = PrmMain(0);
  GetInitPrm(p, PrmOpt(0));
  optprm_s* o = PrmOpt(0);
  o->IBMFLG = o->FATJIS = o->FAT256 = o->EOFWRT = '0';
  o->DCOD = '2';
  o->PTOS_HDD = '1';
  o->HDD_NO = 0x0080;
  o->MSG = 0;
  p->PG = pg;
  p->SR = 1;
  p->ER = 999999;
  p->DM = 1;
  p->KC = 5;
  p->MR = 80;
  p->FD = p->PD = 3;
  std::memset(p->DN, ' ', sizeof p->DN);
  std::memcpy(p->DN, name, std::strlen(name));
  SetField(p->MF, sizeof p->MF, csv.c_str());
  p->GC = gc;
  SetField(p->GF, sizeof p->GF, ktb.c_str());
  lfselprm* sel = PrmLfSel();
  std::memset(sel, 0, sizeof *sel);
  sel->count = sel->selCount = 1;
  std::memset(sel->ent[0].name, ' ', 8);
  std::memcpy(sel->ent[0].name, name, std::strlen(name));
  std::memset(sel->ent[0].name2, ' ', 8);
  std::memcpy(sel->ent[0].name2, file, std::strlen(file));
  sel->ent[0].kind = slot;
  sel->ent[0].selected = 1;
  Parent owner;
  const int32_t r = static_cast<int32_t>(RunJob(&owner.wnd));
  return r;
}

// The special-kanji editor (0x83) given one pair by keys, the DOS code (Shift-JIS) in
// column 2 and the office code (JIS) in column 4, "使用する" chosen and, with `nec`,
// "NEC内部"; written by 書込 to `path` and closed. The boxes the write and the close showed.
std::string g_ktbSave;
bool KtbPath(HWND, bool save, bool, const std::string&, std::string* path) {
  *path = save ? g_ktbSave : std::string();
  return !path->empty();
}
std::vector<int> WriteTableByEditor(const std::string& path, const char* dos, const char* office, bool nec) {
  constexpr int kKanjiGrid = 10912;
  SetKanjiPathFn(&KtbPath);
  g_ktbSave = path;
  SetField(PrmMain(0)->GF, sizeof PrmMain(0)->GF, "");
  std::vector<int> boxes;
  uitest::OnDialog("特殊漢字設定", [&](HWND d) {
    testsupport::ClickButton(d, 10901);
    if (nec) testsupport::ClickButton(d, 10913);
    tooledit::Enter(d, kKanjiGrid, 2, 1, dos);
    tooledit::Enter(d, kKanjiGrid, 4, 1, office);
    for (int b : tooledit::PressAnswering(d, 10910, {})) boxes.push_back(b);
    for (int b : tooledit::PressAnswering(d, 7008, {})) boxes.push_back(b);
    if (IsWindow(d) && IsWindowVisible(d)) tooledit::PressAnswering(d, 7008, {{"保存", IDOK}});
  });
  Parent owner;
  EXPECT_EQ(FindLauncher(0x83u)(&owner.wnd), 0);
  SetKanjiPathFn(nullptr);
  return boxes;
}

}  // namespace

// Tables the special-kanji editor writes, typed by keys, pair 田 (JIS 4544) with the user
// character F040. The export of the sales data (whose names are in the internal code) with
// the table in the internal form ("NEC内部") gives F040 where the plain export gives 田; the
// import of that CSV into SALESBK, with the pair in the JIS form (the form the import reads),
// gives back the sales data's bytes: SALESBK exported plainly equals the plain export of
// SALES. One table cannot serve both: the LANFILE export looks the pair up as stored, the
// LANFILE import takes the table's code as JIS (docs/tools.md).
TEST_F(ListMedia, SpecialKanjiTableInAnExportAndBack) {
  PtosOn();
  const std::string ktb = dir.file("SALES.KTB");
  EXPECT_TRUE(WriteTableByEditor(ktb, "F040", "4544", true).empty());
  // The editor's settings for the conversions: the table in use, the file it wrote.
  EXPECT_EQ(PrmMain(0)->GC, 1);
  EXPECT_EQ(std::string(PrmMain(0)->GF), ktb);
  const std::string plain = dir.file("plain.csv"), special = dir.file("special.csv");
  ASSERT_EQ(LanfileCsvJob(0x82100005u, "SALES", "LFSALES", 0, plain, 0, ""), 84);
  ASSERT_EQ(LanfileCsvJob(0x82100005u, "SALES", "LFSALES", 0, special, 1, ktb), 84);
  const std::string a = Bytes(plain), b = Bytes(special);
  const std::string den = "\x93\x63", user = "\xF0\x40";
  ASSERT_NE(a.find(den), std::string::npos) << a;
  std::string expected = a;
  for (size_t at = expected.find(den); at != std::string::npos; at = expected.find(den, at + 2))
    expected.replace(at, 2, user);
  EXPECT_EQ(b, expected);
  EXPECT_EQ(b.find(den), std::string::npos);

  // The import takes the table's office code as JIS and makes the internal code of it: the
  // same pair written in that form.
  const std::string jisKtb = dir.file("SALESJIS.KTB");
  EXPECT_TRUE(WriteTableByEditor(jisKtb, "F040", "4544", false).empty());
  ASSERT_EQ(LanfileCsvJob(0x82000005u, "SALESBK", "LFCOPY", 1, special, 1, jisKtb), 84);
  EXPECT_EQ(PrmMain(0)->result, 84u);
  ibm_drvmod_set(0, 1, 0x0080);
  // The copy read back through the same table and without it.
  const std::string back = dir.file("back.csv");
  ASSERT_EQ(LanfileCsvJob(0x82100005u, "SALESBK", "LFCOPY", 1, back, 0, ""), 84);
  EXPECT_EQ(Bytes(back), a);
}
