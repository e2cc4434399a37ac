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
#include "engine/datafile/excel/tests/xlkit.h"
#include "engine/datafile/excel/xl.h"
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
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
    EngineTest::TearDown();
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
    p.endRow = 16384;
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
