// The lines of the dump view.
#include "app/tools/core/dumpview.h"

#include <cstdio>

#include "platterlib/codes/ebcdic.h"

namespace dumpview {

// Builds the text of a hexadecimal dump: PcBlock picks which bytes of a file to show, and Line
// turns up to sixteen of them into a row whose columns stand under these two headings.
const char kHeading[] =
    "           +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F | 0123456789ABCDEF |";
const char kRule[] =
    "ADDRESS  +-------------------------------------------------+------------------+";

std::string Line(uint32_t address, const uint8_t* bytes, int n, bool ebcdic) {
  if (n < 0) n = 0;
  if (n > 16) n = 16;
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%08X |", unsigned(address));
  std::string s = buf;
  for (int i = 0; i < 16; ++i) {
    if (i < n) {
      std::snprintf(buf, sizeof(buf), " %02X", unsigned(bytes[i]));
      s += buf;
    } else {
      s += "   ";
    }
  }
  s += " | ";
  for (int i = 0; i < 16; ++i) {
    if (i >= n) {
      s += ' ';
      continue;
    }
    uint8_t c = ebcdic ? i_a(bytes[i]) : bytes[i];
    // Shift-JIS lead bytes come out as '.', so none of them can join with the next column into one
    // wide character.
    s += (c >= 0x20 && c <= 0x7F) || (c >= 0xA0 && c <= 0xDF) ? char(c) : '.';
  }
  s += " |";
  return s;
}

Block PcBlock(uint64_t fileSize, int32_t recordLength, int32_t index) {
  int64_t n = recordLength;
  bool whole = n <= 0;
  if (whole) n = int64_t(fileSize);
  if (n > kMaxBlockBytes) n = kMaxBlockBytes;
  Block b{0, 0, index < 0 ? 0 : index, 0};
  if (n == 0) return b;  // an empty file: the heading rows alone
  int64_t count = int64_t(fileSize) / n;
  if (b.index > count) b.index = int32_t(count);
  b.offset = int64_t(b.index) * n;
  // With 1000 bytes and records of 256, count is 3, so index 3 gives offset 768 and length 1000 %
  // 256 = 232.
  b.length = int32_t(b.index == count ? int64_t(fileSize) % n : n);
  if (whole) b.base = b.offset;
  return b;
}

}  // namespace dumpview
