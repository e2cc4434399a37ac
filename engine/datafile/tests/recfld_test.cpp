// Field values into and out of office-computer records, attribute by attribute.
#include <gtest/gtest.h>

#include "engine/datafile/recfld.h"
#include "engine/datafile/tests/dftest.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/fields/fldxfm.h"

namespace {

using dftest::Field;
using testsupport::FromHex;
using testsupport::ToHex;

std::string Hex(const uint8_t* p, size_t n) { return ToHex(p, n); }
std::string Hex(const std::string& h) {
  auto v = FromHex(h);
  return ToHex(v.data(), v.size());
}

std::string TableFolder() {
  std::string bin = testsupport::BinaryDir();
  char sep = bin.find('\\') != std::string::npos ? '\\' : '/';
  return bin + sep + "bin" + sep;
}

class RecordFields : public dftest::Clean {
 protected:
  void Table(const std::vector<Field>& f, uint16_t kanji = 0) {
    dftest::UseFields(f);
    ASSERT_EQ(fldtblchg(kanji, 1), 0);
    rec_.assign(size_t(get_tblptr()->reclen) + 8, 0xEE);
  }
  std::string Field(int i) {
    const fldent_s& e = get_tblptr()->ent[i];
    return Hex(rec_.data() + e.offset, e.ibmlen);
  }
  std::vector<uint8_t> rec_;
};

TEST_F(RecordFields, EmptyValuesOfEveryKind) {
  Table({{"N", "NU", 5}, {"A", "AK", 3}, {"S", "SU", 3}, {"P", "SP", 5}, {"B", "B2", 4},
         {"I", "BI", 4}, {"K", "BK", 2}, {"D", "BD", 4}, {"X", "BP", 2}, {"M", "MV", 2},
         {"Z", "SK", 2}, {"L", "DL", 2}, {"Q", "NK", 2}});
  EXPECT_EQ(ibrec_init(rec_.data(), 0), 0);
  EXPECT_EQ(Field(0), Hex("F0 F0 F0 F0 F0"));
  EXPECT_EQ(Field(1), Hex("40 40 40"));
  EXPECT_EQ(Field(2), Hex("F0 F0 C0"));
  EXPECT_EQ(Field(3), Hex("00 00 0C"));
  EXPECT_EQ(Field(4), Hex("00 00"));
  EXPECT_EQ(Field(5), Hex("00 00"));
  EXPECT_EQ(Field(6), Hex("40 40"));
  EXPECT_EQ(Field(7), Hex("00 00"));
  EXPECT_EQ(Field(8), Hex("00 00"));
  EXPECT_EQ(Field(9), Hex("40 40"));
  // The dropped bytes keep what they held; the SK column has no bytes.
  const fldtbl_s* t = get_tblptr();
  EXPECT_EQ(+t->ent[11].offset - t->ent[9].offset, 2 + 2);
  EXPECT_EQ(rec_[size_t(t->ent[9].offset) + 2], 0xEE);
  EXPECT_EQ(Field(11), Hex("40 40"));
}

TEST_F(RecordFields, NumbersBothWays) {
  Table({{"P", "SP", 7, 2}, {"U", "NU", 4}, {"S", "SU", 5, 1}, {"B1", "B1", 3},
         {"B2", "B2", 5}, {"BI", "BI", 5}, {"B3", "B3", 7}, {"I3", "I3", 7}, {"B4", "B4", 9},
         {"BL", "BL", 9}, {"NX", "SX", 3}, {"NP", "NP", 3}});
  double values[] = {123.45, 812, -1234.5, -7, -300, 300, 70000, 8388607, 123456789, -5, -12, 999};
  // 3-byte fields read back unsigned, so only values below 2^23 come back as written.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ibrec_numset(rec_.data(), int16_t(i), values[i]), 0) << i;
  EXPECT_EQ(Field(0), Hex("00 12 34 5C"));
  EXPECT_EQ(Field(4), Hex("FE D4"));     // big-endian
  EXPECT_EQ(Field(5), Hex("2C 01"));     // the PC's order
  for (int i = 0; i < 12; ++i) {
    double v = 0;
    EXPECT_EQ(msrec_numset(&v, int16_t(i), rec_.data()), 0);
    EXPECT_DOUBLE_EQ(v, values[i]) << i;
  }
  // A value with more digits than the field: the field number.
  EXPECT_EQ(ibrec_numset(rec_.data(), 0, 123456.78), 1);
  EXPECT_EQ(ibrec_numset(rec_.data(), 3, 1000), 4);
}

TEST_F(RecordFields, ReadingFollowsAnEntryChangedInPlace) {
  // The readers are compiled per field; an entry rewritten through the table pointer is read
  // as it now stands.
  Table({{"P", "SP", 7, 2}, {"U", "SU", 5, 1}});
  ASSERT_EQ(ibrec_numset(rec_.data(), 0, 123.45), 0);
  ASSERT_EQ(ibrec_numset(rec_.data(), 1, -1234.5), 0);
  fldent_s& p = get_tblptr()->ent[0];
  fldent_s& u = get_tblptr()->ent[1];
  struct Step {
    const char* what;
    void (*change)(fldent_s& p, fldent_s& u);
    double p, u;
  } steps[] = {
      {"as made", [](fldent_s&, fldent_s&) {}, 123.45, -1234.5},
      {"decimals", [](fldent_s& p, fldent_s& u) { p.decimals = 0; u.decimals = 3; }, 12345, -12.345},
      {"attribute", [](fldent_s& p, fldent_s&) { p.attr = FA_NP; }, 12345, -12.345},
      {"digits", [](fldent_s&, fldent_s& u) { u.digits = 4; u.ibmlen = 4; }, 12345, 1.234},
      {"offset", [](fldent_s& p, fldent_s& u) { u.offset = p.offset; u.attr = FA_B2; }, 12345, 18},
      // No compiled form for 17 digits: p_im reads it (the sentinel -1 below).
      {"too many digits", [](fldent_s& p, fldent_s&) { p.digits = 17; p.ibmlen = 9; }, -1, 18},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change(p, u);
    double a = -1, b = -1;
    EXPECT_EQ(msrec_numset(&a, 0, rec_.data()), 0);
    EXPECT_EQ(msrec_numset(&b, 1, rec_.data()), 0);
    double want = st.p;
    if (want < 0) p_im(&want, rec_.data() + p.offset, int16_t(p.digits), int16_t(p.decimals));
    EXPECT_DOUBLE_EQ(a, want);
    EXPECT_DOUBLE_EQ(b, st.u);
  }
}

TEST_F(RecordFields, TextsBothWays) {
  Table({{"A", "AK", 6}, {"M", "MV", 4}, {"D", "BD", 6}, {"X", "BP", 3}, {"K", "NK", 3}});
  EXPECT_EQ(ibrec_init(rec_.data(), 0), 0);
  EXPECT_EQ(ibrec_strset(rec_.data(), 0, "ABC", 3, 0, 0), 0);
  EXPECT_EQ(Field(0), Hex("C1 C2 C3 40 40 40"));
  EXPECT_EQ(ibrec_strset(rec_.data(), 1, "\x01\x02", 2, 0, 0), 0);
  EXPECT_EQ(Field(1), Hex("01 02 40 40"));  // the rest keeps its bytes
  EXPECT_EQ(ibrec_strset(rec_.data(), 2, "1234", 4, 0, 0), 0);
  EXPECT_EQ(Field(2), Hex("00 12 34"));
  EXPECT_EQ(ibrec_strset(rec_.data(), 3, "A1B2C3", 6, 0, 0), 0);
  EXPECT_EQ(Field(3), Hex("A1 B2 C3"));
  EXPECT_EQ(ibrec_strset(rec_.data(), 4, "xy", 2, 0, 0), 0);
  char out[32];
  std::memset(out, 0, sizeof(out));
  EXPECT_EQ(msrec_strset(out, 0, rec_.data(), 0), 0);
  EXPECT_EQ(std::string(out, 6), "ABC   ");
  EXPECT_EQ(msrec_strset(out, 2, rec_.data(), 0), 0);
  EXPECT_EQ(std::string(out, 6), "001234");
  EXPECT_EQ(msrec_strset(out, 3, rec_.data(), 0), 0);
  EXPECT_EQ(std::string(out, 6), "A1B2C3");
  EXPECT_EQ(msrec_strset(out, 4, rec_.data(), 0), 0);
  EXPECT_EQ(std::string(out, 3), "xy ");
  double v = 9;
  EXPECT_EQ(msrec_numset(&v, 0, rec_.data()), 0);
  EXPECT_EQ(v, 0.0);  // a text attribute has no value
}

TEST_F(RecordFields, FieldCallsFollowTheTableAwayAndBack) {
  // The one-call paths against what the whole path answers: a BCD field whose digits no
  // longer fill its width, then no table at all, then a table made again.
  Table({{"N", "NU", 4}, {"D", "BD", 4}, {"M", "MV", 2}});
  ASSERT_EQ(ibrec_numset(rec_.data(), 0, 812), 0);
  ASSERT_EQ(ibrec_strset(rec_.data(), 1, "1234", 4, 0, 0), 0);
  ASSERT_EQ(ibrec_strset(rec_.data(), 2, "ab", 2, 0, 0), 0);
  char out[16] = {};
  double v = 0;
  EXPECT_EQ(msrec_strset(out, 1, rec_.data(), 0), 0);
  EXPECT_EQ(std::string(out, 4), "1234");
  get_tblptr()->ent[1].ibmlen = 0;  // bcd_im gives no digits: the field number
  EXPECT_EQ(msrec_strset(out, 1, rec_.data(), 0), 2);
  get_tblptr()->count = 1;  // entries past the count are no fields
  EXPECT_EQ(msrec_strset(out, 2, rec_.data(), 0), 3);
  EXPECT_EQ(msrec_strset(out, -1, rec_.data(), 0), 0);
  ASSERT_EQ(fldtblterm(), 0);
  v = 5;
  EXPECT_EQ(msrec_numset(&v, 0, rec_.data()), 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(msrec_strset(out, 2, rec_.data(), 0), 3);
  EXPECT_EQ(MultiFieldChange(rec_.data(), 0, 1), 0);
  ASSERT_EQ(fldtblinit(), 0);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  EXPECT_EQ(msrec_numset(&v, 0, rec_.data()), 0);
  EXPECT_EQ(v, 812.0);
  EXPECT_EQ(msrec_strset(out, 2, rec_.data(), 0), 0);
  EXPECT_EQ(std::string(out, 2), "ab");
}

TEST_F(RecordFields, KanjiModes) {
  ASSERT_EQ(kan_init(TableFolder().c_str()), 0);
  // Kind 3 (IBM kanji): N1 free form, N2 and N3 with shift codes, N4 without.
  Table({{"A", "N1", 4}, {"B", "N2", 4}, {"C", "N3", 4}, {"D", "N4", 4}}, 3);
  int sh = 2 * kiolen(3);
  EXPECT_EQ(+get_tblptr()->ent[1].ibmlen, 4 + sh);
  EXPECT_EQ(ibrec_init(rec_.data(), 3), 0);
  const char* kanji = "\x88\x9f\x89\x46";  // two kanji
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ibrec_strset(rec_.data(), int16_t(i), kanji, 4, 3, 0), 0) << i;
  // N1 is free form: the shift codes are inside the field's bytes.
  EXPECT_EQ(Field(0).substr(0, 2), "0E");
  char out[64];
  for (int i = 0; i < 4; ++i) {
    std::memset(out, 0, sizeof(out));
    EXPECT_EQ(msrec_strset(out, int16_t(i), rec_.data(), 3), 0) << i;
  }
  std::memset(out, 0, sizeof(out));
  msrec_strset(out, 1, rec_.data(), 3);
  // N2 shows its shift codes as blanks in place.
  EXPECT_EQ(std::string(out, size_t(4 + sh)), std::string(size_t(sh / 2), ' ') + kanji +
                                                   std::string(size_t(sh / 2), ' '));
  std::memset(out, 0, sizeof(out));
  msrec_strset(out, 3, rec_.data(), 3);
  EXPECT_EQ(std::string(out, 4), kanji);
  // Half-width text is widened to full width first.
  EXPECT_EQ(ibrec_strset(rec_.data(), 3, "A", 1, 3, 0), 0);
  msrec_strset(out, 3, rec_.data(), 3);
  EXPECT_EQ(std::string(out, 4), "\x82\x60\x81\x40");
  kan_term();
}

TEST_F(RecordFields, KanjiKindZeroPadsWithHalfWidthBlanks) {
  Table({{"A", "N4", 4}}, 0);
  ASSERT_EQ(ibrec_strset(rec_.data(), 0, "AB", 2, 0, 0), 0);
  EXPECT_EQ(Field(0), Hex("C1 C2 40 40"));
}

TEST_F(RecordFields, FieldsBeforeTheSelectorOnly) {
  Table({{"A", "AK", 5}, {"S", "AK", 5}, {"N", "NU", 3}});
  EXPECT_EQ(ibrec_strset2(rec_.data(), 0, "A", 1, 0, 0), -1);
  EXPECT_EQ(ibrec_numset2(rec_.data(), 2, 1), -1);
  std::string a = dir_.file("a.fld"), m = dir_.file("m.mlt");
  testsupport::WriteFileBytes(a, dftest::FldFile("QB6", {{"A", "AK", 5}, {"S", "AK", 5}, {"N", "NU", 3}}, false));
  testsupport::WriteFileBytes(m, dftest::MltFile(5, {{"F1", a}}));
  ASSERT_EQ(fldlod(m.c_str(), 0), 1);
  ASSERT_EQ(fldtblchg(0, 1), 0);
  std::vector<uint8_t> before = rec_;
  EXPECT_EQ(ibrec_strset2(rec_.data(), 1, "X", 1, 0, 0), -2);  // starts at byte 6 of the record
  EXPECT_EQ(ibrec_numset2(rec_.data(), 2, 1), -2);
  EXPECT_EQ(rec_, before);
  EXPECT_EQ(ibrec_strset2(rec_.data(), 0, "X", 1, 0, 0), 0);
  EXPECT_EQ(rec_[0], 0xE7);
}

}  // namespace
