// Prints the project's code page 932 tables for the outside check against Python's codec:
// "D <code> <code point>" for every decoded code and "E <code point> <code>" for every
// encoded character (hex; 0 = unmapped).
#include <cstdio>

#include "common/cp932.h"

int main() {
  for (int b = 0; b < 256; ++b)
    if (!cp932::IsLead(static_cast<uint8_t>(b))) std::printf("D %X %X\n", b, cp932::SingleToUnicode(static_cast<uint8_t>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!cp932::IsLead(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      std::printf("D %X %X\n", lead << 8 | trail,
                  cp932::DoubleToUnicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)));
  }
  for (int u = 1; u < 0x10000; ++u)
    if (u < 0xD800 || u >= 0xE000) std::printf("E %X %X\n", u, cp932::FromUnicode(static_cast<uint16_t>(u)));
  return 0;
}
