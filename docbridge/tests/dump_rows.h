// A ruled row built byte by byte at the record's documented offsets, and its dump.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dumprows {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

constexpr size_t kKei = 604, kMoji = 9604;

// Head keywords "\lpc" 20 and "\yhkl" 3000; a pattern cell, a span with text, an empty cell,
// a "\kf" span without text and the end; characters of each kind and two marks.
inline std::vector<uint8_t> SampleRow() {
  std::vector<uint8_t> b(29604);
  Put16(b, 0, 41);
  Put16(b, 4, 22), Put32(b, 204, 20);
  Put16(b, 6, 69), Put32(b, 208, 3000);
  size_t k = kKei;
  b[k] = 1, b[k + 1] = 0x03, b[k + 2] = 1, b[k + 3] = 2;           // segments 14, 47
  k += 18;
  b[k] = 5, Put16(b, k + 1, 0), Put32(b, k + 3, 10);
  k += 36;                                                           // cell 2 stays empty
  b[k] = 6, Put16(b, k + 1, 0xFFFF), Put32(b, k + 3, 2003);
  k += 18;
  b[k] = 8;
  size_t m = kMoji;
  Put16(b, m, 'a'), Put16(b, m + 34, 1);
  m += 40;
  Put16(b, m, 0x82A0), Put16(b, m + 2, 200), Put32(b, m + 12, 2u | 3u << 10), Put16(b, m + 34, 4),
      Put32(b, m + 36, 0x00300006);
  m += 40;
  Put16(b, m, 0x2D21), Put32(b, m + 16, 0xFF0000), Put16(b, m + 34, 2), Put32(b, m + 36, 0x1001);
  m += 40;
  Put16(b, m, 21), Put16(b, m + 34, 1);
  m += 40;
  Put16(b, m, 3), Put32(b, m + 4, 6);
  m += 40;
  Put16(b, m, 12);
  m += 40;
  Put16(b, m, 1);
  return b;
}

inline std::string SampleDump() {
  return "タイトル:表%d\n"
         "\\lpc20 \\yhkl3000 \n"
         "\\kei\n"
         "000 kc1401 4702 \n"
         "001 文字ke pos=0 keta=10 \n"
         "002 なし\n"
         "003 文字kf pos=-1 keta=2003 \n"
         "004 end\n\n\n"
         "000 moji:a    ul:0 strk:0 mes:0 ktn:0 mcl:0 kkm:0 pt:0 ft:0 tt:0 yk:0 ket:1 att:00000000\n"
         "001 moji:あ   ul:2 strk:3 mes:0 ktn:0 mcl:0 kkm:0 pt:200 ft:0 tt:0 yk:0 ket:4 att:00300006\n"
         "002 moji:2d21 ul:0 strk:0 mes:0 ktn:0 mcl:16711680 kkm:0 pt:0 ft:0 tt:0 yk:0 ket:2 att:00001001\n"
         "003 moji:TAB  ul:0 strk:0 mes:0 ktn:0 mcl:0 kkm:0 pt:0 ft:0 tt:0 yk:0 ket:1 att:00000000\n"
         "004 ctrl:均等   6\n"
         "005 ctrl:　　　 0\n"
         "006 ctrl:改行   0\n";
}

}  // namespace dumprows
