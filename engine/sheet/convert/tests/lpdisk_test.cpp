// A LANPLAN 5 sheet written from CSV over several diskettes and read back over them, the
// operator answering the diskette questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/core/engine_state.h"
#include "engine/sheet/convert/lpcsv.h"
#include "engine/sheet/convert/lpxl.h"
#include "engine/formats/biff/tests/xlkit.h"
#include "engine/sheet/plan/lpaccess.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/reset.h"
#include "testsupport/testsupport.h"

namespace {

struct Operator {
  testsupport::TempDir* dir = nullptr;
  std::vector<std::string> disks;  // the images, in the order they go in
  size_t in = 0;                   // the one in the drive
  std::vector<char> script;        // 's' Yes without a change, 'n' the next one, 'q' No
  std::vector<int> asked;
  void Insert(size_t k) {
    in = k;
    testsupport::WriteFileBytes(dir->file("rawfdd.ini"),
                                "[fd0]\nletter = A\nimage = " + disks[k] + "\n");
    rawfdd::dbinit();
  }
};
Operator* g_op = nullptr;

class LpDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetAll();
    op_.dir = &dir_;
    for (int k = 0; k < 3; ++k) {
      std::string p = dir_.file("d" + std::to_string(k) + ".d88");
      testsupport::WriteFileBytes(
          p, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/plan-fixtures/fill.d88"));
      op_.disks.push_back(p);
    }
    ptosimg::UseImages(dir_, {"[fd0]\nletter = A\nimage = " + op_.disks[0] + "\n"});
    ibm_drvmod_set(1, 0, 0);
    g_op = &op_;
    host_.Message = [](int32_t n) {
      g_op->asked.push_back(n);
      if (g_op->script.empty()) return int32_t(7);
      char a = g_op->script.front();
      g_op->script.erase(g_op->script.begin());
      if (a == 'q') return int32_t(7);
      if (a == 'n') g_op->Insert(g_op->in + 1);
      return int32_t(6);
    };
    host_.prm = &prm_;
    host_.opt = &opt_;
    xfm::JobRun::Current().host = &host_;
    // 900 lines of 20 numbers, about 1.5 records a line, where a diskette has room for
    // 488 records: three diskettes.
    std::string text;
    for (int r = 1; r <= 900; ++r) {
      for (int c = 1; c <= 20; ++c) text += (c > 1 ? "," : "") + std::to_string(r * 100 + c);
      text += "\r\n";
    }
    csv_ = dir_.file("in.csv");
    testsupport::WriteFileBytes(csv_, text);
    want_ = text;
  }
  void TearDown() override {
    xfm::JobRun::Current().host = nullptr;
    g_op = nullptr;
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  static int Run(const lpcsvprm& p) {
    int rc = lpcsv_init(&p);
    if (rc) return rc;
    while ((rc = p.direction ? csvtolp_xfm() : lptocsv_xfm()) == 100) {
    }
    int term = lpcsv_term();
    return rc ? rc : term;
  }
  lpcsvprm Prm(int direction, const std::string& csv) {
    lpcsvprm p{};
    p.direction = uint16_t(direction);
    p.device = 0x90;
    p.lpName = "SHEET";
    path_ = csv;
    p.csvPath = path_.c_str();
    p.version = 2;
    p.separator = 1;
    p.firstRecord = 1;
    p.lastRecord = 999999;
    p.firstCol = 1;
    p.lastCol = 512;
    p.openMode = 1;
    return p;
  }
  std::string ReadBack() {
    op_.Insert(0);
    op_.script = {'n', 'n'};
    std::string out = dir_.file("back.csv");
    EXPECT_EQ(Run(Prm(0, out)), 0);
    auto b = testsupport::ReadFileBytes(out);
    return std::string(b.begin(), b.end());
  }
  testsupport::TempDir dir_;
  Operator op_;
  tagSCRIPTAPIPRM host_{};
  qbnprm_s prm_{};
  optprm_s opt_{};
  std::string csv_, want_, path_;
};

TEST_F(LpDisk, YesWithoutAChangeIsAskedAgainAndTheSheetSpansThreeDiskettes) {
  op_.script = {'s', 'n', 'n'};
  ASSERT_EQ(Run(Prm(1, csv_)), 0);
  EXPECT_EQ(op_.asked, (std::vector<int>{519, 519, 519}));
  EXPECT_EQ(op_.in, 2u);
  op_.asked.clear();
  EXPECT_EQ(ReadBack(), want_);
  EXPECT_EQ(op_.asked, (std::vector<int>{518, 518}));
}

TEST_F(LpDisk, NoKeepsTheEarlierVolumesAndMarksTheLastOne) {
  op_.script = {'n', 'q'};
  EXPECT_EQ(Run(Prm(1, csv_)), 90);
  op_.asked.clear();
  std::string back = ReadBack();
  // The second diskette ends the sheet: no question after it, and whole lines only.
  EXPECT_EQ(op_.asked, (std::vector<int>{518}));
  ASSERT_GT(back.size(), 1000u);
  EXPECT_LT(back.size(), want_.size());
  EXPECT_EQ(want_.compare(0, back.size(), back), 0);
}

// A workbook onto diskettes: its rows are larger than the CSV's (a text column), so the
// diskettes fill at other lines; No at the second change keeps the first two volumes.
TEST_F(LpDisk, AWorkbookFillsTheDiskettesAtItsOwnLines) {
  xlkit::Sheet s;
  s.name = "S";
  std::string want;
  for (int r = 1; r <= 700; ++r) {
    xlkit::Row row;
    row.row = uint32_t(r);
    for (int c = 0; c < 20; ++c) {
      xlkit::Cell cell;
      cell.col = c;
      cell.type = 2;
      cell.number = r * 100 + c + 1;
      row.cells.push_back(cell);
      want += (c ? "," : "") + std::to_string(r * 100 + c + 1);
    }
    xlkit::Cell t;
    t.col = 20;
    t.type = 1;
    t.text = "ROW" + std::to_string(r);
    row.cells.push_back(t);
    want += ",ROW" + std::to_string(r) + "\r\n";
    s.rows.push_back(row);
  }
  const std::string book = dir_.file("in.xls");
  ASSERT_EQ(xlkit::WriteWorkbook(book, 7, {s}), 0);
  auto run = [&](std::vector<char> script) {
    op_.Insert(0);
    for (const std::string& d : op_.disks)
      testsupport::WriteFileBytes(
          d, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/plan-fixtures/fill.d88"));
    op_.script = std::move(script);
    op_.asked.clear();
    lpxlprm p{};
    p.direction = 1;
    p.device = 0x90;
    p.lpName = "SHEET";
    p.xlPath = book.c_str();
    p.sheet = "";
    p.format = 2;
    p.startRow = 1;
    p.endRow = 65536;
    p.startCol = 1;
    p.endCol = 256;
    p.openMode = 1;
    int rc = LpXlInit(&p, 0);
    if (rc) return rc;
    while ((rc = XlToLp()) == 100) {
    }
    int term = LpXlTerm();
    return rc ? rc : term;
  };
  ASSERT_EQ(run({'s', 'n', 'n'}), 0) << testing::PrintToString(op_.asked);
  EXPECT_EQ(op_.asked, (std::vector<int>{519, 519, 519}));
  op_.asked.clear();
  EXPECT_EQ(ReadBack(), want);
  EXPECT_EQ(op_.asked, (std::vector<int>{518, 518}));
  // Stopped at the second change: what was written reads back, whole lines of the start.
  ASSERT_EQ(run({'n', 'q'}), 90);
  std::remove(dir_.file("back.csv").c_str());
  op_.asked.clear();
  std::string back = ReadBack();
  EXPECT_EQ(op_.asked, (std::vector<int>{518}));
  ASSERT_GT(back.size(), 1000u);
  EXPECT_LT(back.size(), want.size());
  EXPECT_EQ(want.compare(0, back.size(), back), 0);
}

// The size estimate at the diskette's end: a line whose estimate plus 10 is one below the
// records still free on the diskette goes on it; equal to them (or one above), the change is
// asked first (519): the next diskette takes the line (1), or No leaves it unwritten (-2).
TEST_F(LpDisk, TheSizeEstimateBoundary) {
  struct Case {
    int delta;
    char answer;
    std::vector<int> asked;
    int16_t written;
  } cases[] = {{-1, 'q', {}, 0}, {0, 'n', {519}, 1}, {1, 'q', {519}, -2}};
  std::unique_ptr<LpLine> line(new LpLine());
  std::memset(line.get(), 0, sizeof(LpLine));
  const std::string text(158, 'T');
  for (const Case& k : cases) {
    SCOPED_TRACE(k.delta);
    for (const std::string& d : op_.disks)
      testsupport::WriteFileBytes(
          d, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/plan-fixtures/fill.d88"));
    op_.Insert(0);
    op_.asked.clear();
    op_.script = {k.answer};
    ibmhdl_s h{};
    Lp3Sheet s3{};
    Lp5Sheet s5{};
    int16_t v = 2;
    ASSERT_EQ(LP_Open(&h, &v, 1, 0x90, "SHEET", 1), 0);
    lp5init();
    // Five lines of 200 texts (about 86 records each) bring the free records down.
    int row = 1;
    for (; row <= 5; ++row) {
      lpsp_alldel(line.get());
      line->version = 2;
      line->row = uint16_t(row);
      for (int c = 0; c < 200; ++c) lanplan::SetText(&line->cell[c], text.data(), 100);
      ASSERT_EQ(LP_WriteD(&h, line.get(), &s3, &s5), 0) << row;
    }
    ASSERT_TRUE(op_.asked.empty());
    const int32_t maxrec = h.maxrec, numrec = h.numrec;
    const int32_t free = maxrec - std::max<int32_t>(lanplan::NextRecord5(), numrec);
    ASSERT_GT(free, 20);
    ASSERT_LT(free, 150);
    // The boundary line: texts added one by one (each under a record) until its estimate
    // plus 10 is free + delta.
    lpsp_alldel(line.get());
    line->version = 2;
    line->row = uint16_t(row);
    int cells = 0;
    while (lp5_write_chk(line.get()) + 10 < free + k.delta && cells < 256)
      lanplan::SetText(&line->cell[cells++], text.data(), 158);
    ASSERT_EQ(lp5_write_chk(line.get()) + 10, free + k.delta);
    EXPECT_EQ(LP_WriteD(&h, line.get(), &s3, &s5), k.written);
    EXPECT_EQ(op_.asked, k.asked);
    if (k.written >= 0) {
      EXPECT_EQ(LP_WriteS(&h, 2, &s3, &s5), 0);
    }
    EXPECT_EQ(LP_Close(&h, line.get()), 0);
  }
}

}  // namespace
