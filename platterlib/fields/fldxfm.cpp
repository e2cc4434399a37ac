#include "platterlib/fields/fldxfm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "common/byteorder.h"
#include "platterlib/fields/dblfmt.h"

namespace {

platter::FieldSettings g;

// Zones (high nibble in place) and packed sign nibbles of the current settings.
uint8_t DigitZone() { return g.codeSet ? 0x30 : 0xF0; }
uint8_t PlusZone() { return g.plus ? static_cast<uint8_t>(g.plus << 4) : (g.codeSet ? 0x30 : 0xC0); }
uint8_t MinusZone() { return g.minus ? static_cast<uint8_t>(g.minus << 4) : (g.codeSet ? 0x70 : 0xD0); }
bool IsMinusZone(uint8_t zone) {
  if (g.minus) return zone == static_cast<uint8_t>(g.minus << 4);
  return g.codeSet ? (zone == 0x70 || zone == 0xB0) : zone == 0xD0;
}

uint8_t UnsignedNibble() { return g.codeSet ? 0x3 : 0xF; }
uint8_t PlusNibble() { return g.plus ? g.plus : (g.codeSet ? 0x3 : 0xC); }
uint8_t MinusNibble() { return g.minus ? g.minus : (g.codeSet ? 0x7 : 0xD); }
bool IsMinusNibble(uint8_t nib) {
  if (g.minus) return nib == g.minus;
  return g.codeSet ? (nib == 0x7 || nib == 0xB) : nib == 0xD;
}

bool ZonedByteOk(uint8_t byte, bool last) {
  uint8_t zone = byte & 0xF0;
  if (zone == DigitZone()) return true;
  return last && (zone == PlusZone() || IsMinusZone(zone));
}

bool PackedSignOk(uint8_t nib) { return nib == 0xF || nib == PlusNibble() || IsMinusNibble(nib); }

// The packed sign nibbles of the current settings as bit masks (bit k: nibble k), set again
// by every call that changes the settings, so the readers test a sign with one shift.
struct SignMasks {
  uint16_t minus = 0;      // IsMinusNibble
  uint16_t ok = 0;         // PackedSignOk
  uint16_t minusZone = 0;  // IsMinusZone, bit k for zone k << 4
};
SignMasks MasksOf() {
  SignMasks m;
  for (int k = 0; k < 16; ++k) {
    if (IsMinusNibble(uint8_t(k))) m.minus |= uint16_t(1u << k);
    if (PackedSignOk(uint8_t(k))) m.ok |= uint16_t(1u << k);
    if (IsMinusZone(uint8_t(k << 4))) m.minusZone |= uint16_t(1u << k);
  }
  return m;
}
SignMasks gSigns = MasksOf();
void Settled() { gSigns = MasksOf(); }

constexpr int kMaxDigits = 18;

// A digit nibble's value (modulo 10), and a byte of two digit nibbles as a number 0-99.
constexpr uint8_t kDigit[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5};
struct PairTable {
  uint8_t v[256];
  constexpr PairTable() : v() {
    for (int b = 0; b < 256; ++b) v[b] = uint8_t(kDigit[b >> 4] * 10 + kDigit[b & 0x0F]);
  }
};
constexpr PairTable kPairTable;
constexpr const uint8_t* kPair = kPairTable.v;

// 0-99 as a packed byte (tens in the high nibble).
struct PackTable {
  uint8_t v[100];
  constexpr PackTable() : v() {
    for (int i = 0; i < 100; ++i) v[i] = static_cast<uint8_t>((i / 10) << 4 | (i % 10));
  }
};
constexpr PackTable kPackTable;

// A byte as its two hexadecimal digits, high nibble first.
struct HexPairs {
  char v[256][2];
  constexpr HexPairs() : v() {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      v[b][0] = kHex[b >> 4];
      v[b][1] = kHex[b & 0x0F];
    }
  }
};
constexpr HexPairs kHexPairs;

// -v when neg, by the sign bit alone: the sign of a record's number is as likely either way,
// and a branch on it costs more than the conversion.
inline double WithSign(double v, bool neg) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits ^= static_cast<uint64_t>(neg) << 63;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// One division by ten a decimal, in turn (the value the readers have always given: one
// division by 10^decimals rounds differently for many values).
inline double Scale(double v, int16_t decimals) {
  switch (decimals) {
    case 4: v /= 10.0; [[fallthrough]];
    case 3: v /= 10.0; [[fallthrough]];
    case 2: v /= 10.0; [[fallthrough]];
    case 1: v /= 10.0; [[fallthrough]];
    case 0: return v;
    default:
      for (int i = 0; i < decimals; ++i) v /= 10.0;
      return v;
  }
}

// Values the office computer's numbers cannot hold: not finite, or 2^128 and more.
bool OutOfOfficeRange(double v) { return !std::isfinite(v) || std::fabs(v) >= 0x1p128; }

enum class Sign { None, Plus, Minus };

// |value| scaled by the decimals and rounded half away from zero, as an integer below
// 10^digits; false when it does not fit.
bool ScaledDigits(double value, int16_t decimals, int digits, uint64_t* out) {
  if (OutOfOfficeRange(value)) return false;
  chkdbl(&value);
  double a = std::fabs(value);
  for (int i = 0; i < decimals && std::isfinite(a); ++i) a *= 10.0;
  if (!std::isfinite(a)) return false;
  double whole = std::floor(a);
  if (a - whole >= 0.5) whole += 1.0;  // exact: a - floor(a) loses nothing
  double limit = 1.0;
  for (int i = 0; i < digits; ++i) limit *= 10.0;
  if (whole >= limit) return false;
  *out = static_cast<uint64_t>(whole);
  return true;
}

Sign SignOf(double value, int16_t signFlag) {
  if (!signFlag) return Sign::None;
  return value >= 0.0 || std::isnan(value) ? Sign::Plus : Sign::Minus;
}

// Binary writers: range check, then the low bytes of the two's complement truncated
// toward zero.
bool BinaryValue(double value, double lo, double hi, int64_t* out) {
  if (OutOfOfficeRange(value)) return false;
  chkdbl(&value);
  if (!(value >= lo && value <= hi)) return false;
  *out = static_cast<int64_t>(value);
  return true;
}

int16_t PutBig(uint8_t* field, double value, int size, double lo, double hi) {
  std::memset(field, 0, static_cast<size_t>(size));
  int64_t v;
  if (!BinaryValue(value, lo, hi, &v)) return 0;
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < size; ++i) field[size - 1 - i] = static_cast<uint8_t>(u >> (8 * i));
  return static_cast<int16_t>(size);
}

int16_t PutLittle(uint8_t* field, double value, int size, double lo, double hi) {
  std::memset(field, 0, static_cast<size_t>(size));
  int64_t v;
  if (!BinaryValue(value, lo, hi, &v)) return 0;
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < size; ++i) field[i] = static_cast<uint8_t>(u >> (8 * i));
  return static_cast<int16_t>(size);
}

int HexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

namespace platter {
const FieldSettings& CurrentFieldSettings() { return g; }
void ResetFieldSettings() {
  g = FieldSettings{};
  Settled();
}

}  // namespace platter

namespace {

struct Powers {
  uint64_t p[20];
  constexpr Powers() : p{} {
    p[0] = 1;
    for (int i = 1; i < 20; ++i) p[i] = p[i - 1] * 10;
  }
};
constexpr Powers kPowers;
constexpr const uint64_t* kPow10 = kPowers.p;

// The decimal scaled by `decimals` and rounded half away from zero, below `limit`.
bool DecimalUnits(const platter::DecimalText& v, int decimals, unsigned __int128 limit,
                  uint64_t* out) {
  if (v.wholeLen + decimals > 40) return false;
  // Up to 19 digits after the leading zeros (every field's digits) in 64 bits: the scaled
  // value only grows digit by digit, so the last one tells whether any passed the limit.
  int lead = 0;
  while (lead < v.wholeLen && v.whole[lead] == '0') ++lead;
  if (v.wholeLen - lead + decimals <= 19) {
    uint64_t q = 0;
    for (int i = lead; i < v.wholeLen; ++i) q = q * 10 + unsigned(v.whole[i] - '0');
    const int given = std::min(decimals, v.fracLen);
    for (int i = 0; i < given; ++i) q = q * 10 + unsigned(v.frac[i] - '0');
    q *= kPow10[decimals - given];
    if (decimals < v.fracLen && v.frac[decimals] >= '5') ++q;
    if (q >= limit) return false;
    *out = q;
    return true;
  }
  unsigned __int128 q = 0;
  for (int i = 0; i < v.wholeLen; ++i) {
    q = q * 10 + unsigned(v.whole[i] - '0');
    if (q >= limit) return false;
  }
  for (int i = 0; i < decimals; ++i) {
    q = q * 10 + (i < v.fracLen ? unsigned(v.frac[i] - '0') : 0u);
    if (q >= limit) return false;
  }
  if (decimals < v.fracLen && v.frac[decimals] >= '5') ++q;
  if (q >= limit) return false;
  *out = uint64_t(q);
  return true;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digit words are loaded little-endian");

// The K digits of zoned bytes (at most 8: their low nibbles, 10 to 15 read as 0 to 5 as
// kDigit reads them) as a number, eight lanes at a time: the bytes go to the top of a word so
// the lanes in front are leading zeros, then pairs, fours and eights are summed in place.
template <int K>
[[gnu::always_inline]] inline uint64_t ZonedLanes(const uint8_t* f) {
  static_assert(K >= 1 && K <= 8, "eight digits a word");
  // The K bytes by at most two loads that may overlap (a byte read twice is or-ed with
  // itself), in the top K lanes.
  uint64_t x;
  if constexpr (K == 8) {
    std::memcpy(&x, f, 8);
  } else if constexpr (K >= 4) {
    uint32_t a, b;
    std::memcpy(&a, f, 4);
    std::memcpy(&b, f + (K - 4), 4);
    x = (uint64_t(a) | uint64_t(b) << (8 * (K - 4))) << (8 * (8 - K));
  } else if constexpr (K >= 2) {
    uint16_t a, b;
    std::memcpy(&a, f, 2);
    std::memcpy(&b, f + (K - 2), 2);
    x = (uint64_t(a) | uint64_t(b) << (8 * (K - 2))) << (8 * (8 - K));
  } else {
    x = uint64_t(f[0]) << 56;
  }
  x &= 0x0F0F0F0F0F0F0F0Full;
  x -= (((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull) * 10;  // 10-15 -> 0-5
  x = x * 10 + (x >> 8);  // even lanes: two digits
  return (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
}

// The N digits of a zoned field (at most 15) as a double, through a signed integer.
template <int N>
[[gnu::always_inline]] inline double ZonedBelow2p53(const uint8_t* f) {
  static_assert(N >= 1 && N <= 15, "15 digits at most");
  uint64_t q;
  if constexpr (N == 1) {
    q = kDigit[f[0] & 0x0F];
  } else if constexpr (N <= 8) {
    q = ZonedLanes<N>(f);
  } else if constexpr (N == 9) {
    q = kDigit[f[0] & 0x0F] * 100000000u + ZonedLanes<8>(f + 1);  // one digit needs no lanes
  } else {
    q = ZonedLanes<N - 8>(f) * 100000000u + ZonedLanes<8>(f + (N - 8));
  }
  return static_cast<double>(static_cast<int64_t>(q));
}

// Two bytes of packed digit pairs (the first in the low byte, as a little-endian load gives
// them) as the number 0-9999 that kPair makes of them: the packed readers take four digits a
// look-up. 128 KB of constant data.
struct QuadTable {
  uint16_t v[65536];
  constexpr QuadTable() : v() {
    for (int i = 0; i < 65536; ++i) v[i] = uint16_t(kPair[i & 0xFF] * 100 + kPair[i >> 8]);
  }
};
constexpr QuadTable kQuadTable;

// The 2 * B - 1 digits of a packed field of B bytes (at most 8) as a double, through a
// signed integer (one conversion, no test of the top bit): four digits a look-up.
template <int B>
[[gnu::always_inline]] inline double PackedBelow2p53(const uint8_t* f) {
  static_assert(B >= 1 && B <= 8, "15 digits at most");
  const uint16_t* quad = kQuadTable.v;
  uint64_t q = 0;
  int i = 0;
  for (; i + 2 <= B - 1; i += 2) {
    uint16_t w;
    std::memcpy(&w, f + i, 2);
    q = q * 10000 + quad[w];
  }
  if (i < B - 1) {
    // The last pair and the last digit by one look-up: a tenth of it leaves the sign nibble
    // out (it is the units of the look-up's number).
    uint16_t w;
    std::memcpy(&w, f + i, 2);
    q = q * 1000 + quad[w] / 10u;
  } else {
    q = q * 10 + kDigit[f[B - 1] >> 4];
  }
  return static_cast<double>(static_cast<int64_t>(q));
}

// The decimals of the compiled readers: one division by ten a decimal, as Scale.
template <int D>
inline double ScaleBy(double v) {
  for (int i = 0; i < D; ++i) v /= 10.0;
  return v;
}

// Two zoned bytes (the first in the low byte, as a little-endian load gives them) as the
// number 0-99 their digit nibbles make, 10 to 15 read as 0 to 5 as kDigit reads them. 64 KB of
// constant data; a field's usual bytes (one zone, ten digits) fall in a few lines of it.
struct ZonedPairTable {
  uint8_t v[65536];
  constexpr ZonedPairTable() : v() {
    for (int i = 0; i < 65536; ++i) v[i] = uint8_t(kDigit[i & 0x0F] * 10 + kDigit[(i >> 8) & 0x0F]);
  }
};
constexpr ZonedPairTable kZonedPairTable;

// ZonedBelow2p53's number, two digits a look-up (the compiled readers, one field a call).
template <int N>
[[gnu::always_inline]] inline double ZonedPairs(const uint8_t* f) {
  static_assert(N >= 1 && N <= 15, "15 digits at most");
  uint64_t q = 0;
  int i = 0;
  for (; i + 2 <= N; i += 2) {
    uint16_t w;
    std::memcpy(&w, f + i, 2);
    q = q * 100 + kZonedPairTable.v[w];
  }
  if (i < N) q = q * 10 + kDigit[f[i] & 0x0F];
  return static_cast<double>(static_cast<int64_t>(q));
}

// The digits of a zoned field, unchecked, scaled and signed.
template <int N, int D>
[[gnu::always_inline]] inline double ZonedPlain(const uint8_t* f) {
  const double v = ScaleBy<D>(ZonedPairs<N>(f));
  return WithSign(v, gSigns.minusZone >> (f[N - 1] >> 4) & 1);
}

// The checked reading of a compiled zoned reader, kept out of line so the readers save
// nothing for it.
[[gnu::noinline, gnu::cold]] double CheckedZoned(const uint8_t* f, int16_t n, int16_t decimals) {
  double v;
  u_im(&v, f, n, decimals);
  return v;
}
[[gnu::noinline, gnu::cold]] int16_t CheckedZonedTo(double* out, const uint8_t* f, int16_t n,
                                                    int16_t decimals) {
  *out = CheckedZoned(f, n, decimals);
  return 0;
}

template <int N, int D>
double ZonedValue(const uint8_t* f) {
  if (g.check) [[unlikely]]
    return CheckedZoned(f, N, D);
  return ZonedPlain<N, D>(f);
}

// ZonedValue stored.
template <int N, int D>
int16_t ZonedTo(double* out, const uint8_t* f) {
  if (g.check) [[unlikely]]
    return CheckedZonedTo(out, f, N, D);
  *out = ZonedPlain<N, D>(f);
  return 0;
}

template <int B, int D>
double PackedValue(const uint8_t* f) {
  const uint8_t sign = f[B - 1] & 0x0F;
  if (g.check && !(gSigns.ok >> sign & 1)) [[unlikely]]
    return 0.0;
  const double v = ScaleBy<D>(PackedBelow2p53<B>(f));
  return WithSign(v, gSigns.minus >> sign & 1);
}

constexpr int kReaderDecimals = 10;  // 0 to 9

template <int N, int... D>
constexpr std::array<platter::NumberReader, kReaderDecimals> ZonedRow(std::integer_sequence<int, D...>) {
  return {&ZonedValue<N, D>...};
}
template <int... N>
constexpr std::array<std::array<platter::NumberReader, kReaderDecimals>, 15> ZonedRows(
    std::integer_sequence<int, N...>) {
  return {ZonedRow<N + 1>(std::make_integer_sequence<int, kReaderDecimals>())...};
}
template <int B, int... D>
constexpr std::array<platter::NumberReader, kReaderDecimals> PackedRow(std::integer_sequence<int, D...>) {
  return {&PackedValue<B, D>...};
}
template <int... B>
constexpr std::array<std::array<platter::NumberReader, kReaderDecimals>, 8> PackedRows(
    std::integer_sequence<int, B...>) {
  return {PackedRow<B + 1>(std::make_integer_sequence<int, kReaderDecimals>())...};
}
// [digits - 1][decimals] and [bytes - 1][decimals].
constexpr auto kZonedReaders = ZonedRows(std::make_integer_sequence<int, 15>());
constexpr auto kPackedReaders = PackedRows(std::make_integer_sequence<int, 8>());

// The readers storing their value: the same rows.
template <double (*Read)(const uint8_t*)>
int16_t ValueTo(double* out, const uint8_t* f) {
  *out = Read(f);
  return 0;
}
template <int N, int... D>
constexpr std::array<platter::NumberReaderTo, kReaderDecimals> ZonedToRow(std::integer_sequence<int, D...>) {
  return {&ZonedTo<N, D>...};
}
template <int... N>
constexpr std::array<std::array<platter::NumberReaderTo, kReaderDecimals>, 15> ZonedToRows(
    std::integer_sequence<int, N...>) {
  return {ZonedToRow<N + 1>(std::make_integer_sequence<int, kReaderDecimals>())...};
}
template <int B, int... D>
constexpr std::array<platter::NumberReaderTo, kReaderDecimals> PackedToRow(std::integer_sequence<int, D...>) {
  return {&ValueTo<&PackedValue<B, D>>...};
}
template <int... B>
constexpr std::array<std::array<platter::NumberReaderTo, kReaderDecimals>, 8> PackedToRows(
    std::integer_sequence<int, B...>) {
  return {PackedToRow<B + 1>(std::make_integer_sequence<int, kReaderDecimals>())...};
}
constexpr auto kZonedReadersTo = ZonedToRows(std::make_integer_sequence<int, 15>());
constexpr auto kPackedReadersTo = PackedToRows(std::make_integer_sequence<int, 8>());

// The column readers: the digits of each field summed and signed as the readers sum them, then
// the decimals' divisions over the whole run. A division by ten is correctly rounded in any
// lane, and in round-to-nearest (the mode these routines run in) -x / 10 is -(x / 10), so
// signing before the divisions gives the readers' bits.
#if defined(__x86_64__) || defined(_M_X64)
#define FLDXFM_X86 1
#else
#define FLDXFM_X86 0
#endif

bool CpuHasAvx2() {
#if FLDXFM_X86 && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
// The column readers' four-at-a-time path (AVX2), or the baseline's.
bool gColumnVector = CpuHasAvx2();

// Each value divided by ten D times in turn, two values an instruction (SSE2 is part of every
// x86-64 processor).
template <int D>
void ScaleRunBase(double* v, size_t n) {
  size_t i = 0;
#if FLDXFM_X86
  const __m128d ten = _mm_set1_pd(10.0);
  for (; i + 2 <= n; i += 2) {
    __m128d x = _mm_loadu_pd(v + i);
    for (int k = 0; k < D; ++k) x = _mm_div_pd(x, ten);
    _mm_storeu_pd(v + i, x);
  }
#endif
  for (; i < n; ++i) v[i] = ScaleBy<D>(v[i]);
}

#if FLDXFM_X86
// The same four values an instruction, for processors with AVX2 (the caller checks).
template <int D>
__attribute__((target("avx"))) void ScaleRunAvx(double* v, size_t n) {
  size_t i = 0;
  const __m256d ten = _mm256_set1_pd(10.0);
  for (; i + 4 <= n; i += 4) {
    __m256d x = _mm256_loadu_pd(v + i);
    for (int k = 0; k < D; ++k) x = _mm256_div_pd(x, ten);
    _mm256_storeu_pd(v + i, x);
  }
  for (; i < n; ++i) v[i] = ScaleBy<D>(v[i]);
}
#endif

template <int D>
inline void ScaleRun(double* v, size_t n) {
  if constexpr (D > 0) {
#if FLDXFM_X86
    if (gColumnVector) {
      ScaleRunAvx<D>(v, n);
      return;
    }
#endif
    ScaleRunBase<D>(v, n);
  }
}

template <int N, int D>
void ZonedColumn(const uint8_t* f, size_t stride, size_t count, double* out) {
  if (g.check) [[unlikely]] {
    for (size_t i = 0; i < count; ++i, f += stride) out[i] = ZonedValue<N, D>(f);
    return;
  }
  const uint16_t minus = gSigns.minusZone;
  for (size_t i = 0; i < count; ++i, f += stride)
    out[i] = WithSign(ZonedBelow2p53<N>(f), minus >> (f[N - 1] >> 4) & 1);
  ScaleRun<D>(out, count);
}

#if FLDXFM_X86
// Four packed fields of B bytes a step (AVX2): each field's eight bytes from its start in a
// 64-bit lane, the nibbles split and taken modulo 10 as kDigit takes them, the digit pairs
// (byte value 0-99) moved to the top of the lane so the bytes past the field fall out and
// zeros come in front, then summed in place: pairs of pairs, fours, eights, the last digit
// after them; the integer to a double (below 2^52: by its bits), the divisions, the sign.
// Fields whose eight bytes would reach past the last field's end are left to the caller:
// the result is how many fields were done.
// One form a length; the decimals (0 to 9) are counted at run time, a short loop for four
// fields.
template <int B>
__attribute__((target("avx2"))) size_t PackedRunAvx2(const uint8_t* f, size_t stride, size_t count,
                                                     double* out, int decimals, uint16_t minusMask) {
  static_assert(B >= 1 && B <= 8, "15 digits at most");
  // Field i may be read whole (eight bytes) while i * stride + 8 <= (count - 1) * stride + B.
  if (count < 4) return 0;
  const size_t end = (count - 1) * stride + B;
  size_t done = 0;
  const __m256i low4 = _mm256_set1_epi8(0x0F), nine = _mm256_set1_epi8(9), ten8 = _mm256_set1_epi8(10);
  const __m256i byPair = _mm256_set1_epi16(0x0164);  // bytes 100, 1
  const __m256i byFour = _mm256_set1_epi32(0x00012710);  // words 10000, 1
  const __m256i byEight = _mm256_set1_epi64x(100000000);
  const __m256i byte0 = _mm256_set1_epi64x(0xFF), nib0 = _mm256_set1_epi64x(0x0F), one = _mm256_set1_epi64x(1);
  const __m256i exp52 = _mm256_set1_epi64x(0x4330000000000000);
  const __m256d two52 = _mm256_castsi256_pd(exp52), ten = _mm256_set1_pd(10.0);
  const __m256i minus = _mm256_set1_epi64x(minusMask);
  for (; done + 4 <= count && (done + 3) * stride + 8 <= end; done += 4) {
    const uint8_t* p = f + done * stride;
    uint64_t w0, w1, w2, w3;
    std::memcpy(&w0, p, 8);
    std::memcpy(&w1, p + stride, 8);
    std::memcpy(&w2, p + 2 * stride, 8);
    std::memcpy(&w3, p + 3 * stride, 8);
    const __m256i x = _mm256_set_epi64x(int64_t(w3), int64_t(w2), int64_t(w1), int64_t(w0));
    __m256i lo = _mm256_and_si256(x, low4);
    __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), low4);
    lo = _mm256_sub_epi8(lo, _mm256_and_si256(_mm256_cmpgt_epi8(lo, nine), ten8));
    hi = _mm256_sub_epi8(hi, _mm256_and_si256(_mm256_cmpgt_epi8(hi, nine), ten8));
    const __m256i hi2 = _mm256_add_epi8(hi, hi);
    const __m256i pairs = _mm256_add_epi8(_mm256_add_epi8(_mm256_slli_epi16(hi, 3), hi2), lo);
    // The B - 1 bytes of pairs to the top of the lane (the last byte and what follows out).
    const __m256i top = _mm256_slli_epi64(pairs, 8 * (9 - B));
    const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(top, byPair), byFour);
    const __m256i eights = _mm256_add_epi64(_mm256_mul_epu32(fours, byEight), _mm256_srli_epi64(fours, 32));
    const __m256i last = _mm256_and_si256(_mm256_srli_epi64(hi, 8 * (B - 1)), byte0);
    const __m256i q = _mm256_add_epi64(
        _mm256_add_epi64(_mm256_slli_epi64(eights, 3), _mm256_add_epi64(eights, eights)), last);
    __m256d v = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(q, exp52)), two52);
    for (int k = 0; k < decimals; ++k) v = _mm256_div_pd(v, ten);
    const __m256i sign = _mm256_and_si256(_mm256_srli_epi64(x, 8 * (B - 1)), nib0);
    const __m256i neg = _mm256_slli_epi64(_mm256_and_si256(_mm256_srlv_epi64(minus, sign), one), 63);
    _mm256_storeu_pd(out + done, _mm256_xor_pd(v, _mm256_castsi256_pd(neg)));
  }
  return done;
}
#endif

template <int B, int D>
void PackedColumn(const uint8_t* f, size_t stride, size_t count, double* out) {
  if (g.check) [[unlikely]] {
    for (size_t i = 0; i < count; ++i, f += stride) out[i] = PackedValue<B, D>(f);
    return;
  }
  const uint16_t minus = gSigns.minus;
#if FLDXFM_X86
  if (gColumnVector) {
    const size_t done = PackedRunAvx2<B>(f, stride, count, out, D, minus);
    for (size_t i = done; i < count; ++i) {
      const uint8_t* p = f + i * stride;
      out[i] = WithSign(ScaleBy<D>(PackedBelow2p53<B>(p)), minus >> (p[B - 1] & 0x0F) & 1);
    }
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i, f += stride)
    out[i] = WithSign(PackedBelow2p53<B>(f), minus >> (f[B - 1] & 0x0F) & 1);
  ScaleRun<D>(out, count);
}

template <int N, int... D>
constexpr std::array<platter::NumberColumnReader, kReaderDecimals> ZonedColumnRow(std::integer_sequence<int, D...>) {
  return {&ZonedColumn<N, D>...};
}
template <int... N>
constexpr std::array<std::array<platter::NumberColumnReader, kReaderDecimals>, 15> ZonedColumnRows(
    std::integer_sequence<int, N...>) {
  return {ZonedColumnRow<N + 1>(std::make_integer_sequence<int, kReaderDecimals>())...};
}
template <int B, int... D>
constexpr std::array<platter::NumberColumnReader, kReaderDecimals> PackedColumnRow(std::integer_sequence<int, D...>) {
  return {&PackedColumn<B, D>...};
}
template <int... B>
constexpr std::array<std::array<platter::NumberColumnReader, kReaderDecimals>, 8> PackedColumnRows(
    std::integer_sequence<int, B...>) {
  return {PackedColumnRow<B + 1>(std::make_integer_sequence<int, kReaderDecimals>())...};
}
constexpr auto kZonedColumns = ZonedColumnRows(std::make_integer_sequence<int, 15>());
constexpr auto kPackedColumns = PackedColumnRows(std::make_integer_sequence<int, 8>());

unsigned __int128 Pow10(int n) {
  if (n >= 0 && n <= 19) return kPow10[n];
  unsigned __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

}  // namespace

namespace platter {

NumberReader ZonedReader(int16_t n, int16_t decimals) {
  if (n < 1 || n > 15 || decimals < 0 || decimals >= kReaderDecimals) return nullptr;
  return kZonedReaders[size_t(n - 1)][size_t(decimals)];
}

NumberReader PackedReader(int16_t n, int16_t decimals) {
  if (n < 1 || n > 15 || decimals < 0 || decimals >= kReaderDecimals) return nullptr;
  return kPackedReaders[size_t(n / 2)][size_t(decimals)];
}

NumberReaderTo ZonedReaderTo(int16_t n, int16_t decimals) {
  if (n < 1 || n > 15 || decimals < 0 || decimals >= kReaderDecimals) return nullptr;
  return kZonedReadersTo[size_t(n - 1)][size_t(decimals)];
}

NumberReaderTo PackedReaderTo(int16_t n, int16_t decimals) {
  if (n < 1 || n > 15 || decimals < 0 || decimals >= kReaderDecimals) return nullptr;
  return kPackedReadersTo[size_t(n / 2)][size_t(decimals)];
}

NumberColumnReader ZonedColumnReader(int16_t n, int16_t decimals) {
  if (n < 1 || n > 15 || decimals < 0 || decimals >= kReaderDecimals) return nullptr;
  return kZonedColumns[size_t(n - 1)][size_t(decimals)];
}

NumberColumnReader PackedColumnReader(int16_t n, int16_t decimals) {
  if (n < 1 || n > 15 || decimals < 0 || decimals >= kReaderDecimals) return nullptr;
  return kPackedColumns[size_t(n / 2)][size_t(decimals)];
}

bool FieldColumnsUseAvx2() { return gColumnVector; }
void ForceFieldBaseline(bool on) { gColumnVector = !on && CpuHasAvx2(); }

}  // namespace platter

extern "C" {

int16_t u_imx(uint64_t* mag, int16_t* neg, const uint8_t* field, int16_t n) {
  *mag = 0;
  *neg = 0;
  if (n < 1 || n > kMaxDigits) return 0;
  if (g.check)
    for (int i = 0; i < n; ++i)
      if (!ZonedByteOk(field[i], i == n - 1)) return 1;
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + kDigit[field[i] & 0x0F];
  *mag = v;
  *neg = IsMinusZone(field[n - 1] & 0xF0) ? 1 : 0;
  return 1;
}

int16_t p_imx(uint64_t* mag, int16_t* neg, const uint8_t* field, int16_t n) {
  *mag = 0;
  *neg = 0;
  if (n < 1 || n > kMaxDigits) return 0;
  int bytes = n / 2 + 1;
  uint8_t sign = field[bytes - 1] & 0x0F;
  if (g.check && !PackedSignOk(sign)) return 1;
  uint64_t v = 0;  // at most 19 digits: below 2^64
  for (int i = 0; i < bytes - 1; ++i) v = v * 100 + kPair[field[i]];
  v = v * 10 + kDigit[field[bytes - 1] >> 4];
  *mag = v;
  *neg = IsMinusNibble(sign) ? 1 : 0;
  return 1;
}

int16_t u_mix(uint8_t* field, int16_t negative, const char* whole, int16_t wholeLen,
              const char* frac, int16_t fracLen, int16_t n, int16_t decimals, int16_t signFlag) {
  platter::DecimalText v;
  v.neg = negative != 0;
  v.whole = whole;
  v.wholeLen = wholeLen;
  v.frac = frac;
  v.fracLen = fracLen;
  if (n < 1) return 0;
  std::memset(field, DigitZone(), static_cast<size_t>(n));
  if (n > kMaxDigits || decimals < 0) return 0;
  uint64_t q;
  if (!DecimalUnits(v, decimals, Pow10(n), &q)) return 0;
  Sign sign = !signFlag ? Sign::None : (v.neg && q ? Sign::Minus : Sign::Plus);
  // Two digits a step (q is below 10^n).
  for (int i = n - 1; q && i >= 0; i -= 2) {
    const unsigned r = static_cast<unsigned>(q % 100);
    q /= 100;
    field[i] |= static_cast<uint8_t>(r % 10);
    if (i > 0) field[i - 1] |= static_cast<uint8_t>(r / 10);
  }
  uint8_t& last = field[n - 1];
  if (sign == Sign::Plus && !g.lanfile) last = (last & 0x0F) | PlusZone();
  if (sign == Sign::Minus) last = (last & 0x0F) | MinusZone();
  return n;
}

int16_t p_mix(uint8_t* field, int16_t negative, const char* whole, int16_t wholeLen,
              const char* frac, int16_t fracLen, int16_t n, int16_t decimals, int16_t signFlag) {
  platter::DecimalText v;
  v.neg = negative != 0;
  v.whole = whole;
  v.wholeLen = wholeLen;
  v.frac = frac;
  v.fracLen = fracLen;
  if (n < 1) return 0;
  int digits = n | 1;
  int bytes = digits / 2 + 1;
  std::memset(field, 0, static_cast<size_t>(bytes));
  if (n > kMaxDigits || decimals < 0) return 0;
  uint64_t q;
  if (!DecimalUnits(v, decimals, Pow10(digits), &q)) return 0;
  Sign sign = !signFlag ? Sign::None : (v.neg && q ? Sign::Minus : Sign::Plus);
  // digits is odd: the last byte's high nibble, then a pair of digits a byte (q is below
  // 10^digits).
  field[bytes - 1] = static_cast<uint8_t>((q % 10) << 4);
  q /= 10;
  for (int j = bytes - 2; q && j >= 0; --j) {
    field[j] = kPackTable.v[q % 100];
    q /= 100;
  }
  uint8_t nib = sign == Sign::Plus ? PlusNibble() : sign == Sign::Minus ? MinusNibble() : UnsignedNibble();
  field[bytes - 1] = (field[bytes - 1] & 0xF0) | nib;
  return static_cast<int16_t>(bytes);
}

}  // extern "C"

extern "C" {

void sign_init(int16_t plus, int16_t minus) {
  g.plus = plus >= 0 && plus < 16 ? static_cast<uint8_t>(plus) : 0;
  g.minus = minus >= 0 && minus < 16 ? static_cast<uint8_t>(minus) : 0;
  Settled();
}

void lanf_init(int16_t flag) { g.lanfile = flag == 1 ? 1 : 0; }

int16_t fldxfm_init(int16_t codeSet, int16_t check) {
  if (g.lock) return 0;
  if (codeSet != 0 && codeSet != 1) return -1;
  g.codeSet = codeSet;
  if (check >= 0) g.check = check;
  Settled();
  return 0;
}

int16_t fldxfm_init2(int16_t codeSet, int16_t check, int16_t lock) {
  g.lock = lock;
  if (codeSet != 0 && codeSet != 1) return -1;
  g.codeSet = codeSet;
  if (check >= 0) g.check = check;
  Settled();
  return 0;
}

int16_t u_im(double* out, const uint8_t* field, int16_t n, int16_t decimals) {
  *out = 0.0;
  if (n < 1 || n > kMaxDigits) return 0;
  if (g.check)
    for (int i = 0; i < n; ++i)
      if (!ZonedByteOk(field[i], i == n - 1)) return 8;
  double v;
  // Below 2^53 (15 digits) every step of the double sum is exact: the integer gives the same
  // value; a straight-line sum for each length.
  switch (n) {
    case 1: v = ZonedBelow2p53<1>(field); break;
    case 2: v = ZonedBelow2p53<2>(field); break;
    case 3: v = ZonedBelow2p53<3>(field); break;
    case 4: v = ZonedBelow2p53<4>(field); break;
    case 5: v = ZonedBelow2p53<5>(field); break;
    case 6: v = ZonedBelow2p53<6>(field); break;
    case 7: v = ZonedBelow2p53<7>(field); break;
    case 8: v = ZonedBelow2p53<8>(field); break;
    case 9: v = ZonedBelow2p53<9>(field); break;
    case 10: v = ZonedBelow2p53<10>(field); break;
    case 11: v = ZonedBelow2p53<11>(field); break;
    case 12: v = ZonedBelow2p53<12>(field); break;
    case 13: v = ZonedBelow2p53<13>(field); break;
    case 14: v = ZonedBelow2p53<14>(field); break;
    case 15: v = ZonedBelow2p53<15>(field); break;
    default:
      v = 0.0;
      for (int i = 0; i < n; ++i) v = v * 10.0 + kDigit[field[i] & 0x0F];
  }
  v = Scale(v, decimals);
  *out = WithSign(v, gSigns.minusZone >> (field[n - 1] >> 4) & 1);
  return 8;
}

int16_t p_im(double* out, const uint8_t* field, int16_t n, int16_t decimals) {
  *out = 0.0;
  if (n < 1 || n > kMaxDigits) return 0;
  const int bytes = n / 2 + 1;
  const uint8_t sign = field[bytes - 1] & 0x0F;
  if (g.check && !(gSigns.ok >> sign & 1)) return 8;
  double v;
  // Up to 15 digits (8 bytes) the digits are summed as an integer, exact below 2^53 as the
  // double sum is; a straight-line sum for each length.
  switch (bytes) {
    case 1: v = PackedBelow2p53<1>(field); break;
    case 2: v = PackedBelow2p53<2>(field); break;
    case 3: v = PackedBelow2p53<3>(field); break;
    case 4: v = PackedBelow2p53<4>(field); break;
    case 5: v = PackedBelow2p53<5>(field); break;
    case 6: v = PackedBelow2p53<6>(field); break;
    case 7: v = PackedBelow2p53<7>(field); break;
    case 8: v = PackedBelow2p53<8>(field); break;
    default:
      v = 0.0;
      for (int i = 0; i < bytes; ++i) {
        v = v * 10.0 + kDigit[field[i] >> 4];
        if (i < bytes - 1) v = v * 10.0 + kDigit[field[i] & 0x0F];
      }
  }
  v = Scale(v, decimals);
  *out = WithSign(v, gSigns.minus >> sign & 1);
  return 8;
}

int16_t u_ic(uint8_t* text, const uint8_t* field, int16_t n) {
  if (n < 1) return 0;
  std::memset(text, 0x30, static_cast<size_t>(n));
  if (n > kMaxDigits) return 0;
  for (int i = 0; i < n; ++i) {
    if (g.check && !ZonedByteOk(field[i], i == n - 1)) {
      std::memset(text, 0x30, static_cast<size_t>(n));
      return n;
    }
    uint8_t digit = (field[i] & 0x0F) % 10;
    text[i] = digit | (IsMinusZone(field[i] & 0xF0) ? 0x70 : 0x30);
  }
  return n;
}

int16_t b1_im(double* out, const uint8_t* f) {
  *out = static_cast<int8_t>(f[0]);
  return 8;
}
int16_t b2_im(double* out, const uint8_t* f) {
  *out = static_cast<int16_t>(byteorder::GetBe16(f));
  return 8;
}
int16_t b3_im(double* out, const uint8_t* f) {
  *out = static_cast<double>(byteorder::GetBe24(f));
  return 8;
}
int16_t b4_im(double* out, const uint8_t* f) {
  *out = static_cast<int32_t>(byteorder::GetBe32(f));
  return 8;
}
int16_t bi_im(double* out, const uint8_t* f) {
  *out = static_cast<int16_t>(byteorder::GetLe16(f));
  return 8;
}
int16_t bl_im(double* out, const uint8_t* f) {
  *out = static_cast<int32_t>(byteorder::GetLe32(f));
  return 8;
}
int16_t i3_im(double* out, const uint8_t* f) {
  *out = static_cast<double>(byteorder::GetLe24(f));
  return 8;
}

int16_t bcd_im(char* text, const uint8_t* field, int16_t n) {
  if (n < 1 || n > 256) return 0;
  for (int i = 0; i < n; ++i) std::memcpy(text + 2 * i, kHexPairs.v[field[i]], 2);
  return static_cast<int16_t>(2 * n);
}

int16_t u_mi(uint8_t* field, double value, int16_t n, int16_t decimals, int16_t signFlag) {
  if (n < 1) return 0;
  std::memset(field, DigitZone(), static_cast<size_t>(n));
  if (n > kMaxDigits) return 0;
  Sign sign = SignOf(value, signFlag);
  uint64_t q;
  if (!ScaledDigits(value, decimals, n, &q)) return 0;
  if (q == 0 && sign == Sign::Minus) sign = Sign::Plus;  // no negative zero: -0.4 is 0
  for (int i = n - 1; i >= 0 && q; --i, q /= 10) field[i] |= static_cast<uint8_t>(q % 10);
  uint8_t& last = field[n - 1];
  if (sign == Sign::Plus && !g.lanfile) last = (last & 0x0F) | PlusZone();
  if (sign == Sign::Minus) last = (last & 0x0F) | MinusZone();
  return n;
}

int16_t p_mi(uint8_t* field, double value, int16_t n, int16_t decimals, int16_t signFlag) {
  if (n < 1) return 0;
  int digits = n | 1;  // the field always holds an odd number of digits
  int bytes = digits / 2 + 1;
  std::memset(field, 0, static_cast<size_t>(bytes));
  if (n > kMaxDigits) return 0;
  Sign sign = SignOf(value, signFlag);
  uint64_t q;
  if (!ScaledDigits(value, decimals, digits, &q)) return 0;
  if (q == 0 && sign == Sign::Minus) sign = Sign::Plus;
  for (int i = digits - 1; i >= 0 && q; --i, q /= 10) {
    uint8_t d = static_cast<uint8_t>(q % 10);
    field[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(d << 4) : d;
  }
  uint8_t nib = sign == Sign::Plus ? PlusNibble() : sign == Sign::Minus ? MinusNibble() : UnsignedNibble();
  field[bytes - 1] = (field[bytes - 1] & 0xF0) | nib;
  return static_cast<int16_t>(bytes);
}

int16_t u_ci(uint8_t* field, const uint8_t* text, int16_t n, int16_t signFlag) {
  if (n < 1) return 0;
  std::memset(field, DigitZone(), static_cast<size_t>(n));
  if (n > kMaxDigits) return 0;
  for (int i = 0; i < n; ++i) {
    uint8_t zone = text[i] & 0xF0;
    bool ok = i < n - 1 ? zone == 0x30
                        : (zone == 0x30 || zone == 0x70 || zone == 0xC0 || zone == 0xD0 || zone == 0xF0);
    if (!ok) {
      std::memset(field, DigitZone(), static_cast<size_t>(n));
      return n;
    }
    field[i] = (text[i] & 0x0F) | DigitZone();
  }
  uint8_t lastZone = text[n - 1] & 0xF0;
  uint8_t& last = field[n - 1];
  if (lastZone == 0x70 || lastZone == 0xD0)
    last = (last & 0x0F) | MinusZone();
  else if (signFlag && !g.lanfile)
    last = (last & 0x0F) | PlusZone();
  return n;
}

int16_t b1_mi(uint8_t* f, double v) { return PutBig(f, v, 1, -128.0, 127.0); }
int16_t b2_mi(uint8_t* f, double v) { return PutBig(f, v, 2, -32768.0, 32767.0); }
// The 3-byte fields are read back unsigned, so every value up to 16,777,215 is stored as it
// reads back; negative values keep their two's complement form.
int16_t b3_mi(uint8_t* f, double v) { return PutBig(f, v, 3, -8388608.0, 16777215.0); }
int16_t b4_mi(uint8_t* f, double v) { return PutBig(f, v, 4, -2147483648.0, 2147483647.0); }
int16_t bi_mi(uint8_t* f, double v) { return PutLittle(f, v, 2, -32768.0, 32767.0); }
int16_t bl_mi(uint8_t* f, double v) { return PutLittle(f, v, 4, -2147483648.0, 2147483647.0); }
int16_t i3_mi(uint8_t* f, double v) { return PutLittle(f, v, 3, -8388608.0, 16777215.0); }

int16_t bcd_mi(uint8_t* field, const char* text, int16_t n) {
  if (n < 1) return 0;
  int bytes = n / 2;
  if (bytes == 0) return 0;
  std::memset(field, 0, static_cast<size_t>(bytes));
  // An odd last character has no byte of its own and is left out.
  for (int i = 0; i < 2 * bytes; ++i) {
    int d = HexNibble(text[i]);
    if (d < 0) continue;
    field[i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(d << 4) : static_cast<uint8_t>(d);
  }
  return static_cast<int16_t>(bytes);
}

}  // extern "C"

namespace {

template <int16_t (*F)(double*, const uint8_t*)>
int16_t BinaryTo(double* out, const uint8_t* f) {
  F(out, f);
  return 0;
}

}  // namespace

namespace platter {

NumberReaderTo BinaryReaderTo(BinaryForm form) {
  switch (form) {
    case BinaryForm::B1: return BinaryTo<b1_im>;
    case BinaryForm::B2: return BinaryTo<b2_im>;
    case BinaryForm::B3: return BinaryTo<b3_im>;
    case BinaryForm::B4: return BinaryTo<b4_im>;
    case BinaryForm::BI: return BinaryTo<bi_im>;
    case BinaryForm::BL: return BinaryTo<bl_im>;
    case BinaryForm::I3: return BinaryTo<i3_im>;
  }
  return nullptr;
}

}  // namespace platter
