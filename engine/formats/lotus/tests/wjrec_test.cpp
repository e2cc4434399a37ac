// Worksheet records: what each writer puts in the file, the version check, and the readers
// of rows and sheet-wide records over hand-made sheets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/lotus/wjrec.h"
#include "platterlib/pcfile/msfile.h"
#include "testsupport/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The length word is taken from d, so a record built here agrees with its own header; cut-off
// records are spelled out byte by byte instead. Rec(8, {4, 1, 12}) gives 08 00 03 00 04 01 0C.
Bytes Rec(uint16_t op, const Bytes& d) {
  Bytes b = {uint8_t(op), uint8_t(op >> 8), uint8_t(d.size()), uint8_t(d.size() >> 8)};
  b.insert(b.end(), d.begin(), d.end());
  return b;
}
// The five bytes that open a cell record's data: format, then column and row, both 0-based with
// the low byte first. Row 8191 becomes FF 1F.
Bytes Cell(uint8_t fmt, uint16_t col, uint16_t row, const Bytes& rest) {
  Bytes b = {fmt, uint8_t(col), uint8_t(col >> 8), uint8_t(row), uint8_t(row >> 8)};
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}
Bytes Dbl(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> l) {
  Bytes b;
  for (const Bytes& x : l) b.insert(b.end(), x.begin(), x.end());
  return b;
}
// Copied out because data is a plain byte array, which may not be aligned for a double.
double CellValue(const wjcell_s& c) {
  double v;
  std::memcpy(&v, c.data, 8);
  return v;
}

// The worksheet code keeps state between calls, such as the ruled-line bounds and their count, so
// each test starts with wj_init and ends with ResetWj. RuledLinesWidenTheBounds needs this: its
// expected count of 2 holds only from a fresh start.
class Wj : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetPcFileState();
    ASSERT_EQ(wj_init(), 0);
  }
  void TearDown() override {
    sheet::ResetWj();
    platter::ResetPcFileState();
  }
  // What the writer calls put into a new file.
  template <typename F>
  Bytes Written(F&& write) {
    std::string p = dir_.file("w.wk1");
    CBufFile* f = ms_open(p.c_str(), 1);
    EXPECT_NE(f, nullptr);
    write(f);
    // Closed before reading back, so that the bytes compared are those of the finished file.
    EXPECT_EQ(ms_close(f, 0), 0);
    return testsupport::ReadFileBytes(p);
  }
  std::string Sheet(const Bytes& b) {
    std::string p = dir_.file("r.wk1");
    testsupport::WriteFileBytes(p, b);
    return p;
  }
  testsupport::TempDir dir_;
  wjbuf_s wj_{};
};

TEST_F(Wj, EachWriterPutsItsRecord) {
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas that capture nothing, which is why the formula
    // bytes are declared inside their lambda.
    int16_t (*write)(CBufFile*);
    Bytes want;
  };
  // Column 260 is 0x0104 and is stored as 4, 1. The label's alignment argument picks the prefix
  // character: 2, 3 and 4 give ', " and ^. In the ruled line, kinds 1 and 2 share the byte 0x12,
  // and of 0x13 only the low four bits, 3, are kept.
  const Case cases[] = {
      {"BOF version 1", [](CBufFile* f) { return lotus_init(f, 1); }, Rec(0, {0, 6})},
      {"BOF version 2", [](CBufFile* f) { return lotus_init(f, 2); }, Rec(0, {1, 6})},
      {"BOF version 3", [](CBufFile* f) { return lotus_init(f, 3); }, Rec(0, {2, 6})},
      {"BOF other", [](CBufFile* f) { return lotus_init(f, 7); }, Rec(0, {0, 6})},
      {"EOF", [](CBufFile* f) { return lotus_term(f); }, Rec(1, {})},
      {"width", [](CBufFile* f) { return lotus_wdt(f, 260, 12); }, Rec(8, {4, 1, 12})},
      {"label left", [](CBufFile* f) { return lotus_sdt(f, 1, 2, "ABC", 3, 0xFF, 2); },
       Rec(15, Cell(0xFF, 1, 2, {'\'', 'A', 'B', 'C', 0, 0}))},
      {"label right", [](CBufFile* f) { return lotus_sdt(f, 0, 0, "X", 1, 0xFF, 3); },
       Rec(15, Cell(0xFF, 0, 0, {'"', 'X', 0, 0}))},
      {"label centred", [](CBufFile* f) { return lotus_sdt(f, 0, 0, "X", 1, 0xFF, 4); },
       Rec(15, Cell(0xFF, 0, 0, {'^', 'X', 0, 0}))},
      {"empty label", [](CBufFile* f) { return lotus_sdt(f, 0, 0, "", 0, 0xFF, 2); }, {}},
      {"integer", [](CBufFile* f) { return lotus_idt(f, 3, 8191, -2, 0x80); },
       Rec(13, Cell(0x80, 3, 8191, {0xFE, 0xFF, 2}))},
      {"number", [](CBufFile* f) { return lotus_ddt(f, 0, 1, 1.5, 0x81); },
       Rec(14, Cell(0x81, 0, 1, Cat({Dbl(1.5), {0}})))},
      {"formula", [](CBufFile* f) {
         const uint8_t fm[] = {1, 2, 3};
         return lotus_cal(f, 0, 0, 0.0, fm, 3, 0xFF); },
       Rec(16, Cell(0xFF, 0, 0, Cat({Dbl(0.0), {0, 1, 2, 3}})))},
      {"ruled line", [](CBufFile* f) { return lotus_lin(f, 0, 1, 4, 5, 3, 1, 2, 0x13); },
       Rec(20, {0, 0, 1, 0, 4, 0, 5, 0, 1, 0x12, 3})},
  };
  for (const Case& c : cases) {
    int16_t r = 0;
    Bytes got = Written([&](CBufFile* f) { r = c.write(f); });
    EXPECT_EQ(r, 0) << c.what;
    // Compared as hex text, so a failure prints both records in full.
    EXPECT_EQ(testsupport::ToHex(got.data(), got.size()),
              testsupport::ToHex(c.want.data(), c.want.size()))
        << c.what;
  }
  std::string big(241, 'x');
  // The limit on label text lies between these two calls: 241 bytes are refused with -1, 240 are
  // written.
  Written([&](CBufFile* f) {
    EXPECT_EQ(lotus_sdt(f, 0, 0, big.c_str(), 241, 0xFF, 2), -1);
    EXPECT_EQ(lotus_sdt(f, 0, 0, big.c_str(), 240, 0xFF, 2), 0);
  });
}

TEST_F(Wj, RuledLinesWidenTheBounds) {
  Written([](CBufFile* f) {
    lotus_lin(f, 3, 4, 5, 6, 1, 1, 0, 0);
    lotus_lin(f, 1, 7, 2, 9, 1, 0, 0, 1);
  });
  // Neither line holds all the bounds: the first gives top row 4 and right column 5, the second
  // left column 1 and bottom row 9.
  int16_t c1, r1, c2, r2, n;
  wj_keisiz_get(&c1, &r1, &c2, &r2, &n);
  EXPECT_EQ(std::vector<int16_t>({c1, r1, c2, r2, n}), std::vector<int16_t>({1, 4, 5, 9, 2}));
}

TEST_F(Wj, VersionCheck) {
  struct Case {
    Bytes file;
    int16_t want;
  };
  // The result is the version code plus one. A complete header with wrong contents gives -3, a
  // file that ends before its record does gives -2, and one that cannot be opened gives -1.
  const Case cases[] = {
      {Rec(0, {0, 6}), 1}, {Rec(0, {1, 6}), 2}, {Rec(0, {2, 6}), 3},
      {Rec(0, {3, 6}), -3},   // version code 3
      {Rec(0, {1, 4}), -3},   // second byte 4
      {Rec(0, {1, 6, 0}), -3},  // length 3
      {Rec(1, {1, 6}), -3}, {{0, 0, 2, 0, 1}, -2}, {{}, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(wj_verchk(Sheet(c.file).c_str()), c.want);
  EXPECT_EQ(wj_verchk(dir_.file("none.wk1").c_str()), -1);
}

TEST_F(Wj, RowsAreReadOneByOne) {
  Bytes huge = Dbl(0);
  uint64_t bits = 0x7FE0000000000000ull;  // exponent far beyond 127
  std::memcpy(huge.data(), &bits, 8);
  // Columns 0, 2, 1 and 3 come out of order, so each cell must land in the slot of its column and
  // not in reading order. No cell has 0-based row 1, so the reader has an empty row to step over.
  std::string p = Sheet(Cat({Rec(0, {1, 6}), Rec(8, {0, 0, 9}),
                             Rec(15, Cell(0xFF, 0, 0, {'\'', 'A', 'B', 'C', 0, 0})),
                             Rec(13, Cell(0x80, 2, 0, {12, 0, 2})),
                             Rec(14, Cell(0xC2, 1, 0, Cat({Dbl(-2.25), {0}}))),
                             Rec(15, Cell(0xFF, 3, 0, {'^', 'Z', 0, 0})),
                             Rec(14, Cell(0x81, 0, 2, Cat({huge, {0}}))),
                             Rec(16, Cell(0xFF, 1, 2, Cat({Dbl(7.0), {0, 9, 9}}))),
                             Rec(51, Cell(0xFF, 2, 2, {'h', 'i', 0})),
                             Rec(1, {})}));
  CBufFile f(p.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  wj_.row = 1;
  // The result counts the cells read into the row: four here, three in the next call.
  ASSERT_EQ(wj_read(&f, &wj_, -1, -1, 2), 4);
  EXPECT_EQ(wj_.cell[0].kind, WC_TEXT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wj_.cell[0].data), wj_.cell[0].len), "ABC");
  // The label's prefix character is taken off the text and turned into pos, with the same numbers
  // lotus_sdt takes: 2 for ' and 4 for ^.
  EXPECT_EQ(wj_.cell[0].pos, 2);
  EXPECT_EQ(wj_.cell[3].pos, 4);
  EXPECT_EQ(wj_.cell[2].kind, WC_NUMBER);
  EXPECT_EQ(CellValue(wj_.cell[2]), 12.0);
  EXPECT_EQ(wj_.cell[2].dec, 0);
  EXPECT_EQ(CellValue(wj_.cell[1]), -2.25);
  EXPECT_EQ(wj_.cell[1].pos, 1);  // comma style
  EXPECT_EQ(wj_.cell[1].dec, 2);
  EXPECT_EQ(+wj_.end, 0);
  EXPECT_EQ(+wj_.row, 3);  // the next row with cells, 1-based
  ASSERT_EQ(wj_read(&f, &wj_, -1, -1, 2), 3);
  // The number whose exponent is too large reads as 0 and still counts as a cell.
  EXPECT_EQ(CellValue(wj_.cell[0]), 0.0);
  EXPECT_EQ(CellValue(wj_.cell[1]), 7.0);  // a formula keeps its value
  EXPECT_EQ(wj_.cell[2].kind, WC_TEXT);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wj_.cell[2].data), wj_.cell[2].len), "hi");
  // The end record was met, so no further row is announced and row stays at 3.
  EXPECT_EQ(+wj_.end, 1);
  EXPECT_EQ(+wj_.row, 3);
}

TEST_F(Wj, DamagedRecordsAreRefused) {
  struct Case {
    Bytes file;
    int16_t want;
  };
  // All 8,193 bytes are present, so it is the length itself that is refused with -2; running out
  // of file gives -1, as in the last case.
  Bytes longRec = {15, 0, 0x01, 0x20};  // 8,193 bytes of data
  longRec.resize(4 + 8193, 0);
  const Case cases[] = {
      {Cat({Rec(0, {1, 6}), Rec(13, Cell(0x80, 300, 0, {1, 0, 2}))}), -2},
      {Cat({Rec(0, {1, 6}), longRec}), -2},
      {Cat({Rec(0, {1, 6}), Rec(13, {0x80, 0})}), -2},     // too short for a cell
      {Cat({Rec(0, {1, 6}), Bytes{13, 0, 8, 0, 0x80}}), -1},  // cut off
  };
  for (const Case& c : cases) {
    CBufFile f(Sheet(c.file).c_str(), osfile::kOpenExisting, osfile::kGenericRead);
    wj_.row = 1;
    EXPECT_EQ(wj_read(&f, &wj_, -1, -1, 2), c.want);
  }
}

TEST_F(Wj, SheetWideRecords) {
  // The first width record sets 12 for the columns without one of their own. Column 300 is 44 in
  // its low byte, so width[44] still being 12 shows that the number was not cut to eight bits.
  Bytes b = Cat({Rec(0, {0, 6}), Rec(7, {0, 0, 0, 0, 0, 0, 12, 0}), Rec(8, {1, 0, 20}),
                 Rec(8, {44, 1, 30})});  // column 300
  // One line more than the 1,000 whose last is checked below. The extra one must not fail the read
  // or replace entry 999, which would then hold 232 and not 231.
  for (int i = 0; i < 1001; ++i)
    b = Cat({b, Rec(20, {uint8_t(i), 0, uint8_t(i), 0, 1, 0, 1, 0, 0, 0x10, 0})});
  b = Cat({b, Rec(1, {})});
  CBufFile f(Sheet(b).c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  ASSERT_EQ(wj_spread(&f, &wj_), 0);
  EXPECT_EQ(+wj_.version, 1);
  EXPECT_EQ(wj_.width[0], 12);
  EXPECT_EQ(wj_.width[1], 20);
  EXPECT_EQ(wj_.width[44], 12);
  // The unary plus passes a copy: EXPECT_EQ takes references, and one cannot be bound to a 16-bit
  // field of a packed record.
  EXPECT_EQ(+wj_.line[999].col1, 231);  // the 1,000th (999 & 0xFF)
  EXPECT_EQ(wj_.line[0].rowkind, 1);
}

TEST_F(Wj, RowWriter) {
  auto num = [](wjcell_s& c, double v, uint8_t dec) {
    c.kind = WC_NUMBER;
    c.len = 8;
    c.dec = dec;
    std::memcpy(c.data, &v, 8);
  };
  std::memset(&wj_, 0, sizeof(wj_));
  wj_.version = 1;
  wj_.row = 5;
  // Three ways to store a number: 12.0 with dec 255 fits the integer record and gets format 0xFF,
  // 12.5 needs the 8-byte record, and so does 40000, being above the 16-bit limit of 32767.
  num(wj_.cell[0], 12.0, 255);
  num(wj_.cell[1], 12.5, 1);
  num(wj_.cell[2], 40000, 0);
  wj_.cell[3].kind = WC_TEXT;
  wj_.cell[3].len = 8;
  std::memcpy(wj_.cell[3].data, "ABC     ", 8);
  for (int c = 0; c < 3; ++c) wj_.cell[c].under = 1;
  Bytes got = Written([&](CBufFile* f) { EXPECT_EQ(wj_write(f, &wj_), 0); });
  // Row 5 of the buffer is row 4 in the file, and the text loses its trailing blanks. The three
  // underlined cells share one line record over columns 0 to 2; the kind 15 record on column 3
  // then ends it, as version 1 lines reach into the next cell.
  Bytes want = Cat({Rec(13, Cell(0xFF, 0, 4, {12, 0, 2})),
                    Rec(14, Cell(0x81, 1, 4, Cat({Dbl(12.5), {0}}))),
                    Rec(14, Cell(0x80, 2, 4, Cat({Dbl(40000), {0}}))),
                    Rec(15, Cell(0xFF, 3, 4, {'\'', 'A', 'B', 'C', 0, 0})),
                    Rec(20, {0, 0, 4, 0, 2, 0, 4, 0, 1, 0x10, 0}),
                    Rec(20, {3, 0, 4, 0, 3, 0, 4, 0, 0, 0xF0, 0})});
  EXPECT_EQ(testsupport::ToHex(got.data(), got.size()), testsupport::ToHex(want.data(), want.size()));
  // A row without cells writes no bytes and still succeeds.
  std::memset(&wj_, 0, sizeof(wj_));
  wj_.row = 1;
  EXPECT_TRUE(Written([&](CBufFile* f) { EXPECT_EQ(wj_write(f, &wj_), 0); }).empty());
}

}  // namespace

namespace {
// A formula record on B1: value 5, then the formula bytes (count word first).
Bytes FormulaRec(const Bytes& formula) {
  return Rec(16, Cell(0xFF, 1, 0, Cat({Dbl(5.0), {0}, formula})));
}
}  // namespace

TEST_F(Wj, FormulasTranslateAtLevelsOneAndTwoAndKeepTheirValueOtherwise) {
  // A1*2 relative to B1: column offset -1, row offset 0.
  const Bytes a1x2 = {10, 0, 0x01, 0xFF, 0xBF, 0x00, 0x80, 0x05, 2, 0, 0x0B, 0x03};
  // @ROUND(A1,2): a rewrite only.
  const Bytes round = {10, 0, 0x01, 0xFF, 0xBF, 0x00, 0x80, 0x05, 2, 0, 0x3F, 0x03};
  // A count word that runs past the record.
  const Bytes cut = {40, 0, 0x01, 0xFF, 0xBF, 0x00, 0x80, 0x03};
  const Bytes a1x2Lp = {'+', 0xB1, 1, 1, '*', 0x1F, 0, 0, 0, 0, 0, 0, 0, 0x82, 0};
  const Bytes roundLp = {'@', 0x08, '(', 0xB1, 1, 1, ',', '-', 0x1F, 0, 0, 0, 0, 0, 0, 0, 0x82,
                         ')', 0};
  struct Case {
    Bytes formula;
    int16_t level, textmode;
    uint8_t kind;
    Bytes data;  // empty: the value 5 kept
    const char* text;
  };
  // The plain product translates at levels 1 and 2, while levels -1 and 0 keep the value. @ROUND
  // needs level 2; at level 1 it becomes text in text mode 2 and keeps its value in mode 1. The
  // cut formula announces 40 bytes where 6 follow, so its value stays.
  const Case cases[] = {
      {a1x2, 1, 2, WC_FORMULA, a1x2Lp, nullptr},
      {a1x2, 2, 2, WC_FORMULA, a1x2Lp, nullptr},
      {a1x2, -1, 2, WC_NUMBER, {}, nullptr},
      {a1x2, 0, 2, WC_NUMBER, {}, nullptr},
      {round, 2, 2, WC_FORMULA, roundLp, nullptr},
      {round, 1, 2, WC_FORMULA_TEXT, {}, "@ROUND(A1,2)"},
      {round, 1, 1, WC_NUMBER, {}, nullptr},
      {cut, 1, 2, WC_NUMBER, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.textmode));
    std::string p = Sheet(Cat({Rec(0, {1, 6}), FormulaRec(c.formula), Rec(1, {})}));
    CBufFile f(p.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
    // Cleared for each case, so that no result can come from the one before. The version is set by
    // hand because wj_spread is not run here; 2 matches the code 1 in the beginning record.
    wj_ = wjbuf_s{};
    wj_.version = 2;
    wj_.row = 1;
    ASSERT_EQ(wj_read(&f, &wj_, 0, c.level, c.textmode), 1);
    // B1 is column 1, so its cell is in slot 1 although the call returned a count of 1.
    const wjcell_s& cell = wj_.cell[1];
    EXPECT_EQ(cell.kind, c.kind);
    if (c.kind == WC_FORMULA) {
      EXPECT_EQ(testsupport::ToHex(cell.data, cell.len), testsupport::ToHex(c.data.data(), c.data.size()));
    } else if (c.text) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(cell.data), cell.len), c.text);
    } else {
      EXPECT_EQ(CellValue(cell), 5.0);
    }
  }
}
