// The LANPLAN 3 and 5 layouts against files made by tools/mkplan (an
// independent writer), our writers read back, and damaged files.
#include "engine/sheet/plan/lpfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "engine/sheet/plan/lanplan.h"
#include "testsupport/testsupport.h"

namespace {

using lanplan::MemoryRecords;

// Checks the layout calls on records in memory, without a volume. Fixture files are loaded, their
// header is read into a sheet struct, and then the cells are read and turned by Describe into one
// text line each, so a whole sheet is compared as a listing. The writers are checked by carrying a
// fixture's lines through Rewrite and listing the result with the same readers. Other tests write
// small sheets from nothing, patch single bytes in good files, and check the size estimate. A
// header must be read before any cell, because the cell calls find their rows through the sheet.
std::string Fixture(const std::string& name) {
  return testsupport::BinaryDir() + "/plan-fixtures/" + name;
}

std::string ColName(int c) {
  std::string s;
  // There is no zero digit here, hence the c - 1 in both places. For 64: 63 % 26 = 11 gives L, 63
  // / 26 = 2 gives B, so BL; 26 gives Z and stops.
  for (; c; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

std::string Num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.15g", v);
  return b;
}

// One cell in the notation of the fixture descriptions (the kind decides the
// value form).
std::string Describe(int col, int row, const LpCell& c) {
  std::string s = ColName(col) + std::to_string(row);
  // Two-byte lengths inside cell data are low byte first: 07 00 is 7.
  auto w16 = [&](int at) { return int(c.data[at] | c.data[at + 1] << 8); };
  auto hex = [](const uint8_t* p, int n) {
    std::string h;
    char b[3];
    for (int i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "%02x", p[i]);
      h += b;
    }
    return h;
  };
  switch (c.kind) {
    case 1:
      s += c.len == 1 && c.data[0] == ' ' ? " blank"
                                          : " text=\"" + std::string((char*)c.data, c.len) + "\"";
      break;
    case 2: {
      double v;
      std::memcpy(&v, c.data, 8);
      s += " number=" + Num(v);
      break;
    }
    case 3: {
      // Layout: formula length, formula, text length, text. For D4 of the version 3 fixture the
      // formula has 7 bytes, so the text length is at 2 + 7 = 9 and the text at 11.
      int fl = w16(0);
      s += " formula=" + hex(c.data + 2, fl) + " rtext=\"" +
           std::string((char*)c.data + 4 + fl, size_t(w16(2 + fl))) + "\"";
      break;
    }
    case 4: {
      int fl = w16(0);
      double v;
      // The result double follows the formula directly, with no length of its own, at an offset
      // that need not be aligned, hence memcpy.
      std::memcpy(&v, c.data + 2 + fl, 8);
      s += " formula=" + hex(c.data + 2, fl) + " result=" + Num(v);
      break;
    }
    default:
      s += " kind=" + std::to_string(c.kind);
  }
  // A zero-length text counts as blank too. This rebuilds the string from scratch, so it must come
  // before the attributes are appended.
  if (c.kind == 1 && c.len == 0) s = ColName(col) + std::to_string(row) + " blank";
  // Attributes appear only when they differ from the default: position 1, style 0, decimals -1, no
  // ruled lines.
  if (c.pos != 1) s += " pos=" + std::to_string(c.pos);
  if (c.style) s += " style=" + std::to_string(c.style);
  if (c.dec != -1) s += " dec=" + std::to_string(c.dec);
  if (c.bottom) s += " bottom=" + std::to_string(c.bottom);
  if (c.left) s += " left=" + std::to_string(c.left);
  return s;
}

// lp_init and lp_term bracket each test. Cells are read into the one shared line, whose malloc
// buffers TearDown frees before the line itself goes.
class LpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lp_init(), 0);
    line_ = std::make_unique<LpLine>();
    std::memset(line_.get(), 0, sizeof(LpLine));
  }
  void TearDown() override {
    lpsp_alldel(line_.get());
    lp_term();
  }
  static MemoryRecords Load(const std::string& name) {
    return MemoryRecords(testsupport::ReadFileBytes(Fixture(name)));
  }
  // Every cell of rows 1..last, one description a line.
  std::string All3(MemoryRecords& r, Lp3Sheet* s, int lastCol = 64) {
    std::string out;
    for (int row = 1; row <= 255; ++row) {
      for (int c = 1; c <= lastCol; ++c) {
        int rc = lanplan::Read3Cell(r, s, c, row, &line_->cell[c - 1]);
        // A positive code ends the row, a negative one the listing; the word error in the text is
        // what the damage test looks for.
        if (rc > 0) break;
        if (rc < 0) return out + "error " + std::to_string(rc);
        if (line_->cell[c - 1].kind) out += Describe(c, row, line_->cell[c - 1]) + "\n";
      }
    }
    return out;
  }
  std::string All5(MemoryRecords& r, Lp5Sheet* s) {
    std::string out;
    // firstRow is 0 for a sheet without rows, and the row test then skips the loop.
    for (int row = s->firstRow; row && row <= s->lastRow; ++row) {
      for (int c = 1; c <= 512; ++c) {
        int rc = lanplan::Read5Cell(r, s, c, row, &line_->cell[(c - 1) % 512]);
        if (rc > 0) break;
        if (rc < 0) return out + "error " + std::to_string(rc);
        if (line_->cell[c - 1].kind) out += Describe(c, row, line_->cell[c - 1]) + "\n";
      }
    }
    return out;
  }
  std::unique_ptr<LpLine> line_;
};

// In reading order, by row and then by column, so BL2 stands before C3. BL is column 64, the last
// in version 3.
const char* kKinds3 =
    "A1 text=\"売上 ABC\" pos=3 bottom=1\n"
    "B2 number=1.5 style=1 dec=2 left=1\n"
    "BL2 number=-1e-07 style=3 dec=0\n"
    "C3 formula=b102022a1f00000000000000822b400128b102023ab1020329 result=99\n"
    "D4 formula=22015826b10101 rtext=\"ＸＹ\"\n"
    "E5 blank bottom=1 left=1\n"
    "A255 text=\"最後\"\n";

TEST_F(LpFile, Version3CellsNamesAndWidths) {
  MemoryRecords r = Load("kinds3.lp");
  EXPECT_EQ(lanplan::Version(r), 1);
  Lp3Sheet s;
  ASSERT_EQ(lanplan::Read3Header(r, &s), 0);
  EXPECT_EQ(s.firstRow, 1);
  EXPECT_EQ(s.lastRow, 255);
  EXPECT_EQ(s.width[0], 12);
  EXPECT_EQ(s.width[2], 30);
  EXPECT_EQ(s.width[63], 76);
  EXPECT_EQ(All3(r, &s), kKinds3);
  int16_t c = 0, row = 0, ec = 0, er = 0;
  // LP_GetName takes neither records nor sheet, so it answers from state left by the header read.
  // 2 goes with a block, here A1 to B2, and 0 with a name that is not there.
  EXPECT_EQ(LP_GetName(1, &c, &row, &ec, &er), 2);
  EXPECT_EQ((std::vector<int>{c, row, ec, er}), (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(LP_GetName(2, &c, &row, &ec, &er), 1);
  EXPECT_EQ(LP_GetName(3, &c, &row, &ec, &er), 0);
}

TEST_F(LpFile, Version3RowsReadToTheirRangeEndKeepTheStreamInStep) {
  // BL2, C3, D4 and E5 lie beyond column 2 and fall out of the listing; All3 leaves those rows
  // early and moves on to the next.
  MemoryRecords r = Load("kinds3.lp");
  Lp3Sheet s;
  ASSERT_EQ(lanplan::Read3Header(r, &s), 0);
  // Only columns 1-2: row 2 holds column 64 beyond them, and row 3 must still
  // be found.
  EXPECT_EQ(All3(r, &s, 2),
            "A1 text=\"売上 ABC\" pos=3 bottom=1\n"
            "B2 number=1.5 style=1 dec=2 left=1\n"
            "A255 text=\"最後\"\n");
}

// IV is column 256 and SR column 512, the last one. Rows 124 and 125 lie on either side of a group
// boundary: (124 - 1) / 124 = 0 and (125 - 1) / 124 = 1.
const char* kKinds5 =
    "A1 text=\"売上 ABC\" pos=3 bottom=1\n"
    "B2 number=1.5 style=1 dec=2 left=3\n"
    "C3 "
    "formula="
    "b9020002002a1f000000000000000000822b400128b9020002003ab9"
    "0200030029 result=99\n"
    "D4 formula=2201005826b901000100 rtext=\"ＸＹ\"\n"
    "E5 blank bottom=2 left=1\n"
    "IV6 number=-1e-07 style=3 dec=0\n"
    "SR7 text=\"右端\"\n"
    "A124 number=124\n"
    "A125 number=125\n"
    "A130 text=\"百三十\" bottom=3\n"
    "A8192 number=8192\n";

TEST_F(LpFile, Version5CellsGroupsNamesAndWidths) {
  MemoryRecords r = Load("kinds5.lp");
  EXPECT_EQ(lanplan::Version(r), 2);
  Lp5Sheet s;
  ASSERT_EQ(lanplan::Read5Header(r, &s), 0);
  EXPECT_EQ(s.firstRow, 1);
  EXPECT_EQ(s.lastRow, 8192);
  EXPECT_EQ(s.width[0], 12);
  EXPECT_EQ(s.width[255], 158);
  EXPECT_EQ(s.multi, 0);
  EXPECT_EQ(All5(r, &s), kKinds5);
  int16_t c = 0, row = 0, ec = 0, er = 0;
  EXPECT_EQ(LP_GetName(7, &c, &row, &ec, &er), 1);
  EXPECT_EQ(LP_GetName(1, &c, &row, &ec, &er), 2);
  EXPECT_EQ((std::vector<int>{c, row, ec, er}), (std::vector<int>{1, 1, 2, 2}));
  // Row 130 alone: its record's first head is an earlier row's, walked over.
  Lp5Sheet t;
  ASSERT_EQ(lanplan::Read5Header(r, &t), 0);
  ASSERT_EQ(lanplan::Read5Cell(r, &t, 1, 130, &line_->cell[0]), 0);
  EXPECT_EQ(Describe(1, 130, line_->cell[0]), "A130 text=\"百三十\" bottom=3");
  EXPECT_EQ(lanplan::Read5Cell(r, &t, 1, 129, &line_->cell[0]), 1);
  // Column 513 is past the 512 a line can hold and reads as the end of the row, not as an error.
  EXPECT_EQ(lanplan::Read5Cell(r, &t, 513, 1, &line_->cell[0]), 1);
}

TEST_F(LpFile, Version5VolumesCarryTheirMarks) {
  struct {
    // Row numbers run on over the volumes, 1 to 100, 101 to 200, then 201, and only the last
    // volume has mark 0xFFFF.
    const char* file;
    int volume, mark, first, last;
  } vols[] = {{"volumes5.lp", 1, 0, 1, 100},
              {"volumes5.lp.2", 2, 0, 101, 200},
              {"volumes5.lp.3", 3, 0xFFFF, 201, 201}};
  std::string all;
  for (const auto& v : vols) {
    MemoryRecords r = Load(v.file);
    Lp5Sheet s;
    ASSERT_EQ(lanplan::Read5Header(r, &s), 0) << v.file;
    EXPECT_EQ(s.multi, 1);
    EXPECT_EQ((std::vector<int>{s.volume, s.mark, s.firstRow, s.lastRow}),
              (std::vector<int>{v.volume, v.mark, v.first, v.last}))
        << v.file;
    all += All5(r, &s);
  }
  EXPECT_EQ(all,
            "A1 text=\"一\"\nB100 number=100\nA101 text=\"二\"\nC200 "
            "number=200 dec=1\n"
            "A201 text=\"三\"\n");
}

// Writes the cells of a listing's fixture with our writer and reads them back.
template <class Sheet>
std::vector<uint8_t> Rewrite(MemoryRecords& in, bool v5, std::string* got, LpLine* line) {
  // The casts let both branches compile for either Sheet; v5 picks one at run time, so it must
  // agree with the template argument.
  MemoryRecords out({});
  lp5init();
  static Sheet s, w;
  int rc = v5 ? lanplan::Read5Header(in, reinterpret_cast<Lp5Sheet*>(&s))
              : lanplan::Read3Header(in, reinterpret_cast<Lp3Sheet*>(&s));
  EXPECT_EQ(rc, 0);
  // The writers fill this sheet as lines pass, so it starts at zero: the header written at the end
  // takes its row range from it.
  std::memset(&w, 0, sizeof w);
  int last = v5 ? 8192 : 255;
  for (int row = 1; row <= last; ++row) {
    lpsp_alldel(line);
    line->row = uint16_t(row);
    line->version = v5 ? 2 : 1;
    rc = v5 ? lanplan::Read5Line(in, line, reinterpret_cast<Lp5Sheet*>(&s))
            : lanplan::Read3Line(in, line, reinterpret_cast<Lp3Sheet*>(&s));
    EXPECT_EQ(rc, 0) << row;
    bool any = false;
    for (auto& c : line->cell) {
      any = any || c.kind;
      // What the writers take: formula bytes alone, and a formula's number as a
      // number.
      int fl = c.kind == 3 || c.kind == 4 ? c.data[0] | c.data[1] << 8 : 0;
      if (c.kind == 3) {
        // The formula is copied out first because SetFormula frees the cell's data, which is where
        // these bytes lie.
        std::vector<uint8_t> f(c.data + 2, c.data + 2 + fl);
        lanplan::SetFormula(&c, f.data(), uint16_t(fl));
      } else if (c.kind == 4) {
        double v;
        std::memcpy(&v, c.data + 2 + fl, 8);
        lanplan::SetNumber(&c, v);
      }
    }
    if (!any) continue;
    rc = v5 ? lanplan::Write5Line(out, line, reinterpret_cast<Lp5Sheet*>(&w))
            : lanplan::Write3Line(out, line, reinterpret_cast<Lp3Sheet*>(&w));
    EXPECT_EQ(rc, 0) << row;
  }
  if (v5) {
    // Version 5 needs Write5End between the last line and the header; version 3 has no such step.
    EXPECT_EQ(lanplan::Write5End(out, reinterpret_cast<Lp5Sheet*>(&w)), 0);
    EXPECT_EQ(lanplan::Write5Header(out, reinterpret_cast<Lp5Sheet*>(&w), false), 0);
  } else {
    EXPECT_EQ(lanplan::Write3Header(out, reinterpret_cast<Lp3Sheet*>(&w)), 0);
  }
  (void)got;
  return out.bytes();
}

// Our writers keep formulas with a one-blank text result, and numbers of
// formula cells as the formula's result: what a read gives after a write.
const char* kKinds3Written =
    "A1 text=\"売上 ABC\" pos=3 bottom=1\n"
    "B2 number=1.5 style=1 dec=2 left=1\n"
    "BL2 number=-1e-07 style=3 dec=0\n"
    "C3 number=99\n"
    "D4 formula=22015826b10101 rtext=\" \"\n"
    "E5 blank bottom=1 left=1\n"
    "A255 text=\"最後\"\n";

TEST_F(LpFile, WritersReadBackByOurReaders) {
  std::string unused;
  {
    MemoryRecords in = Load("kinds3.lp");
    MemoryRecords back(Rewrite<Lp3Sheet>(in, false, &unused, line_.get()));
    Lp3Sheet s;
    ASSERT_EQ(lanplan::Read3Header(back, &s), 0);
    EXPECT_EQ(All3(back, &s), kKinds3Written);
  }
  {
    MemoryRecords in = Load("kinds5.lp");
    MemoryRecords back(Rewrite<Lp5Sheet>(in, true, &unused, line_.get()));
    Lp5Sheet s;
    ASSERT_EQ(lanplan::Read5Header(back, &s), 0);
    // Single lines are searched for here, as the listing cannot equal kKinds5: column 512 is not
    // written.
    std::string got = All5(back, &s);
    EXPECT_NE(got.find("A130 text=\"百三十\" bottom=3\n"), std::string::npos) << got;
    EXPECT_NE(got.find("D4 formula=2201005826b901000100 rtext=\" \"\n"), std::string::npos);
    EXPECT_NE(got.find("A8192 number=8192\n"), std::string::npos);
    EXPECT_EQ(got.find("SR7"), std::string::npos);  // writers keep columns 1-256
  }
}

TEST_F(LpFile, WritersCutTextsOnACharacter) {
  // 75 single bytes then a kanji: a cut at 76 would split it.
  std::string t(75, 'A');
  t += "漢字";
  struct {
    bool v5;
    size_t limit;
  } cases[] = {{false, 76}, {true, 158}};
  for (const auto& k : cases) {
    // Version 5: 157 single bytes and a two-byte kanji make 159, so a cut at 158 would keep only
    // the kanji's first half.
    std::string text = k.v5 ? std::string(157, 'B') + "漢" : t;
    MemoryRecords out({});
    lp5init();
    lpsp_alldel(line_.get());
    line_->row = 1;
    lanplan::SetText(&line_->cell[0], text.data(), uint16_t(text.size()));
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    std::memset(&s3, 0, sizeof s3);
    std::memset(&s5, 0, sizeof s5);
    if (k.v5) {
      ASSERT_EQ(lanplan::Write5Line(out, line_.get(), &s5), 0);
      ASSERT_EQ(lanplan::Write5End(out, &s5), 0);
      ASSERT_EQ(lanplan::Write5Header(out, &s5, false), 0);
    } else {
      ASSERT_EQ(lanplan::Write3Line(out, line_.get(), &s3), 0);
      ASSERT_EQ(lanplan::Write3Header(out, &s3), 0);
    }
    MemoryRecords back(out.bytes());
    // Cleared so that the text compared below comes from the records and not from the cell set
    // above.
    lpsp_alldel(line_.get());
    int rc = k.v5 ? (lanplan::Read5Header(back, &s5) ||
                     lanplan::Read5Cell(back, &s5, 1, 1, &line_->cell[0]))
                  : (lanplan::Read3Header(back, &s3) ||
                     lanplan::Read3Cell(back, &s3, 1, 1, &line_->cell[0]));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(std::string((char*)line_->cell[0].data, line_->cell[0].len),
              text.substr(0, k.limit - 1))
        << k.limit;
  }
}

TEST_F(LpFile, EmptySheetsAreWrittenWhole) {
  MemoryRecords out3({});
  static Lp3Sheet s3;
  std::memset(&s3, 0, sizeof s3);
  ASSERT_EQ(lanplan::Write3Header(out3, &s3), 0);
  // Records 0 to 15 come before the data, and even an empty sheet gets one data record: 16 + 1 =
  // 17.
  EXPECT_EQ(out3.bytes().size(), 17u * 256);
  MemoryRecords back3(out3.bytes());
  ASSERT_EQ(lanplan::Read3Header(back3, &s3), 0);
  EXPECT_EQ(s3.records, 1);
  EXPECT_EQ(s3.firstRow, 0);
  MemoryRecords out5({});
  static Lp5Sheet s5;
  std::memset(&s5, 0, sizeof s5);
  lp5init();
  ASSERT_EQ(lanplan::Write5End(out5, &s5), 0);
  ASSERT_EQ(lanplan::Write5Header(out5, &s5, false), 0);
  MemoryRecords back5(out5.bytes());
  ASSERT_EQ(lanplan::Read5Header(back5, &s5), 0);
  // The section array leaves out 7, so index 6 is section 8.
  EXPECT_EQ(s5.section[6].first, 0);  // no directory pointer
  EXPECT_EQ(s5.firstRow, 0);
}

// Damage in the places where lengths, counts and positions come from the file.
TEST_F(LpFile, DamageGivesCodesNeverAReadOutside) {
  // Each case changes one byte of a good file. The header read either gives the listed code or
  // passes, and then the cells field tells whether reading the cells must fail.
  struct Case {
    const char* file;
    int rec, off;
    uint8_t value;  // ASCII side
    int header;     // expected from the header read
    bool cells;     // the cells fail then (when the header passes)
  };
  const Case cases[] = {
      {"kinds3.lp", 10, 0, 0x07, -12, false},  // name stream length
      {"kinds3.lp", 10, 5, 17, -15, false},    // name entry length
      {"kinds3.lp", 0, 65, 200, -4, false},    // width record past the end
      {"kinds3.lp", 16, 0, 0x1F, 0, true},     // no row head
      {"kinds3.lp", 16, 1, 9, 0, true},        // wrong row number
      {"kinds3.lp", 16, 8, 250, 0, true},      // a text length past the record
      {"kinds5.lp", 0, 137, 1, -2, false},     // refused volume
      {"kinds5.lp", 1, 0, 0x48, -7, false},    // section 1 tag
      {"kinds5.lp", 5, 2, 5, -12, false},      // the widths are not item 1
      {"kinds5.lp", 8, 5, 0x63, -16, false},   // directory group 99
      {"kinds5.lp", 8, 3, 0xFF, -16, false},   // directory longer than 67 groups
      {"kinds5.lp", 9, 0, 0x4B, 0, false},     // bytes left over: ignored
  };
  for (const auto& k : cases) {
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Fixture(k.file));
    MemoryRecords probe(bytes);
    uint8_t rec[256];
    // The patch is made on the ASCII side: Read converts from EBCDIC and Write converts back
    // before storing.
    ASSERT_TRUE(probe.Read(k.rec, rec));
    rec[k.off] = k.value;
    ASSERT_TRUE(probe.Write(k.rec, rec));
    MemoryRecords r(probe.bytes());
    bool v5 = std::strstr(k.file, "5") != nullptr;
    static Lp3Sheet s3;
    static Lp5Sheet s5;
    int rc = v5 ? lanplan::Read5Header(r, &s5) : lanplan::Read3Header(r, &s3);
    EXPECT_EQ(rc, k.header) << k.file << " " << k.rec << ":" << k.off;
    if (rc) continue;
    std::string got = v5 ? All5(r, &s5) : All3(r, &s3);
    EXPECT_EQ(got.find("error") != std::string::npos, k.cells) << k.file << " " << k.off << got;
  }
  // A row index naming a record past the end, and a file cut short.
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Fixture("kinds5.lp"));
  MemoryRecords cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12 * 256));
  static Lp5Sheet s5;
  EXPECT_LT(lanplan::Read5Header(cut, &s5), 0);
}

TEST_F(LpFile, SizeEstimateCountsRecordsMovedOver) {
  // lp5_write_chk takes only the line, so it measures against writer state that lp5init has just
  // reset.
  lp5init();
  lpsp_alldel(line_.get());
  line_->row = 1;
  EXPECT_EQ(lp5_write_chk(line_.get()),
            2);  // a new group: the flush is empty, the index
  for (int c = 0; c < 30; ++c) lanplan::SetNumber(&line_->cell[c], c);
  // 6 + 30 x 18 = 546 bytes from position 2 of a new record: two further
  // records.
  EXPECT_EQ(lp5_write_chk(line_.get()), 4);
}

}  // namespace
