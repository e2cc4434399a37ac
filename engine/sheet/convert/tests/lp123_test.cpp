// LANPLAN sheets to Lotus 1-2-3 worksheets and back, ruled lines included.
#include "engine/sheet/convert/lp123.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/sheet/convert/lpjobs.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/reset.h"
#include "testsupport/testsupport.h"

namespace {

std::string Fixture(const std::string& name) {
  return testsupport::BinaryDir() + "/plan-fixtures/" + name;
}

// Runs the converter whole, from init through the step loop to term, on files in a temporary
// folder. The inputs are sheets from the build's fixture folder, and results are compared as short
// strings.
class Lp123 : public ::testing::Test {
 protected:
  void SetUp() override {
    // No diskette drive is probed: the linked driver host with no images.
    platter::ResetAll();
    ptosimg::UseImages(dir_, {});
    ibm_drvmod_set(1, 0, 0);
  }
  // Detaches the driver host while dir_, which it was set up with, still exists; members are
  // destroyed only after TearDown.
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  // The returned struct points into lp_ and wj_, so it is good only until the next Prm call: run
  // one conversion before building the next. The range covers rows 1-8192 and columns 1-512, and
  // level stays 0 unless the test sets it.
  lp123prm Prm(int direction, const std::string& lp, const std::string& wj, int version) {
    lp_ = lp;
    wj_ = wj;
    lp123prm p{};
    p.direction = uint16_t(direction);
    p.device = kLpPcFile;
    p.lpName = lp_.c_str();
    p.wjPath = wj_.c_str();
    p.version = uint16_t(version);
    p.startRow = 1;
    p.endRow = 8192;
    p.startCol = 1;
    p.endCol = 512;
    p.openMode = 2;
    return p;
  }
  // A failed init returns at once, without term. After a successful init, term runs even when a
  // step failed, and the step's error takes precedence over term's result.
  static int Run(const lp123prm& p) {
    int rc = lp123_init(&p);
    if (rc) return rc;
    while ((rc = p.direction ? wjtolp_xfm() : lptowj_xfm()) == 100) {
    }
    int term = lp123_term();
    return rc ? rc : term;
  }
  // Rows 1-8 of a sheet, columns A-E: kind, value and lines of each cell.
  static std::string Cells(const std::string& path) {
    ibmhdl_s h{};
    int16_t v = 0;
    if (LP_Open(&h, &v, 0, kLpPcFile, path.c_str(), 0)) return "open";
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    static LpLine line;
    std::string out;
    LP_ReadS(&h, v, &s3, &s5);
    for (int row = 1; row <= 8; ++row) {
      for (int c = 1; c <= 5; ++c) {
        LpCell* cell = &line.cell[0];
        // Each read reuses the line's first cell, so a cell must be turned into text before the
        // next read. A nonzero result ends this row only; the next row is still tried.
        int rc = LP_ReadD(&h, v, &s3, &s5, int16_t(c), int16_t(row), cell, 1);
        if (rc) break;
        if (!cell->kind) continue;
        out += std::string(1, char('A' + c - 1)) + std::to_string(row) + ":" +
               std::to_string(cell->kind);
        if (cell->kind == 1) out += "'" + std::string((char*)cell->data, cell->len) + "'";
        if (cell->kind == 2) {
          double d;
          std::memcpy(&d, cell->data, 8);
          // Five characters of the six-decimal text: 1.5 gives "1.500000", kept as "1.500".
          out += "=" + std::to_string(d).substr(0, 5);
        }
        if (cell->style) out += " s" + std::to_string(cell->style);
        if (cell->dec >= 0) out += " d" + std::to_string(cell->dec);
        if (cell->bottom) out += " b" + std::to_string(cell->bottom);
        if (cell->left) out += " l" + std::to_string(cell->left);
        out += "\n";
      }
    }
    lpsp_alldel(&line);
    LP_Close(&h, &line);
    return out;
  }
  testsupport::TempDir dir_;
  std::string lp_, wj_;
};

TEST_F(Lp123, SheetsToWorksheetsAndBack) {
  // Formulas go out translated and come back as formulas; the stored results are lost
  // on the way, so the comparison is of the other cells and the ruled lines.
  struct {
    const char* fixture;
    int version;
    const char* want;
  } cases[] = {
      {"kinds5.lp", 2, "A1:1'売上 ABC' b1\nB2:2=1.500 s1 d2 l3\nC3:3\nD4:3\nE5:1' ' b2 l1\n"},
      {"kinds3.lp", 1, "A1:1'売上 ABC' b1\nB2:2=1.500 s1 d2 l1\nC3:3\nD4:3\nE5:1' ' b1 l1\n"},
  };
  for (const auto& k : cases) {
    std::string wk = dir_.file("out.wk1");
    lp123prm out = Prm(0, Fixture(k.fixture), wk, 2);
    // Level 1 sends formulas out translated, which is why C3 and D4 can return as kind 3; at level
    // 0 their stored results would go out instead.
    out.level = 1;
    ASSERT_EQ(Run(out), 0) << k.fixture;
    ASSERT_EQ(wj_verchk(wk.c_str()), 2) << testsupport::ReadFileBytes(wk).size();
    std::string back = dir_.file("back.lp");
    lp123prm in = Prm(1, back, wk, k.version == 2 ? 5 : 1);
    in.level = 1;
    ASSERT_EQ(Run(in), 0) << k.fixture;
    EXPECT_EQ(Cells(back), k.want) << k.fixture;
  }
}

// An edge belongs to the cell above it or to its right: the frame's top becomes the under line of
// row 1, and its right side the left line of column E. In the expected text the digits after a
// column letter are under, then left, so row 4's "B11" has both. Row 5 lies past the frame and
// gives -1.
TEST_F(Lp123, RectanglesSpreadOntoTheCellsOfEachRow) {
  static wjbuf_s wj;
  std::memset(&wj, 0, sizeof wj);
  for (auto& l : wj.line) l.col1 = 0xFFFF;
  wj.version = 2;
  wj.line[0] = wjline_s{1, 1, 3, 3, 0, 1, 0};  // B2:D4, a thin frame
  ASSERT_EQ(keisetinit(&wj, 2), 3);
  std::string got;
  for (int row = 1; row <= 5; ++row) {
    // Cleared for each row, so the text shows only what this row's call set.
    std::memset(wj.cell, 0, sizeof wj.cell);
    wj.row = uint16_t(row);
    int r = keiset(&wj, 2);
    got += std::to_string(r) + ":";
    for (int c = 0; c < 6; ++c)
      if (wj.cell[c].under || wj.cell[c].left)
        got += std::string(1, char('A' + c)) + std::to_string(wj.cell[c].under) +
               std::to_string(wj.cell[c].left) + " ";
    got += "|";
  }
  EXPECT_EQ(got, "1:B10 C10 D10 |1:B01 E01 |1:B01 E01 |1:B11 C10 D10 E01 |-1:|");
}

// Refused conversions must leave the target's bytes alone, even with openMode 2, which allows
// replacing it.
TEST_F(Lp123, ExistingWorksheetsAndMissingSheets) {
  std::string wk = dir_.file("old.wk1");
  testsupport::WriteFileBytes(wk, std::string("keep"));
  lp123prm out = Prm(0, dir_.file("missing.lp"), wk, 2);
  EXPECT_EQ(Run(out), 7);
  EXPECT_EQ(testsupport::ReadFileBytes(wk).size(), 4u);
  out = Prm(0, Fixture("kinds5.lp"), wk, 2);
  out.openMode = 1;
  EXPECT_EQ(Run(out), 2);
  // A worksheet that is none leaves the sheet it would replace.
  std::string kept = dir_.file("kept.lp");
  auto bytes = testsupport::ReadFileBytes(Fixture("kinds3.lp"));
  testsupport::WriteFileBytes(kept, bytes);
  // wk still holds the four bytes "keep", which are no worksheet, hence 44.
  lp123prm in = Prm(1, kept, wk, 1);
  EXPECT_EQ(Run(in), 44);
  EXPECT_EQ(testsupport::ReadFileBytes(kept), bytes);
}

// Column letters count in base 26 from A = 1, so SR is 19 * 26 + 18 = 512, the last column. Lower
// case, a leading blank and "$" are accepted; each kind of malformed address has its own negative
// code.
TEST(LpAddress, A1Addresses) {
  struct {
    const char* text;
    int rc, col, row;
  } cases[] = {{"A1", 0, 1, 1},          {"b12", 0, 2, 12}, {"AA1", 0, 27, 1},
               {"SR8192", 0, 512, 8192}, {" $C3", 0, 3, 3}, {"A1B", -1, 0, 0},
               {"ABC1", -2, 0, 0},       {"1A", -3, 0, 0},  {"A123456", -4, 0, 0},
               {"A-1", -5, 0, 0},        {"A", -6, 0, 0},   {"", -6, 0, 0}};
  for (const auto& k : cases) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s", k.text);
    int16_t c = 0, r = 0;
    EXPECT_EQ(ChgXyPos(buf, &c, &r), k.rc) << k.text;
    // Column and row are compared only on success; for the failing cases just the code counts.
    if (k.rc == 0) {
      EXPECT_EQ((std::vector<int>{c, r}), (std::vector<int>{k.col, k.row})) << k.text;
    }
  }
}

}  // namespace
