// Sheets laid by tools/mkimage and tools/mkptos on a diskette and a PTOS volume, read and
// written through the volume calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/reset.h"
#include "testsupport/testsupport.h"

namespace {

// Checks that sheet files can be opened, read and written through the LP_ calls on two kinds of
// media. SetUp copies the prepared images into a temporary directory and configures them as
// drives, so a test that writes changes its own copy and the next test starts from the fixtures
// again. Scan turns a stored sheet into a short string, and both tests compare that string with
// the cells they expect, the second one after writing the sheet itself.
class LpMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetAll();
    std::string hdd = dir_.file("plan.img");
    std::string fd = dir_.file("plan.d88");
    std::string fix = testsupport::BinaryDir() + "/plan-fixtures/";
    testsupport::WriteFileBytes(hdd, testsupport::ReadFileBytes(fix + "planptos.img"));
    testsupport::WriteFileBytes(fd, testsupport::ReadFileBytes(fix + "plandisk.d88"));
    ptosimg::UseImages(dir_, {"[hd0]\nimage = " + hdd +
                                  "\nformat = hdd\nsectorsize = 256\nheads = 2\nsectors = 32\n",
                              "[fd0]\nletter = A\nimage = " + fd + "\n"});
    ibm_drvmod_set(1, 1, 0x0080);
  }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  // The first cell of each row that has one, as "row:kind".
  std::string Scan(uint16_t dev, const char* name, int16_t wantVersion) {
    ibmhdl_s h{};
    int16_t v = 0;
    int16_t rc = LP_Open(&h, &v, 0, dev, name, 0);
    if (rc) return "open " + std::to_string(rc);
    EXPECT_EQ(v, wantVersion);
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    static LpLine line;
    std::string out;
    if (LP_ReadS(&h, v, &s3, &s5) != 0) out = "header";
    int last = v == 1 ? s3.lastRow : s5.lastRow;
    for (int row = 1; row <= last && out.find('!') == std::string::npos; ++row) {
      for (int c = 1; c <= 3; ++c) {
        // A nonzero result ends the row: a positive one just moves on to the next row, while a
        // negative one also adds "!", which stops the outer loop. A cell of kind 2 in column 2 of
        // row 100 comes out as "B100:2 ".
        int r = LP_ReadD(&h, v, &s3, &s5, int16_t(c), int16_t(row), &line.cell[0], 1);
        if (r < 0) out += "!";
        if (r) break;
        if (line.cell[0].kind)
          out += std::string(1, char('A' + c - 1)) + std::to_string(row) + ":" +
                 std::to_string(line.cell[0].kind) + " ";
      }
    }
    lpsp_alldel(&line);
    EXPECT_EQ(LP_Close(&h, &line), 0);
    return out;
  }
  testsupport::TempDir dir_;
};

TEST_F(LpMedia, SheetsOnADisketteAndAPtosVolume) {
  const char* three = "A1:1 B2:2 C3:4 A255:1 ";
  EXPECT_EQ(Scan(0x90, "SHEET3", 1), three);
  EXPECT_EQ(Scan(0x90, "SHEET5", 2), "A1:1 B100:2 ");
  EXPECT_EQ(Scan(1, "SHEET3", 1), three);
  EXPECT_EQ(Scan(2, "SHEET5", 2), "A1:1 B2:2 C3:4 A124:2 A125:2 A130:1 A8192:2 ");
  EXPECT_EQ(Scan(0x90, "NOSHEET", 1), "open 6");
}

TEST_F(LpMedia, WritingReplacesOnlyInReplaceMode) {
  for (uint16_t dev : {uint16_t(0x90), uint16_t(1)}) {
    ibmhdl_s h{};
    int16_t v = 0;
    EXPECT_EQ(LP_Open(&h, &v, 1, dev, "SHEET3", 1), 2) << dev;
    ASSERT_EQ(LP_Open(&h, &v, 1, dev, "SHEET3", 2), 0) << dev;
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    static LpLine line;
    std::memset(&s3, 0, sizeof s3);
    line.version = 1;
    line.row = 7;
    // Index 1 is the second column, so together with row 7 this cell has to come back from Scan as
    // "B7:2 ".
    lanplan::SetNumber(&line.cell[1], 7);
    line.cell[1].dec = -1;
    ASSERT_EQ(LP_WriteD(&h, &line, &s3, &s5), 0);
    // The test itself leaves lastRow at zero, yet Scan reaches row 7 only if the stored header
    // allows it, so the comparison below also covers the row count.
    ASSERT_EQ(LP_WriteS(&h, 1, &s3, &s5), 0);
    ASSERT_EQ(LP_Close(&h, &line), 0);
    EXPECT_EQ(Scan(dev, "SHEET3", 1), "B7:2 ") << dev;
  }
}

}  // namespace
