// LANPLAN sheets to CSV and back through PC files standing for volumes.
#include "engine/core/jobrun.h"
#include "engine/sheet/convert/lpcsv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "engine/core/engine_state.h"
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

class LpCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    // No diskette drive is probed: the linked driver host with no images.
    platter::ResetAll();
    ptosimg::UseImages(dir_, {});
    ibm_drvmod_set(1, 0, 0);
  }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  lpcsvprm Prm(int direction, const std::string& lp, const std::string& csv) {
    lp_ = lp;
    csv_ = csv;
    lpcsvprm p{};
    p.direction = uint16_t(direction);
    p.device = kLpPcFile;
    p.lpName = lp_.c_str();
    p.csvPath = csv_.c_str();
    p.version = 2;
    p.separator = 1;
    p.firstRecord = 1;
    p.lastRecord = 999999;
    p.firstCol = 1;
    p.lastCol = 512;
    p.openMode = 2;
    return p;
  }
  // Runs the converter to its end: the last result.
  static int Run(const lpcsvprm& p, int* lines = nullptr) {
    int rc = lpcsv_init(&p);
    if (rc) return rc;
    int n = 0;
    while ((rc = p.direction ? csvtolp_xfm() : lptocsv_xfm()) == 100) ++n;
    int term = lpcsv_term();
    if (lines) *lines = n;
    return rc ? rc : term;
  }
  std::string ToCsv(const std::string& fixture, uint16_t quote, uint16_t sep, uint16_t trim,
                    uint16_t eof) {
    lpcsvprm p = Prm(0, Fixture(fixture), dir_.file("out.csv"));
    p.quote = quote;
    p.separator = sep;
    p.trim = trim;
    p.endMark = eof;
    EXPECT_EQ(Run(p), 0);
    auto b = testsupport::ReadFileBytes(csv_);
    return std::string(b.begin(), b.end());
  }
  testsupport::TempDir dir_;
  std::string lp_, csv_;
};

TEST_F(LpCsv, SheetsToTextUnderEachOption) {
  struct {
    const char* fixture;
    uint16_t quote, sep, trim, eof;
    const char* want;
  } cases[] = {
      // A blank before other text is quoted even so: unquoted it would not read back.
      {"kinds3.lp", 0, 1, 0, 0,
       "\"売上 ABC\"\r\n,1.5,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,"
       "-0.0000001\r\n"
       ",,99\r\n,,,ＸＹ\r\n\r\n"},
      {"kinds5.lp", 1, 2, 0, 1,
       "\"売上 ABC\"\r\n\"\"\t1.5\r\n\"\"\t\"\"\t99\r\n\"\"\t\"\"\t\"\"\t\"ＸＹ\"\r\n\r\n"
       "\"\"\t\"\"\t"},
  };
  for (const auto& k : cases) {
    std::string got = ToCsv(k.fixture, k.quote, k.sep, k.trim, k.eof);
    EXPECT_EQ(got.substr(0, std::strlen(k.want)), k.want) << k.fixture;
    EXPECT_EQ(!got.empty() && got.back() == 0x1A, k.eof != 0) << k.fixture;
  }
}

TEST_F(LpCsv, NumbersAsTheShortestDigitsWithoutExponent) {
  struct {
    double v;
    const char* text;
  } cases[] = {{2.5, "2.5"},
               {3, "3"},
               {0, "0"},
               {-0.0, "0"},
               {1e-7, "0.0000001"},
               {1.23456789, "1.23456789"},
               {-12.75, "-12.75"},
               {1e20, "100000000000000000000"},
               {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& k : cases) {
    char buf[400];
    lanplan::NumberText(k.v, buf, sizeof buf);
    EXPECT_STREQ(buf, k.text) << k.v;
  }
}

TEST_F(LpCsv, TextToSheetsOfBothVersions) {
  std::string csv = dir_.file("in.csv");
  testsupport::WriteFileBytes(
      csv, std::string("1,\"2\",abc,1.5e+3, 7\r\n\r\n1.,1.2.3,12-,1e999,\"a,\"\"b\",東京\r\n"));
  for (int version : {1, 2}) {
    lpcsvprm p = Prm(1, dir_.file("s" + std::to_string(version) + ".lp"), csv);
    p.version = uint16_t(version);
    int lines = 0;
    ASSERT_EQ(Run(p, &lines), 0);
    EXPECT_EQ(lines, 3);
    // Read back.
    ibmhdl_s h{};
    int16_t v = 0;
    ASSERT_EQ(LP_Open(&h, &v, 0, kLpPcFile, lp_.c_str(), 0), 0);
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    ASSERT_EQ(LP_ReadS(&h, v, &s3, &s5), 0);
    static LpLine line;
    std::string got;
    for (int row = 1; row <= 3; ++row) {
      for (int c = 1; c <= 8; ++c) {
        LpCell* cell = &line.cell[c - 1];
        int rc = LP_ReadD(&h, v, &s3, &s5, int16_t(c), int16_t(row), cell, 1);
        if (rc) break;
        if (cell->kind == 2) {
          double d;
          std::memcpy(&d, cell->data, 8);
          got += "n" + std::to_string(int(d)) + " ";
        } else if (cell->kind == 1) {
          got += "t" + std::string((char*)cell->data, cell->len) + " ";
        }
      }
      got += "|";
    }
    EXPECT_EQ(got, "n1 t2 tABC n1500 n7 ||t1. t1.2.3 t12- t1E999 tA,\"B t東京 |") << version;
    lpsp_alldel(&line);
    LP_Close(&h, &line);
  }
}

// A CSV file that cannot be read to its end: the conversion to a LANPLAN 5 sheet ends with
// 52 (reading the CSV file failed) after the lines of the first block read, never as a
// finished sheet. The reads of the run fail from each in turn on (the sheet's as well,
// should it read any); those of the CSV are its blocks. Run after run, each conversion's
// CSV starts afresh, also where its file object lands where the last one's was.
class ReadFail : public LpCsv {};

TEST_F(ReadFail, SheetFromACsvThatFailsPartWayReportsTheReadError) {
  std::string text;
  for (int i = 0; text.size() < 70000; ++i) text += std::to_string(i) + ",\"row text\"," + std::to_string(i % 97) + "\r\n";
  int within = 0;  // the lines whose line feed lies in the first block
  for (size_t i = 0; i < 65536; ++i) within += text[i] == '\n';
  const std::string csv = dir_.file("in.csv");
  testsupport::WriteFileBytes(csv, text);
  const std::string lp = dir_.file("out.lp");
  int lines = 0;
  uint32_t reads;
  {
    osfile::fault::Scope count(osfile::kOpRead, 0);
    ASSERT_EQ(Run(Prm(1, lp, csv), &lines), 0);
    reads = osfile::fault::Seen();
  }
  const int whole = lines;
  ASSERT_GT(whole, within);
  std::set<int> failed;  // lines converted before a failed read of the CSV
  for (uint32_t failAt = 1; failAt <= reads; ++failAt) {
    SCOPED_TRACE(failAt);
    std::remove(lp.c_str());
    int rc;
    {
      osfile::fault::Scope fault(osfile::kOpRead, failAt, osfile::kErrGenFailure);
      rc = Run(Prm(1, lp, csv), &lines);
    }
    EXPECT_NE(rc, 0);
    if (rc == 52) failed.insert(lines);
  }
  // Its first block (read once, or checked first and read again) and its second.
  EXPECT_EQ(failed, (std::set<int>{0, within}));
}

// Conversions one after the other: each reads its own CSV from its start, whatever the one
// before left unread or failed at.
TEST_F(ReadFail, EachConversionReadsItsOwnCsvAfresh) {
  const std::string a = dir_.file("a.csv"), b = dir_.file("b.csv"), lp = dir_.file("s.lp");
  testsupport::WriteFileBytes(a, std::string("1\r\n2\r\n3\r\n"));
  testsupport::WriteFileBytes(b, std::string("7,8\r\n9\r\n"));
  lpcsvprm first = Prm(1, lp, a);
  first.lastRecord = 1;  // stops with lines of a unread
  int lines = 0;
  ASSERT_EQ(Run(first, &lines), 0);
  EXPECT_EQ(lines, 1);
  ASSERT_EQ(Run(Prm(1, lp, b), &lines), 0);
  EXPECT_EQ(lines, 2);
  {
    osfile::fault::Scope fault(osfile::kOpRead, 1, osfile::kErrGenFailure, false);
    EXPECT_EQ(Run(Prm(1, lp, a), &lines), 52);
  }
  ASSERT_EQ(Run(Prm(1, lp, b), &lines), 0);
  EXPECT_EQ(lines, 2);
}

TEST_F(LpCsv, SourcesAreCheckedBeforeTargetsAreTouched) {
  std::string kept = dir_.file("kept.lp");
  auto bytes = testsupport::ReadFileBytes(Fixture("kinds5.lp"));
  testsupport::WriteFileBytes(kept, bytes);
  // A missing CSV leaves the sheet it would replace as it was.
  lpcsvprm in = Prm(1, kept, dir_.file("missing.csv"));
  EXPECT_EQ(Run(in), 50);
  EXPECT_EQ(testsupport::ReadFileBytes(kept), bytes);
  // A missing sheet creates no CSV; an existing CSV stays as it was.
  std::string csv = dir_.file("old.csv");
  testsupport::WriteFileBytes(csv, std::string("old\r\n"));
  lpcsvprm out = Prm(0, dir_.file("missing.lp"), csv);
  EXPECT_EQ(Run(out), 7);
  EXPECT_EQ(testsupport::ReadFileBytes(csv).size(), 5u);
  // The CSV exists: mode 1 asks (2), mode 3 appends.
  out = Prm(0, Fixture("kinds5.lp"), csv);
  out.lastCol = 1;
  out.openMode = 1;
  EXPECT_EQ(Run(out), 2);
  out.openMode = 3;
  EXPECT_EQ(Run(out), 0);
  auto b = testsupport::ReadFileBytes(csv);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "old\r\n\"売上 ABC\"\r\n");
  // A sheet without rows in the range gives 6 and leaves no file it created.
  out = Prm(0, Fixture("kinds3.lp"), dir_.file("none.csv"));
  out.firstRecord = 300;
  EXPECT_EQ(Run(out), 6);
  EXPECT_TRUE(testsupport::ReadFileBytes(csv_).empty());
}

// The host's questions: each answer may put another volume "into the drive" first.
struct Drive {
  std::string path;
  std::vector<std::pair<int, std::string>> answers;  // answer, volume file to put in
  std::vector<int> asked;
};
Drive* g_drive = nullptr;

TEST_F(LpCsv, ReadingMovesFromVolumeToVolume) {
  struct {
    std::vector<std::pair<int, const char*>> answers;
    int result;
    const char* text;
  } cases[] = {
      // A wrong volume (the third) is refused and asked for again.
      {{{6, "volumes5.lp.3"}, {6, "volumes5.lp.2"}, {6, "volumes5.lp.3"}}, 0, nullptr},
      // No at the second question ends with the rows read: a stop.
      {{{6, "volumes5.lp.2"}, {7, nullptr}}, 90, nullptr},
  };
  tagSCRIPTAPIPRM host{};
  host.Message = [](int32_t n) {
    g_drive->asked.push_back(n);
    if (g_drive->answers.empty()) return int32_t(7);
    auto a = g_drive->answers.front();
    g_drive->answers.erase(g_drive->answers.begin());
    if (!a.second.empty())
      testsupport::WriteFileBytes(g_drive->path, testsupport::ReadFileBytes(a.second));
    return int32_t(a.first);
  };
  qbnprm_s prm{};
  optprm_s opt{};
  host.prm = &prm;
  host.opt = &opt;
  xfm::JobRun::Current().host = &host;
  for (const auto& k : cases) {
    Drive d;
    d.path = dir_.file("drive.lp");
    for (const auto& a : k.answers)
      d.answers.push_back({a.first, a.second ? Fixture(a.second) : ""});
    testsupport::WriteFileBytes(d.path, testsupport::ReadFileBytes(Fixture("volumes5.lp")));
    g_drive = &d;
    lpcsvprm p = Prm(0, d.path, dir_.file("vol.csv"));
    p.lastCol = 3;
    EXPECT_EQ(Run(p), k.result);
    auto b = testsupport::ReadFileBytes(csv_);
    std::string got(b.begin(), b.end());
    // Rows 1, 100, 101 and 200 hold cells; the lines between are empty.
    EXPECT_EQ(got.substr(0, 6), "一\r\n\r\n");
    EXPECT_NE(got.find(",100\r\n二\r\n"), std::string::npos);
    EXPECT_NE(got.find(",,200\r\n"), std::string::npos);
    EXPECT_EQ(got.find("三") != std::string::npos, k.result == 0);
    EXPECT_EQ(d.asked, std::vector<int>(k.answers.size(), 518));
  }
  xfm::JobRun::Current().host = nullptr;
  g_drive = nullptr;
}

TEST(LpJobs, ResultsAsMessagesByDirection) {
  struct {
    int result, toPc, toPlan;
  } cases[] = {{-1, 0, 0},    {0, 0, 0},    {100, 0, 0},  {90, 85, 85}, {1, 82, 82},  {2, 28, 14},
               {3, 79, 79},   {4, 12, 12},  {10, 12, 12}, {5, 62, 62},  {6, 90, 90},  {7, 13, 25},
               {11, 11, 11},  {12, 15, 15}, {13, 16, 16}, {20, 76, 76}, {22, 76, 76}, {30, 31, 31},
               {31, 26, 26},  {41, 26, 26}, {51, 26, 26}, {32, 27, 27}, {52, 27, 27}, {33, 29, 29},
               {53, 29, 29},  {34, 33, 33}, {35, 30, 30}, {40, 73, 73}, {44, 75, 75}, {50, 25, 25},
               {101, 54, 54}, {-2, 54, 54}};
  for (const auto& k : cases) {
    EXPECT_EQ(LpResult(k.result, 0), k.toPc) << k.result;
    EXPECT_EQ(LpResult(k.result, 1), k.toPlan) << k.result;
  }
  EXPECT_EQ(lanplan::JobDirection(0x83100005u), 0);
  EXPECT_EQ(lanplan::JobDirection(0x83000005u), 1);
  EXPECT_EQ(lanplan::JobDirection(0x83100002u), 0);
}

}  // namespace
