// Sheets in PC files standing for a volume, through the open, read, write and close calls.
#include "engine/sheet/plan/lpaccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/sheet/plan/lanplan.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/reset.h"
#include "testsupport/testsupport.h"

namespace {

// Drives the LP_ calls end to end on PC files in a temporary directory. LP_Open reports the layout
// version, and that value goes with both the version 3 and the version 5 sheet to the later reads,
// so one call sequence serves either layout. A reading test opens, reads the header with LP_ReadS,
// then cells with LP_ReadD, and closes. The writing test sends its lines through LP_WriteD before
// LP_WriteS, then reopens the file to read it back.
class LpAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // No diskette drive is probed: the linked driver host with no images.
    platter::ResetAll();
    ptosimg::UseImages(dir_, {});
    ibm_drvmod_set(1, 0, 0);
    line_ = std::make_unique<LpLine>();
    // Null data pointers in the cells matter here: filling a cell frees its previous data.
    std::memset(line_.get(), 0, sizeof(LpLine));
    std::memset(&s3_, 0, sizeof s3_);
    std::memset(&s5_, 0, sizeof s5_);
  }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  std::string Copy(const std::string& fixture) {
    std::string p = dir_.file(fixture);
    testsupport::WriteFileBytes(
        p, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/plan-fixtures/" + fixture));
    return p;
  }
  testsupport::TempDir dir_;
  std::unique_ptr<LpLine> line_;
  ibmhdl_s h_{};
  Lp3Sheet s3_;
  Lp5Sheet s5_;
};

TEST_F(LpAccess, ReadingPassesEarlierRowsAndLeavesTheFileAsItWas) {
  std::string p = Copy("kinds3.lp");
  auto before = testsupport::ReadFileBytes(p);
  int16_t v = 0;
  ASSERT_EQ(LP_Open(&h_, &v, 0, kLpPcFile, p.c_str(), 0), 0);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(LP_ReadS(&h_, v, &s3_, &s5_), 0);
  LpCell* c = &line_->cell[0];
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 1, 1, c, 3), 2);  // row 1 is before row 3
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 1, 2, c, 3), 2);  // row 2 holds column 64 too
  // The first cell of row 3 is in column 3, yet columns 1 and 2 give 0 too; 1 is kept for the end
  // of a row.
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 1, 3, c, 3), 0);
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 2, 3, c, 3), 0);
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 3, 3, c, 3), 0);
  EXPECT_EQ(c->kind, 4);
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 65, 3, c, 3), 1);
  EXPECT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 1, 6, c, 3), 1);  // an empty row
  EXPECT_EQ(LP_Close(&h_, line_.get()), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(p), before);
}

TEST_F(LpAccess, OpenResults) {
  std::string lp = Copy("kinds5.lp");
  std::string other = dir_.file("other.dat");
  testsupport::WriteFileBytes(other, std::string(512, 'x'));
  struct {
    std::string path;
    int16_t direction, mode, code;
  } cases[] = {
      {dir_.file("absent.lp"), 0, 0, 6},
      {other, 0, 0, 8},
      {lp, 1, 1, 2},  // writing over an existing file without replacing
      {lp, 0, 0, 0},
  };
  for (const auto& k : cases) {
    int16_t v = 0;
    // The last case reads the file the third was refused for, so it also shows that the refusal
    // left a readable version 5 file.
    EXPECT_EQ(LP_Open(&h_, &v, k.direction, kLpPcFile, k.path.c_str(), k.mode), k.code) << k.path;
    if (k.code == 0) {
      EXPECT_EQ(v, 2);
      EXPECT_EQ(LP_Close(&h_, line_.get()), 0);
    }
  }
}

TEST_F(LpAccess, WritingAPcFileEndsWithABlankRecordAndReplaces) {
  std::string p = Copy("kinds5.lp");
  // The second pass replaces a file this test wrote itself, and the values 200 and 201 tell the
  // two passes apart.
  for (int pass = 0; pass < 2; ++pass) {
    int16_t v = 0;
    ASSERT_EQ(LP_Open(&h_, &v, 1, kLpPcFile, p.c_str(), 2), 0);
    lp5init();
    std::memset(&s5_, 0, sizeof s5_);
    // Rows go in groups of 124, so row 200 falls in the second group: (200 - 1) / 124 = 1.
    for (int row : {1, 200}) {
      lpsp_alldel(line_.get());
      line_->version = 2;
      line_->row = uint16_t(row);
      lanplan::SetNumber(&line_->cell[0], row + pass);
      line_->cell[0].dec = -1;
      ASSERT_EQ(LP_WriteD(&h_, line_.get(), &s3_, &s5_), 0);
    }
    ASSERT_EQ(LP_WriteS(&h_, 2, &s3_, &s5_), 0);
    ASSERT_EQ(LP_Close(&h_, line_.get()), 0);
    auto bytes = testsupport::ReadFileBytes(p);
    ASSERT_GE(bytes.size(), 512u);
    // 0x40 is the EBCDIC blank; the PC file holds its records in stored form, so a blank record is
    // not made of 0x20 bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 256, bytes.end()),
              std::vector<uint8_t>(256, 0x40));
    ASSERT_EQ(LP_Open(&h_, &v, 0, kLpPcFile, p.c_str(), 0), 0);
    ASSERT_EQ(LP_ReadS(&h_, v, &s3_, &s5_), 0);
    EXPECT_EQ(s5_.firstRow, 1);
    EXPECT_EQ(s5_.lastRow, 200);
    ASSERT_EQ(LP_ReadD(&h_, v, &s3_, &s5_, 1, 200, &line_->cell[0], 1), 0);
    double d = 0;
    std::memcpy(&d, line_->cell[0].data, 8);
    EXPECT_EQ(d, 200 + pass);
    EXPECT_EQ(LP_Close(&h_, line_.get()), 0);
  }
}

}  // namespace
