/*
 * Checks the conversions between doubles and MBF bytes, the range clearing of chkdbl, the two RK
 * decoders, dtoa's text and getymd's date. Most tests walk a table of cases, with SCOPED_TRACE
 * naming the one that fails. Expected bytes are written as hex in storage order, so the MBF
 * exponent is the last pair. The tests share no state of their own, but the date test sets the
 * process-wide clock and has to release it.
 */
#include "common/clock.h"
#include "platterlib/fields/dblfmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "testsupport/testsupport.h"

using testsupport::FromHex;

namespace {

// Hex digits without blanks, as the tables write them.
std::string ToHex(const uint8_t* p, size_t n) {
  std::string s = testsupport::ToHex(p, n);
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// Storage order puts the exponent byte last and the sign in the top bit of the byte before it.
// 10.0 is 0.625 * 2^4, so the exponent is 128 + 4 = 0x84; the leading one of the fraction is
// implied, leaving 0x20.
std::string Mbf(double v) {
  uint8_t out[8];
  dbltolp(&v, out);
  return ToHex(out, 8);
}

TEST(Mbf, KnownBytesBothWays) {
  struct Case {
    double value;
    const char* hex;
  } cases[] = {
      {1.0, "0000000000000081"},
      {-0.5, "0000000000008080"},
      {10.0, "0000000000002084"},
      {0.0, "0000000000000000"},
      {1e40, "0000000000000000"},  // beyond the office computer's range
      {0x1p-128, "0000000000000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Mbf(c.value), c.hex);
    // Starts at a value no case expects, so a reader that stores nothing fails.
    double back = -1;
    EXPECT_EQ(dbltoms(FromHex(c.hex).data(), &back), 0);
    EXPECT_EQ(back, c.value == 1e40 ? 0.0 : c.value);
  }
}

// Exact equality is right here: the MBF fraction has more bits than a double's, so nothing in
// range is rounded.
TEST(Mbf, RoundTripKeepsEveryBit) {
  for (double v : {std::numbers::pi, -1e30, 1e-30, 3.0, 0.1, -123456.789, DBL_EPSILON + 1.0}) {
    SCOPED_TRACE(v);
    uint8_t bytes[8];
    dbltolp(&v, bytes);
    double back = 0;
    dbltoms(bytes, &back);
    EXPECT_EQ(back, v);
  }
}

TEST(Mbf, ExponentZeroIsZeroWhateverTheFraction) {
  double out = 5;
  dbltoms(FromHex("FFFFFFFFFFFFFF00").data(), &out);
  EXPECT_EQ(out, 0.0);
}

TEST(Mbf, TopBinaryExponentIsClippedToLargestMbf) {
  // 2^127 passes chkdbl but its MBF exponent would be 256.
  EXPECT_EQ(Mbf(0x1.8p127), "FFFFFFFFFFFF7FFF");
  EXPECT_EQ(Mbf(-0x1p127), "FFFFFFFFFFFFFFFF");
}

TEST(ChkDbl, ClearsOutsideTheOfficeExponentRange) {
  struct Case {
    double in, out;
  } cases[] = {
      {1e40, 0.0},       {1e38, 1e38},           {0x1p127, 0x1p127}, {0x1p128, 0.0},
      {-0x1p128, 0.0},   {0x1p-128, 0x1p-128},   {0x1p-129, 0.0},    {INFINITY, 0.0},
      {NAN, 0.0},        {-2.5, -2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    double v = c.in;
    EXPECT_EQ(chkdbl(&v), 0);
    EXPECT_EQ(v, c.out);
  }
  // -0.0 == 0.0 holds, so only the sign bit can show that the minus was cleared.
  double negZero = -0.0;
  chkdbl(&negZero);
  EXPECT_FALSE(std::signbit(negZero));
}

TEST(Rk, BothDecodersAgree) {
  struct Case {
    uint32_t r;
    double value;
  } cases[] = {
      {0x3FF00000, 1.0},  {0x00000193, 1.0},  {0x00000192, 100.0}, {0xFFFFFFFE, -1.0},
      {0x3FF00001, 0.01}, {0xC0040000, -2.5}, {0x00000000, 0.0},   {0x00000002, 0.0},
      {0x7FFFFFFE, 536870911.0}, {0x80000002, -536870912.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    // Low byte first. Bit 0 divides by 100 and bit 1 marks an integer in the upper 30 bits: 0x193
    // is 100 with both set, giving 1.0.
    uint8_t rk[4] = {uint8_t(c.r), uint8_t(c.r >> 8), uint8_t(c.r >> 16), uint8_t(c.r >> 24)};
    double a = -7, b = -7;
    EXPECT_EQ(rktonum(&a, rk), 0);
    EXPECT_EQ(flttodbl(&b, rk), 0);
    EXPECT_EQ(a, c.value);
    EXPECT_EQ(b, c.value);
  }
}

TEST(Dtoa, DropsTrailingZerosAndBarePoint) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {2.5, "2.5"},     {100.0, "100"},  {0.0, "0"},
      {-0.125, "-0.125"}, {0.1, "0.1"},  {1.0 / 3, "0.3333333333333333"},
      {1e20, "100000000000000000000"}, {1e-17, "0"}, {-7.0, "-7"}, {10.05, "10.0500000000000007"},
  };
  for (const Case& c : cases) {
    char out[platter::kDtoaMax];
    // Filled with non-zero bytes so that a missing terminator shows in the comparison.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(dtoa(c.value, out), 0);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(Dtoa, LargestDoubleFitsTheDocumentedSize) {
  char out[platter::kDtoaMax];
  dtoa(-DBL_MAX, out);
  EXPECT_EQ(std::strlen(out), 310u);  // sign and 309 digits
  EXPECT_EQ(std::string(out, 4), "-179");
}

TEST(GetYmd, GivesTheClocksLocalDate) {
  const sysclock::LocalTime day = {2024, 3, 1, 0, 30, 0, 5};
  sysclock::SetFixedTime(&day);
  int16_t y = 0, m = 0, d = 0;
  EXPECT_EQ(getymd(&y, &m, &d), 0);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 1);
  // EXPECT checks don't leave the test, so this call is reached even after a mismatch.
  sysclock::SetFixedTime(nullptr);
}

}  // namespace
