// Outside readers of what the LANPLAN converters write: Python's csv module for CSV under
// each quote, separator, trim and end-mark option, gnumeric's ssconvert for worksheets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/sheet/convert/lp123.h"
#include "engine/sheet/convert/lpcsv.h"
#include "engine/sheet/convert/lpxl.h"
#include "engine/core/tests/enginetest.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/reset.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "engine/formats/lotus/wjmerge.h"
#include "testsupport/testsupport.h"

namespace {

std::string Fixture(const std::string& name) {
  return testsupport::BinaryDir() + "/plan-fixtures/" + name;
}

int Peer(const std::string& cmd) {
  int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class LpPeer : public ::testing::Test {
 protected:
  void SetUp() override { ibm_drvmod_set(1, 0, 0); }
  testsupport::TempDir dir_;
};

TEST_F(LpPeer, PythonCsvReadsEveryOption) {
  // The sheet: a text with an inner quote, a comma and trailing blanks, numbers, a formula.
  std::string desc = dir_.file("s.desc");
  testsupport::WriteFileBytes(desc,
                              "version 5\n"
                              "cell A1 text='他社 \"A\", B  ' raw\n"
                              "cell B1 number=0.0000001\ncell C1 number=1.23456789\n"
                              "cell A2 formula=\"B1*2\" result=-12.5\ncell C2 text=\"  \"\n"
                              "cell B3 number=1e15\n");
  std::string lp = dir_.file("s.lp");
  ASSERT_EQ(
      Peer("python3 '" + testsupport::SourceDir() + "/tools/mkplan' '" + desc + "' '" + lp + "'"),
      0);
  struct {
    uint16_t quote, sep, trim, eof;
    const char* want;
  } cases[] = {
      {0, 1, 0, 0, "他社 \"A\", B  |0.0000001|1.23456789\n-12.5||  \nX|1000000000000000\n"},
      {1, 1, 1, 1, "他社 \"A\", B|0.0000001|1.23456789\n-12.5\nX|1000000000000000\n"},
      {1, 2, 0, 0, "他社 \"A\", B  |0.0000001|1.23456789\n-12.5||  \nX|1000000000000000\n"},
      {2, 2, 1, 1, "他社 \"A\", B|0.0000001|1.23456789\n-12.5\nX|1000000000000000\n"},
  };
  for (const auto& k : cases) {
    std::string csv = dir_.file("out.csv");
    std::string lpName = lp, csvName = csv;
    lpcsvprm p{};
    p.direction = 0;
    p.device = kLpPcFile;
    p.lpName = lpName.c_str();
    p.csvPath = csvName.c_str();
    p.quote = k.quote;
    p.separator = k.sep;
    p.trim = k.trim;
    p.endMark = k.eof;
    p.firstRecord = 1;
    p.lastRecord = 999999;
    p.firstCol = 1;
    p.lastCol = 512;
    p.openMode = 2;
    ASSERT_EQ(lpcsv_init(&p), 0);
    int rc;
    while ((rc = lptocsv_xfm()) == 100) {
    }
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(lpcsv_term(), 0);
    // Row 3's empty first cell: empty, or "" when every field is quoted.
    std::string want = k.want;
    want.replace(want.find("X|"), 1, "");
    std::string wantPath = dir_.file("want.txt");
    testsupport::WriteFileBytes(wantPath, want);
    std::string cmd = "python3 '" + testsupport::SourceDir() +
                      "/engine/sheet/convert/tests/csv_peer.py' '" + csv + "' " +
                      (k.sep == 1 ? "comma" : "tab") + " '" + wantPath + "'";
    EXPECT_EQ(Peer(cmd), 0) << "quote " << k.quote << " sep " << k.sep;
  }
}

TEST_F(LpPeer, GnumericReadsTheWorksheets) {
  std::string wk = dir_.file("out.wk1");
  std::string lpName = Fixture("kinds5.lp");
  lp123prm p{};
  p.direction = 0;
  p.device = kLpPcFile;
  p.lpName = lpName.c_str();
  p.wjPath = wk.c_str();
  p.version = 2;
  p.startRow = 1;
  p.endRow = 5;
  p.startCol = 1;
  p.endCol = 4;
  p.openMode = 2;
  ASSERT_EQ(lp123_init(&p), 0);
  int rc;
  while ((rc = lptowj_xfm()) == 100) {
  }
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(lp123_term(), 0);
  std::string want = dir_.file("want.txt");
  // Formulas left untranslated (level 0) go out as their stored results.
  testsupport::WriteFileBytes(want, std::string("売上 ABC\n|1.5\n||99\n|||ＸＹ\n"));
  int st = Peer("python3 '" + testsupport::SourceDir() +
                "/engine/sheet/convert/tests/wk1_peer.py' '" + wk + "' '" + want + "'");
  if (st == 77) GTEST_SKIP() << "ssconvert is not installed";
  EXPECT_EQ(st, 0);
}

// The merge rewrites the worksheet's ruled lines; what it keeps must read as before.
TEST_F(LpPeer, GnumericReadsAMergedWorksheet) {
  std::string wk = dir_.file("ruled.wk1");
  std::string lpName = Fixture("ruled5.lp");
  lp123prm p{};
  p.direction = 0;
  p.device = kLpPcFile;
  p.lpName = lpName.c_str();
  p.wjPath = wk.c_str();
  p.version = 3;
  p.startRow = 1;
  p.endRow = 8192;
  p.startCol = 1;
  p.endCol = 512;
  p.openMode = 2;
  ASSERT_EQ(lp123_init(&p), 0);
  int rc;
  while ((rc = lptowj_xfm()) == 100) {
  }
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(lp123_term(), 0);
  size_t before = testsupport::ReadFileBytes(wk).size();
  ASSERT_EQ(WJ_keicnd(wk.c_str()), 0);
  ASSERT_LT(testsupport::ReadFileBytes(wk).size(), before);  // fewer line records
  std::string want = dir_.file("want.txt");
  // gnumeric starts its rows and columns at the used range.
  testsupport::WriteFileBytes(want, std::string("1|2|3\n|中\n"));
  int st = Peer("python3 '" + testsupport::SourceDir() +
                "/engine/sheet/convert/tests/wk1_peer.py' '" + wk + "' '" + want + "'");
  if (st == 77) GTEST_SKIP() << "ssconvert is not installed";
  EXPECT_EQ(st, 0);
}

class LpXlPeer : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platter::ResetAll();
    ptosimg::UseImages(dir, {});
    ibm_drvmod_set(1, 0, 0);
  }
  void TearDown() override {
    lanplan::XlDropExport();
    // The engine's end first: it sets the drive mode, which needs the test's driver host.
    EngineTest::TearDown();
    rawfdd::Reset();
    platter::ResetAll();
  }
};

// xlrd reads values, formats, borders, widths and the stored results as cached values;
// LibreOffice and ssconvert --recalc give every translated formula the LANPLAN cell's value
// (B2's stored result is wrong on purpose: only a recalculation gives -1.5).
TEST_F(LpXlPeer, XlrdLibreOfficeAndGnumericReadTheWorkbooks) {
  for (int version : {5, 3}) {
    SCOPED_TRACE(version);
    const char* l2 = version == 5 ? "2" : "1";
    const char* l3 = version == 5 ? "3" : "1";
    // A text result with kanji only in BIFF8: xlrd counts a BIFF5 STRING record's length in
    // characters, the workbook layer writes bytes (LibreOffice and gnumeric read bytes).
    const std::string c2 = version == 5 ? "cell C2 formula=\"\\\"X\\\"&A2\" rtext=\"X売上\"\n"
                                        : "cell C2 formula=\"\\\"X\\\"&A4\" rtext=\"XAB\"\n";
    const std::string x = version == 5 ? "X売上" : "XAB";
    const std::string desc = Path("peer.desc"), lp = Path("peer.lp"), book = Path("peer.xls");
    testsupport::WriteFileBytes(
        desc, "version " + std::to_string(version) +
                  "\nwidth A 12\n"
                  "cell A1 number=2 dec=0\n"
                  "cell B1 number=3.5 style=1 dec=2 left=" + l3 + "\n"
                  "cell C1 formula=\"A1*B1+1\" result=8\n"
                  "cell D1 formula=\"@SUM(A1:C1)\" result=13.5\n"
                  "cell A2 text=\"売上\" bottom=1\n"
                  "cell B2 formula=\"A1-B1\" result=999\n"
                  "cell A4 text=\"AB\"\n" + c2 +
                  "cell A3 blank bottom=" + l2 + " left=1\n");
    ASSERT_EQ(Peer("python3 '" + testsupport::SourceDir() + "/tools/mkplan' '" + desc + "' '" + lp + "'"), 0);
    lpxlprm p{};
    p.direction = 0;
    p.device = kLpPcFile;
    p.lpName = lp.c_str();
    p.xlPath = book.c_str();
    p.format = version == 5 ? 7 : 5;
    p.startRow = 1;
    p.endRow = 8192;
    p.startCol = 1;
    p.endCol = 512;
    p.openMode = 2;
    ASSERT_EQ(LpXlInit(&p, 0), 0);
    int rc;
    while ((rc = LpToTmp()) == 100) {
    }
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(LpTmpTerm(&p), 0);
    const char* names[] = {"LANPLAN", nullptr};
    ASSERT_EQ(TmpXlInit(&p, names, 1), 0);
    while ((rc = TempToXl()) == 100) {
    }
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(TmpXlTerm(&p, 1), 0);
    const std::string want = Path("want.json");
    testsupport::WriteFileBytes(
        want, std::string("{\"values\": {\"A1\": 2, \"B1\": 3.5, \"A2\": \"売上\"},\n"
                          " \"cached\": {\"C1\": 8, \"D1\": 13.5, \"B2\": 999, \"C2\": \"" + x + "\"},\n"
                          " \"recalc\": {\"C1\": 8, \"D1\": 13.5, \"B2\": -1.5, \"C2\": \"" + x + "\"},\n"
                          " \"formats\": {\"A1\": \"0\", \"B1\": \"#,##0.00\"},\n"
                          " \"borders\": {\"A1\": [0, 0, 0, ") + l3 + "], \"B1\": [0, " + l3 +
                  ", 0, 0], \"A2\": [0, 0, 1, 0], \"A3\": [1, 1, " + l2 + ", 0]},\n"
                  " \"widths\": {\"0\": 3413}}\n");
    int st = Peer("/usr/bin/python3 '" + testsupport::SourceDir() +
                  "/engine/sheet/convert/tests/xl_peer.py' '" + book + "' '" + want + "'");
    if (st == 77) GTEST_SKIP() << "an outside reader is not installed";
    EXPECT_EQ(st, 0);
  }
}

// Workbooks written by LibreOffice (from a .fods), ssconvert (BIFF8, BIFF5) and xlwt into
// LANPLAN 3 and 5; mkplan reads each sheet equal to the workbook: texts, numbers, formulas
// filled down (LibreOffice's shared formulas) and every border style as its ruled line. Out
// again (LANPLAN 5 to BIFF8, LANPLAN 3 to BIFF5) each gives the source back as ssconvert
// --recalc and xlrd read both: the values, the formulas by their values, and the borders as
// far as the lines hold them.
TEST_F(LpXlPeer, WorkbooksOfOutsideWritersIntoSheetsMkplanReads) {
  const std::string tests = testsupport::SourceDir() + "/engine/sheet/convert/tests/";
  const std::string work = Path("in");
  std::filesystem::create_directories(work);
  int st = Peer("/usr/bin/python3 '" + tests + "xl_in_peer.py' make '" + work + "'");
  if (st == 77) GTEST_SKIP() << "an outside writer is not installed";
  ASSERT_EQ(st, 0);
  for (const char* who : {"lo", "ss8", "ss5", "xlwt"}) {
    for (int version : {3, 5}) {
      SCOPED_TRACE(std::string(who) + " " + std::to_string(version));
      const std::string book = work + "/" + who + ".xls";
      const std::string lp = work + "/" + who + ".lp";
      lpxlprm p{};
      p.direction = 1;
      p.device = kLpPcFile;
      p.lpName = lp.c_str();
      p.xlPath = book.c_str();
      p.sheet = "";
      p.format = version == 3 ? 1 : 2;
      p.startRow = 1;
      p.endRow = 65536;
      p.startCol = 1;
      p.endCol = 256;
      p.openMode = 2;
      ASSERT_EQ(LpXlInit(&p, 0), 0);
      int rc;
      while ((rc = XlToLp()) == 100) {
      }
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(LpXlTerm(), 0);
      const std::string txt = work + "/" + who + ".v" + std::to_string(version) + ".txt";
      ASSERT_EQ(Peer("python3 '" + testsupport::SourceDir() + "/tools/mkplan' read '" + lp + "' > '" +
                     txt + "'"),
                0);
      const std::string back = work + "/" + who + ".v" + std::to_string(version) + ".back.xls";
      lpxlprm o{};
      o.direction = 0;
      o.device = kLpPcFile;
      o.lpName = lp.c_str();
      o.xlPath = back.c_str();
      o.format = version == 5 ? 7 : 5;
      o.startRow = 1;
      o.endRow = 8192;
      o.startCol = 1;
      o.endCol = 512;
      o.openMode = 2;
      ASSERT_EQ(LpXlInit(&o, 0), 0);
      while ((rc = LpToTmp()) == 100) {
      }
      ASSERT_EQ(rc, 0);
      ASSERT_EQ(LpTmpTerm(&o), 0);
      const char* names[] = {"S", nullptr};
      ASSERT_EQ(TmpXlInit(&o, names, 1), 0);
      while ((rc = TempToXl()) == 100) {
      }
      ASSERT_EQ(rc, 0);
      ASSERT_EQ(TmpXlTerm(&o, 1), 0);
      std::remove(lp.c_str());
    }
  }
  EXPECT_EQ(Peer("/usr/bin/python3 '" + tests + "xl_in_peer.py' check '" + work + "' '" +
                 testsupport::SourceDir() + "/tools/mkplan'"),
            0);
  EXPECT_EQ(Peer("/usr/bin/python3 '" + tests + "xl_in_peer.py' back '" + work + "'"), 0);
}

}  // namespace
