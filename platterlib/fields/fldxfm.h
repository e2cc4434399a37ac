// Numeric fields of office-computer records: zoned, packed, big-endian binary of 1 to 4
// bytes, the PC's little-endian binary and BCD, to and from doubles (and zoned text).
// Readers end in _im (office computer -> PC), writers in _mi (PC -> office computer).
#pragma once
#include <cstdint>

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
bool ZonedDigits(const uint8_t* field, int16_t n, FieldDigits* out);
bool PackedDigits(const uint8_t* field, int16_t n, FieldDigits* out);

// "%.*f" of (neg ? -1 : 1) * mag / 10^scale with `decimals` places (decimals >= scale; a
// larger scale is cut to decimals by rounding half away from zero). At most
// kDigitsTextMax bytes, no NUL. Returns the length.
constexpr int kDigitsTextMax = 64;
int FormatDigits(char* out, uint64_t mag, bool neg, int scale, int decimals);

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
DecimalText ParseDecimal(const char* text, int16_t n);

// u_mi / p_mi from an exact decimal: the value rounded half away from zero to the decimals,
// the same field and result for every value u_mi / p_mi take exactly.
int16_t ZonedFromDecimal(uint8_t* field, const DecimalText& v, int16_t n, int16_t decimals,
                         int16_t signFlag);
int16_t PackedFromDecimal(uint8_t* field, const DecimalText& v, int16_t n, int16_t decimals,
                          int16_t signFlag);

}  // namespace platter
