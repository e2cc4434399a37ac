// LANPLAN sheets to Lotus 1-2-3 worksheets and back, ruled lines included.
#pragma once
#include <cstdint>

#include "engine/formats/lotus/wjrec.h"

extern "C" {
struct lp123prm {
  uint16_t direction;  // 0 LANPLAN to worksheet, 1 worksheet to LANPLAN
  uint16_t device;
  const char* lpName;
  const char* wjPath;
  uint16_t version;   // direction 1: 1 LANPLAN 3, else 5; direction 0: worksheet 1, 2, else 3
  uint16_t level;     // kanji level of the worksheet text (formula level: 1 direct, 2 rules)
  uint16_t textMode;  // 2 keeps an untranslatable formula as its text
  int32_t startRow, endRow;  // 1-based
  uint16_t startCol, endCol;
  uint16_t shift;
  uint16_t openMode;  // 2 replace, 3 append, else create
  uint16_t merge;     // 1 asks for the ruled-line merge afterwards
};

int16_t lp123_init(const lp123prm* prm);
// 100 call again, 0 finished, 90 stopped at a declined diskette, 6 nothing converted, 12
// LANPLAN write error, 42 worksheet read error, 99 not open.
int16_t wjtolp_xfm(void);
// 100, 0, 90, 6, 11 LANPLAN read error, 43 worksheet write error, 99.
int16_t lptowj_xfm(void);
int16_t lp123_term(void);
int32_t lp123_RecNo(void);
// The ruled-line rectangles of the worksheet: the highest last row, or -1 without lines.
int16_t keisetinit(wjbuf_s* wj, int16_t version);
// Lines of the buffer's current row from the rectangles: 1 a cell got a line, 0 none, -1
// no rectangles or the row lies below them.
int16_t keiset(wjbuf_s* wj, int16_t version);
}
