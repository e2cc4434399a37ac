// Lotus 1-2-3 worksheet records (version codes 0-2 of the beginning record): one row buffer
// per worksheet row, readers for the sheet-wide records and for one row, and one writer per
// record kind. Records are {u16 opcode, u16 length, data}, little-endian.
#pragma once
#include <cstdint>

#include "common/buffile.h"

constexpr int kWjCols = 256;
constexpr int kWjCellData = 160;
constexpr int kWjLines = 1000;
constexpr int kWjRecMax = 8192;   // longest record data the readers take

enum : uint16_t {
  WJ_BOF = 0, WJ_EOF = 1, WJ_WINDOW = 7, WJ_COLW = 8, WJ_INTEGER = 13, WJ_NUMBER = 14,
  WJ_LABEL = 15, WJ_FORMULA = 16, WJ_LINE = 20, WJ_STRING = 51
};

// Cell kinds.
enum : uint8_t { WC_EMPTY = 0, WC_TEXT = 1, WC_NUMBER = 2, WC_FORMULA = 3, WC_FORMULA_NUM = 4,
                 WC_FORMULA_TEXT = 5 };

#pragma pack(push, 1)
struct wjcell_s {
  uint8_t kind;
  uint8_t pos;       // text: 2 left, 3 right, 4 centred; number: style (1 comma, 2/3 currency, 'c', 'b')
  uint8_t dec;       // 255 none
  uint8_t under;     // line under the cell (kind)
  uint8_t rsv;
  uint8_t left;      // line at the left of the cell (kind)
  uint8_t len;
  uint8_t data[kWjCellData];  // text, a double, or formula bytes
};
static_assert(sizeof(wjcell_s) == 167, "wjcell_s layout");

struct wjline_s {
  uint16_t col1, row1, col2, row2;  // col1 0xFFFF: unused
  uint8_t rowkind, frame, colkind;
};
static_assert(sizeof(wjline_s) == 11, "wjline_s layout");

struct wjbuf_s {
  uint16_t version;  // 1-3
  uint16_t end;      // 1 after the end record
  uint16_t row;      // 1-based row to read or write
  uint8_t width[kWjCols];
  wjcell_s cell[kWjCols];
  wjline_s line[kWjLines];
};
static_assert(sizeof(wjbuf_s) == 54014, "wjbuf_s size");
#pragma pack(pop)

extern "C" {
int16_t wj_init(void);
int16_t wj_term(void);
int16_t wj_verchk(const char* path);
int16_t wj_spread(CBufFile* file, wjbuf_s* wj);
int16_t wj_read(CBufFile* file, wjbuf_s* wj, int16_t fmode, int16_t level, int16_t textmode);
int16_t wj_write(CBufFile* file, wjbuf_s* wj);
int16_t wj_keisiz_get(int16_t* col1, int16_t* row1, int16_t* col2, int16_t* row2, int16_t* count);
int16_t lotus_init(CBufFile* file, int16_t version);
int16_t lotus_term(CBufFile* file);
int16_t lotus_wdt(CBufFile* file, int16_t col, int16_t width);
int16_t lotus_wdt2(CBufFile* file, const wjbuf_s* wj);
int16_t lotus_lin(CBufFile* file, int16_t col1, int16_t row1, int16_t col2, int16_t row2,
                  int16_t flag, int16_t rowkind, int16_t frame, int16_t colkind);
int16_t lotus_sdt(CBufFile* file, int16_t col, int16_t row, const char* text, int16_t len,
                  int16_t format, int16_t pos);
int16_t lotus_idt(CBufFile* file, int16_t col, int16_t row, int16_t value, int16_t format);
int16_t lotus_ddt(CBufFile* file, int16_t col, int16_t row, double value, int16_t format);
int16_t lotus_cal(CBufFile* file, int16_t col, int16_t row, double value, const uint8_t* formula,
                  int16_t len, int16_t format);
}  // extern "C"

namespace sheet {
// Frees the writer state (tests).
void ResetWj();
}  // namespace sheet
