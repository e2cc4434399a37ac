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

}  // namespace platter
