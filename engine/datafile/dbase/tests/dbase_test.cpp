// dBASE III converter: office files on a PTOS volume and a diskette exported to table files
// and imported back byte for byte; the header and its limits; damaged and foreign files.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "engine/datafile/dbase/dbase3.h"
#include "engine/datafile/dbase/tests/convjob.h"
#include "engine/datafile/year2000.h"
#include "engine/core/jobrun.h"

namespace {

using convtest::Val;
using dftest::Field;
using dftest::kFd;
using dftest::kPtos;
using Bytes = std::vector<uint8_t>;

const std::vector<Field> kFields = {
    {"CODE", "AK", 6}, {"KANJI", "N2", 4}, {"QTY", "NU", 5}, {"AMT", "SU", 7, 2},
    {"PK", "NP", 5},   {"B2", "B2", 5},    {"", "AK", 3},    {"PAD", "BK", 2},
    {"ZERO", "NZ", 3}};

std::vector<std::vector<Val>> Rows() {
  return {{{"A0001"}, {"\x88\x9f\x89\x46"}, {"", 123}, {"", -12.5}, {"", 99999}, {"", -300}, {"xyz"}},
          {{"B0002"}, {"\x82\xa0\x82\xa2"}, {"", 0}, {"", 0.75}, {"", 1}, {"", 32767}, {""}},
          {{"DEL"}, {""}, {"", 1}, {"", 1}, {"", 1}, {"", 1}, {"d"}},
          {{"C0003"}, {"\x88\xa2\x81\x40"}, {"", 99999}, {"", -99999.99}, {"", 0}, {"", -32768}, {"q"}}};
}

uint32_t U16(const Bytes& b, size_t at) { return uint32_t(b[at] | b[at + 1] << 8); }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

class Dbf : public dftest::Media {
 protected:
  void TearDown() override {
    dftest::NewRun();
    sysclock::SetFixedTime(nullptr);
    Media::TearDown();
  }
  static void Day(int y, int m, int d) {
    sysclock::LocalTime t{y, m, d, 10, 0, 0, 0};
    sysclock::SetFixedTime(&t);
  }
  // The office file ORIG on dev (third record deleted) and its field file.
  std::vector<Bytes> Originals(uint16_t dev, const std::vector<Field>& fields,
                               const std::vector<std::vector<Val>>& rows, uint16_t reclen = 64,
                               const char* name = "ORIG") {
    auto recs = convtest::Build(fields, rows, reclen, Tables());
    if (recs.size() > 2) recs[2][0] = 0xFF;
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
  int16_t Export(ibxfmprm_s& p) {
    return convtest::Loop(ibdbf_init(0, &p), p, ibtodbf_xfm, ibdbf_term);
  }
  int16_t Import(ibxfmprm_s& p) {
    return convtest::Loop(ibdbf_init(1, &p), p, dbftoib_xfm, ibdbf_term);
  }
  // A table file of a name field C 5 and a number field N 6.2 with these records.
  std::string Table(uint8_t version, uint32_t count, const std::vector<std::string>& recs,
                    uint16_t reclen = 12) {
    Bytes b = {version, 124, 1, 2, uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
               uint8_t(count >> 24), 98, 0, uint8_t(reclen), uint8_t(reclen >> 8)};
    b.resize(32, 0);
    auto desc = [&](const char* name, char type, uint8_t len, uint8_t dec) {
      Bytes d(32, 0);
      std::memcpy(d.data(), name, std::strlen(name));
      d[11] = uint8_t(type);
      d[16] = len;
      d[17] = dec;
      b.insert(b.end(), d.begin(), d.end());
    };
    desc("NAME", 'C', 5, 0);
    desc("QTY", 'N', 6, 2);
    b.push_back(0x0D);
    b.push_back(0);
    for (const std::string& r : recs) b.insert(b.end(), r.begin(), r.end());
    std::string path = dir_.file("in.dbf");
    testsupport::WriteFileBytes(path, b);
    return path;
  }
  const std::string& Tables() {
    if (tables_.empty()) tables_ = convtest::PrivateTables(dir_);
    return tables_;
  }
  std::string fld_, tables_;
};

class DbfMedia : public Dbf, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(DbfMedia, ExportAndImportBack) {
  Day(2024, 3, 5);  // the office file's creation date
  auto recs = Originals(GetParam(), kFields, Rows());
  Day(2026, 12, 17);
  std::string pc = dir_.file("out.dbf");
  ibxfmprm_s p = Job(GetParam(), "ORIG", pc);
  p.endmark = 1;  // a table file still ends with its last record
  ASSERT_EQ(Export(p), 0);
  Bytes f = testsupport::ReadFileBytes(pc);
  ASSERT_GE(f.size(), 32u);
  EXPECT_EQ(f[0], 0x03);
  // The office file's two-digit year 24 is 2024, from a diskette label or a PTOS label alike.
  EXPECT_EQ(std::vector<int>({f[1], f[2], f[3]}), (std::vector<int>{124, 3, 5}));
  EXPECT_EQ(U32(f, 4), 3u);
  const uint32_t n = 9, hdr = 32 * (n + 1) + 2, rl = U16(f, 10);
  EXPECT_EQ(U16(f, 8), hdr);
  EXPECT_EQ(f[hdr - 2], 0x0D);
  EXPECT_EQ(f[hdr - 1], 0x00);
  ASSERT_EQ(f.size(), hdr + 3 * rl);  // no end-of-file byte
  uint32_t sum = 1;
  std::string types;
  for (uint32_t i = 0; i < n; ++i) {
    sum += f[32 + 32 * i + 16];
    types += char(f[32 + 32 * i + 11]);
  }
  EXPECT_EQ(sum, rl);
  EXPECT_EQ(types, "CCNNNNCCC");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[32 + 32 * 6]), 11), std::string("FIELD00007\0", 11));
  EXPECT_EQ(f[32 + 32 * 3 + 17], 2);  // AMT's decimals
  // Each record: a blank deletion byte, the code first, the zero-filled NZ field last (its
  // zoned zero as the records were made).
  for (int r = 0; r < 3; ++r) {
    size_t at = hdr + size_t(r) * rl;
    EXPECT_EQ(f[at], ' ');
    const char* codes[] = {"A0001", "B0002", "C0003"};
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[at + 1]), 5), codes[r]);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[at + rl - 3]), 3), "000");
  }
  // And back: the records as they were written, the deleted one passed by.
  ibxfmprm_s q = Job(GetParam(), "COPY", pc);
  q.reclen = 64;
  q.blklen = 256;
  ASSERT_EQ(Import(q), 0);
  EXPECT_EQ(+q.convcount, 3);
  auto back = ReadOffice(GetParam(), "COPY");
  recs.erase(recs.begin() + 2);
  ASSERT_EQ(back.size(), recs.size());
  for (size_t k = 0; k < recs.size(); ++k)
    EXPECT_EQ(testsupport::ToHex(back[k].data(), back[k].size()),
              testsupport::ToHex(recs[k].data(), recs[k].size()))
        << k;
}

INSTANTIATE_TEST_SUITE_P(Media, DbfMedia, ::testing::Values(kPtos, kFd));

// The zero-filled numbers NZ, SZ, N0 and S0 are character fields holding their value with
// its leading zeros, sign first, as the SDF export writes them (before, the fields were zero
// bytes: the values were lost). Their widths are the plan's PC widths.
TEST_F(Dbf, ZeroFilledNumbersKeepTheirValues) {
  const std::vector<Field> fields = {
      {"NZ", "NZ", 3}, {"SZ", "SZ", 3}, {"N0", "N0", 5}, {"S0", "S0", 5, 2}, {"LAST", "NZ", 18}};
  auto recs = convtest::BuildZeroFilled(
      fields,
      {{{"", 12}, {"", -12}, {"", 123}, {"", -1.5}}, {{"", 0}, {"", 7}, {"", 99999}, {"", 999.99}}},
      64, Tables());
  // 18 digits, which no double holds: the zoned bytes themselves.
  const int at = get_tblptr()->ent[4].offset;
  const char* digits = "123456789012345678";
  for (int k = 0; k < 18; ++k) recs[0][size_t(at + k)] = uint8_t(0xF0 + (digits[k] - '0'));
  WriteOffice(kPtos, "ORIG", 64, 256, recs);
  fld_ = dir_.file("t.fld");
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  const std::string pc = dir_.file("z.dbf");
  ibxfmprm_s p = Job(kPtos, "ORIG", pc);
  ASSERT_EQ(Export(p), 0);
  Bytes f = testsupport::ReadFileBytes(pc);
  const uint32_t hdr = 32 * 6 + 2, rl = U16(f, 10);
  ASSERT_EQ(rl, 1u + 3 + 4 + 5 + 7 + 18);
  std::string types;
  for (int i = 0; i < 5; ++i) types += char(f[32 + 32 * i + 11]);
  EXPECT_EQ(types, "CCCCC");
  EXPECT_EQ(f[32 + 32 * 3 + 17], 0);  // S0's two decimals are in its text, not its descriptor
  ASSERT_EQ(f.size(), hdr + 2 * rl);
  auto rec = [&](int r) { return std::string(reinterpret_cast<char*>(&f[hdr + r * rl]), rl); };
  EXPECT_EQ(rec(0), " 012-01200123-001.50123456789012345678");
  EXPECT_EQ(rec(1), " 0000007999990999.99000000000000000000");
}

TEST(DbfYear, TwoDigitYearsArePivoted) {
  const int cases[][2] = {{24, 124}, {0, 100}, {69, 169}, {70, 70}, {99, 99}, {2026, 126}, {1999, 99}};
  for (const auto& c : cases) EXPECT_EQ(datafile::DbfYearByte(c[0]), c[1]) << c[0];
}

TEST_F(Dbf, MoreThan128FieldsAndTooWideFields) {
  std::vector<Field> many;
  for (int i = 0; i < 130; ++i) many.push_back({"F" + std::to_string(i), "AK", 1});
  Originals(kPtos, many, {{}}, 256);
  std::string pc = dir_.file("many.dbf");
  ibxfmprm_s p = Job(kPtos, "ORIG", pc);
  ASSERT_EQ(Export(p), 0);
  Bytes f = testsupport::ReadFileBytes(pc);
  EXPECT_EQ(U16(f, 8), 4130u);
  EXPECT_EQ(U16(f, 10), 129u);
  EXPECT_EQ(f.size(), 4130u + 129u);

  // A width the descriptor's one byte cannot hold is refused, and the session is released.
  dftest::NewRun();
  Originals(kPtos, {{"WIDE", "AK", 255}}, {{{"x"}}}, 256, "WIDE");
  ibxfmprm_s w = Job(kPtos, "WIDE", dir_.file("wide.dbf"));
  EXPECT_EQ(Export(w), 1407);
  EXPECT_EQ(ibxfm_getxfm(), nullptr);
  Originals(kPtos, {{"WIDE", "AK", 254}}, {{{"x"}}}, 256, "FITS");
  ibxfmprm_s ok = Job(kPtos, "FITS", dir_.file("ok.dbf"));
  EXPECT_EQ(Export(ok), 0);
}

TEST_F(Dbf, NothingToExportLeavesACountOfZero) {
  Day(2026, 12, 17);
  Originals(kPtos, kFields, Rows());
  std::string pc = dir_.file("none.dbf");
  ibxfmprm_s p = Job(kPtos, "ORIG", pc);
  p.startrec = 10;
  EXPECT_EQ(Export(p), 1406);
  Bytes f = testsupport::ReadFileBytes(pc);
  ASSERT_GE(f.size(), 12u);
  EXPECT_EQ(U32(f, 4), 0u);
}

TEST_F(Dbf, YearTwoThousandDatesWiden) {
  Originals(kPtos, {{"DATE", "NU", 6, 0, 1, 1, 1}}, {{{"", 990101}}, {{"", 50101}}});
  datafile::XfmHost host;
  host.jobCode = [](void*) -> uint32_t { return 0x87100004; };
  datafile::SetXfmHost(&host);
  std::string pc = dir_.file("y2k.dbf");
  ibxfmprm_s p = Job(kPtos, "ORIG", pc);
  ASSERT_EQ(Export(p), 0);
  Bytes f = testsupport::ReadFileBytes(pc);
  ASSERT_EQ(f[32 + 16], 8);  // six digits and the century
  const uint32_t hdr = 66;
  char want[16];
  std::snprintf(want, sizeof(want), "%8.0f", datafile::Year2000Value(990101, 6, 0, 0, 0, 0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[hdr + 1]), 8), want);
  EXPECT_EQ(std::string(want).find(' '), std::string::npos);
}

TEST_F(Dbf, ImportTakesTheHeadersCountAndRefusesForeignFiles) {
  Originals(kPtos, {{"NAME", "AK", 5}, {"QTY", "SU", 5, 2}}, {{{"x"}, {"", 1}}}, 16);
  std::vector<std::string> recs;
  for (int i = 0; i < 12; ++i) recs.push_back(" ROW" + std::to_string(i % 10) + "  " + std::to_string(i) + ".25");
  for (std::string& r : recs) r.resize(12, ' ');
  struct Case {
    uint8_t version;
    uint32_t count;
    uint16_t reclen;
    uint16_t officeLen;
    int16_t want;
    int32_t converted;
  };
  const Case cases[] = {
      {0x03, 10, 12, 16, 0, 10},        // the header's count, not what follows
      {0x83, 2, 12, 16, 0, 2},          // a memo file beside it
      {0x03, 12, 9000, 16, 204, 0},     // records longer than the line buffer
      {0x02, 2, 12, 16, 204, 0},        // not dBASE III
      {0x03, 2, 12, 4, 203, 0},         // office records too short for the fields
      {0x03, 0, 12, 16, 1406, 0},
  };
  for (const Case& c : cases) {
    dftest::NewRun();
    ibxfmprm_s q = Job(kPtos, "COPY", Table(c.version, c.count, recs, c.reclen));
    q.reclen = c.officeLen;
    q.blklen = 256;
    q.outmode = 2;
    EXPECT_EQ(Import(q), c.want) << int(c.version) << " " << c.reclen;
    EXPECT_EQ(+q.convcount, c.converted);
    EXPECT_EQ(ibxfm_getxfm(), nullptr);
  }
  auto back = ReadOffice(kPtos, "COPY");
  ASSERT_EQ(back.size(), 0u);  // the last case replaced the file and wrote nothing
  ibxfmprm_s q = Job(kPtos, "COPY", dir_.file("missing.dbf"));
  EXPECT_EQ(Import(q), 1200);
  testsupport::WriteFileBytes(dir_.file("tiny.dbf"), std::string("\x03\x01", 2));
  q = Job(kPtos, "COPY", dir_.file("tiny.dbf"));
  EXPECT_EQ(Import(q), 204);
}

TEST_F(Dbf, ImportedValues) {
  Originals(kPtos, {{"NAME", "AK", 5}, {"QTY", "SU", 5, 2}}, {{{"x"}, {"", 1}}}, 16);
  ibxfmprm_s q = Job(kPtos, "COPY", Table(0x03, 2, {"*ABCDE -1.25", " Z       7.5"}));
  q.reclen = 16;
  q.blklen = 256;
  ASSERT_EQ(Import(q), 0);
  auto back = ReadOffice(kPtos, "COPY");
  ASSERT_EQ(back.size(), 2u);
  // Read back through the same layout: the deleted first record is converted too.
  auto want = convtest::Build({{"NAME", "AK", 5}, {"QTY", "SU", 5, 2}},
                              {{{"ABCDE"}, {"", -1.25}}, {{"Z"}, {"", 7.5}}}, 16, Tables());
  for (size_t k = 0; k < 2; ++k)
    EXPECT_EQ(testsupport::ToHex(back[k].data(), 16), testsupport::ToHex(want[k].data(), 16)) << k;
}

// Numbers of 16 to 18 digits keep every digit in the table file and come back as they were.
TEST_F(Dbf, EighteenDigitNumbersKeepEveryDigit) {
  dftest::UseFields({{"BIG", "NU", 18}, {"NEG", "SP", 17, 2}});
  ASSERT_EQ(fldtblchg(0, 1), 0);
  Bytes rec = testsupport::FromHex("F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F7F8 12345678901234567D");
  rec.resize(32, 0x40);
  WriteOffice(kPtos, "ORIG", 32, 256, {rec});
  fld_ = dir_.file("t.fld");
  ASSERT_EQ(fldsav(fld_.c_str()), 0);
  dftest::NewRun();
  std::string pc = dir_.file("big.dbf");
  ibxfmprm_s p = Job(kPtos, "ORIG", pc);
  ASSERT_EQ(Export(p), 0);
  Bytes f = testsupport::ReadFileBytes(pc);
  const size_t hdr = 32 * 3 + 2;
  ASSERT_EQ(f.size(), hdr + 1 + 18 + 19);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&f[hdr]), 38),
            " 123456789012345678-123456789012345.67");
  ibxfmprm_s q = Job(kPtos, "COPY", pc);
  q.reclen = 32;
  q.blklen = 256;
  ASSERT_EQ(Import(q), 0);
  auto back = ReadOffice(kPtos, "COPY");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(testsupport::ToHex(back[0].data(), 27), testsupport::ToHex(rec.data(), 27));
}

}  // namespace
