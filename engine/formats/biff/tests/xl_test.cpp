#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/biff/tests/memstream.h"
#include "engine/formats/biff/tests/xlkit.h"
#include "engine/formats/biff/xl.h"
#include "engine/formats/biff/xlbook.h"
#include "platform/cfb/cfb.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;
using P = std::pair<int, int>;

xlkit::Cell Text(int col, const std::string& t, uint8_t align = 1) {
  xlkit::Cell c;
  c.col = col;
  c.type = 1;
  c.text = t;
  c.align = align;
  return c;
}
xlkit::Cell Num(int col, double v, uint8_t kind = 0, uint8_t dec = 10) {
  xlkit::Cell c;
  c.col = col;
  c.type = 2;
  c.number = v;
  c.kind = kind;
  c.decimals = dec;
  return c;
}

// The records of a workbook stream, in order.
struct Record {
  uint16_t type;
  uint32_t offset;
  std::vector<uint8_t> data;
};
std::vector<Record> Records(const std::string& path, std::u16string* streamName = nullptr) {
  cfb::File f;
  std::vector<Record> out;
  if (f.OpenRead(path.c_str()) != cfb::kOk) return out;
  auto names = f.List();
  if (names.empty()) return out;
  if (streamName) *streamName = names[0];
  cfb::Stream* s = nullptr;
  if (f.OpenStream(names[0], &s) != cfb::kOk) return out;
  std::vector<uint8_t> all(s->Size());
  uint32_t got = 0;
  s->Read(all.data(), static_cast<uint32_t>(all.size()), &got);
  for (size_t off = 0; off + 4 <= all.size();) {
    uint16_t type = static_cast<uint16_t>(all[off] | all[off + 1] << 8);
    uint16_t len = static_cast<uint16_t>(all[off + 2] | all[off + 3] << 8);
    out.push_back({type, static_cast<uint32_t>(off),
                   std::vector<uint8_t>(all.begin() + off + 4, all.begin() + off + 4 + len)});
    off += 4 + len;
  }
  return out;
}
uint32_t U32(const std::vector<uint8_t>& v, size_t o) {
  return v[o] | v[o + 1] << 8 | v[o + 2] << 16 | static_cast<uint32_t>(v[o + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& v, size_t o) { return static_cast<uint16_t>(v[o] | v[o + 1] << 8); }

std::vector<xlkit::Sheet> SampleSheets() {
  xlkit::Sheet a;
  a.name = "売上";
  a.widths = {{0, 12}, {1, 12}, {3, 0}};
  a.rows.push_back({1, {Text(0, "コード"), Text(1, "名前"), Text(2, "金額")}});
  a.rows.push_back({2, {Text(0, "A001"), Text(1, "東京本店", 3), Num(2, 1234.5, 0, 2)}});
  a.rows.push_back({3, {Text(0, "A002"), Text(1, "ｵｵｻｶ"), Num(2, -7, 1, 3)}});
  a.rows.push_back({5, {Num(4, 1e6, 1, 0)}});
  xlkit::Sheet b;
  b.name = "Sheet2";
  b.rows.push_back({1, {Text(1, "only")}});
  return {a, b};
}

class XlFlavour : public ::testing::TestWithParam<int> {};

// Two sheets with kanji names, texts, numbers in the "0.00" and a custom format, widths:
// written, then read back through the layer and checked record by record.
TEST_P(XlFlavour, WorkbookRoundTrip) {
  const int flavour = GetParam();
  TempDir dir;
  std::string path = dir.file("book.xls");
  std::string where;
  ASSERT_EQ(xlkit::WriteWorkbook(path, flavour, SampleSheets(), &where), 0) << where;

  std::u16string stream;
  auto recs = Records(path, &stream);
  EXPECT_EQ(stream, flavour == 5 ? u"Book" : u"Workbook");
  cfb::File f;
  ASSERT_EQ(f.OpenRead(path.c_str()), cfb::kOk);
  EXPECT_EQ(f.List().size(), 1u);
  EXPECT_EQ(f.GetClass().bytes[0], 0x10);
  EXPECT_EQ(f.GetClass().bytes[1], 0x08);
  f.Close();

  // BOUNDSHEET offsets point at the sheets' BOF records; DIMENSIONS hold the true bounds.
  std::vector<uint32_t> bofs, dims;
  std::vector<std::vector<uint8_t>> dimData;
  for (const auto& r : recs) {
    if (r.type == 0x0085) bofs.push_back(U32(r.data, 0));
    if (r.type == 0x0200) dimData.push_back(r.data);
  }
  ASSERT_EQ(bofs.size(), 2u);
  for (uint32_t b : bofs) {
    bool found = false;
    for (const auto& r : recs) found |= r.offset == b && r.type == 0x0809;
    EXPECT_TRUE(found) << b;
  }
  ASSERT_EQ(dimData.size(), 2u);
  if (flavour == 7) {
    EXPECT_EQ(testsupport::ToHex(dimData[0].data(), 14), "00 00 00 00 05 00 00 00 00 00 05 00 00 00");
    EXPECT_EQ(testsupport::ToHex(dimData[1].data(), 14), "00 00 00 00 01 00 00 00 01 00 02 00 00 00");
  } else {
    EXPECT_EQ(testsupport::ToHex(dimData[0].data(), 10), "00 00 05 00 00 00 05 00 00 00");
    EXPECT_EQ(testsupport::ToHex(dimData[1].data(), 10), "00 00 01 00 01 00 02 00 00 00");
  }

  std::vector<xlkit::ReadSheet> sheets;
  int readFlavour = 0;
  ASSERT_EQ(xlkit::ReadWorkbook(path, &sheets, &readFlavour), 0);
  EXPECT_EQ(readFlavour, flavour);
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, "売上");
  EXPECT_EQ(sheets[1].name, "Sheet2");
  EXPECT_EQ(sheets[0].rowBound, 5u);
  auto& c = sheets[0].cells;
  EXPECT_EQ(c.size(), 10u);
  EXPECT_EQ(c[P(0, 1)].data, "名前");
  EXPECT_EQ(c[P(1, 1)].data, "東京本店");
  EXPECT_EQ(c[P(1, 1)].align, 3);
  EXPECT_EQ(c[P(2, 1)].data, "ｵｵｻｶ");
  EXPECT_EQ(xlkit::AsNumber(c[P(1, 2)]), 1234.5);
  EXPECT_EQ(c[P(1, 2)].kind, 0);
  EXPECT_EQ(c[P(1, 2)].decimals, 2);
  EXPECT_EQ(xlkit::AsNumber(c[P(2, 2)]), -7);
  EXPECT_EQ(c[P(2, 2)].kind, 1);
  EXPECT_EQ(c[P(2, 2)].decimals, 3);
  EXPECT_EQ(c[P(4, 4)].kind, 1);
  EXPECT_EQ(c[P(4, 4)].decimals, 0);
  EXPECT_EQ(sheets[0].widths[0], 12);
  EXPECT_EQ(sheets[0].widths[2], 8);
  EXPECT_EQ(sheets[0].widths[3], 0);
  EXPECT_EQ(sheets[1].cells[(std::pair<int, int>{0, 1})].data, "only");
}

// A text cell over 8,224 bytes: BIFF8 keeps it in the shared strings across CONTINUE records.
TEST(XlLayer, LongTextCellSurvivesInBiff8) {
  TempDir dir;
  std::string path = dir.file("long.xls");
  std::string big;
  for (int i = 0; i < 4500; ++i) big += i % 3 ? "漢" : "a";
  xlkit::Sheet s;
  s.name = "L";
  s.rows.push_back({1, {Text(0, big), Text(1, "next")}});
  ASSERT_EQ(xlkit::WriteWorkbook(path, 7, {s}), 0);
  int continues = 0;
  for (const auto& r : Records(path)) continues += r.type == 0x003C;
  EXPECT_GE(continues, 1);
  std::vector<xlkit::ReadSheet> sheets;
  ASSERT_EQ(xlkit::ReadWorkbook(path, &sheets), 0);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].cells[(std::pair<int, int>{0, 0})].data, big);
  EXPECT_EQ(sheets[0].cells[(std::pair<int, int>{0, 1})].data, "next");
}

// The last row of each flavour is written and read back under its own number (BIFF8's
// 65,536 included), and the DIMENSIONS record bounds the sheet just past it.
TEST(XlLayer, TheLastRowOfEachFlavourRoundTrips) {
  TempDir dir;
  for (auto [flavour, last] : {std::pair<int, uint32_t>{5, 16384}, {7, 65536}}) {
    std::string path = dir.file("last" + std::to_string(flavour) + ".xls");
    xlkit::Sheet s;
    s.name = "E";
    s.rows.push_back({1, {Text(0, "first")}});
    s.rows.push_back({last - 1, {Text(0, "before")}});
    s.rows.push_back({last, {Text(0, "last"), Text(255, "corner")}});
    ASSERT_EQ(xlkit::WriteWorkbook(path, flavour, {s}), 0) << flavour;
    uint32_t dimLast = 0;
    for (const auto& r : Records(path))
      if (r.type == 0x0200) dimLast = flavour == 7 ? U32(r.data, 4) : U16(r.data, 2);
    EXPECT_EQ(dimLast, last) << flavour;  // one past the last 0-based row
    std::vector<xlkit::ReadSheet> sheets;
    ASSERT_EQ(xlkit::ReadWorkbook(path, &sheets), 0) << flavour;
    ASSERT_EQ(sheets.size(), 1u);
    auto& cells = sheets[0].cells;
    EXPECT_EQ(cells.size(), 4u) << flavour;
    EXPECT_EQ(cells[(std::pair<int, int>{int(last) - 1, 0})].data, "last") << flavour;
    EXPECT_EQ(cells[(std::pair<int, int>{int(last) - 1, 255})].data, "corner") << flavour;
    EXPECT_EQ(cells[(std::pair<int, int>{int(last) - 2, 0})].data, "before") << flavour;
  }
}

// A BIFF5 text cell of more than 255 bytes is one LABEL and comes back whole.
TEST(XlLayer, LongTextCellSurvivesInBiff5) {
  TempDir dir;
  std::string path = dir.file("long5.xls");
  std::string big;
  for (int i = 0; i < 700; ++i) big += i % 2 ? "\x8a\xbf" : "b";
  xlkit::Sheet s;
  s.name = "L";
  s.rows.push_back({1, {Text(0, big), Text(1, "next")}});
  ASSERT_EQ(xlkit::WriteWorkbook(path, 5, {s}), 0);
  std::vector<xlkit::ReadSheet> sheets;
  ASSERT_EQ(xlkit::ReadWorkbook(path, &sheets), 0);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].cells[(std::pair<int, int>{0, 0})].data, big);
  EXPECT_EQ(sheets[0].cells[(std::pair<int, int>{0, 1})].data, "next");
}

INSTANTIATE_TEST_SUITE_P(Flavours, XlFlavour, ::testing::Values(5, 7));

// Spooled records of single cells, for the XF, format and record choices.
class XlCells : public ::testing::Test {
 protected:
  static std::vector<uint8_t>* spool;
  static int16_t Spool(uint16_t type, uint16_t len, const void* data) {
    spool->push_back(static_cast<uint8_t>(type));
    spool->push_back(static_cast<uint8_t>(type >> 8));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    spool->insert(spool->end(), p, p + len);
    return 0;
  }
  void SetUp() override {
    spool = &out_;
    XlSetSpool(&Spool);
    ASSERT_EQ(XL_Begin(), 0);
  }
  void TearDown() override {
    XL_End();
    XlSetSpool(nullptr);
  }
  // Writes one cell; returns the result and leaves the record (type, data) in out_.
  int16_t Write(const xlkit::Cell& c, int flavour = 7, int32_t rowIndex = 0) {
    out_.clear();
    XlCell x = {};
    x.type = c.type;
    x.align = c.align;
    x.kind = c.kind;
    x.decimals = c.decimals;
    x.top = c.top;
    x.left = c.left;
    x.bottom = c.bottom;
    x.right = c.right;
    std::string data = c.type == 2 ? std::string(reinterpret_cast<const char*>(&c.number), 8) : c.text;
    x.data = data.data();
    x.length = static_cast<int16_t>(data.size());
    return XL_WriteSel(static_cast<int16_t>(c.col), rowIndex, &x, static_cast<int16_t>(flavour));
  }
  uint16_t Type() const { return out_.size() >= 2 ? U16(out_, 0) : 0; }
  uint16_t Xf() const { return out_.size() >= 8 ? U16(out_, 6) : 0xFFFF; }
  std::vector<uint8_t> out_;
};
std::vector<uint8_t>* XlCells::spool = nullptr;

TEST_F(XlCells, NumberFormatsPickBuiltinOrCustomFormats) {
  // (kind, decimals) -> XF number, format index of that XF.
  struct Case {
    uint8_t align, kind, dec;
    uint16_t xf, format;
  } cases[] = {
      {1, 1, 2, 21, 4},    // "#,##0.00": built-in 4, first custom XF
      {1, 1, 2, 21, 4},    // reused
      {1, 1, 3, 22, 176},  // "#,##0.000": first custom format
      {1, 0, 2, 23, 2},    // "0.00"
      {1, 3, 0, 24, 5},
      {1, 2, 11, 25, 177}, // yen without separator: custom, decimals 11 count as 0
      {10, 4, 0, 26, 31},  // date style 4
      {10, 0, 0, 27, 14},  // date style 0 and 12 use 14
      {10, 12, 0, 27, 14},
      {20, 1, 0, 28, 18},
  };
  for (const auto& c : cases) {
    xlkit::Cell cell = Num(0, 1.5, c.kind, c.dec);
    cell.align = c.align;
    ASSERT_EQ(Write(cell), 0);
    EXPECT_EQ(Type(), 0x0203);
    EXPECT_EQ(Xf(), c.xf) << int(c.kind) << "/" << int(c.dec);
    XlXfNode* n = GetXlXfTbl(static_cast<int16_t>(c.xf));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->format, c.format) << int(c.kind) << "/" << int(c.dec);
  }
  // Plain numbers without decimals given use the default cell XF.
  ASSERT_EQ(Write(Num(0, 2)), 0);
  EXPECT_EQ(Xf(), 15);
  // Flavours other than 5 and 7 have no custom formats.
  EXPECT_EQ(Write(Num(0, 1, 1, 5), 4), -1);
}

TEST_F(XlCells, TextRecordsByFlavour) {
  struct Case {
    const char* what;
    xlkit::Cell cell;
    int flavour;
    int16_t result;
    uint16_t type;
  } cases[] = {
      {"BIFF8 text", Text(0, "abc"), 7, 0, 0x00FD},
      {"BIFF8 trailing blanks only", Text(0, "  \x81\x40"), 7, 0, 0x0201},
      {"BIFF5 trailing blanks only", Text(0, "   "), 5, 0, 0x0201},
      {"BIFF5 text", Text(0, "abc  "), 5, 0, 0x0204},
      {"BIFF5 text of 255 bytes", Text(0, std::string(255, 'x')), 5, 0, 0x0204},
      {"BIFF5 text of 256 bytes", Text(0, std::string(256, 'x') + "  "), 5, 0, 0x0204},
      {"BIFF5 text filling a record", Text(0, std::string(2072, 'x')), 5, 0, 0x0204},
      {"BIFF5 text past a record", Text(0, std::string(2073, 'x')), 5, -1, 0},
      {"BIFF8 text of 256 bytes", Text(0, std::string(256, 'x')), 7, 0, 0x00FD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Write(c.cell, c.flavour), c.result) << c.what;
    EXPECT_EQ(Type(), c.type) << c.what;
  }
  // The BIFF5 label holds the text without its trailing blanks.
  ASSERT_EQ(Write(Text(0, "abc  "), 5), 0);
  EXPECT_EQ(U16(out_, 8), 3);
  ASSERT_EQ(Write(Text(0, std::string(300, 'y') + " "), 5), 0);
  EXPECT_EQ(U16(out_, 8), 300);
  EXPECT_EQ(out_.size(), 2u + 8 + 300);
  // Alignment and borders choose a custom XF; plain text uses XF 15.
  ASSERT_EQ(Write(Text(0, "x", 1)), 0);
  EXPECT_EQ(Xf(), 15);
  xlkit::Cell boxed = Text(0, "x", 1);
  boxed.top = boxed.bottom = 1;
  ASSERT_EQ(Write(boxed), 0);
  EXPECT_EQ(Xf(), 21);
  ASSERT_EQ(Write(Text(0, "y", 4)), 0);
  EXPECT_EQ(Xf(), 22);
}

// A row written whole gives the records of its cells written one by one in column order:
// BIFF8 texts take the row's own look-up of their shared strings (precomputed keys).
TEST_F(XlCells, RowWriteGivesTheRecordsOfCellByCellWrites) {
  std::string texts[] = {"abc", std::string("ab\0cd", 5), "\x8a\xbf\x8e\x9a", "   ", "abc",
                         std::string(300, 'z'), "tail  ", "abc"};
  const int textCols[] = {0, 5, 7, 8, 15, 100, 254, 255};
  const int numberCols[] = {1, 9, 64, 200};
  const double number = 1234.5;
  auto fill = [&](XlRow* row, int flavour) {
    std::memset(row, 0, sizeof *row);
    row->flavour = static_cast<uint16_t>(flavour);
    row->row = 3;
    for (size_t i = 0; i < 8; ++i) {
      XlCell& c = row->cells[textCols[i]];
      c.type = i == 6 ? 5 : 1;
      c.align = i == 2 ? 3 : 1;
      c.decimals = 10;
      c.data = texts[i].data();
      c.length = static_cast<int16_t>(texts[i].size());
    }
    for (int col : numberCols) {
      XlCell& c = row->cells[col];
      c.type = 2;
      c.align = 1;
      c.decimals = 2;
      c.data = const_cast<char*>(reinterpret_cast<const char*>(&number));
      c.length = 8;
    }
  };
  static XlRow row;
  for (int flavour : {5, 7}) {
    XL_End();
    ASSERT_EQ(XL_Begin(), 0);
    fill(&row, flavour);
    out_.clear();
    ASSERT_EQ(XL_Write(&row), 0) << flavour;
    const std::vector<uint8_t> whole = out_;
    if (flavour == 7) {
      // The row's texts are found again by the plain look-up: the same bytes (up to the
      // NUL) and the same hash went in.
      ASSERT_EQ(Write(Text(0, "abc"), 7, 9), 0);
      EXPECT_EQ(U16(out_, 8), 0);
      ASSERT_EQ(Write(Text(0, "ab"), 7, 9), 0);
      EXPECT_EQ(U16(out_, 8), 1);
    }
    XL_End();
    ASSERT_EQ(XL_Begin(), 0);
    out_.clear();
    for (int col = 0; col < 256; ++col) {
      if (!row.cells[col].type) continue;
      ASSERT_EQ(XL_WriteSel(static_cast<int16_t>(col), 2, &row.cells[col], static_cast<int16_t>(flavour)), 0)
          << flavour << " column " << col;
    }
    EXPECT_EQ(whole, out_) << flavour;
    EXPECT_GT(whole.size(), 12u * 8) << flavour;
    std::memset(&row.cells, 0, sizeof row.cells);  // the data is the test's own
  }
}

// The row scans (AVX2 where the processor has it, and the plain path) find the same cells:
// at the edges of the groups of eight and of their pairs, and a cell whose only byte set is
// not its type (written by neither, cleared by both). XlXfmCls frees every cell's data and
// leaves the row all zero.
TEST_F(XlCells, RowScansFindTheSameCellsOnBothPaths) {
  const int cols[] = {0, 7, 8, 15, 16, 31, 32, 127, 128, 200, 248, 255};
  static XlRow row;
  std::vector<uint8_t> records[2];
  for (bool plain : {false, true}) {
    XlScanBaseline(plain);
    XL_End();
    ASSERT_EQ(XL_Begin(), 0);
    std::memset(&row, 0, sizeof row);
    row.flavour = 7;
    row.row = 5;
    for (int col : cols) {
      XlCell& c = row.cells[col];
      const std::string text = "cell" + std::to_string(col);
      c.type = 1;
      c.align = 1;
      c.decimals = 10;
      c.data = new char[text.size() + 1];
      std::memcpy(c.data, text.c_str(), text.size() + 1);
      c.length = static_cast<int16_t>(text.size());
    }
    row.cells[100].right = 1;  // no type: not a cell
    out_.clear();
    ASSERT_EQ(XL_Write(&row), 0) << plain;
    records[plain] = out_;
    XlXfmCls(&row);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row.cells);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof row.cells, [](uint8_t b) { return b == 0; })) << plain;
  }
  XlScanBaseline(false);
  EXPECT_EQ(records[0], records[1]);
  EXPECT_EQ(records[0].size(), (2u + 10u) * (sizeof cols / sizeof cols[0]));  // type and LABELSST data
}

// Rows beyond the flavour's last row are refused instead of wrapping onto row 0.
TEST_F(XlCells, RowsBeyondTheLastRowAreRefused) {
  EXPECT_EQ(Write(Text(0, "a"), 5, kXlLastRow5), 0);
  EXPECT_EQ(Write(Text(0, "a"), 5, kXlLastRow5 + 1), -2);
  EXPECT_EQ(Write(Text(0, "a"), 7, kXlLastRow8), 0);
  EXPECT_EQ(Write(Text(0, "a"), 7, kXlLastRow8 + 1), -2);
  static XlRow row;
  std::memset(&row, 0, sizeof row);
  row.flavour = 7;
  row.row = 0;
  char text[] = "a";
  row.cells[0].type = 1;
  row.cells[0].data = text;
  row.cells[0].length = 1;
  EXPECT_EQ(XL_Write(&row), -2);
  // The last row of BIFF8 has its own number; one more is refused, not wrapped.
  row.row = 65537;
  EXPECT_EQ(XL_Write(&row), -2);
  out_.clear();
  row.row = 65536;
  EXPECT_EQ(XL_Write(&row), 0);
  ASSERT_GE(out_.size(), 8u);
  EXPECT_EQ(U16(out_, 2), 65535);
  row.row = 1;
  out_.clear();
  EXPECT_EQ(XL_Write(&row), 0);
  EXPECT_FALSE(out_.empty());
  row.cells[0].data = nullptr;
  // A row of empty cells writes nothing.
  std::memset(&row.cells, 0, sizeof row.cells);
  out_.clear();
  EXPECT_EQ(XL_Write(&row), 0);
  EXPECT_TRUE(out_.empty());
}

// Reading hand-made records through a bare stream.
class XlRead : public ::testing::Test {
 protected:
  void Open(const RawBook& book, bool biff8 = true) {
    stream_ = std::make_unique<MemStream>(book.Build(biff8));
    std::memset(&row_, 0, sizeof row_);
    ASSERT_EQ(XL_OpenStream(stream_.get(), biff8, &row_), 0);
    ASSERT_EQ(XL_InfoGet("S1", &row_), 0);
    ASSERT_EQ(XL_FposSet("S1"), 0);
  }
  void TearDown() override { XL_Close(&row_); }
  int16_t ReadRow(uint16_t n) {
    row_.row = n;
    return XL_Read(&row_, "S1");
  }
  std::string CellText(int c) const {
    return row_.cells[c].data ? std::string(row_.cells[c].data, row_.cells[c].length) : "";
  }
  std::unique_ptr<MemStream> stream_;
  static XlRow row_;
};
XlRow XlRead::row_;

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(XlRead, LaterRowStaysPendingAndEndSetsTheRowNumber) {
  RawBook b;
  b.S(0x0204, Cell6(4, 0, 0) + std::vector<uint8_t>{2, 0, 0, 'h', 'i'});
  Open(b);
  ASSERT_EQ(ReadRow(3), 0);
  EXPECT_EQ(row_.count, 0u);
  EXPECT_EQ(row_.end, 0);
  ASSERT_EQ(ReadRow(5), 0);
  EXPECT_EQ(row_.count, 1u);
  EXPECT_EQ(CellText(0), "hi");
  EXPECT_EQ(row_.end, 1);
  EXPECT_EQ(row_.row, 5);
}

// BIFF8 LABEL records carry an option byte and may be UTF-16.
TEST_F(XlRead, Biff8LabelsAreDecoded) {
  RawBook b;
  b.S(0x0204, Cell6(0, 0, 0) + std::vector<uint8_t>{2, 0, 1, 0x22, 0x6F, 0x57, 0x5B});
  b.S(0x0204, Cell6(0, 1, 0) + std::vector<uint8_t>{3, 0, 0, 'a', 'b', 'c'});
  Open(b);
  ASSERT_EQ(ReadRow(1), 0);
  EXPECT_EQ(CellText(0), "漢字");
  EXPECT_EQ(CellText(1), "abc");
}

// BIFF5 as gnumeric writes it: code page 1200, printable ASCII as bytes, other texts UTF-16.
TEST_F(XlRead, Biff5TextsOfCodePage1200) {
  RawBook b;
  b.G(0x0042, {0xB0, 0x04});
  b.S(0x0204, Cell6(0, 0, 0) + std::vector<uint8_t>{4, 0, 'A', '0', '0', '1'});
  b.S(0x0204, Cell6(0, 1, 0) + std::vector<uint8_t>{4, 0, 0x0D, 0x54, 0x4D, 0x52});  // 名前
  Open(b, false);
  ASSERT_EQ(ReadRow(1), 0);
  EXPECT_EQ(CellText(0), "A001");
  EXPECT_EQ(CellText(1), "名前");
}

TEST_F(XlRead, FormulaResultsAndStrings) {
  RawBook b;
  std::vector<uint8_t> tok = {3, 0, 0x1E, 0x01, 0x00};  // length 3: ptgInt 1
  auto formula = [&](uint16_t col, std::vector<uint8_t> result) {
    return Cell6(0, col, 0) + result + std::vector<uint8_t>{0, 0, 0, 0, 0, 0} + tok;
  };
  b.S(0x0006, formula(0, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}));  // TRUE
  b.S(0x0006, formula(1, {1, 0, 0, 0, 0, 0, 0xFF, 0xFF}));  // FALSE
  b.S(0x0006, formula(2, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));  // text result, STRING follows
  b.S(0x0207, {2, 0, 1, 0xA2, 0x30, 0xA4, 0x30});
  b.S(0x0006, formula(3, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));  // 1.5
  Open(b);
  ASSERT_EQ(ReadRow(1), 0);
  EXPECT_EQ(row_.cells[0].type, 3);
  EXPECT_EQ(CellText(0), std::string("\x03\x00\x1E\x01\x00\x05\x00TRUE ", 12));
  EXPECT_EQ(CellText(1), std::string("\x03\x00\x1E\x01\x00\x05\x00" "FALSE", 12));
  EXPECT_EQ(CellText(2), std::string("\x03\x00\x1E\x01\x00\x04\x00", 7) + "アイ");
  EXPECT_EQ(row_.cells[3].type, 4);
  double v = 0;
  std::memcpy(&v, row_.cells[3].data + 5, 8);
  EXPECT_EQ(v, 1.5);
}

// Lengths inside records never reach past the record.
TEST_F(XlRead, LengthsBeyondTheRecordArePassedOver) {
  RawBook b;
  b.S(0x0204, Cell6(0, 0, 0) + std::vector<uint8_t>{200, 0, 0, 'a'});         // LABEL count
  b.S(0x0006, Cell6(0, 1, 0) + std::vector<uint8_t>(14, 0) + std::vector<uint8_t>{0xF0, 0x00, 1});
  b.S(0x00BD, Cell6(0, 2, 0) + std::vector<uint8_t>{0, 0, 0xF0, 0x3F, 0x40, 0x00});  // MULRK: one entry, last col 64
  b.S(0x00FD, Cell6(0, 5, 0) + std::vector<uint8_t>{9, 0, 0, 0});              // string never fed
  b.S(0x0203, Cell6(0, 300, 0) + std::vector<uint8_t>(8, 0));                 // column 300
  b.S(0x0203, Cell6(0, 6, 0));                                                // short NUMBER
  Open(b);
  ASSERT_EQ(ReadRow(1), 0);
  EXPECT_EQ(row_.cells[0].type, 0);
  EXPECT_EQ(row_.cells[1].type, 0);
  EXPECT_EQ(row_.cells[2].type, 2);
  EXPECT_EQ(row_.cells[3].type, 0);
  EXPECT_EQ(row_.cells[5].type, 1);
  EXPECT_EQ(CellText(5), "");
  EXPECT_EQ(row_.cells[6].type, 0);
}

TEST_F(XlRead, SharedStringsAreWholeAndFormatsGiveDecimals) {
  RawBook b;
  std::string longText(300, 'k');
  std::vector<uint8_t> sst = {1, 0, 0, 0, 1, 0, 0, 0, 0x2C, 0x01, 0};
  sst.insert(sst.end(), longText.begin(), longText.end());
  b.G(0x041E, {0xB0, 0, 5, 0, 0, '#', ',', '#', '#', '0'});  // BIFF8 FORMAT 176 "#,##0"
  for (int i = 0; i < 21; ++i) b.G(0x00E0, std::vector<uint8_t>(20, 0));
  std::vector<uint8_t> xf(20, 0);
  xf[2] = 0xB0;
  xf[6] = 3;  // right
  b.G(0x00E0, xf);
  xf[2] = 2;  // "0.00", implicit in BIFF8
  b.G(0x00E0, xf);
  b.G(0x00FC, sst);
  b.S(0x00FD, Cell6(0, 0, 21) + std::vector<uint8_t>{0, 0, 0, 0});
  b.S(0x0203, Cell6(0, 1, 21) + std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  b.S(0x0203, Cell6(0, 2, 22) + std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  Open(b);
  ASSERT_EQ(ReadRow(1), 0);
  EXPECT_EQ(CellText(0), longText);
  EXPECT_EQ(row_.cells[0].align, 3);
  EXPECT_EQ(row_.cells[1].kind, 1);
  EXPECT_EQ(row_.cells[1].decimals, 0);
  EXPECT_EQ(row_.cells[2].kind, 0);
  EXPECT_EQ(row_.cells[2].decimals, 2);
}

// The container: stream choice, missing streams and sheets.
TEST(XlBookContainer, StreamChoiceAndFailures) {
  TempDir dir;
  auto make = [&](const std::string& name, std::vector<std::u16string> streams,
                  const std::vector<uint8_t>& data) {
    std::string path = dir.file(name);
    cfb::File f;
    EXPECT_EQ(f.Create(path.c_str()), cfb::kOk);
    for (const auto& s : streams) {
      cfb::Stream* st = nullptr;
      EXPECT_EQ(f.CreateStream(s, &st), cfb::kOk);
      uint32_t put = 0;
      if (!data.empty()) st->Write(data.data(), static_cast<uint32_t>(data.size()), &put);
    }
    f.Close();
    return path;
  };
  RawBook raw;
  raw.S(0x0203, Cell6(0, 0, 0) + std::vector<uint8_t>(8, 0));
  auto biff5 = raw.Build(false);
  XlBook both;
  EXPECT_EQ(both.OpenRead(make("both.xls", {u"Workbook", u"Book"}, biff5).c_str()), 0);
  EXPECT_EQ(both.Biff8(), 0);
  EXPECT_EQ(both.Sheets().size(), 1u);
  EXPECT_EQ(both.Sheets()[0].hasCells, 1);
  XlBook neither;
  EXPECT_EQ(neither.OpenRead(make("neither.xls", {u"Other"}, biff5).c_str()), -2);
  XlBook empty;
  EXPECT_EQ(empty.OpenRead(make("nosheet.xls", {u"Book"}, {0x09, 0x08, 0, 0, 0x0A, 0, 0, 0}).c_str()), 1);
  XlBook none;
  EXPECT_EQ(none.OpenRead(dir.file("missing.xls").c_str()), -1);
  XlBook idle;
  EXPECT_EQ(idle.Close(), -1);
  XlBook zero;
  EXPECT_EQ(zero.Create(dir.file("z.xls").c_str(), nullptr, 0), -1);
  EXPECT_EQ(zero.Close(), 0);
  EXPECT_TRUE(testsupport::ReadFileBytes(dir.file("z.xls")).empty());  // nothing was made
}

TEST(XlBookContainer, UnwrittenSheetKeepsOffsetZeroAndNamesFindByShiftJis) {
  TempDir dir;
  std::string path = dir.file("two.xls");
  const char* names[] = {"第一", "Second", nullptr};
  {
    XlBook b;
    ASSERT_EQ(b.Create(path.c_str(), names, 7), 0);
    ASSERT_EQ(b.WriteBookHeader(), 0);
    ASSERT_EQ(b.WriteEof(), 0);
    ASSERT_EQ(b.WriteSheetHeader(0, 1, 0), 0);
    ASSERT_EQ(b.Close(), 0);
  }
  std::vector<uint32_t> offsets;
  std::vector<std::vector<uint8_t>> sheets;
  for (const auto& r : Records(path))
    if (r.type == 0x0085) {
      offsets.push_back(U32(r.data, 0));
      sheets.push_back(r.data);
    }
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_GT(offsets[0], 0u);
  EXPECT_EQ(offsets[1], 0u);
  EXPECT_EQ(sheets[0][6], 2);  // two UTF-16 characters
  EXPECT_EQ(sheets[0][7], 1);
  EXPECT_EQ(sheets[1][7], 0);  // 8-bit name
  XlBook r;
  ASSERT_EQ(r.OpenRead(path.c_str()), 0);
  ASSERT_NE(r.FindSheet("第一"), nullptr);
  EXPECT_EQ(r.FindSheet("第一")->nameLength, 4);
  EXPECT_EQ(r.FindSheet(nullptr), nullptr);
  EXPECT_EQ(r.FindSheet("Third"), nullptr);
}

TEST(XlLayer, VerChkAndGetSheetName) {
  TempDir dir;
  std::string path = dir.file("n.xls");
  xlkit::Sheet a, b, c;
  a.name = "一";
  a.rows.push_back({1, {Text(0, "x")}});
  b.name = "empty";
  c.name = "三";
  c.rows.push_back({2, {Num(0, 3)}});
  ASSERT_EQ(xlkit::WriteWorkbook(path, 7, {a, b, c}), 0);
  EXPECT_EQ(XL_VerChk(path.c_str()), 5);
  EXPECT_EQ(XL_VerChk(dir.file("none").c_str()), -1);
  testsupport::WriteFileBytes(dir.file("one"), std::string("\xD0"));
  EXPECT_EQ(XL_VerChk(dir.file("one").c_str()), -2);
  testsupport::WriteFileBytes(dir.file("text"), std::string("PK.."));
  EXPECT_EQ(XL_VerChk(dir.file("text").c_str()), -3);
  char name[256];
  ASSERT_EQ(GetSheetName(path.c_str(), name), 100);
  EXPECT_STREQ(name, "一");
  ASSERT_EQ(GetSheetName(nullptr, name), 100);
  EXPECT_STREQ(name, "三");  // the sheet without cells is skipped
  EXPECT_EQ(GetSheetName(nullptr, name), 0);
  EXPECT_NE(GetSheetName(dir.file("text").c_str(), name), 100);
  // While another workbook job runs the layer cannot be initialised.
  ASSERT_EQ(XL_Begin(), 0);
  EXPECT_EQ(GetSheetName(path.c_str(), name), 5);
  XL_End();
}

TEST(XlLayer, OpenForWritingRefusesAnExistingFileInMode1) {
  TempDir dir;
  static XlRow row;
  std::string fresh = dir.file("new.xls"), old = dir.file("old.xls");
  testsupport::WriteFileBytes(old, std::string("x"));
  ASSERT_EQ(XL_Open(fresh.c_str(), &row, 1), 0);
  EXPECT_TRUE(testsupport::ReadFileBytes(fresh).empty());  // the trial file is gone
  EXPECT_EQ(XL_Open(fresh.c_str(), &row, 1), -1);            // a job exists
  XL_End();
  EXPECT_EQ(XL_Open(old.c_str(), &row, 1), -2);
  EXPECT_EQ(XL_Open(old.c_str(), &row, 2), 0);
  XL_End();
}

// A workbook job that ends without its close was not finished: the file of its name stays
// as it was (or absent), and nothing is left beside it.
TEST(XlLayer, AJobEndedWithoutItsCloseLeavesTheFile) {
  TempDir dir;
  static XlRow row;
  std::memset(&row, 0, sizeof row);
  row.flavour = 7;
  const char* names[] = {"S", nullptr};
  for (bool existing : {false, true}) {
    std::string path = dir.file("unfinished.xls");
    if (existing) testsupport::WriteFileBytes(path, std::string("mine"));
    ASSERT_EQ(XL_Begin(), 0);
    ASSERT_EQ(XL_Write_Init2(path.c_str(), names, &row), 0);
    XL_End();
    const std::vector<uint8_t> want = existing ? std::vector<uint8_t>{'m', 'i', 'n', 'e'} : std::vector<uint8_t>();
    EXPECT_EQ(testsupport::ReadFileBytes(path), want);
    EXPECT_TRUE(testsupport::ReadFileBytes(path + ".~cf").empty());
  }
}

TEST(XlLayer, ChkHaniLimitsByKind) {
  struct Case {
    int kind;
    const char* first;
    const char* last;
    int want;
  } cases[] = {
      {1, "A1", "SR8192", 1},  {1, "A1", "SS1", 0},      {1, "A1", "A8193", 0},
      {2, "A1", "IV8192", 1},  {2, "A1", "IW1", 0},      {3, "B2", "IV65536", 1},
      {3, "A1", "A65537", 0},  {3, "C1", "B5", 0},       {3, "A5", "B4", 0},
      {4, "A1", "A1", 0},      {3, "1A", "B2", 0},       {3, "A0", "B2", 0},
      {3, "a1", "b2", 1},      {3, "", "B2", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChkHani(c.kind, c.first, c.last), c.want) << c.kind << " " << c.first << ":" << c.last;
}

}  // namespace

// A result after the formula's tokens becomes the record's cached value; a text result comes
// in the STRING record that follows. The option word keeps asking for recalculation.
TEST_F(XlCells, FormulaRecordsCarryTheResultTheyAreGiven) {
  const std::string tokens("\x03\x00\x1E\x05\x00", 5);  // =5
  double v = 2.5;
  const std::string num(reinterpret_cast<const char*>(&v), 8);
  struct Case {
    const char* what;
    uint8_t type;
    std::string data;
    int flavour;
    std::string result;  // 8 bytes of the record
    std::string string;  // the STRING record's data, empty: none
  } cases[] = {
      {"number", 4, tokens + num, 7, num, ""},
      {"number BIFF5", 4, tokens + num, 5, num, ""},
      {"no result", 4, tokens, 7, std::string(8, '\0'), ""},
      {"text", 3, tokens + std::string("\x02\x00" "AB", 4), 7,
       std::string("\0\0\0\0\0\0\xFF\xFF", 8), std::string("\x02\x00\x00" "AB", 5)},
      {"text BIFF5", 3, tokens + std::string("\x02\x00" "AB", 4), 5,
       std::string("\0\0\0\0\0\0\xFF\xFF", 8), std::string("\x02\x00" "AB", 4)},
      {"kanji text", 3, tokens + std::string("\x02\x00\x8A\xBF", 4), 7,
       std::string("\0\0\0\0\0\0\xFF\xFF", 8), std::string("\x01\x00\x01\x22\x6F", 5)},
      {"empty text", 3, tokens + std::string("\x00\x00", 2), 7, std::string(8, '\0'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    xlkit::Cell cell;
    cell.type = c.type;
    cell.text = c.data;
    ASSERT_EQ(Write(cell, c.flavour), 0);
    ASSERT_GE(out_.size(), 2u + 20 + 5);
    EXPECT_EQ(Type(), 0x0006);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out_.data()) + 2 + 6, 8), c.result);
    EXPECT_EQ(U16(out_, 2 + 14), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out_.data()) + 2 + 20, 5), tokens);
    std::string after(reinterpret_cast<char*>(out_.data()) + 2 + 25, out_.size() - 27);
    EXPECT_EQ(after, c.string.empty() ? "" : std::string("\x07\x02", 2) + c.string);
  }
}
