// Little-endian fields of pages and rows.
#pragma once
#include <cstdint>
#include <cstring>

#include "common/byteorder.h"

namespace jet {
inline uint16_t Le16(const uint8_t* p) { return byteorder::GetLe16(p); }
inline uint32_t Le32(const uint8_t* p) { return byteorder::GetLe32(p); }
inline void Put16(uint8_t* p, uint32_t v) { byteorder::PutLe16(p, v); }
inline void Put32(uint8_t* p, uint32_t v) { byteorder::PutLe32(p, v); }

// Page 0 from 0x18 is masked with RC4 under a fixed key (126 bytes in Jet 3, 128 in Jet 4).
inline void MaskHeader(uint8_t* p, size_t n) {
  static const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 255;
    uint8_t t = s[i]; s[i] = s[j]; s[j] = t;
  }
  for (size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    uint8_t t = s[i]; s[i] = s[j]; s[j] = t;
    p[k] ^= s[(s[i] + s[j]) & 255];
  }
}

// Where the fields of the two formats sit.
struct Layout {
  uint32_t page;
  uint32_t dataRowCount, dataFirstRow;    // data page: row count and first row slot
  uint32_t tdRows, tdAutonum, tdKind, tdMaxCols, tdVarCols, tdNumCols, tdNumIdx, tdNumRealIdx,
      tdUsedMap, tdFreeMap, tdColsStart, realIdxSize, colSize;
  uint32_t cNum, cVar, cId, cFlags, cFixed, cLen;  // inside a column entry
  uint32_t realIdxColBlock, logIdxSize;
  uint32_t headerMask;                     // masked bytes of page 0
  uint32_t mapRowSize;                     // usage map rows as Jet writes them
};

inline const Layout& LayoutOf(bool jet4) {
  static const Layout j3{2048, 8, 10, 12, 16, 20, 21, 23, 25, 27, 31, 35, 39, 43, 8, 18,
                         1, 3, 5, 13, 14, 16, 39, 20, 126, 128};
  static const Layout j4{4096, 12, 14, 16, 20, 40, 41, 43, 45, 47, 51, 55, 59, 63, 12, 25,
                         5, 7, 9, 15, 21, 23, 52, 28, 128, 64};
  return jet4 ? j4 : j3;
}
}  // namespace jet
