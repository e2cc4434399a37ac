#include "platterlib/fields/fldxfm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/testsupport.h"

using testsupport::FromHex;

namespace {

// Hex digits without blanks, as the tables write them.
std::string ToHex(const uint8_t* p, size_t n) {
  std::string s = testsupport::ToHex(p, n);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// The settings a case runs under.
struct Mode {
  int16_t codeSet = 0, check = 0, lanfile = 0, plus = 0, minus = 0;
};
constexpr Mode kEbc{}, kEbcChk{0, 1}, kAsc{1}, kAscChk{1, 1}, kLanf{0, 0, 1}, kUser{0, 0, 0, 0xA, 0xB},
    kUserChk{0, 1, 0, 0xA, 0xB};

class Fields : public ::testing::Test {
 protected:
  void SetUp() override { platter::ResetFieldSettings(); }
  void TearDown() override { platter::ResetFieldSettings(); }
  static void Apply(const Mode& s) {
    platter::ResetFieldSettings();
    ASSERT_EQ(fldxfm_init2(s.codeSet, s.check, 0), 0);
    lanf_init(s.lanfile);
    sign_init(s.plus, s.minus);
  }
};

TEST_F(Fields, ZonedAndPackedReaders) {
  struct Case {
    Mode s;
    char kind;  // 'U' zoned, 'P' packed
    const char* hex;
    int16_t n, dec;
    double value;
    int16_t result;
  } cases[] = {
      {kEbc, 'U', "F1F2D3", 3, 1, -12.3, 8},
      {kEbcChk, 'U', "F1F2D3", 3, 1, -12.3, 8},
      {kEbcChk, 'U', "F1C2F3", 3, 0, 0.0, 8},   // sign zone before the last byte
      {kEbc, 'U', "F1C2F3", 3, 0, 123.0, 8},    // unchecked: a middle zone is no sign
      {kEbcChk, 'U', "F1F2C3", 3, 0, 123.0, 8},
      {kEbcChk, 'U', "F1F2B3", 3, 0, 0.0, 8},
      {kEbc, 'U', "F1FA", 2, 0, 10.0, 8},       // digit nibbles are taken modulo 10
      {kAsc, 'U', "313273", 3, 0, -123.0, 8},
      {kAsc, 'U', "3132B3", 3, 0, -123.0, 8},   // the second ASCII minus zone
      {kAscChk, 'U', "3132C3", 3, 0, 0.0, 8},   // an EBCDIC sign in ASCII data
      {kAscChk, 'U', "3132D3", 3, 0, 0.0, 8},
      {kUser, 'U', "B1", 1, 0, -1.0, 8},
      {kUserChk, 'U', "A1", 1, 0, 1.0, 8},
      {kUserChk, 'U', "C1", 1, 0, 0.0, 8},      // the user's plus zone replaces C
      {kUser, 'U', "D1", 1, 0, 1.0, 8},         // nor is D a minus zone any more
      {kEbc, 'U', "F1", 0, 0, 0.0, 0},
      {kEbc, 'U', "F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1", 19, 0, 0.0, 0},
      {kEbc, 'U', "F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F7D8", 18, 0, -123456789012345678.0, 8},
      {kEbc, 'P', "01234C", 5, 2, 12.34, 8},
      {kEbc, 'P', "123D", 3, 0, -123.0, 8},
      {kEbcChk, 'P', "123A", 3, 0, 0.0, 8},
      {kEbc, 'P', "123A", 3, 0, 123.0, 8},
      {kEbcChk, 'P', "123F", 3, 0, 123.0, 8},
      {kEbc, 'P', "91234C", 4, 0, 91234.0, 8},  // an even count still reads the lead nibble
      {kEbcChk, 'P', "F2345C", 5, 0, 52345.0, 8},  // only the sign nibble is checked
      {kAsc, 'P', "1237", 3, 0, -123.0, 8},
      {kAsc, 'P', "123B", 3, 0, -123.0, 8},
      {kAscChk, 'P', "123C", 3, 0, 0.0, 8},
      {kUserChk, 'P', "123B", 3, 0, -123.0, 8},
      {kUserChk, 'P', "123D", 3, 0, 0.0, 8},
      {kEbc, 'P', "0C", 0, 0, 0.0, 0},
      {kEbc, 'P', "00000000000000000000000C", 19, 0, 0.0, 0},
      {kEbc, 'P', "1234567890123456789D", 18, 3, -1234567890123456.789, 8},
      // Eight digits and more (the compiled zoned readers take eight a word), nibbles over 9
      // among them.
      {kEbc, 'U', "F1FAFBFCFDFEFFF0F9", 9, 2, 1012345.09, 8},
      {kEbc, 'U', "F9F8F7F6F5F4F3F2F1F0F1F2F3F4D5", 15, 4, -98765432101.2345, 8},
      {kAsc, 'U', "3132333435363738", 8, 0, 12345678.0, 8},
      {kEbcChk, 'U', "F1F2F3F4F5F6F7F8F9F0", 10, 9, 1.23456789, 8},
      {kEbcChk, 'U', "F1F2F3F4C5F6F7F8F9F0", 10, 0, 0.0, 8},  // a sign zone not last
      {kEbc, 'P', "987654321012345D", 15, 0, -987654321012345.0, 8},
      {kUser, 'P', "9876543210123B", 13, 6, -9876543.210123, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.hex + " n=" + std::to_string(c.n));
    Apply(c.s);
    std::vector<uint8_t> f = FromHex(c.hex);
    double v = 99;
    int16_t r = c.kind == 'U' ? u_im(&v, f.data(), c.n, c.dec) : p_im(&v, f.data(), c.n, c.dec);
    EXPECT_EQ(r, c.result);
    EXPECT_DOUBLE_EQ(v, c.value);
    // The compiled reader, where the length and decimals have one, gives the same bits.
    platter::NumberReader read =
        c.kind == 'U' ? platter::ZonedReader(c.n, c.dec) : platter::PackedReader(c.n, c.dec);
    if (read) {
      const double w = read(f.data());
      EXPECT_EQ(std::memcmp(&w, &v, sizeof v), 0) << w;
    }
  }
}

TEST_F(Fields, CompiledReadersCoverUpTo15DigitsAndNineDecimals) {
  struct Case {
    int16_t n, dec;
    bool zoned, packed;
  } cases[] = {{1, 0, true, true},    {15, 9, true, true},   {16, 0, false, false},
               {18, 2, false, false}, {5, 10, false, false}, {5, -1, false, false},
               {0, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "," + std::to_string(c.dec));
    EXPECT_EQ(platter::ZonedReader(c.n, c.dec) != nullptr, c.zoned);
    EXPECT_EQ(platter::PackedReader(c.n, c.dec) != nullptr, c.packed);
    EXPECT_EQ(platter::ZonedColumnReader(c.n, c.dec) != nullptr, c.zoned);
    EXPECT_EQ(platter::PackedColumnReader(c.n, c.dec) != nullptr, c.packed);
  }
}

// The column readers over runs of records against the field readers, bit for bit: every
// length and number of decimals they cover, bytes of any value (digit nibbles over 9, every
// zone and sign nibble), runs of every length up to past two vector widths, under checked,
// ASCII and user-sign settings, on the AVX2 path (where the processor has it) and the baseline.
TEST_F(Fields, ColumnReadersGiveTheFieldReadersBits) {
  const bool avx = platter::FieldColumnsUseAvx2();
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  constexpr size_t kStride = 19, kMaxRun = 11;
  std::vector<uint8_t> block(kStride * kMaxRun);
  for (bool baseline : {true, false}) {
    platter::ForceFieldBaseline(baseline);
    EXPECT_EQ(platter::FieldColumnsUseAvx2(), avx && !baseline);
    for (const Mode& m : {kEbc, kEbcChk, kAsc, kUserChk}) {
      Apply(m);
      for (char kind : {'U', 'P'}) {
        for (int16_t n = 1; n <= 15; ++n) {
          for (int16_t dec = 0; dec <= 9; ++dec) {
            SCOPED_TRACE(std::string(1, kind) + " n=" + std::to_string(n) + " dec=" + std::to_string(dec) +
                         (baseline ? " baseline" : ""));
            platter::NumberReader read = kind == 'U' ? platter::ZonedReader(n, dec) : platter::PackedReader(n, dec);
            platter::NumberColumnReader run =
                kind == 'U' ? platter::ZonedColumnReader(n, dec) : platter::PackedColumnReader(n, dec);
            ASSERT_TRUE(read && run);
            for (size_t count = 0; count <= kMaxRun; ++count) {
              for (uint8_t& b : block) b = next();
              // Plain digits in some records, so values other than checked-out zeros come by.
              for (size_t r = 0; r < count; r += 2)
                for (int i = 0; i < n; ++i) block[r * kStride + size_t(i)] &= kind == 'U' ? 0x0F : 0x99;
              double out[kMaxRun + 1];
              out[count] = 12345.0;
              run(block.data(), kStride, count, out);
              EXPECT_EQ(out[count], 12345.0);  // nothing past the run
              for (size_t r = 0; r < count; ++r) {
                const double want = read(block.data() + r * kStride);
                EXPECT_EQ(std::memcmp(&out[r], &want, sizeof want), 0) << r << ": " << out[r] << " " << want;
              }
            }
          }
        }
      }
    }
  }
  platter::ForceFieldBaseline(false);
  EXPECT_EQ(platter::FieldColumnsUseAvx2(), avx);
}

// The storing readers store the readers' double bit for bit and return 0, for every length
// and number of decimals, bytes of any value, under each setting; null where the readers are.
TEST_F(Fields, StoringReadersGiveTheReadersBits) {
  uint32_t seed = 11;
  uint8_t f[16];
  for (const Mode& m : {kEbc, kEbcChk, kAsc, kUserChk}) {
    Apply(m);
    for (char kind : {'U', 'P'}) {
      for (int16_t n = 0; n <= 16; ++n) {
        for (int16_t dec = -1; dec <= 10; ++dec) {
          SCOPED_TRACE(std::string(1, kind) + " n=" + std::to_string(n) + " dec=" + std::to_string(dec));
          platter::NumberReader read = kind == 'U' ? platter::ZonedReader(n, dec) : platter::PackedReader(n, dec);
          platter::NumberReaderTo to =
              kind == 'U' ? platter::ZonedReaderTo(n, dec) : platter::PackedReaderTo(n, dec);
          ASSERT_EQ(read == nullptr, to == nullptr);
          if (!read) continue;
          for (int r = 0; r < 64; ++r) {
            for (uint8_t& b : f) {
              seed = seed * 1103515245u + 12345u;
              b = uint8_t(seed >> 16);
            }
            if (r % 2)
              for (int i = 0; i < n; ++i) f[i] &= kind == 'U' ? 0x0F : 0x99;
            const double want = read(f);
            double got = 7.0;
            EXPECT_EQ(to(&got, f), 0);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << got << " " << want;
          }
        }
      }
    }
  }
  // The binary readers' storing forms.
  using platter::BinaryForm;
  const std::pair<BinaryForm, int16_t (*)(double*, const uint8_t*)> binaries[] = {
      {BinaryForm::B1, b1_im}, {BinaryForm::B2, b2_im}, {BinaryForm::B3, b3_im}, {BinaryForm::B4, b4_im},
      {BinaryForm::BI, bi_im}, {BinaryForm::BL, bl_im}, {BinaryForm::I3, i3_im}};
  for (const auto& [form, plain] : binaries) {
    platter::NumberReaderTo to = platter::BinaryReaderTo(form);
    ASSERT_NE(to, nullptr);
    for (int r = 0; r < 64; ++r) {
      for (uint8_t& b : f) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
      }
      double want = 0, got = 7.0;
      plain(&want, f);
      EXPECT_EQ(to(&got, f), 0);
      EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0) << int(form) << ": " << got << " " << want;
    }
  }
}

TEST_F(Fields, ZonedAndPackedWriters) {
  struct Case {
    Mode s;
    char kind;
    double value;
    int16_t n, dec, sign;
    const char* hex;
    int16_t result;
  } cases[] = {
      {kEbc, 'U', -5.5, 4, 1, 1, "F0F0F5D5", 4},
      {kEbc, 'U', -5.5, 4, 1, 0, "F0F0F5F5", 4},
      {kEbc, 'U', 12345, 4, 0, 1, "F0F0F0F0", 0},
      {kEbc, 'U', 9.96, 2, 1, 1, "F0F0", 0},       // rounds up past the field
      {kLanf, 'U', 7, 2, 0, 1, "F0F7", 2},
      {kLanf, 'U', -7, 2, 0, 1, "F0D7", 2},
      {kUser, 'U', -1, 1, 0, 1, "B1", 1},
      {kUser, 'U', 1, 1, 0, 1, "A1", 1},
      {kAsc, 'U', -12, 3, 0, 1, "303172", 3},
      {kAsc, 'U', 12, 3, 0, 1, "303132", 3},
      // Ties round half away from zero, whatever the C runtime's printf does.
      {kEbc, 'U', 2.5, 1, 0, 1, "C3", 1},
      {kEbc, 'U', -2.5, 1, 0, 1, "D3", 1},
      {kEbc, 'U', 0.5, 1, 0, 1, "C1", 1},
      {kEbc, 'U', 12.25, 4, 1, 1, "F0F1F2C3", 4},
      {kEbc, 'U', 0.49999999999999994, 1, 0, 1, "C0", 1},
      {kEbc, 'U', 123456789012345678.0, 18, 0, 1, "F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F8C0", 18},
      // Magnitudes the office computer cannot hold are overflows, not zeros.
      {kEbc, 'U', 1e40, 18, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      {kEbc, 'U', 0x1p128, 18, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      {kEbc, 'U', INFINITY, 3, 0, 1, "F0F0F0", 0},
      {kEbc, 'U', NAN, 3, 0, 1, "F0F0F0", 0},
      {kEbc, 'U', 1e18, 18, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      {kEbc, 'U', 1e-39, 3, 0, 1, "F0F0C0", 3},     // below the range: zero
      {kEbc, 'U', -0.4, 2, 0, 1, "F0C0", 2},        // rounds to zero: no negative zero
      {kEbc, 'U', -1e-39, 2, 0, 1, "F0C0", 2},
      {kEbc, 'U', 5, 19, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      {kEbc, 'P', 123, 4, 0, 1, "00123C", 3},
      {kEbc, 'P', 12345, 4, 0, 1, "12345C", 3},    // the raised count holds five digits
      {kEbc, 'P', 123456, 5, 0, 1, "000000", 0},
      {kEbc, 'P', -12.34, 5, 2, 1, "01234D", 3},
      {kEbc, 'P', 12.34, 5, 2, 0, "01234F", 3},
      {kEbc, 'P', 0.125, 3, 2, 1, "013C", 2},
      {kEbc, 'P', -0.125, 3, 2, 1, "013D", 2},
      {kEbc, 'P', 1e40, 5, 0, 1, "000000", 0},
      {kEbc, 'P', -0.004, 3, 2, 1, "000C", 2},
      {kLanf, 'P', 7, 1, 0, 1, "7C", 1},           // LANFILE mode concerns zoned fields only
      {kAsc, 'P', -12, 3, 0, 1, "0127", 2},
      {kAsc, 'P', 12, 3, 0, 0, "0123", 2},
      {kUser, 'P', -12, 3, 0, 1, "012B", 2},
      {kEbc, 'P', 1234567890123456789.0, 18, 0, 1, "1234567890123456768C", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(c.value) + " n=" + std::to_string(c.n));
    Apply(c.s);
    std::vector<uint8_t> expect = FromHex(c.hex);
    std::vector<uint8_t> f(expect.size() + 1, 0xEE);
    int16_t r = c.kind == 'U' ? u_mi(f.data(), c.value, c.n, c.dec, c.sign)
                              : p_mi(f.data(), c.value, c.n, c.dec, c.sign);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(ToHex(f.data(), expect.size()), c.hex);
    EXPECT_EQ(f.back(), 0xEE) << "wrote past the field";
  }
}

TEST_F(Fields, WritersAndReadersRoundTrip) {
  for (const Mode& s : {kEbcChk, kAscChk, kUserChk}) {
    Apply(s);
    for (double v : {0.0, 1.0, -1.0, 4.75, -99.99, 12345.67, -0.01}) {
      for (int16_t n : {7, 8, 18}) {
        SCOPED_TRACE(std::to_string(v) + " n=" + std::to_string(n));
        uint8_t f[20];
        double back = 7;
        ASSERT_EQ(u_mi(f, v, n, 2, 1), n);
        u_im(&back, f, n, 2);
        EXPECT_DOUBLE_EQ(back, v);
        back = 7;
        ASSERT_EQ(p_mi(f, v, n, 2, 1), (n | 1) / 2 + 1);
        p_im(&back, f, n, 2);
        EXPECT_DOUBLE_EQ(back, v);
      }
    }
  }
}

TEST_F(Fields, ZonedTextBothWays) {
  struct ToText {
    Mode s;
    const char* field;
    const char* text;
    int16_t result;
  } toText[] = {
      {kEbc, "F1F2D3", "313273", 3},
      {kEbc, "F1F2C3", "313233", 3},
      {kEbc, "F1D2F3", "317233", 3},    // unchecked, any minus zone shows as a letter
      {kEbcChk, "F1D2F3", "303030", 3},
      {kAsc, "3132B3", "313273", 3},
      {kUser, "F1F2B3", "313273", 3},
  };
  for (const ToText& c : toText) {
    SCOPED_TRACE(c.field);
    Apply(c.s);
    std::vector<uint8_t> f = FromHex(c.field);
    uint8_t out[8];
    EXPECT_EQ(u_ic(out, f.data(), static_cast<int16_t>(f.size())), c.result);
    EXPECT_EQ(ToHex(out, f.size()), c.text);
  }
  struct ToField {
    Mode s;
    const char* text;
    int16_t sign;
    const char* field;
    int16_t result;
  } toField[] = {
      {kEbc, "313273", 1, "F1F2D3", 3},
      {kEbc, "313273", 0, "F1F2D3", 3},   // a negative digit keeps its sign unasked
      {kEbc, "3132D3", 0, "F1F2D3", 3},
      {kEbc, "313233", 1, "F1F2C3", 3},
      {kEbc, "3132F3", 1, "F1F2C3", 3},
      {kEbc, "313233", 0, "F1F2F3", 3},
      {kLanf, "313233", 1, "F1F2F3", 3},
      {kLanf, "313273", 1, "F1F2D3", 3},
      {kAsc, "313273", 1, "313273", 3},
      {kUser, "313233", 1, "F1F2A3", 3},
      {kEbc, "31C233", 1, "F0F0F0", 3},   // a sign before the last digit
      {kEbc, "3132B3", 1, "F0F0F0", 3},
  };
  for (const ToField& c : toField) {
    SCOPED_TRACE(c.text);
    Apply(c.s);
    std::vector<uint8_t> t = FromHex(c.text);
    uint8_t out[8];
    EXPECT_EQ(u_ci(out, t.data(), static_cast<int16_t>(t.size()), c.sign), c.result);
    EXPECT_EQ(ToHex(out, t.size()), c.field);
  }
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(u_ic(out, out, 0), 0);
  EXPECT_EQ(u_ci(out, out, 0, 1), 0);
  EXPECT_EQ(out[0], 1);
}

TEST_F(Fields, BinaryFields) {
  using Writer = int16_t (*)(uint8_t*, double);
  using Reader = int16_t (*)(double*, const uint8_t*);
  struct Case {
    const char* name;
    Writer w;
    Reader r;
    double value;
    const char* hex;
    int16_t result;
    double readBack;
  } cases[] = {
      {"b1", b1_mi, b1_im, 127, "7F", 1, 127},
      {"b1", b1_mi, b1_im, -1.9, "FF", 1, -1},
      {"b1", b1_mi, b1_im, 127.5, "00", 0, 0},
      {"b1", b1_mi, b1_im, -128, "80", 1, -128},
      {"b1", b1_mi, b1_im, -128.5, "00", 0, 0},
      {"b2", b2_mi, b2_im, -2, "FFFE", 2, -2},
      {"b2", b2_mi, b2_im, 32767, "7FFF", 2, 32767},
      {"b2", b2_mi, b2_im, 32768, "0000", 0, 0},
      {"b3", b3_mi, b3_im, -1, "FFFFFF", 3, 16777215},
      {"b3", b3_mi, b3_im, 8388607, "7FFFFF", 3, 8388607},
      // The 3-byte fields: every value they read back is written as it reads, negative
      // values as their two's complement, and nothing past the three bytes.
      {"b3", b3_mi, b3_im, 8388608, "800000", 3, 8388608},
      {"b3", b3_mi, b3_im, 9999999, "98967F", 3, 9999999},
      {"b3", b3_mi, b3_im, 16777215, "FFFFFF", 3, 16777215},
      {"b3", b3_mi, b3_im, 16777215.5, "000000", 0, 0},
      {"b3", b3_mi, b3_im, 16777216, "000000", 0, 0},
      {"b3", b3_mi, b3_im, -8388608, "800000", 3, 8388608},
      {"b3", b3_mi, b3_im, -8388609, "000000", 0, 0},
      {"b4", b4_mi, b4_im, -2147483648.0, "80000000", 4, -2147483648.0},
      {"b4", b4_mi, b4_im, 2147483647.9, "00000000", 0, 0},
      {"b4", b4_mi, b4_im, 0x123456, "00123456", 4, 0x123456},
      {"b4", b4_mi, b4_im, 1e40, "00000000", 0, 0},  // not silently zero
      {"b4", b4_mi, b4_im, NAN, "00000000", 0, 0},
      {"bi", bi_mi, bi_im, 0x1234, "3412", 2, 0x1234},
      {"bi", bi_mi, bi_im, -2, "FEFF", 2, -2},
      {"bi", bi_mi, bi_im, -32769, "0000", 0, 0},
      {"bl", bl_mi, bl_im, -2147483646.0, "02000080", 4, -2147483646.0},
      {"bl", bl_mi, bl_im, 2147483648.0, "00000000", 0, 0},
      {"i3", i3_mi, i3_im, 0x030201, "010203", 3, 0x030201},
      {"i3", i3_mi, i3_im, -1, "FFFFFF", 3, 16777215},
      {"i3", i3_mi, i3_im, -8388609, "000000", 0, 0},
      {"i3", i3_mi, i3_im, -8388608, "000080", 3, 8388608},
      {"i3", i3_mi, i3_im, 9999999, "7F9698", 3, 9999999},
      {"i3", i3_mi, i3_im, 16777215, "FFFFFF", 3, 16777215},
      {"i3", i3_mi, i3_im, 16777216, "000000", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    std::vector<uint8_t> expect = FromHex(c.hex);
    std::vector<uint8_t> f(expect.size() + 1, 0xEE);
    EXPECT_EQ(c.w(f.data(), c.value), c.result);
    EXPECT_EQ(ToHex(f.data(), expect.size()), c.hex);
    EXPECT_EQ(f.back(), 0xEE);
    double back = 99;
    EXPECT_EQ(c.r(&back, f.data()), 8);
    EXPECT_EQ(back, c.readBack);
  }
}

TEST_F(Fields, BcdBothWays) {
  char text[8];
  std::memset(text, '.', sizeof text);
  const uint8_t f[] = {0x12, 0xAB};
  EXPECT_EQ(bcd_im(text, f, 2), 4);
  EXPECT_EQ(std::string(text, 5), "12AB.");
  EXPECT_EQ(bcd_im(text, f, 0), 0);
  EXPECT_EQ(bcd_im(text, f, 257), 0);
  EXPECT_EQ(text[0], '1');

  struct Case {
    const char* text;
    int16_t n;
    const char* hex;  // the bytes written, then one byte that must stay untouched
    int16_t result;
  } cases[] = {
      {"12ab", 4, "12ABEE", 2},
      {"1G3f", 4, "103FEE", 2},   // a non-hex character leaves its nibble 0
      {"123", 3, "12EE", 1},      // an odd count writes no nibble past n / 2 bytes
      {"7", 1, "EE", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(bcd_mi(out, c.text, c.n), c.result);
    std::string hex = c.hex;
    EXPECT_EQ(ToHex(out, hex.size() / 2), hex);
  }
}

TEST_F(Fields, Settings) {
  EXPECT_EQ(fldxfm_init(2, 0), -1);
  EXPECT_EQ(fldxfm_init(1, 1), 0);
  EXPECT_EQ(fldxfm_init(0, -1), 0);  // a negative check keeps the old one
  EXPECT_EQ(platter::CurrentFieldSettings().codeSet, 0);
  EXPECT_EQ(platter::CurrentFieldSettings().check, 1);

  EXPECT_EQ(fldxfm_init2(1, 0, 1), 0);
  EXPECT_EQ(fldxfm_init(0, 1), 0);  // locked: ignored
  EXPECT_EQ(fldxfm_init(7, 1), 0);
  EXPECT_EQ(platter::CurrentFieldSettings().codeSet, 1);
  EXPECT_EQ(platter::CurrentFieldSettings().check, 0);
  EXPECT_EQ(fldxfm_init2(0, 1, 0), 0);
  EXPECT_EQ(platter::CurrentFieldSettings().codeSet, 0);

  sign_init(16, 3);
  EXPECT_EQ(platter::CurrentFieldSettings().plus, 0);
  EXPECT_EQ(platter::CurrentFieldSettings().minus, 3);
  sign_init(15, -1);
  EXPECT_EQ(platter::CurrentFieldSettings().plus, 15);
  EXPECT_EQ(platter::CurrentFieldSettings().minus, 0);
  lanf_init(2);
  EXPECT_EQ(platter::CurrentFieldSettings().lanfile, 0);
  lanf_init(1);
  EXPECT_EQ(platter::CurrentFieldSettings().lanfile, 1);
}

}  // namespace

namespace {

// The exact forms beside the double ones: digits of 16 to 18 and more decimals than a
// double holds, and the same results as u_im / p_im / u_mi / p_mi where a double is exact.
class ExactFields : public Fields {
 protected:
  static std::string Text(uint64_t mag, bool neg, int scale, int dec) {
    char out[platter::kDigitsTextMax];
    int n = platter::FormatDigits(out, mag, neg, scale, dec);
    return std::string(out, size_t(n));
  }
  static std::string Read(char kind, const char* hex, int16_t n, int16_t dec) {
    std::vector<uint8_t> f = FromHex(hex);
    platter::FieldDigits d;
    bool ok = kind == 'U' ? platter::ZonedDigits(f.data(), n, &d) : platter::PackedDigits(f.data(), n, &d);
    if (!ok) return "bad length";
    return Text(d.mag, d.neg, dec, dec);
  }
  static std::string Write(char kind, const char* text, int16_t n, int16_t dec, int16_t sign,
                           int16_t* result) {
    uint8_t f[32];
    platter::DecimalText v = platter::ParseDecimal(text, int16_t(std::strlen(text)));
    *result = kind == 'U' ? platter::ZonedFromDecimal(f, v, n, dec, sign)
                          : platter::PackedFromDecimal(f, v, n, dec, sign);
    int bytes = kind == 'U' ? n : (n | 1) / 2 + 1;
    return ToHex(f, size_t(bytes));
  }
};

TEST_F(ExactFields, ReadersKeepEveryDigit) {
  struct Case {
    Mode s;
    char kind;
    const char* hex;
    int16_t n, dec;
    const char* text;
  } cases[] = {
      {kEbc, 'U', "F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F7F8", 18, 0, "123456789012345678"},
      {kEbc, 'U', "F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9D9", 18, 0, "-999999999999999999"},
      {kEbc, 'U', "F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9", 18, 18, "0.999999999999999999"},
      {kEbc, 'U', "F1F2D3", 3, 1, "-12.3"},
      {kEbc, 'U', "F0F0D0", 3, 2, "-0.00"},  // a minus zero shows as u_im's -0.0 prints
      {kEbcChk, 'U', "F1C2F3", 3, 0, "0"},   // a bad digit reads as zero
      {kEbc, 'P', "1234567890123456789C", 18, 0, "1234567890123456789"},  // even n: n + 1 digits
      {kEbc, 'P', "12345678901234567D", 17, 4, "-1234567890123.4567"},
      {kEbc, 'P', "01234C", 5, 2, "12.34"},
      {kEbcChk, 'P', "123A", 3, 0, "0"},
      {kEbc, 'U', "", 0, 0, "bad length"},
      {kEbc, 'U', "F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1", 19, 0, "bad length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    Apply(c.s);
    EXPECT_EQ(Read(c.kind, c.hex, c.n, c.dec), c.text);
  }
}

TEST_F(ExactFields, TextOfEveryValueADoubleHoldsIsPrintfs) {
  // Scaled values of up to 15 digits: "%.*f" of the double u_im makes is the exact text.
  uint64_t seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    int digits = 1 + int((seed >> 33) % 15);
    int dec = int((seed >> 20) % (digits + 1));
    uint64_t mag = (seed >> 5) % uint64_t(std::pow(10.0, digits));
    bool neg = (seed >> 60) & 1;
    double v = double(mag);
    for (int k = 0; k < dec; ++k) v /= 10.0;
    if (neg) v = -v;
    char want[400];
    std::snprintf(want, sizeof want, "%.*f", dec, v);
    ASSERT_EQ(Text(mag, neg, dec, dec), want) << mag << " " << dec;
  }
  EXPECT_EQ(Text(5, false, 0, 3), "5.000");  // whole numbers with decimals asked
  EXPECT_EQ(Text(125, false, 3, 2), "0.13");  // cut half away from zero
  EXPECT_EQ(Text(124, true, 3, 2), "-0.12");
}

TEST_F(ExactFields, ParserReadsWhatAtofnReads) {
  struct Case {
    const char* text;
    bool neg, exponent;
    const char* whole;
    const char* frac;
  } cases[] = {
      {"123456789012345678", false, false, "123456789012345678", ""},
      {"  -0012.50", true, false, "12", "50"},
      {"\x81\x40 +7", false, false, "7", ""},  // full-width blanks in front
      {"\x86\x40\x81\x40-8", true, false, "8", ""},
      {" \t.5", false, false, "", "5"},
      {"-", false, false, "", ""},             // no digits: zero
      {"1e5", false, true, "1", ""},           // exponent: read by atofn
      {"1e", false, false, "1", ""},           // no exponent digits: ignored
      {"12abc", false, false, "12", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platter::DecimalText d = platter::ParseDecimal(c.text, int16_t(std::strlen(c.text)));
    EXPECT_EQ(d.neg, c.neg);
    EXPECT_EQ(d.exponent, c.exponent);
    EXPECT_EQ(std::string(d.whole ? d.whole : "", size_t(d.wholeLen)), c.whole);
    EXPECT_EQ(std::string(d.frac ? d.frac : "", size_t(d.fracLen)), c.frac);
  }
  const char nul[] = {'4', '2', 0, '9'};  // the text ends at a NUL
  EXPECT_EQ(platter::ParseDecimal(nul, 4).wholeLen, 2);
}

TEST_F(ExactFields, WritersTakeEveryDigit) {
  struct Case {
    Mode s;
    char kind;
    const char* text;
    int16_t n, dec, sign;
    const char* hex;
    int16_t result;
  } cases[] = {
      {kEbc, 'U', "123456789012345678", 18, 0, 1, "F1F2F3F4F5F6F7F8F9F0F1F2F3F4F5F6F7C8", 18},
      {kEbc, 'U', "-999999999999999999", 18, 0, 1, "F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9D9", 18},
      {kEbc, 'U', "1000000000000000000", 18, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      {kEbc, 'U', "0.999999999999999999", 18, 18, 0, "F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9F9", 18},
      {kEbc, 'U', "-5.5", 4, 1, 1, "F0F0F5D5", 4},
      {kEbc, 'U', "-5.5", 4, 1, 0, "F0F0F5F5", 4},
      {kEbc, 'U', "1.005", 4, 2, 0, "F0F1F0F1", 4},   // half away from zero, exactly
      {kEbc, 'U', "-0.004", 3, 2, 1, "F0F0C0", 3},    // rounds to zero: no minus zero
      {kEbc, 'U', "99.995", 4, 2, 0, "F0F0F0F0", 0},  // rounds past the digits
      {kLanf, 'U', "7", 2, 0, 1, "F0F7", 2},
      {kUser, 'U', "-1", 1, 0, 1, "B1", 1},
      {kEbc, 'P', "1234567890123456789", 18, 0, 1, "1234567890123456789C", 10},
      {kEbc, 'P', "-123456789012.34567", 17, 5, 1, "12345678901234567D", 9},
      {kEbc, 'P', "123", 4, 0, 1, "00123C", 3},
      {kEbc, 'P', "123", 3, 0, 0, "123F", 2},
      {kAsc, 'P', "-4", 1, 0, 1, "47", 1},
      {kEbc, 'U', "5", 0, 0, 1, "", 0},
      // At the edge of 64 bits: 19 digits, and a rounding up to the twentieth.
      {kEbc, 'P', "9999999999999999999", 18, 0, 1, "9999999999999999999C", 10},
      {kEbc, 'P', "999999999999999999.95", 18, 1, 1, "00000000000000000000", 0},
      {kEbc, 'P', "-999999999999999999.94", 18, 1, 1, "9999999999999999999D", 10},
      {kEbc, 'U', "00000000000000000000000042.5", 3, 0, 1, "F0F4C3", 3},  // zeros in front
      {kEbc, 'U', "12345678901234567890", 18, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      {kEbc, 'U', "99999999999999999999", 18, 0, 1, "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0", 0},
      // Past 19 scaled digits, with only zeros in front of the fraction's last digit.
      {kEbc, 'U', ".0000000000000000000012", 2, 22, 1, "F1C2", 2},
      {kEbc, 'U', ".00000000000000000000125", 2, 22, 0, "F1F3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Apply(c.s);
    int16_t r = -1;
    std::string hex = Write(c.kind, c.text, c.n, c.dec, c.sign, &r);
    EXPECT_EQ(r, c.result);
    if (c.n > 0) {
      EXPECT_EQ(hex, c.hex);
    }
  }
}

TEST_F(ExactFields, WritersAgreeWithTheDoubleOnesWhereADoubleIsExact) {
  uint64_t seed = 99;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    int16_t n = int16_t(1 + (seed >> 40) % 15);
    int16_t dec = int16_t((seed >> 20) % (n + 1));
    uint64_t mag = (seed >> 3) % uint64_t(std::pow(10.0, n));
    bool neg = (seed >> 61) & 1;
    char text[64];
    std::snprintf(text, sizeof text, "%s%llu", neg ? "-" : "", (unsigned long long)mag);
    double v = double(mag) * (neg ? -1 : 1);  // whole numbers: exact both ways
    for (int16_t sign : {int16_t(0), int16_t(1)}) {
      uint8_t a[32], b[32];
      platter::DecimalText d = platter::ParseDecimal(text, int16_t(std::strlen(text)));
      ASSERT_EQ(platter::ZonedFromDecimal(a, d, n, dec, sign), u_mi(b, v, n, dec, sign)) << text;
      ASSERT_EQ(ToHex(a, size_t(n)), ToHex(b, size_t(n))) << text;
      ASSERT_EQ(platter::PackedFromDecimal(a, d, n, dec, sign), p_mi(b, v, n, dec, sign)) << text;
      ASSERT_EQ(ToHex(a, size_t((n | 1) / 2 + 1)), ToHex(b, size_t((n | 1) / 2 + 1))) << text;
    }
  }
}

}  // namespace
