// Outside readers of what the LANPLAN converters write: Python's csv module for CSV under
// each quote, separator, trim and end-mark option, gnumeric's ssconvert for worksheets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/sheet/convert/lp123.h"
#include "engine/sheet/convert/lpcsv.h"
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

}  // namespace
