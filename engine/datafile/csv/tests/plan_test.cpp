// The CSV, SDF and COBOL forms of one record of every attribute, written by hand (bytes in,
// exact bytes out), the numbers of 18 digits both ways, blank columns, and the limits of a
// field definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/datafile/csv/csc.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/fldstate.h"
#include "engine/datafile/recfld.h"
#include "platterlib/fields/fldxfm.h"
#include "engine/datafile/tests/dftest.h"
#include "engine/core/jobrun.h"

namespace {

using dftest::Field;
using testsupport::FromHex;

// One field of every attribute, DL between them; its office bytes beside it.
struct Piece {
  Field f;
  const char* hex;
};
const std::vector<Piece> kEvery = {
    {{"AK", "AK", 4}, "C1C24040"},                            // "AB  "
    {{"N1", "N1", 4}, "C3C4C5C6"},                            // "CDEF" (kanji kind 0)
    {{"NU", "NU", 18}, "F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F7F8"},
    {{"SU", "SU", 5, 2}, "F0F1F2F3D4"},                       // -12.34
    {{"NP", "NP", 18}, "0234567890123456789F"},               // 18 digits (and a 0)
    {{"SP", "SP", 7, 2}, "0012345D"},                         // -123.45
    {{"B1", "B1", 3}, "FF"},
    {{"B2", "B2", 5}, "8000"},
    {{"BI", "BI", 5}, "3930"},                                // 12345, little-endian
    {{"B4", "B4", 10}, "7FFFFFFF"},
    {{"BL", "BL", 10}, "00000080"},                           // -2147483648
    {{"B3", "B3", 8}, "FFFFFF"},                              // read unsigned
    {{"I3", "I3", 8}, "010000"},
    {{"BK", "BK", 3}, "404040"},
    {{"MV", "MV", 3}, "312C32"},                              // "1,2", copied as it is
    {{"DL", "DL", 2}, "FFFF"},                                // dropped: no column
    {{"BD", "BD", 4}, "12AB"},
    {{"NZ", "NZ", 3}, "F0F1F2"},
    {{"SZ", "SZ", 3, 1}, "F0F1D2"},                           // -1.2
    {{"N0", "N0", 3}, "012F"},
    {{"S0", "S0", 3}, "123D"},
    {{"SK", "SK", 2}, ""},                                    // no bytes in the record
    {{"NX", "NX", 2}, "F4F5"},
    {{"SX", "SX", 2}, "F6D7"},
    {{"NK", "NK", 3}, "C1C2C3"},
    {{"BP", "BP", 2}, "0102"},
};

class RecordForms : public dftest::Clean {
 protected:
  // The table of `pieces` (SK taking no room) and their record.
  std::vector<uint8_t> Use(const std::vector<Piece>& pieces) {
    std::vector<Field> fields;
    std::vector<uint8_t> rec;
    for (const Piece& p : pieces) {
      fields.push_back(p.f);
      std::vector<uint8_t> b = FromHex(p.hex);
      rec.insert(rec.end(), b.begin(), b.end());
    }
    dftest::UseFields(fields);
    EXPECT_EQ(fldtblchg(0, 1), 0);
    EXPECT_EQ(get_tblptr()->reclen, int16_t(rec.size()));
    return rec;
  }
  static csvprm_s Csc(int16_t mode, int16_t dq = 1, int16_t sp = 1, int16_t ch = 1,
                      int16_t cl = 1) {
    csvprm_s c{};
    c.mode = mode;
    c.dq = dq;
    c.sv = 1;
    c.sp = sp;
    c.ch = ch;
    c.cl = cl;
    return c;
  }
  static std::string Out(const csvprm_s& c, std::vector<uint8_t> rec, int16_t* r = nullptr) {
    std::vector<char> line;
    int16_t got = datafile::CscLineFromRecord(c, rec.data(), 0, &line);
    if (r) *r = got;
    else EXPECT_EQ(got, 0);
    return std::string(line.begin(), line.end());
  }
  // The office record a PC record imports into (blank-filled first, as the import does).
  static std::vector<uint8_t> In(const csvprm_s& c, const std::string& line, int16_t* r) {
    std::vector<uint8_t> rec(size_t(get_tblptr()->reclen) + 8, 0x40);
    *r = datafile::CscRecordFromLine(c, line.data(), int(line.size()), rec.data(), 0);
    rec.resize(size_t(get_tblptr()->reclen));
    return rec;
  }
};

TEST_F(RecordForms, EveryAttributeInEachForm) {
  std::vector<uint8_t> rec = Use(kEvery);
  struct Case {
    const char* what;
    csvprm_s csc;
    std::string want;
  } cases[] = {
      {"CSV, quoted, trimmed", Csc(1, 1, 1),
       "\"AB\",\"CDEF\",123456789012345678,-12.34,234567890123456789,-123.45,-1,-32768,"
       "12345,2147483647,-2147483648,16777215,1,\"\",\"1,2\",\"12AB\",12,-1.2,12,-123,,,,"
       "ABC,0102\r\n"},
      {"CSV, unquoted, blanks kept", Csc(1, 2, 2),
       "AB  ,CDEF,123456789012345678,-12.34,234567890123456789,-123.45,-1,-32768,"
       "12345,2147483647,-2147483648,16777215,1,   ,\"1,2\",12AB,12,-1.2,12,-123,,,,"
       "ABC,0102\r\n"},
      {"SDF, commas, lines", Csc(2, 1, 1, 3, 1),
       "AB  ,CDEF,123456789012345678, -12.34,234567890123456789,  -123.45,  -1,"
       "-32768, 12345, 2147483647,-2147483648, 16777215,        1,   ,1,2,12AB,012,-01.2,012,"
       "-123,,  ,   ,ABC,0102\r\n"},
      {"SDF, fixed records", Csc(2, 1, 1, 1, 2),
       "AB  CDEF123456789012345678 -12.34234567890123456789  -123.45  -1-32768 12345 2147483647"
       "-2147483648 16777215        1   1,212AB012-01.2012-123     ABC0102"},
      {"COBOL data", Csc(3),
       std::string("AB  CDEF123456789012345678" "0123t") +
           std::string("\x02\x34\x56\x78\x90\x12\x34\x56\x78\x9F" "\x00\x12\x34\x5D", 14) +
           std::string("\xFF\x80\x00\x39\x30\x7F\xFF\xFF\xFF\x00\x00\x00\x80\xFF\xFF\xFF\x01\x00\x00",
                       19) +
           "   1,212AB" + std::string(3 + 5 + 3 + 4, ' ') + "  " + "  " + "   " + "ABC0102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Out(c.csc, rec), c.want);
  }
}

// Exported lines import back into the same bytes where the form carries the field both
// ways; an 18-digit number keeps its last digits (not ...696).
TEST_F(RecordForms, EighteenDigitsBothWays) {
  const std::vector<Piece> pieces = {
      {{"NU", "NU", 18}, "F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F7F8"},
      {{"SU", "SU", 18, 9}, "F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9D9"},
      {{"SP", "SP", 18, 17}, "0999999999999999999D"},
      {{"NP", "NP", 17, 4}, "12345678901234567F"},
  };
  std::vector<uint8_t> rec = Use(pieces);
  const std::string csv =
      "123456789012345678,-999999999.999999999,-9.99999999999999999,1234567890123.4567\r\n";
  EXPECT_EQ(Out(Csc(1), rec), csv);
  EXPECT_EQ(Out(Csc(2, 1, 1, 3, 1), rec),
            "123456789012345678,-999999999.999999999,-9.99999999999999999,1234567890123.4567\r\n");
  for (int16_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    csvprm_s c = mode == 1 ? Csc(1) : Csc(2, 1, 1, 3, 1);
    int16_t r = -1;
    std::vector<uint8_t> back = In(c, Out(c, rec), &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(testsupport::ToHex(back.data(), back.size()),
              testsupport::ToHex(rec.data(), rec.size()));
  }
  // Text written by hand: rounding at the field's decimals, more digits than it holds.
  struct Case {
    const char* line;
    int16_t result;
    const char* hex;
  } cases[] = {
      {"999999999999999999,-1.0000000005,0.1234567890123456785,9", 0,
       "F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9 F0F0F0F0F0F0F0F0F1F0F0F0F0F0F0F0F0D1 "
       "0012345678901234568C 00000000000090000F"},
      {"1000000000000000000", 1407, ""},  // 19 digits into 18
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int16_t r = -1;
    std::vector<uint8_t> back = In(Csc(1), c.line, &r);
    EXPECT_EQ(r, c.result);
    if (c.result == 0) {
      std::vector<uint8_t> want = FromHex(c.hex);
      EXPECT_EQ(testsupport::ToHex(back.data(), back.size()),
                testsupport::ToHex(want.data(), want.size()));
    }
  }
}

// A blank column is quotable: trimmed it is empty, and a trailing run of them is cut.
// The converter reads the field routines' sign rules once per run and writes plain numbers
// itself: under every code set, digit check, sign nibble and LANFILE setting it gives the
// records and lines of the plain paths, for rounding, overflow, negative zero and texts the
// general parser takes.
TEST_F(RecordForms, NumbersMatchThePlainPathsUnderEverySetting) {
  std::vector<uint8_t> rec0 = Use({{{"SU", "SU", 7, 2}, "F0F0F0F0F0F0C0"},
                                   {{"SP", "SP", 7, 2}, "0000000C"},
                                   {{"NU", "NU", 5}, "F0F0F0F0F0"},
                                   {{"NP", "NP", 4}, "00000F"}});
  const char* kTexts[] = {"0", "-0", "1.5", "-12345.675", "99999.995", "123", "-7",
                          "000042.10", "1e2", " 12", "+3", "12345678"};
  const csvprm_s c = Csc(1);
  for (int set = 0; set < 32; ++set) {
    fldxfm_init(int16_t(set & 1), int16_t(set >> 1 & 1));
    sign_init(set & 4 ? 0xF : 0, set & 8 ? 0xB : 0);
    lanf_init(int16_t(set >> 4 & 1));
    for (const char* t : kTexts) {
      const std::string line = std::string(t) + "," + t + "," + t + "," + t;
      std::vector<uint8_t> fast(rec0.size() + 8, 0x40), plain(fast);
      const int16_t rf = datafile::CscRecordFromLine(c, line.data(), int(line.size()),
                                                     fast.data(), 0);
      const int16_t rp = datafile::CscRecordFromLine(c, line.data(), int(line.size()),
                                                     plain.data(), 0, true);
      ASSERT_EQ(rf, rp) << set << " " << t;
      ASSERT_EQ(fast, plain) << set << " " << t;
      std::vector<char> a, b;
      std::vector<uint8_t> copy = fast;
      ASSERT_EQ(datafile::CscLineFromRecord(c, fast.data(), 0, &a),
                datafile::CscLineFromRecord(c, copy.data(), 0, &b, true));
      EXPECT_EQ(std::string(a.begin(), a.end()), std::string(b.begin(), b.end()))
          << set << " " << t;
    }
  }
  fldxfm_init(0, 0);
  sign_init(0, 0);
  lanf_init(0);
}

// SDF and COBOL go through the converter's routines compiled per field as CSV does: for a
// record of every attribute, under every code set, digit check, sign nibble and LANFILE
// setting and each separator, line end and record length, the record and the line read
// back give what the plain field-by-field paths give; and so do SDF number texts padded in
// front with blanks or zeros, or written in forms only the general parser takes.
TEST_F(RecordForms, SdfAndCobolMatchThePlainPathsUnderEverySetting) {
  const std::vector<uint8_t> every = Use(kEvery);
  struct Form {
    int16_t mode, ch, cl, mr;
  } forms[] = {{2, 1, 1, 0}, {2, 2, 2, 0}, {2, 3, 1, 0}, {2, 4, 2, 0}, {3, 1, 1, 0},
               {3, 1, 1, 400}};
  auto same = [](const csvprm_s& c, const std::string& line, int set) {
    std::vector<uint8_t> fast(size_t(get_tblptr()->reclen) + 8, 0x40), plain(fast);
    const int16_t rf = datafile::CscRecordFromLine(c, line.data(), int(line.size()),
                                                   fast.data(), 0);
    ASSERT_EQ(rf, datafile::CscRecordFromLine(c, line.data(), int(line.size()), plain.data(),
                                              0, true))
        << set << " [" << line << "]";
    ASSERT_EQ(fast, plain) << set << " [" << line << "]";
  };
  for (int set = 0; set < 32; ++set) {
    fldxfm_init(int16_t(set & 1), int16_t(set >> 1 & 1));
    sign_init(set & 4 ? 0xF : 0, set & 8 ? 0xB : 0);
    lanf_init(int16_t(set >> 4 & 1));
    for (const Form& f : forms) {
      csvprm_s c = Csc(f.mode, 1, 1, f.ch, f.cl);
      c.mr = f.mr;
      std::vector<char> a, b;
      std::vector<uint8_t> rec = every, copy = every;
      const int16_t r = datafile::CscLineFromRecord(c, rec.data(), 0, &a);
      ASSERT_EQ(r, datafile::CscLineFromRecord(c, copy.data(), 0, &b, true)) << set;
      ASSERT_EQ(r, 0) << set << " " << f.mode << " " << f.ch;
      ASSERT_EQ(std::string(a.begin(), a.end()), std::string(b.begin(), b.end()))
          << set << " " << f.mode << " " << f.ch << " " << f.cl;
      std::string line(a.begin(), a.end());
      if (f.mode == 2 && f.cl == 1) line.resize(line.size() - 2);
      if (f.mode == 3) c.mr = int16_t(line.size());
      same(c, line, set);
    }
  }
  Use({{{"SU", "SU", 7, 2}, "F0F0F0F0F0F0C0"},
       {{"SP", "SP", 7, 2}, "0000000C"},
       {{"NU", "NU", 5}, "F0F0F0F0F0"},
       {{"B2", "B2", 5}, "0000"},
       {{"AK", "AK", 4}, "40404040"}});
  // Widths 9, 9, 5, 6 (sign and digits) and 4, no separator.
  const char* kLines[] = {"     -1.5    12.34    7    -3AB\x01" "D", "-00001.50000012.3400007-00003ABCD",
                          "                                 ", "      1e2     +3.1  1 2   1.0    ",
                          "123456789123456789123456789012345", "  -0.00     0.00 0000-00000\x82\xa0    "};
  for (int set = 0; set < 32; ++set) {
    fldxfm_init(int16_t(set & 1), int16_t(set >> 1 & 1));
    sign_init(set & 4 ? 0xF : 0, set & 8 ? 0xB : 0);
    lanf_init(int16_t(set >> 4 & 1));
    for (const char* t : kLines) same(Csc(2), t, set);
  }
  fldxfm_init(0, 0);
  sign_init(0, 0);
  lanf_init(0);
}

TEST_F(RecordForms, BlankColumnsAndTrailingEmptyFields) {
  std::vector<uint8_t> rec = Use({{{"AK", "AK", 2}, "C1C2"},
                                  {{"BK", "BK", 20}, "4040404040404040404040404040404040404040"},
                                  {{"AK", "AK", 2}, "C1C2"},
                                  {{"BK", "BK", 3}, "404040"},
                                  {{"SK", "SK", 2}, ""},
                                  {{"AK", "AK", 3}, "404040"}});
  const std::string b20(20, ' ');
  struct Case {
    int16_t dq, sp;
    std::string want;
  } cases[] = {
      {1, 1, "\"AB\",\"\",\"AB\"\r\n"},
      {2, 1, "AB,,AB\r\n"},
      {1, 2, "\"AB\",\"" + b20 + "\",\"AB\",\"   \",,\"   \"\r\n"},
      {2, 2, "AB," + b20 + ",AB,   ,,   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Out(Csc(1, c.dq, c.sp), rec), c.want);
  }
}

// Widths at the line's maximum: a COBOL record of 32,000 bytes (columns without record
// bytes make it) is written, one byte more is a field error, never written past the buffer.
TEST_F(RecordForms, RecordsNearTheLineMaximum) {
  for (uint16_t last : {7424, 7425}) {
    SCOPED_TRACE(last);
    std::string hex;
    for (int i = 0; i < last; ++i) hex += "C1";
    std::vector<uint8_t> rec = Use({{{"S", "SK", 8192}, ""},
                                    {{"S", "SK", 8192}, ""},
                                    {{"S", "SK", 8192}, ""},
                                    {{"T", "AK", last}, hex.c_str()}});
    int16_t r = -1;
    std::string out = Out(Csc(3), rec, &r);
    if (last == 7424) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(out, std::string(3 * 8192, ' ') + std::string(last, 'A'));
    } else {
      EXPECT_EQ(r, 1407);
    }
    dftest::NewRun();
  }
}

// A definition asking for more than an attribute can hold never reaches a converter:
// refused at load, and a table made by other means does not compile.
TEST_F(RecordForms, DefinitionsBeyondTheirAttributeAreRefused) {
  struct Case {
    Field f;
    bool ok;     // taken from a field file
    bool entry;  // compiles when put into a table directly
  } cases[] = {
      {{"X", "NU", 18, 18}, true, true},  {{"X", "NU", 19}, false, false},
      {{"X", "SP", 18, 9}, true, true},   {{"X", "SP", 7, 500}, false, false},
      {{"X", "SU", 5, 6}, false, true},   {{"X", "B1", 3}, true, true},
      {{"X", "B1", 4}, false, true},      {{"X", "B1", 60000}, false, false},
      {{"X", "B2", 6}, false, true},      {{"X", "BI", 5}, true, true},
      {{"X", "B3", 9}, false, true},      {{"X", "I3", 8}, true, true},
      {{"X", "B4", 11}, false, true},     {{"X", "BL", 10}, true, true},
      {{"X", "AK", 8192}, true, true},    {{"X", "AK", 8193}, false, false},
      {{"X", "SK", 9000}, false, false},  {{"X", "BD", 512}, true, true},
      {{"X", "BD", 514}, false, false},   {{"X", "BP", 257}, false, false},
      {{"X", "NZ", 3, 4}, false, true},   {{"X", "N2", 60000}, false, false},
      {{"X", "BD", 4, 5}, false, true},   {{"X", "??", 60000}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f.attr) + " " + std::to_string(c.f.digits) + "," +
                 std::to_string(c.f.decimals));
    std::string path = dir_.file("f.fld");
    testsupport::WriteFileBytes(path, dftest::FldFile("V30", {{"A", "AK", 2}, c.f}, true));
    EXPECT_EQ(fldlod(path.c_str(), 0), c.ok ? 0 : -3);
    // The same entry put straight into a table.
    dftest::UseFields({{"A", "AK", 2}});
    ASSERT_EQ(fldtblchg(0, 1), 0);
    fldtbl_s* t = get_tblptr();
    fldent_s& e = t->ent[1];
    e = t->ent[0];
    e.attr = int8_t(fldattr(c.f.attr));
    e.digits = c.f.digits;
    e.decimals = c.f.decimals;
    e.offset = 0;  // beside the first field: room for a whole record
    fldrec_s r = dftest::Rec(c.f);
    datafile::DeriveLengths(r);
    e.ibmlen = uint16_t(r.ibmlen);
    e.pclen = r.pclen;
    t->count = 2;
    datafile::TableChanged();
    datafile::FieldPlan plan;
    EXPECT_EQ(datafile::CompilePlan(t, 0, &plan), c.entry ? 0 : -1);
    e.pclen = 60001;  // a width past what the digits give is never taken
    if (e.attr > 0) {
      EXPECT_EQ(datafile::CompilePlan(t, 0, &plan), -1);
    }
    if (c.entry && e.attr >= FA_NU && e.attr <= FA_SP) {
      e.pclen = r.pclen;
      e.ibmlen = uint16_t(r.ibmlen - 1);  // one byte short of its digits
      EXPECT_EQ(datafile::CompilePlan(t, 0, &plan), -1);
    }
    dftest::NewRun();
  }
}

}  // namespace

// The number text of the converters' loop is the general digit formatter's, at the digit
// counts where its steps change and at the widest values.
TEST(NumberDigits, AtScaleAsTheGeneralFormatter) {
  const uint64_t mags[] = {0, 1, 9, 10, 99, 100, 101, 999, 1000, 12345, 99999999,
                           100000000, 123456789012345678ull, 999999999999999999ull,
                           9999999999999999999ull, 18446744073709551615ull};
  for (uint64_t m : mags)
    for (int neg = 0; neg <= 1; ++neg)
      for (int dec = 0; dec <= 19; ++dec) {
        char a[64], b[64];
        const int n = datafile::DigitsAtScale(a, m, neg != 0, dec);
        const int k = platter::FormatDigits(b, m, neg != 0, dec, dec);
        ASSERT_EQ(std::string(a, size_t(n)), std::string(b, size_t(k))) << m << " " << dec;
      }
}
