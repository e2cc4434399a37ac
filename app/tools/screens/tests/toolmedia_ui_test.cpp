// The tool screens over the sample media and the real engine, in this process: the floppy
// driver binding set up as an installation leaves it (the product's Config and the floppy
// service key; what this test adds is taken away again), the driver's settings naming copies
// of the sample images.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/tools/grid/gridclient.h"
#include "app/tools/screens/tests/toolmedia_test.h"
#include "app/tools/screens/tests/toolprint_test.h"
#include "app/tools/screens/toolscreens.h"
#include "engine/core/prmblock.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/record/record.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

struct SampleMedia : ::testing::Test {
  void SetUp() override {
    binding_.emplace();
    const std::string media = testsupport::BinaryDir() + "/samples";
    for (const char* f : {"ibmdisk.d88", "ptos.hdd", "libdisk.d88"})
      ASSERT_TRUE(CopyFileA(toolprinttest::Backslashed(media + "/" + f).c_str(), dir.file(f).c_str(), FALSE)) << f;
    const std::string ini = "[fd0]\r\nimage = " + dir.file("ibmdisk.d88") + "\r\nletter = A\r\n[fd2]\r\nimage = " +
                            dir.file("libdisk.d88") + "\r\nletter = C\r\n[hd0]\r\nimage = " + dir.file("ptos.hdd") +
                            "\r\nformat = hdd\r\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("rawfdd.ini"), ini));
    SetEnvironmentVariableA("RAWFDD_INI", dir.file("rawfdd.ini").c_str());
    BeginRAWFDDIO(0);
    // The options as a fresh installation has them: the code settings the screens make.
    savedOpt_ = *PrmOpt(0);
    optprm_s* o = PrmOpt(0);
    o->IBMFLG = o->FATJIS = o->FAT256 = '0';
    o->DCOD = '2';
  }
  void TearDown() override {
    ibm_drvmod_set(0, 0, 0);  // no PTOS hard disk, as the other tests of the process expect
    *PrmOpt(0) = savedOpt_;
    SetEnvironmentVariableA("RAWFDD_INI", nullptr);
    // The registry as it was, then the binding made again over it (as the other tests of
    // this process expect it: no driver).
    binding_.reset();
    BeginRAWFDDIO(0);
  }
  std::optional<toolmediatest::DriverBinding> binding_;
  testsupport::TempDir dir;
  optprm_s savedOpt_{};
};

namespace {

struct Parent {
  Parent() { wnd.CreateEx(0, "STATIC", "tools parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~Parent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

std::vector<std::string> Column(HWND d, int id) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(GridGetSize(d, id).row);
  for (int r = 0; r < n; ++r) {
    char b[1024] = {};
    GridGetText(d, id, 0, r, b);
    rows.push_back(b);
  }
  return rows;
}

// The rows the screen `code` opens show (column 0 of its GRID `grid`), a PNG of it, and its
// print on A4 (kept for the print peer as `name`, with `pages` and the lines of `expect`
// besides the rows from `firstPrinted` on).
struct Seen {
  std::string caption;
  std::vector<std::string> rows;
  std::string ps;
};
Seen OpenAndPrint(uint32_t code, const char* title, int grid, int printButton, const std::string& name,
                  size_t printedRows = SIZE_MAX) {
  Parent p;
  Seen s;
  toolprinttest::FilePrinter printer;
  const std::string port = toolprinttest::OutFolder() + "\\media.ps";
  const bool installed = printer.Install(port);
  SetToolPrintDlgFn(&toolprinttest::Dialog::Run);
  toolprinttest::Dialog::paper = DMPAPER_A4;
  toolprinttest::Dialog::copies = 1;
  toolprinttest::Dialog::collate = false;
  uitest::OnDialog(title, [&](HWND d) {
    char t[300] = {};
    GetWindowTextA(d, t, sizeof t);
    s.caption = t;
    s.rows = Column(d, grid);
    testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("tools_" + name + ".png"));
    if (installed) s.ps = toolprinttest::PressPrint(d, printButton, port);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(code)(&p.wnd), 0) << name;
  SetToolPrintDlgFn(nullptr);
  EXPECT_TRUE(installed) << name;
  EXPECT_FALSE(s.ps.empty()) << name << ": nothing printed";
  if (!s.ps.empty()) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < s.rows.size() && i < printedRows; ++i)
      if (!s.rows[i].empty()) lines.push_back(s.rows[i]);
    EXPECT_TRUE(toolprinttest::KeepPrint(port, name, toolprinttest::PagesOf(s.ps), lines)) << name;
  }
  return s;
}

// What a screen showed, for the outside checks of tests/media_peer.py (one line a row).
void KeepRows(const std::string& name, const std::vector<std::string>& rows) {
  const std::string dir = toolprinttest::Backslashed(testsupport::BinaryDir() + "/toolmedia");
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string text;
  for (const std::string& r : rows) text += r + "\n";
  EXPECT_TRUE(testsupport::WriteFileBytes(dir + "\\" + name + ".txt", std::vector<uint8_t>(text.begin(), text.end())));
}

void SetField(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, std::strlen(text) < size ? std::strlen(text) : size);
}

// The directory of the sample diskette: the frame, a row per file with the record figures
// of its context, the free area; printed on one A4 page (47 lines a page).
TEST_F(SampleMedia, DisketteCatalogueListsAndPrints) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x06000021u;
  prm->ID = 0x90;
  const Seen s = OpenAndPrint(0x06000021u, "PTOS(IBM標準) ﾌｧｲﾙ一覧", 11600, 11601, "catalog-ibmdisk");
  ASSERT_EQ(s.rows.size(), 11u);  // CUSTMAST, PRICE, ORDERS and the LANPLAN sheet
  EXPECT_EQ(s.rows[0].substr(0, 32), "DRIVE=F0:    256 Sector   Vol-ID");
  EXPECT_EQ(s.rows[4].substr(0, 21), "001:CUSTMAST         ");
  EXPECT_EQ(s.rows[6].substr(0, 21), "003:ORDERS           ");
  EXPECT_EQ(toolprinttest::PagesOf(s.ps), 1);
  KeepRows("catalog-ibmdisk", s.rows);
}

// The directories of PTOS volumes 0 and 1 of the sample hard disk's first partition: only
// each volume number's files, the mark from the file index (indexed ORDERS 'I', blank for
// sequential files); the sector size is the volume's, the hard disk's 512 bytes.
TEST_F(SampleMedia, PtosVolumeDirectories) {
  qbnprm_s* prm = PrmMain(0);
  prm->PG = 0x06000021u;
  ibm_drvmod_set(0, 1, 0x0080);
  prm->ID = 0;
  Seen s = OpenAndPrint(0x06000021u, "PTOS(IBM標準) ﾌｧｲﾙ一覧", 11600, 11601, "catalog-ptos0");
  ASSERT_EQ(s.rows.size(), 12u);  // the four files of the table and the LANPLAN sheet
  EXPECT_EQ(s.rows[0], "DRIVE=D0:    512 Sector");
  EXPECT_EQ(s.rows[2], "No :FILE-ID    Rsiz  BLsiz  (BOE)  (EOD)  (EOE)  yymmdd   DTcnt   ALcnt   SCcnt");
  std::vector<std::string> names;
  for (size_t r = 4; r < 8; ++r) names.push_back(s.rows[r].substr(0, 15));
  EXPECT_EQ(names, (std::vector<std::string>{"001:  CUSTMAST ", "002:  PRICE    ", "003:I ORDERS   ",
                                             "004:  DUEDATES "}));
  EXPECT_NE(s.rows[4].find("  120   1200 "), std::string::npos) << s.rows[4];
  KeepRows("catalog-ptos0", s.rows);
  prm->ID = 1;
  s = OpenAndPrint(0x06000021u, "PTOS(IBM標準) ﾌｧｲﾙ一覧", 11600, 11601, "catalog-ptos1");
  ASSERT_EQ(s.rows.size(), 8u);
  EXPECT_EQ(s.rows[0], "DRIVE=D1:    512 Sector");
  EXPECT_EQ(s.rows[4].substr(0, 15), "001:  PRICE    ");

  // Volume 0's CUSTMAST: its type view (12 records of 120 bytes) and its record dump.
  prm->ID = 0;
  SetField(prm->IF, sizeof prm->IF, "CUSTMAST");
  std::memset(prm->FF, 0, sizeof prm->FF);
  prm->PG = 0x06000022u;
  prm->BR = 20;
  prm->TSR = 1;
  prm->TM = 1;
  prm->KC = 5;
  s = OpenAndPrint(0x06000022u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀｲﾌﾟ", 11200, 11201, "typeview-ptos-custmast");
  ASSERT_GE(s.rows.size(), 12u) << prm->result;
  EXPECT_EQ(s.rows[0].substr(0, 6), "10000A");  // zoned, sign C in the last digit
  prm->PG = 0x06000023u;
  prm->DC = 1;
  prm->DD = 2;  // by records
  s = OpenAndPrint(0x06000023u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11100, 11104, "dump-ptos-custmast");
  ASSERT_EQ(s.rows.size(), 2u + 8u);  // one 120-byte record
  EXPECT_EQ(s.rows[2].substr(0, 29), "00000000 | F1 F0 F0 F0 F0 C1 ");
  ibm_drvmod_set(0, 0, 0);
}

// The SUL library's members and the BASIC library's files of the library diskette (C:).
TEST_F(SampleMedia, LibraryCataloguesListAndPrint) {
  qbnprm_s* prm = PrmMain(0);
  prm->ID = 0x92;
  SetField(prm->SF, sizeof prm->SF, "SRCLIB");
  prm->PG = 0x06000041u;
  // The print takes the heading and the member rows (the listed rows).
  Seen s = OpenAndPrint(0x06000041u, "SUL/JML", 11600, 11601, "catalog-sul", 6);
  EXPECT_EQ(s.caption, "SUL/JML ﾒﾝﾊﾞ ｶﾀﾛｸﾞ : ﾌｧｲﾙ名 [ SRCLIB ]");
  ASSERT_EQ(s.rows.size(), 9u);
  EXPECT_EQ(s.rows[0], "SUL/JML CATALOGUE LIST       LIBRARY-NAME:SRCLIB  ");
  EXPECT_EQ(s.rows[4].substr(0, 28), "0001    PAYROLL       000002");
  EXPECT_EQ(s.rows[5].substr(0, 28), "0002    REPORT        000025");
  EXPECT_EQ(s.rows[7].substr(0, 19), "LAST DATA ADDRESS =");
  prm->PG = 0x06000061u;
  s = OpenAndPrint(0x06000061u, "BASIC ﾌｧｲﾙ ｶﾀﾛｸﾞ", 11600, 11601, "catalog-basic");
  ASSERT_EQ(s.rows.size(), 6u);
  EXPECT_EQ(s.rows[0].substr(0, 16), "BASIC FILE LIST ");
  EXPECT_NE(s.rows[0].find("FILE_TYPE:NEW_TYPE"), std::string::npos);
  EXPECT_EQ(s.rows[4].substr(0, 18), "  1  PROG       TE");
  EXPECT_EQ(s.rows[5].substr(0, 18), "  2  TABLE      TE");
  KeepRows("catalog-basic", s.rows);
}

// A library catalogue of a diskette without that library: its message, then the screen
// closes (SulCtlg -4: 65; BasCtlg without SYS@BAS, 1754: 1).
TEST_F(SampleMedia, LibraryCataloguesWithoutTheLibrarySayWhyAndClose) {
  Parent p;
  qbnprm_s* prm = PrmMain(0);
  prm->ID = 0x90;
  SetField(prm->SF, sizeof prm->SF, "SRCLIB");
  for (const auto& [code, want] : {std::pair<uint32_t, const char*>{0x06000041u, "Message (65)"},
                                   {0x06000061u, "Message (1)"}}) {
    prm->PG = code;
    std::string box;
    uitest::OnDialog("Message (", [&](HWND b) {
      char t[100] = {};
      GetWindowTextA(b, t, sizeof t);
      box = t;
      PostMessageA(b, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(FindLauncher(code)(&p.wnd), 0) << std::hex << code;
    EXPECT_EQ(box, want) << std::hex << code;
  }
}

// The type view of a SUL member and of a BASIC member of the library diskette: the lines
// whole, printed.
TEST_F(SampleMedia, MemberTypeViews) {
  qbnprm_s* prm = PrmMain(0);
  prm->ID = 0x92;
  SetField(prm->SF, sizeof prm->SF, "SRCLIB");
  SetField(prm->SM, sizeof prm->SM, "PAYROLL");
  prm->PG = 0x06000042u;
  Seen s = OpenAndPrint(0x06000042u, "SUL/JML ﾒﾝﾊﾞ ﾀｲﾌﾟ", 11200, 11201, "typeview-sul");
  EXPECT_EQ(s.caption, "SUL/JML ﾒﾝﾊﾞ ﾀｲﾌﾟ : ﾌｧｲﾙ名 [ SRCLIB ] / ﾒﾝﾊﾞ名 [ PAYROLL ]");
  ASSERT_GE(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].substr(0, 24), "IDENTIFICATION DIVISION.");
  EXPECT_EQ(s.rows[1].substr(0, 20), "PROGRAM-ID. PAYROLL.");
  SetField(prm->BF, sizeof prm->BF, "PROG");
  prm->PG = 0x06000062u;
  s = OpenAndPrint(0x06000062u, "BASIC ﾌｧｲﾙ ﾀｲﾌﾟ", 11200, 11201, "typeview-basic");
  ASSERT_GE(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].substr(0, 18), "10 PRINT \"SAMPLE\"");
  EXPECT_EQ(s.rows[1].substr(0, 6), "20 END");
}

// The sector dump of CUSTMAST in EBCDIC display (kept for the comparison with xxd of the
// same sectors cut from the image) and its type view, both printed.
TEST_F(SampleMedia, DumpAndTypeViewOfAFile) {
  qbnprm_s* prm = PrmMain(0);
  prm->ID = 0x90;
  SetField(prm->IF, sizeof prm->IF, "CUSTMAST");
  prm->PG = 0x06000023u;
  prm->DC = 1;
  prm->DD = 1;
  Seen s = OpenAndPrint(0x06000023u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11100, 11104, "dump-custmast");
  ASSERT_GE(s.rows.size(), 3u);
  KeepRows("dump-custmast-sector1", s.rows);
  prm->PG = 0x06000022u;
  prm->BR = 10;
  prm->TSR = 1;
  prm->TM = 1;  // whole records
  prm->KC = 5;  // JEF kanji
  std::memset(prm->FF, 0, sizeof prm->FF);
  s = OpenAndPrint(0x06000022u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀｲﾌﾟ", 11200, 11201, "typeview-custmast");
  ASSERT_EQ(s.rows.size(), 5u) << prm->result;
  EXPECT_EQ(s.rows[0].substr(0, 26), "10000ATANAKA SHOJI        ");
  EXPECT_EQ(s.rows[4].substr(0, 26), "10000ENAGOYA KIKAI        ");

  // By field, through the field file of the sample macros.
  const std::string fld = dir.file("fd-custmast.fld");
  ASSERT_TRUE(CopyFileA(toolprinttest::Backslashed(testsupport::BinaryDir() + "/samples-fld/fd-custmast.fld").c_str(),
                        fld.c_str(), FALSE));
  SetField(prm->FF, sizeof prm->FF, fld.c_str());
  prm->TM = 2;
  s = OpenAndPrint(0x06000022u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀｲﾌﾟ", 11200, 11201, "typeview-custmast-fields");
  ASSERT_EQ(s.rows.size(), 5u) << prm->result;
  EXPECT_EQ(s.rows[0], " 100001,TANAKA SHOJI        ,田中商事,   1234500");
  EXPECT_EQ(s.rows[1], " 100002,YAMADA DENKI        ,山田電気,     -5000");
  EXPECT_EQ(s.rows[4], " 100005,NAGOYA KIKAI        ,名古屋  ,        42");
  std::memset(prm->FF, 0, sizeof prm->FF);
}

}  // namespace
