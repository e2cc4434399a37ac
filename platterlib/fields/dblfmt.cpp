/*
 * Converts numbers by taking exponent, fraction and sign bits apart and putting them together in
 * the other form. The functions keep no state and hand results back through pointers. dbltolp
 * passes its value through chkdbl first, so a magnitude outside that range is stored as zero;
 * rktonum and flttodbl read the same four bytes by two methods.
 */
#include "platterlib/fields/dblfmt.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/clock.h"

namespace {


// 1.0 gives 0. Zero and subnormals give -1023, infinities and NaN 1024, so chkdbl turns all of
// these into +0.0.
int BinaryExponent(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}

}  // namespace

namespace platter {
}  // namespace platter

extern "C" {

int16_t dbltoms(const uint8_t* mbf, double* out) {
  *out = 0.0;
  int e = mbf[7];
  if (e == 0) return 0;
  uint8_t b[7];
  std::memcpy(b, mbf, 7);
  // The sign shares its bit with the hidden 1, so it must be read before that bit is set.
  bool negative = (b[6] & 0x80) != 0;
  b[6] |= 0x80;  // the hidden leading 1
  // The seven bytes are a fraction below 1. For 1.0 the exponent byte is 129 and b[6] is 0x80:
  // scale is 2, and 128 * 2 / 256 = 1.
  double scale = std::ldexp(1.0, e - 128);
  double value = 0.0;
  for (int i = 6; i >= 0; --i) {
    value += b[i] * scale / 256.0;
    scale /= 256.0;
  }
  *out = negative ? -value : value;
  return 0;
}

int16_t dbltolp(const double* in, uint8_t* mbf) {
  std::memset(mbf, 0, 8);
  double v = *in;
  chkdbl(&v);
  if (v == 0.0) return 0;
  uint64_t bits = std::bit_cast<uint64_t>(v);
  // 1.0 has the biased exponent 1023 and becomes 129. The range chkdbl lets through, -128 to 127,
  // becomes 1 to 256, so only 256 needs the cap below.
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 894;
  uint64_t fraction = (bits & ((uint64_t{1} << 52) - 1)) << 3;
  if (exponent > 255) {
    // 2^127 and up have no MBF exponent byte: store the largest MBF magnitude.
    exponent = 255;
    fraction = (uint64_t{1} << 55) - 1;
  }
  for (int i = 0; i < 7; ++i) mbf[i] = static_cast<uint8_t>(fraction >> (8 * i));
  mbf[6] &= 0x7F;
  if (bits >> 63) mbf[6] |= 0x80;
  mbf[7] = static_cast<uint8_t>(exponent);
  return 0;
}

int16_t chkdbl(double* value) {
  int e = BinaryExponent(*value);
  if (e < -128 || e > 127) *value = 0.0;
  return 0;
}

int16_t rktonum(double* out, const uint8_t* rk) {
  uint32_t r = byteorder::GetLe32(rk);
  double v;
  // Bit 1 marks a signed integer in the upper 30 bits, bit 0 a division by 100: 495 is 123 * 4 + 3
  // and gives 1.23.
  if (r & 2) {
    v = static_cast<double>(static_cast<int32_t>(r) >> 2);
  } else {
    v = std::bit_cast<double>(static_cast<uint64_t>(r & ~uint32_t{3}) << 32);
  }
  if (r & 1) v /= 100.0;
  *out = v;
  return 0;
}

int16_t flttodbl(double* out, const uint8_t* rk) {
  uint32_t r = byteorder::GetLe32(rk);
  double v;
  if (r & 2) {
    v = static_cast<double>(static_cast<int32_t>(r) >> 2);
  } else {
    int e = static_cast<int>((r >> 20) & 0x7FF);
    if (e == 0) {
      // Zero (and the subnormals, which 30 bits cannot carry) would otherwise gain the
      // hidden bit and read as 2^-1023.
      v = 0.0;
    } else {
      // 1043 is the bias 1023 plus the 20 fraction bits of the high word: for 1.0, 0x100000 *
      // 2^(1023 - 1043) = 1.
      v = std::ldexp(static_cast<double>((r & 0xFFFFC) + 0x100000), e - 1043);
    }
    if (static_cast<int32_t>(r) < 0) v = -v;
  }
  if (r & 1) v /= 100.0;
  *out = v;
  return 0;
}

int16_t dtoa(double value, char* out) {
  char text[platter::kDtoaMax + 16];
  int len = std::snprintf(text, sizeof text, "%.16f", value);
  if (len < 0) len = 0;
  if (len >= static_cast<int>(sizeof text)) len = static_cast<int>(sizeof text) - 1;
  text[len] = 0;
  // Infinity and NaN print without a point and are copied as they are. The trimming stops at the
  // point, so 100 keeps its zeros.
  if (char* point = std::strchr(text, '.')) {
    char* end = text + len;
    while (end > point + 1 && end[-1] == '0') --end;
    if (end == point + 1) --end;
    *end = 0;
  }
  std::memcpy(out, text, std::strlen(text) + 1);
  return 0;
}

int16_t getymd(int16_t* year, int16_t* month, int16_t* day) {
  sysclock::LocalTime now = sysclock::Now();  // the user's local date, not UTC's
  *year = static_cast<int16_t>(now.year);
  *month = static_cast<int16_t>(now.month);
  *day = static_cast<int16_t>(now.day);
  return 0;
}

}  // extern "C"
