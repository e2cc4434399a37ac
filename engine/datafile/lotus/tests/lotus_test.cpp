// Lotus 1-2-3 converter: office files exported to worksheets cell by cell and imported back
// byte for byte, the row limit, sheets with empty rows, foreign files.
#include <gtest/gtest.h>

#include <map>

#include "engine/datafile/dbase/tests/convjob.h"
#include "engine/datafile/lotus/lotus123.h"
#include "engine/formats/lotus/wjrec.h"
#include "engine/core/jobrun.h"

namespace {

using convtest::Val;
using dftest::Field;
using dftest::kFd;
using dftest::kPtos;
using Bytes = std::vector<uint8_t>;

// One worksheet record without its 4-byte header. In a cell record byte 0 is the format, bytes 1-2
// the column, 3-4 the row, and the value starts at byte 5.
struct Record {
  uint16_t op;
  Bytes d;
  // Numbers in the file are low byte first.
  uint16_t U16(size_t at) const { return uint16_t(d[at] | d[at + 1] << 8); }
  double Dbl() const {
    double v;
    std::memcpy(&v, &d[5], 8);
    return v;
  }
  // Skips the alignment character at byte 5 and drops the two bytes that close a label.
  std::string Text() const { return std::string(d.begin() + 6, d.end() - 2); }
};

// Splits a file into records by their headers: two bytes of code, then two of length.
std::vector<Record> Records(const std::string& path) {
  Bytes b = testsupport::ReadFileBytes(path);
  std::vector<Record> out;
  for (size_t at = 0; at + 4 <= b.size();) {
    uint16_t op = uint16_t(b[at] | b[at + 1] << 8), n = uint16_t(b[at + 2] | b[at + 3] << 8);
    EXPECT_LE(at + 4 + n, b.size());
    // EXPECT_LE only notes the failure, so the loop has to stop itself before it copies bytes past
    // the end of the file.
    if (at + 4 + n > b.size()) break;
    out.push_back({op, Bytes(b.begin() + long(at) + 4, b.begin() + long(at) + 4 + n)});
    at += 4 + n;
  }
  return out;
}

// Cell records by (column, row).
std::map<std::pair<int, int>, Record> Cells(const std::vector<Record>& recs) {
  // 13 is an integer cell, 14 a double and 15 a label. If a position occurs twice, the later
  // record is kept.
  std::map<std::pair<int, int>, Record> m;
  for (const Record& r : recs)
    if (r.op == 13 || r.op == 14 || r.op == 15) m[{r.U16(1), r.U16(3)}] = r;
  return m;
}

// The position in this list is the sheet column. PAD is there to show a column that gets no cells,
// AMT to show a decimal.
const std::vector<Field> kFields = {{"CODE", "AK", 6}, {"KANJI", "N2", 4}, {"QTY", "NU", 5},
                                    {"AMT", "SU", 5, 1}, {"PAD", "BK", 2}, {"MEMO", "AK", 8}};

class Lotus : public dftest::Media {
 protected:
  void TearDown() override {
    dftest::NewRun();
    Media::TearDown();
  }
  // Build leaves its field table in use, which fldsav then writes to t.fld. The new run afterwards
  // makes the job load the layout from that file. The records come back as the expected contents.
  std::vector<Bytes> Originals(uint16_t dev, const std::vector<Field>& fields,
                               const std::vector<std::vector<Val>>& rows, const char* name = "ORIG",
                               uint16_t reclen = 64) {
    auto recs = convtest::Build(fields, rows, reclen, Tables());
    WriteOffice(dev, name, reclen, 256, recs);
    fld_ = dir_.file("t.fld");
    EXPECT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
    return recs;
  }
  ibxfmprm_s Job(uint16_t dev, const char* office, const std::string& pc) {
    ibxfmprm_s p = Prm(dev, office);
    std::snprintf(p.datadir, sizeof(p.datadir), "%s", Tables().c_str());
    std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", fld_.c_str());
    std::snprintf(p.pcpath, sizeof(p.pcpath), "%s", pc.c_str());
    return p;
  }
  // The version passed here decides the opening record of the worksheet written.
  int16_t Export(ibxfmprm_s& p, uint8_t version = 2) {
    wksprm_s w{version};
    return convtest::Loop(ib123_init(0, &p, &w), p, ibtowj_xfm, ib123_term);
  }
  // The version starts at 0 because ib123_init fills it in from the file. A caller that wants to
  // see it passes its own w.
  int16_t Import(ibxfmprm_s& p, wksprm_s* w = nullptr) {
    wksprm_s own{0};
    if (!w) w = &own;
    return convtest::Loop(ib123_init(1, &p, w), p, wjtoib_xfm, ib123_term);
  }
  const std::string& Tables() {
    // Made at first use and then kept, so the records built and the jobs run later share the same
    // code tables.
    if (tables_.empty()) tables_ = convtest::PrivateTables(dir_);
    return tables_;
  }
  std::string fld_, tables_;
};

class LotusMedia : public Lotus, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(LotusMedia, ExportAndImportBack) {
  auto recs = Originals(GetParam(), kFields,
                        {{{"A0001"}, {"\x88\x9f\x89\x46"}, {"", 12}, {"", 1.5}, {""}, {"memo"}},
                         {{"B0002"}, {"\x82\xa0\x82\xa2"}, {"", 40000}, {"", -0.5}, {""}, {""}},
                         {{"DEL"}, {"\x82\xa0\x82\xa2"}, {"", 1}, {"", 1}, {""}, {"d"}},
                         {{"C0003"}, {"\x88\xa2\x81\x40"}, {"", 0}, {"", -3276.8}, {""}, {"x"}}});
  // 0xFF in the first byte marks the record as deleted. The changed set is written as a second
  // file, DELS, and that is the one exported.
  recs[2][0] = 0xFF;
  WriteOffice(GetParam(), "DELS", 64, 256, recs);
  std::string pc = dir_.file("out.wk1");
  ibxfmprm_s p = Job(GetParam(), "DELS", pc);
  ASSERT_EQ(Export(p, 3), 0);
  auto out = Records(pc);
  ASSERT_GE(out.size(), 10u);
  EXPECT_EQ(out.front().op, 0);
  // Version 3 opens with 02 06; the hand-made sheets further down use 00 06, which reads as
  // version 1.
  EXPECT_EQ(testsupport::ToHex(out.front().d.data(), 2), "02 06");
  EXPECT_EQ(out.back().op, 1);
  for (int i = 0; i < 6; ++i) {  // the widths follow the fields
    EXPECT_EQ(out[size_t(1 + i)].op, 8);
    EXPECT_EQ(out[size_t(1 + i)].U16(0), i);
  }
  auto cells = Cells(out);
  EXPECT_EQ(cells.at({0, 0}).Text(), "CODE");
  EXPECT_EQ(cells.at({5, 0}).Text(), "MEMO");
  EXPECT_EQ(cells.at({0, 1}).Text(), "A0001");
  EXPECT_EQ(cells.at({0, 3}).Text(), "C0003");  // the deleted record takes no row
  // An N2 label is its text alone: not the blanks that stand for the shift-in code.
  EXPECT_EQ(cells.at({1, 1}).Text(), "\x88\x9f\x89\x46");
  EXPECT_EQ(cells.at({0, 1}).d[5], '\'');  // left-aligned
  EXPECT_EQ(cells.at({0, 1}).d[0], 0xFF);
  const Record& twelve = cells.at({2, 1});
  EXPECT_EQ(twelve.op, 13);
  // 0x80 plus the number of decimals: QTY has none, AMT below has one and shows 0x81.
  EXPECT_EQ(twelve.d[0], 0x80);
  EXPECT_EQ(twelve.U16(5), 12);
  EXPECT_EQ(cells.at({2, 2}).op, 14);  // 40000 is past an integer cell
  EXPECT_EQ(cells.at({2, 2}).Dbl(), 40000);
  EXPECT_EQ(cells.at({3, 1}).op, 14);
  EXPECT_EQ(cells.at({3, 1}).d[0], 0x81);
  EXPECT_EQ(cells.at({3, 1}).Dbl(), 1.5);
  EXPECT_EQ(cells.count({4, 1}), 0u);  // blanks write no cell
  EXPECT_EQ(cells.count({5, 2}), 0u);  // nor an empty text
  // Names and three live records fill rows 0-3, so row 4 must stay empty.
  EXPECT_EQ(cells.count({0, 4}), 0u);
  // Two ruled lines over columns 0-5 and rows 0-3.
  std::vector<Record> lines;
  for (const Record& r : out)
    if (r.op == 20) lines.push_back(r);
  ASSERT_EQ(lines.size(), 2u);
  // After the four corner numbers comes the flag, 01 for more than a single cell. The last two
  // bytes are where the two lotus_lin calls differ.
  EXPECT_EQ(testsupport::ToHex(lines[0].d.data(), 11), "00 00 00 00 05 00 03 00 01 10 00");
  EXPECT_EQ(testsupport::ToHex(lines[1].d.data(), 11), "00 00 00 00 05 00 03 00 01 00 01");

  // Back from row 2 on (row 1 holds the names): the records as they were.
  ibxfmprm_s q = Job(GetParam(), "COPY", pc);
  // An import creates the office file, so its record and block lengths have to be given; the
  // record length may not be less than the field table's.
  q.reclen = 64;
  q.blklen = 256;
  q.startrec = 2;
  wksprm_s w{0};
  ASSERT_EQ(Import(q, &w), 0);
  EXPECT_EQ(w.wj, 3);
  auto back = ReadOffice(GetParam(), "COPY");
  // The deleted record never reached the sheet, so it is taken out of the expected set before the
  // comparison.
  recs.erase(recs.begin() + 2);
  ASSERT_EQ(back.size(), recs.size());
  for (size_t k = 0; k < recs.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back[k].data(), back[k].size()),
              testsupport::ToHex(recs[k].data(), recs[k].size()))
        << k;
}

INSTANTIATE_TEST_SUITE_P(Media, LotusMedia, ::testing::Values(kPtos, kFd));

// The zero-filled numbers NZ, SZ, N0 and S0 are number cells as the other numbers are, their
// columns as wide (before, they gave no cell: the values were lost). The import sets
// nothing from them, so the records it makes keep their initial zeros there.
TEST_F(Lotus, ZeroFilledNumbersAreNumberCells) {
  const std::vector<Field> fields = {{"NZ", "NZ", 3}, {"SZ", "SZ", 3}, {"N0", "N0", 5}, {"S0", "S0", 7, 2}};
  auto recs = convtest::BuildZeroFilled(
      fields, {{{"", 12}, {"", -12}, {"", 40000}, {"", -1.5}}, {{"", 0}, {"", 7}, {"", 99999}, {"", 99999.99}}},
      64, Tables());
  WriteOffice(kPtos, "ORIG", 64, 256, recs);
  fld_ = dir_.file("t.fld");
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  const std::string pc = dir_.file("z.wk1");
  ibxfmprm_s p = Job(kPtos, "ORIG", pc);
  ASSERT_EQ(Export(p), 0);
  auto out = Records(pc);
  std::vector<int> widths;
  for (const Record& r : out)
    if (r.op == 8) widths.push_back(r.d[2]);
  // The names are shorter than the numbers here, so the widths come from the fields alone: NZ with
  // 3 digits gives 3 + 1 = 4.
  EXPECT_EQ(widths, (std::vector<int>{4, 5, 6, 10}));  // the PC width and one more
  auto cells = Cells(out);
  // Rows start at 1 because the field names take row 0. The op column follows the 16-bit rule: -12
  // is an integer cell, while 40000 and -1.5 are doubles.
  struct Want {
    int col, row, op;
    double v;
    uint8_t fmt;
  } want[] = {{0, 1, 13, 12, 0x80},    {1, 1, 13, -12, 0x80},   {2, 1, 14, 40000, 0x80},
              {3, 1, 14, -1.5, 0x82},  {0, 2, 13, 0, 0x80},     {1, 2, 13, 7, 0x80},
              {2, 2, 14, 99999, 0x80}, {3, 2, 14, 99999.99, 0x82}};
  for (const Want& w : want) {
    SCOPED_TRACE(std::to_string(w.col) + "/" + std::to_string(w.row));
    // Stops the test if the cell is missing, since at() below would throw.
    ASSERT_EQ(cells.count({w.col, w.row}), 1u);
    const Record& c = cells.at({w.col, w.row});
    EXPECT_EQ(c.op, w.op);
    EXPECT_EQ(c.d[0], w.fmt);
    // The cast brings the sign back: -12 is stored as 0xFFF4, which U16 alone would read as 65524.
    EXPECT_EQ(c.op == 13 ? double(int16_t(c.U16(5))) : c.Dbl(), w.v);
  }
}

TEST_F(Lotus, RowsBeyondTheSheetAreReported) {
  struct Case {
    const char* office;
    int end;  // end record
    int16_t want;
  };
  // A file without field names fills rows 0-8191 with records; with names row 0 is taken.
  const Case cases[] = {{"BARE", 8192, 0}, {"BARE", 999999, LT_OVERFLOW},
                        {"NAMED", 8191, 0}, {"NAMED", 999999, LT_OVERFLOW}};
  // One record more than the sheet has rows, so BARE overflows by exactly one when read to its
  // end.
  std::vector<std::vector<Val>> rows(8193, std::vector<Val>{{"r"}});
  Originals(kPtos, {{"", "AK", 2}}, rows, "BARE", 4);
  std::string bareFld = fld_;
  fld_ = dir_.file("named.fld");
  // Leaves 8192 records for NAMED, again one too many, as the names take a row.
  rows.pop_back();
  auto recs = convtest::Build({{"N", "AK", 2}}, rows, 4, Tables());
  WriteOffice(kPtos, "NAMED", 4, 256, recs);
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  std::string namedFld = fld_;
  for (const Case& c : cases) {
    fld_ = c.office[0] == 'B' ? bareFld : namedFld;
    std::string pc = dir_.file(std::string(c.office) + std::to_string(c.end) + ".wk1");
    ibxfmprm_s p = Job(kPtos, c.office, pc);
    // An end record of 8192 or 8191 stops the job just as the sheet is full; 999999 lets it run on
    // to the record that does not fit.
    p.endrec = c.end;
    EXPECT_EQ(Export(p), c.want) << c.office << " " << c.end;
    auto out = Records(pc);
    int last = -1, labels = 0;
    for (const Record& r : out)
      if (r.op == 15) {
        ++labels;
        last = r.U16(3);
      }
    EXPECT_EQ(last, 8191) << c.office << " " << c.end;
    // Labels include the title: NAMED has 1 name and 8191 records, BARE 8192 records. The overflow
    // neither loses a row nor writes one too many.
    EXPECT_EQ(labels, 8192) << c.office << " " << c.end;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().op, 1) << "the sheet is closed either way";
    // The session is gone after an overflow as after a normal end.
    EXPECT_EQ(ibxfm_getxfm(), nullptr);
  }
}

TEST_F(Lotus, EmptySheetRowsGiveRecordsOfInitialContents) {
  // The empty middle row makes Build give a record of initial contents, which is what the import
  // has to produce for a sheet row without cells.
  auto want = Originals(kPtos, {{"A", "AK", 3}, {"N", "SU", 5, 2}},
                        {{{"ab"}, {"", 1.25}}, {}, {{"cd"}, {"", -7}}}, "ORIG", 16);
  // Builds a record with its header; one length byte is enough for these short bodies.
  auto rec = [](uint16_t op, Bytes d) {
    Bytes b = {uint8_t(op), 0, uint8_t(d.size()), 0};
    b.insert(b.end(), d.begin(), d.end());
    return b;
  };
  // Gives the five bytes that start a cell record, with format 0xFF; rest is the value.
  auto cell = [](uint16_t col, uint16_t row, Bytes rest) {
    Bytes b = {0xFF, uint8_t(col), 0, uint8_t(row), 0};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  // Holds the 8 bytes of the double 1.25, then one more zero byte.
  Bytes onefive(8), sheet;
  double v = 1.25;
  std::memcpy(onefive.data(), &v, 8);
  onefive.push_back(0);
  // Cells stand in rows 0 and 2 only. The labels use two different alignment characters, and
  // neither may reach the field. F9 FF is 0xFFF9, the integer -7.
  for (const Bytes& r : {rec(0, {0, 6}), rec(15, cell(0, 0, {'\'', 'a', 'b', 0, 0})),
                         rec(14, cell(1, 0, onefive)), rec(15, cell(0, 2, {'"', 'c', 'd', 0, 0})),
                         rec(13, cell(1, 2, {0xF9, 0xFF, 2})), rec(1, {})})
    sheet.insert(sheet.end(), r.begin(), r.end());
  std::string pc = dir_.file("gap.wk1");
  testsupport::WriteFileBytes(pc, sheet);
  ibxfmprm_s q = Job(kPtos, "COPY", pc);
  q.reclen = 16;
  q.blklen = 256;
  wksprm_s w{0};
  ASSERT_EQ(Import(q, &w), 0);
  EXPECT_EQ(w.wj, 1);
  auto back = ReadOffice(kPtos, "COPY");
  ASSERT_EQ(back.size(), 3u);
  for (size_t k = 0; k < 3; ++k)
    EXPECT_EQ(testsupport::ToHex(back[k].data(), 16), testsupport::ToHex(want[k].data(), 16)) << k;
}

TEST_F(Lotus, ForeignFilesAreRefused) {
  Originals(kPtos, {{"A", "AK", 3}}, {{{"ab"}}}, "ORIG", 16);
  struct Case {
    Bytes file;
    uint16_t officeLen;
    int16_t want;
  };
  // The first two differ from a version 1 opening in one byte each. The third is a proper opening,
  // but 2-byte office records cannot hold the 3-byte field. The last announces 0x2100 = 8448
  // bytes.
  const Case cases[] = {
      {{0, 0, 2, 0, 3, 6, 1, 0, 0, 0}, 16, LT_NOTWKS},  // version code 3
      {{0, 0, 2, 0, 0, 4, 1, 0, 0, 0}, 16, LT_NOTWKS},
      {{0, 0, 2, 0, 0, 6, 1, 0, 0, 0}, 2, LT_SHORTREC},
      {{0, 0, 2, 0, 0, 6, 15, 0, 0, 0x21}, 16, LT_READ},  // a record longer than the reader takes
  };
  for (const Case& c : cases) {
    std::string pc = dir_.file("f.wk1");
    testsupport::WriteFileBytes(pc, c.file);
    ibxfmprm_s q = Job(kPtos, "COPY", pc);
    q.reclen = c.officeLen;
    q.blklen = 256;
    q.outmode = 2;
    // LT_READ in the table only marks the overlong record: wjtoib_xfm turns the reader's -2 into
    // 1407, and that is what the job returns.
    EXPECT_EQ(Import(q), c.want == LT_READ ? 1407 : c.want);
    EXPECT_EQ(ibxfm_getxfm(), nullptr);
  }
  // With no file there, ib123_init stops at its version check, before any session is opened.
  ibxfmprm_s q = Job(kPtos, "COPY", dir_.file("none.wk1"));
  EXPECT_EQ(Import(q), 1200);
}

}  // namespace
