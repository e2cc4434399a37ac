// Foreign binary number forms: MBF doubles of LANPLAN sheets, RK numbers of Excel cells,
// the office computer's exponent range, and printing a double without trailing zeros.
#pragma once
#include <cstdint>

extern "C" {

// 8 MBF bytes -> double. Always 0.
int16_t dbltoms(const uint8_t* mbf, double* out);
// double -> 8 MBF bytes (through chkdbl). Always 0.
int16_t dbltolp(const double* in, uint8_t* mbf);
// Sets the double to +0.0 when its binary exponent lies outside -128 to 127. Always 0.
int16_t chkdbl(double* value);
// 4 RK bytes -> double, built from the bit pattern. Always 0.
int16_t rktonum(double* out, const uint8_t* rk);
// 4 RK bytes -> double, computed arithmetically. Always 0.
int16_t flttodbl(double* out, const uint8_t* rk);
// Fixed-point text with 16 decimals, trailing zeros (and a bare point) removed. The text
// has at most kDtoaMax bytes with its NUL. Always 0.
int16_t dtoa(double value, char* out);
// Today's date in local time. Always 0.
int16_t getymd(int16_t* year, int16_t* month, int16_t* day);

}  // extern "C"

namespace platter {

// 309 integer digits of DBL_MAX, sign, point, 16 decimals and NUL.
constexpr int kDtoaMax = 328;


}  // namespace platter
