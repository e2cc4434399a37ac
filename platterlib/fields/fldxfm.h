// Numeric fields of office-computer records: zoned, packed, big-endian binary of 1 to 4
// bytes, the PC's little-endian binary and BCD, to and from doubles (and zoned text).
// Readers end in _im (office computer -> PC), writers in _mi (PC -> office computer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {

// Settings, held process-wide until the next job sets them again.
void sign_init(int16_t plus, int16_t minus);
void lanf_init(int16_t flag);
int16_t fldxfm_init(int16_t codeSet, int16_t check);
int16_t fldxfm_init2(int16_t codeSet, int16_t check, int16_t lock);

// Readers: the result is 8 (the size of the double) or 0 for a bad length.
int16_t u_im(double* out, const uint8_t* field, int16_t n, int16_t decimals);
int16_t p_im(double* out, const uint8_t* field, int16_t n, int16_t decimals);
int16_t u_ic(uint8_t* text, const uint8_t* field, int16_t n);
int16_t b1_im(double* out, const uint8_t* field);
int16_t b2_im(double* out, const uint8_t* field);
int16_t b3_im(double* out, const uint8_t* field);
int16_t b4_im(double* out, const uint8_t* field);
int16_t bi_im(double* out, const uint8_t* field);
int16_t bl_im(double* out, const uint8_t* field);
int16_t i3_im(double* out, const uint8_t* field);
int16_t bcd_im(char* text, const uint8_t* field, int16_t n);

// Writers: the result is the number of bytes written, 0 when the value does not fit
// (the field is then left blank: digit zones, or zero bytes).
int16_t u_mi(uint8_t* field, double value, int16_t n, int16_t decimals, int16_t signFlag);
int16_t p_mi(uint8_t* field, double value, int16_t n, int16_t decimals, int16_t signFlag);
int16_t u_ci(uint8_t* field, const uint8_t* text, int16_t n, int16_t signFlag);
int16_t b1_mi(uint8_t* field, double value);
int16_t b2_mi(uint8_t* field, double value);
int16_t b3_mi(uint8_t* field, double value);
int16_t b4_mi(uint8_t* field, double value);
int16_t bi_mi(uint8_t* field, double value);
int16_t bl_mi(uint8_t* field, double value);
int16_t i3_mi(uint8_t* field, double value);
int16_t bcd_mi(uint8_t* field, const char* text, int16_t n);

// Exact zoned and packed forms (see platter::ZonedDigits and ZonedFromDecimal below):
// readers give the digits and the sign (1, or 0 for a bad length); writers take a decimal's
// sign, integer and fraction digits and give what u_mi / p_mi give.
int16_t u_imx(uint64_t* mag, int16_t* neg, const uint8_t* field, int16_t n);
int16_t p_imx(uint64_t* mag, int16_t* neg, const uint8_t* field, int16_t n);
int16_t u_mix(uint8_t* field, int16_t negative, const char* whole, int16_t wholeLen,
              const char* frac, int16_t fracLen, int16_t n, int16_t decimals, int16_t signFlag);
int16_t p_mix(uint8_t* field, int16_t negative, const char* whole, int16_t wholeLen,
              const char* frac, int16_t fracLen, int16_t n, int16_t decimals, int16_t signFlag);

}  // extern "C"

namespace platter {

// The process-wide settings of the field routines.
struct FieldSettings {
  int16_t codeSet = 0;  // 0 EBCDIC, 1 ASCII
  int16_t lock = 0;
  int16_t check = 0;    // digit check of the readers
  int16_t lanfile = 0;  // positive zoned numbers keep the digit zone
  uint8_t plus = 0;     // the user's sign nibbles; 0 = the code set's
  uint8_t minus = 0;
};

const FieldSettings& CurrentFieldSettings();
void ResetFieldSettings();

// Exact forms of the zoned and packed routines for the text formats: the digits of a
// field as a 64-bit integer (no double, so 16 to 18 digits keep every digit).
//
// Readers: the digits of the field (packed fields of an even n carry n + 1 digits), under
// the same digit check and sign rules as u_im / p_im: a bad digit gives 0 and no sign; a
// minus zone or nibble gives neg even for zero (u_im gives -0.0 there). false for a length
// outside 1 to 18.
struct FieldDigits {
  uint64_t mag = 0;
  bool neg = false;
};
inline bool ZonedDigits(const uint8_t* field, int16_t n, FieldDigits* out) {
  int16_t neg;
  bool ok = u_imx(&out->mag, &neg, field, n) != 0;
  out->neg = neg != 0;
  return ok;
}
inline bool PackedDigits(const uint8_t* field, int16_t n, FieldDigits* out) {
  int16_t neg;
  bool ok = p_imx(&out->mag, &neg, field, n) != 0;
  out->neg = neg != 0;
  return ok;
}

// u_im / p_im compiled for one length and number of decimals, for loops that read the same
// field of many records: the same double bit for bit, under the settings current at each
// call (code set, digit check, sign nibbles). Null where there is no compiled form (more
// than 15 digits, decimals outside 0 to 9, a bad length): u_im / p_im are called there.
using NumberReader = double (*)(const uint8_t* field);
NumberReader ZonedReader(int16_t n, int16_t decimals);
NumberReader PackedReader(int16_t n, int16_t decimals);

// The same readers storing the value in *out and returning 0, for callers that hand the
// reader's answer on as theirs (a call that ends in the reader keeps nothing across it).
using NumberReaderTo = int16_t (*)(double* out, const uint8_t* field);
NumberReaderTo ZonedReaderTo(int16_t n, int16_t decimals);
NumberReaderTo PackedReaderTo(int16_t n, int16_t decimals);
// b1_im, b2_im, b3_im, b4_im, bi_im, bl_im, i3_im in the storing form.
enum class BinaryForm { B1, B2, B3, B4, BI, BL, I3 };
NumberReaderTo BinaryReaderTo(BinaryForm form);

// The same readers over a run of records: the field at `first`, `first + stride`, ... of
// `count` fixed-length records (a block read whole), out[i] the double the NumberReader gives
// for the i-th, bit for bit, under the settings current at the call. The bytes from the first
// field to the end of the last are read (a block of whole records), the gaps between fields
// among them. Where the processor has AVX2, packed fields are read four at a time and the
// divisions by ten of the decimals run four fields an instruction; otherwise the digits are
// summed field by field and the divisions run two at a time, so records no longer wait on
// one another's divisions. Null where ZonedReader / PackedReader is null.
using NumberColumnReader = void (*)(const uint8_t* first, size_t stride, size_t count, double* out);
NumberColumnReader ZonedColumnReader(int16_t n, int16_t decimals);
NumberColumnReader PackedColumnReader(int16_t n, int16_t decimals);

// Whether the column readers take their AVX2 path (the processor has AVX2 and the baseline
// is not forced). ForceFieldBaseline(true) makes them take the baseline path (SSE2) on any
// processor (tests hold the paths against each other); false gives the processor's choice.
bool FieldColumnsUseAvx2();
void ForceFieldBaseline(bool on);

// "%.*f" of (neg ? -1 : 1) * mag / 10^scale with `decimals` places (decimals >= scale; a
// larger scale is cut to decimals by rounding half away from zero). At most
// kDigitsTextMax bytes, no NUL. Returns the length.
constexpr int kDigitsTextMax = 64;
inline int FormatDigits(char* out, uint64_t mag, bool neg, int scale, int decimals) {
  if (decimals < 0) decimals = 0;
  if (scale < 0) scale = 0;
  if (decimals > 19) decimals = 19;
  if (scale > decimals) {
    // Cut to the decimals asked for, half away from zero.
    int drop = scale - decimals;
    if (drop > 20) {
      mag = 0;
    } else {
      unsigned __int128 p = 1;
      for (int i = 0; i < drop; ++i) p *= 10;
      unsigned __int128 q = mag / p, r = mag % p;
      mag = uint64_t(q + (r * 2 >= p ? 1 : 0));
    }
    scale = decimals;
  }
  char digits[48];
  int k = sizeof(digits);
  do {
    digits[--k] = char('0' + mag % 10);
    mag /= 10;
  } while (mag);
  // Zeros after the value's own decimals, then enough in front for "0." forms.
  int extra = decimals - scale;
  while (int(sizeof(digits)) - k <= scale) digits[--k] = '0';
  const int count = int(sizeof(digits)) - k, whole = count - scale;
  int len = 0;
  if (neg) out[len++] = '-';
  std::memcpy(out + len, digits + k, size_t(whole));
  len += whole;
  if (decimals > 0) {
    out[len++] = '.';
    std::memcpy(out + len, digits + k + whole, size_t(scale));
    len += scale;
    std::memset(out + len, '0', size_t(extra));
    len += extra;
  }
  return len;
}

// A number in the text form that atofn reads: blanks (half- and full-width) and white space
// in front, a sign, digits with an optional point; what follows is ignored and the text ends
// at a NUL. No digits at all is zero. `exponent` is set when an exponent follows the digits:
// such texts are read by atofn, not here.
struct DecimalText {
  bool neg = false;
  bool exponent = false;
  const char* whole = nullptr;  // integer digits, leading zeros passed over
  int wholeLen = 0;
  const char* frac = nullptr;   // digits after the point
  int fracLen = 0;
};
inline DecimalText ParseDecimal(const char* text, int16_t n) {
  DecimalText d;
  if (!text || n <= 0) return d;
  const void* nul = std::memchr(text, 0, size_t(n));
  const int len = nul ? int(static_cast<const char*>(nul) - text) : n;
  int i = 0;
  for (;;) {
    if (i < len && text[i] == ' ') {
      ++i;
    } else if (i + 1 < len && (uint8_t(text[i]) == 0x81 || uint8_t(text[i]) == 0x86) &&
               uint8_t(text[i + 1]) == 0x40) {  // the full-width blanks
      i += 2;
    } else {
      break;
    }
  }
  while (i < len && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < len && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  int w0 = i;
  while (i < len && text[i] >= '0' && text[i] <= '9') ++i;
  int w1 = i;
  int f0 = i, f1 = i;
  if (i < len && text[i] == '.') {
    f0 = ++i;
    while (i < len && text[i] >= '0' && text[i] <= '9') ++i;
    f1 = i;
  }
  if (w1 == w0 && f1 == f0) return d;  // no digits: zero
  if (i < len && (text[i] == 'e' || text[i] == 'E')) {
    int j = i + 1;
    if (j < len && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < len && text[j] >= '0' && text[j] <= '9') d.exponent = true;
  }
  while (w0 < w1 && text[w0] == '0') ++w0;
  d.neg = neg;
  d.whole = text + w0;
  d.wholeLen = w1 - w0;
  d.frac = text + f0;
  d.fracLen = f1 - f0;
  return d;
}

// u_mi / p_mi from an exact decimal: the value rounded half away from zero to the decimals,
// the same field and result for every value u_mi / p_mi take exactly.
inline int16_t ZonedFromDecimal(uint8_t* field, const DecimalText& v, int16_t n,
                                int16_t decimals, int16_t signFlag) {
  return u_mix(field, v.neg, v.whole, int16_t(v.wholeLen), v.frac, int16_t(v.fracLen), n,
               decimals, signFlag);
}
inline int16_t PackedFromDecimal(uint8_t* field, const DecimalText& v, int16_t n,
                                 int16_t decimals, int16_t signFlag) {
  return p_mix(field, v.neg, v.whole, int16_t(v.wholeLen), v.frac, int16_t(v.fracLen), n,
               decimals, signFlag);
}

}  // namespace platter
