// The picture formatter of the tool prints: a number laid into a picture of '#', ',', '/',
// ':' and '.', and its reading back.
#pragma once
#include <cstdint>

namespace picture {

constexpr uint32_t kBlankWhenZero = 1, kZeroFill = 2;

// The result lives in a static 80-byte buffer until the next call (the picture itself is
// returned when it is 80 characters or longer, or when the value does not fit).
const char* FormatPicture(const char* picture, double value, uint32_t flags);
// 0 when the value fitted, 1 when it did not or the picture was too long.
int FormatPictureStatus(const char* picture, double value, uint32_t flags);
// FormatPicture without its leading blanks.
const char* FormatPictureTrim(const char* picture, double value, uint32_t flags);
double ParsePictureNumber(const char* text);

}  // namespace picture
