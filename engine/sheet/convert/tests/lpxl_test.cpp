// LANPLAN sheets to MS-Excel workbooks (both flavours) and back: the converter's steps on PC
// files, and the three-pass job over a three-entry list on a PTOS volume through ConvertDLL.
#include "engine/sheet/convert/lpxl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/core/tests/enginetest.h"
#include "engine/formats/biff/tests/xlkit.h"
#include "engine/formats/biff/xl.h"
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

// Rows 1-8, columns A-F of a LANPLAN sheet on a PC file: kind, value and lines per cell.
std::string Cells(const std::string& path, int rows = 8) {
  ibmhdl_s h{};
  int16_t v = 0;
  if (LP_Open(&h, &v, 0, kLpPcFile, path.c_str(), 0)) return "open";
  static Lp3Sheet s3;
  static Lp5Sheet s5;
  static LpLine line;
  std::string out;
  LP_ReadS(&h, v, &s3, &s5);
  for (int row = 1; row <= rows; ++row) {
    for (int c = 1; c <= 6; ++c) {
      LpCell* cell = &line.cell[0];
      int rc = LP_ReadD(&h, v, &s3, &s5, int16_t(c), int16_t(row), cell, 1);
      if (rc) break;
      if (!cell->kind) continue;
      out += std::string(1, char('A' + c - 1)) + std::to_string(row) + ":" + std::to_string(cell->kind);
      if (cell->kind == 1 || cell->kind == 5) out += "'" + std::string((char*)cell->data, cell->len) + "'";
      if (cell->kind == 2) {
        double d;
        std::memcpy(&d, cell->data, 8);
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

// A workbook cell as "R,C:type" with its value and borders.
std::string BookCells(const xlkit::ReadSheet& s) {
  std::string out;
  for (const auto& kv : s.cells) {
    const xlkit::ReadCell& c = kv.second;
    out += std::to_string(kv.first.first) + "," + std::to_string(kv.first.second) + ":" +
           std::to_string(c.type);
    if (c.type == 1) out += "'" + c.data + "'";
    if (c.type == 2 || c.type == 4) out += "=" + std::to_string(xlkit::AsNumber(c)).substr(0, 5);
    if (c.top || c.left || c.bottom || c.right)
      out += " t" + std::to_string(c.top) + "l" + std::to_string(c.left) + "b" +
             std::to_string(c.bottom) + "r" + std::to_string(c.right);
    out += "\n";
  }
  return out;
}

class LpXl : public enginetest::EngineTest {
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
  lpxlprm Prm(int direction, const std::string& lp, const std::string& xl, int format) {
    lp_ = lp;
    xl_ = xl;
    lpxlprm p{};
    p.direction = uint16_t(direction);
    p.device = kLpPcFile;
    p.lpName = lp_.c_str();
    p.xlPath = xl_.c_str();
    p.sheet = "";
    p.format = uint16_t(format);
    p.startRow = 1;
    p.endRow = 200;  // the fixtures' rows up to 130 (a row a step: quick under Wine too)
    p.startCol = 1;
    p.endCol = 512;
    p.openMode = 2;
    return p;
  }
  // LANPLAN sheets into one workbook, a sheet each, as the job's passes drive it.
  static int Out(std::vector<lpxlprm> entries, const std::vector<std::string>& names) {
    std::vector<const char*> list;
    for (const std::string& n : names) list.push_back(n.c_str());
    list.push_back(nullptr);
    for (size_t i = 0; i < entries.size(); ++i) {
      int rc = LpXlInit(&entries[i], int16_t(i ? 1 : 0));
      if (rc) return rc;
      while ((rc = LpToTmp()) == 100) {
      }
      int term = LpTmpTerm(&entries[i]);
      if (rc) return rc;
      if (term) return term;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const bool last = i + 1 == entries.size();
      int rc = TmpXlInit(&entries[i], list.data(), int16_t(i + 1));
      if (rc == 0)
        while ((rc = TempToXl()) == 100) {
        }
      int term = TmpXlTerm(&entries[i], int16_t(last));
      if (rc) return rc;
      if (term) return term;
    }
    return 0;
  }
  static int In(const lpxlprm& p) {
    int rc = LpXlInit(&p, 0);
    if (rc) return rc;
    while ((rc = XlToLp()) == 100) {
    }
    int term = LpXlTerm();
    return rc ? rc : term;
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      if (n.compare(0, 3, "$$$") == 0) out.push_back(n);
    }
    return out;
  }
  std::string lp_, xl_;
};

// Every cell kind of both versions out to both flavours and back: values, formats, borders
// (the bottom line of a cell is the top border of the cell below in the workbook), widths,
// formulas translated with their stored results as cached values.
TEST_F(LpXl, SheetsToWorkbooksAndBack) {
  struct {
    const char* fixture;
    int version, flavour;
    const char* book;
    const char* back;
  } cases[] = {
      {"kinds5.lp", 2, 7,
       "0,0:1'売上 ABC' t0l0b1r0\n1,1:2=1.500 t0l3b0r0\n2,2:4=99.00\n3,3:3\n4,4:5 t0l1b5r0\n",
       "A1:1'売上 ABC' b1\nB2:2=1.500 s1 d2 l3\nC3:3\nD4:3\nE5:1' ' b2 l1\n"},
      {"kinds3.lp", 1, 5,
       "0,0:1'売上 ABC' t0l0b1r0\n1,1:2=1.500 t0l1b0r0\n2,2:4=99.00\n3,3:3\n4,4:5 t0l1b1r0\n",
       "A1:1'売上 ABC' b1\nB2:2=1.500 s1 d2 l1\nC3:3\nD4:3\nE5:1' ' b1 l1\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fixture);
    const std::string book = Path("out.xls");
    ASSERT_EQ(Out({Prm(0, Fixture(k.fixture), book, k.flavour)}, {"LP"}), 0);
    std::vector<xlkit::ReadSheet> sheets;
    int flavour = 0;
    ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &flavour), 0);
    EXPECT_EQ(flavour, k.flavour);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "LP");
    // Only the first five rows and columns: the far cells are checked below.
    xlkit::ReadSheet near = sheets[0];
    for (auto it = near.cells.begin(); it != near.cells.end();)
      it = it->first.first < 5 && it->first.second < 5 ? std::next(it) : near.cells.erase(it);
    EXPECT_EQ(BookCells(near), k.book);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
    const std::string back = Path("back.lp");
    ASSERT_EQ(In(Prm(1, back, book, k.version == 2 ? 5 : 1)), 0);
    EXPECT_EQ(Cells(back, 5), k.back);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  }
}

}  // namespace

// Borders into ruled lines: a cell's bottom border or the top border of the cell below (a
// line of its own when the row above holds nothing), its left border or the right border of
// its left neighbour (a one-blank cell when the neighbour has nothing); the styles by version.
TEST_F(LpXl, BordersBecomeRuledLinesByVersion) {
  const std::string book = Path("in.xls");
  xlkit::Sheet s;
  s.name = "S";
  auto cell = [](int col, double v, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    xlkit::Cell c;
    c.col = col;
    c.type = 2;
    c.number = v;
    c.decimals = 0;
    c.top = top, c.left = left, c.bottom = bottom, c.right = right;
    return c;
  };
  s.rows.push_back({1, {cell(0, 1, 0, 0, 5, 0), cell(1, 2, 0, 0, 0, 1)}});  // thick bottom; right thin
  s.rows.push_back({2, {cell(0, 3, 6, 0, 0, 0)}});                        // double top: A1's bottom
  s.rows.push_back({4, {cell(0, 4, 4, 7, 0, 0)}});                        // dotted top, row 3 empty
  ASSERT_EQ(xlkit::WriteWorkbook(book, 7, {s}), 0);
  struct {
    int format;
    const char* want;
  } cases[] = {
      {5, "A1:2=1.000 d0 b2\nB1:2=2.000 d0\nC1:1' ' l1\nA2:2=3.000 d0\nA3:1' ' b3\nA4:2=4.000 d0 l3\n"},
      {1, "A1:2=1.000 d0 b1\nB1:2=2.000 d0\nC1:1' ' l1\nA2:2=3.000 d0\nA3:1' ' b1\nA4:2=4.000 d0 l1\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.format);
    const std::string lp = Path("in.lp");
    ASSERT_EQ(In(Prm(1, lp, book, k.format)), 0);
    EXPECT_EQ(Cells(lp, 5), k.want);
  }
}

// A range starting at C5 writes the LANPLAN cell C5 to A1 (references follow with the formula
// shift); a range without cells converts nothing.
TEST_F(LpXl, TheRangeCornerIsTheSheetsA1) {
  const std::string book = Path("r.xls");
  lpxlprm p = Prm(0, Fixture("kinds5.lp"), book, 7);
  p.startCol = 2, p.startRow = 2, p.endCol = 4, p.endRow = 4;
  ASSERT_EQ(Out({p}, {"R"}), 0);
  std::vector<xlkit::ReadSheet> sheets;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets), 0);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(BookCells(sheets[0]), "0,0:2=1.500 t0l3b0r0\n1,1:4=99.00\n2,2:3\n");
  p.startCol = 26, p.endCol = 26;  // column Z holds nothing
  ASSERT_EQ(Out({p}, {"R"}), 0);
  EXPECT_EQ(lanplan::XlRowsConverted(), 0);
}

// The Excel jobs through the engine: the three-pass export of a three-entry list from a PTOS
// volume through ConvertDLL, and each pass cancelled with the handler called as the engine
// calls it.
class LpXlJob : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platter::ResetAll();
    hdd_ = Path("plan.img");
    testsupport::WriteFileBytes(hdd_, testsupport::ReadFileBytes(Fixture("planlist.img")));
    ptosimg::UseImages(dir, {"[hd0]\nimage = " + hdd_ +
                                 "\nformat = hdd\nsectorsize = 256\nheads = 2\nsectors = 32\n"});
    sys.hddEntries = {kPtos};
  }
  void TearDown() override {
    lanplan::XlDropExport();
    xfm::JobRun::Current().host = nullptr;
    EngineTest::TearDown();
    rawfdd::Reset();
    platter::ResetAll();
  }
  void Blocks(uint32_t code, const std::string& office, const std::string& book,
              const std::string& sheet) {
    Defaults(&set_, code);
    set_.opt.PTOS_HDD = '1';
    set_.opt.HDD_NO = kPtos;
    set_.opt.IBMFLG = '0';
    set_.prm.ID = 1;  // PTOS drive 1
    set_.prm.EV = 5;  // Excel 97
    set_.prm.PV = 2;
    set_.prm.DM = 2;
    xfm::PutField(set_.prm.IF, office);
    xfm::PutField(set_.prm.MF, book);
    xfm::PutName(set_.prm.SN, sheet);
    xfm::PutField(set_.prm.SH, "A1");
    xfm::PutField(set_.prm.SO, "IV200");
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      if (n.compare(0, 3, "$$$") == 0) out.push_back(n);
    }
    return out;
  }
  static constexpr uint16_t kPtos = 0x0080;  // the first PTOS volume of hard disk 0
  PrmSet set_{};
  std::unique_ptr<CConvList> list_;
  tagSCRIPTAPIPRM host_{};
  std::string hdd_;
};

TEST_F(LpXlJob, ThreeEntriesIntoOneWorkbookInListOrder) {
  const std::string book = Path("plans.xls");
  const std::string s1 = "\x94\x84\x8f\xe3", s2 = "B", s3 = "C";  // 売上
  Blocks(0x83100002u, "SHEET5", book, s1);
  list_ = std::make_unique<CConvList>(&set_.prm, &set_.opt, &set_.fil, &set_.lfsel, &set_.lwsel);
  list_->Add("SHEET3", s2.c_str(), 0, nullptr);
  list_->Add("SHEET5", s3.c_str(), 0, nullptr);  // the same sheet again: its own work files
  host_ = enginetest::MakeHost(&set_, list_.get());
  ASSERT_EQ(ConvertDLL(&host_), 0u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  std::vector<xlkit::ReadSheet> sheets;
  int flavour = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(book, &sheets, &flavour), 0);
  EXPECT_EQ(flavour, 7);
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].name, s1);
  EXPECT_EQ(sheets[1].name, s2);
  EXPECT_EQ(sheets[2].name, s3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& c = sheets[size_t(i)].cells;
    ASSERT_TRUE(c.count({1, 1}));
    EXPECT_DOUBLE_EQ(xlkit::AsNumber(c.at({1, 1})), 1.5);
    EXPECT_EQ(c.count({0, 0}), 1u);
  }
  // The LANPLAN 5 sheet's far cells: column IV (256) is the last a sheet holds.
  EXPECT_EQ(sheets[0].cells.count({5, 255}), 1u);
  EXPECT_EQ(sheets[0].cells.count({129, 0}), 1u);
}

TEST_F(LpXlJob, ACancelInEachPassLeavesNoWorkFileAndNoWorkbook) {
  const std::string book = Path("plans.xls");
  const char* names[3] = {"SHEET5", "SHEET3", "SHEET5"};
  using Out = uint32_t (*)(int32_t, int32_t, int32_t);
  auto handler = reinterpret_cast<Out>(CodeTblGet(0x83100002u));
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(CodeTblGet(0x83000002u), nullptr);
  // Each case: the pass and the entry at which the cancel comes; the engine then gives the
  // later entries pass 2 (a cancel in pass 0 ends the list there).
  // Pass -1: no cancel, the workbook made.
  for (int cancelPass : {-1, 0, 1}) {
    for (int cancelEntry = 1; cancelEntry <= (cancelPass < 0 ? 1 : 3); ++cancelEntry) {
      SCOPED_TRACE(std::to_string(cancelPass) + "/" + std::to_string(cancelEntry));
      std::remove(book.c_str());
      enginetest::Log() = enginetest::HostLog{};
      int pass = 0;
      bool stopped = false;
      for (int round = 0; round < 2 && !stopped; ++round) {
        for (int e = 1; e <= 3; ++e) {
          Blocks(0x83100002u, names[e - 1], book, std::string(1, char('A' + e - 1)));
          host_ = enginetest::MakeHost(&set_, nullptr);
          xfm::JobRun::Current().host = &host_;
          ibm_drvmod_set(1, 1, kPtos);  // as the engine sets the volume layer up for a run
          if (round == cancelPass && e == cancelEntry) enginetest::Log().cancel = true;
          uint32_t r = handler(e, 3, pass);
          if (cancelPass < 0) {
            EXPECT_EQ(r, 0u) << round << "/" << e;
          }
          if (enginetest::Log().cancel && round == 0) {
            stopped = true;
            break;
          }
          if (enginetest::Log().cancel) pass = 2;
        }
        pass = pass == 2 ? 2 : 1;
      }
      EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
      EXPECT_EQ(std::filesystem::exists(book), cancelPass < 0);
    }
  }
}

TEST_F(LpXlJob, AnEmptyRangeIsMessage90AndAnExistingWorkbookIsAsked) {
  const std::string book = Path("plans.xls");
  using Out = uint32_t (*)(int32_t, int32_t, int32_t);
  auto handler = reinterpret_cast<Out>(CodeTblGet(0x83100002u));
  auto run = [&](const char* first, const char* last, uint8_t dm, std::vector<int> answers) {
    Blocks(0x83100002u, "SHEET5", book, "S");
    xfm::PutField(set_.prm.SH, first);
    xfm::PutField(set_.prm.SO, last);
    set_.prm.DM = dm;
    enginetest::Log() = enginetest::HostLog{};
    for (int a : answers) enginetest::Log().answers.push_back(a);
    host_ = enginetest::MakeHost(&set_, nullptr);
    xfm::JobRun::Current().host = &host_;
    ibm_drvmod_set(1, 1, kPtos);
    uint32_t r = handler(1, 1, 0);
    if (r == 0) r = handler(1, 1, 1);
    return r;
  };
  EXPECT_EQ(run("Z1", "Z9", 2, {}), 90u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  testsupport::WriteFileBytes(book, std::string("old"));
  EXPECT_EQ(run("A1", "E5", 1, {}), 28u);  // preset create: the workbook exists
  EXPECT_EQ(enginetest::Log().messages, std::vector<int>{});
  EXPECT_EQ(run("A1", "E5", 0, {905}), 28u);
  EXPECT_EQ(enginetest::Log().messages, std::vector<int>{510});
  EXPECT_EQ(testsupport::ReadFileBytes(book).size(), 3u);
  EXPECT_EQ(run("A1", "E5", 0, {906}), 0u);
  EXPECT_GT(testsupport::ReadFileBytes(book).size(), 512u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}
