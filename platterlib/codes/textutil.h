// Text and number helpers for fixed-length, blank-padded Shift-JIS fields, big-endian
// counters and JIS X 0208 <-> Shift-JIS of single characters. Fields are not NUL-ended
// unless a routine says so; every walk steps over a double-byte character whole.
#pragma once
#include <cstdint>

extern "C" {

// Numbers in text fields: leading half- and full-width blanks skipped, then atoi/atol/atof.
int16_t atoin(const char* field, int16_t n);
int32_t atoln(const char* field, int16_t n);
double atofn(const char* field, int16_t n);
// Exactly n characters (zero-padded; ftoan blank-padded) copied without NUL: 0; else -1.
int16_t itoan(char* dst, int16_t value, int16_t n);
int16_t ltoan(char* dst, int32_t value, int16_t n);
int16_t ftoan(char* dst, double value, int16_t n, int16_t decimals);
uint16_t atoxn(const char* text, int16_t n);
// Full-width digits (0x82 0x4F + digit): itoz writes 2 * width bytes, no NUL.
void itoz(char* dst, int32_t value, int16_t width);
int16_t ztoi(const char* field, int16_t n);

// Blanks and case.
int16_t kspc_chk(int32_t first, int32_t second);  // 1 for a full-width blank 8140 / 8640
void spccat(char* field, int16_t n);              // NUL after the text (field holds n + 1)
int16_t nospclen(const char* field, int16_t n);
void nullspc(char* field, int16_t n);             // blanks from the first NUL, NUL at n
void kspcset(char* field, int16_t n);             // n / 2 full-width blanks (+ one 0x20)
void struprn(char* s, int16_t n);
void hantozenn(const char* src, int16_t srclen, char* dst, int16_t dstlen);
void lwd_han2zen(int32_t code, char* out);        // two bytes

// Counters and codes.
uint16_t hhll(const uint8_t* p);
uint32_t hhmmll(const uint8_t* p);
uint32_t ffhhll(const uint8_t* p);
uint16_t swaphl(uint16_t v);
void jis2sjs(uint8_t* first, uint8_t* second);
void sjs2jis(uint8_t* first, uint8_t* second);
void sjtoj(uint8_t* pair);
void jtosj(uint8_t* pair);
void ank2jis(uint8_t c, uint8_t* row, uint8_t* cell);

}  // extern "C"
