// Formula translators: LANPLAN formulas to and from Excel token streams (BIFF5, BIFF8) and
// Lotus 1-2-3 formula bytes. Results: 0 translated, 1 not translatable and the formula's
// readable text returned instead, -1 nothing returned. Output lengths are in/out: on entry
// the capacity of the caller's buffer, on return the bytes written.
#pragma once
#include <cstdint>

extern "C" {

int16_t siki_init(int16_t originCol, int16_t originRow, const int16_t* map);
int16_t siki_init2(int16_t mode);
int16_t siki_term(void);
int16_t lpstoxls(int16_t col, int16_t row, int16_t version, const uint8_t* formula, int16_t length,
                 int16_t layout, uint8_t* out, int16_t* outLen, int16_t* kind);
int16_t lpsikdmp(const uint8_t* formula, int16_t length, int16_t version, char* out,
                 int16_t* outLen);
int16_t xlstolps(int16_t col, int16_t row, const uint8_t* tokens, int16_t length, int16_t version,
                 uint8_t* out, int16_t* outLen);
int16_t xlsikdmp(int16_t col, int16_t row, const uint8_t* tokens, int16_t length, char* out,
                 int16_t* outLen);
// Token layout of the streams read: 1 BIFF5, 0 BIFF8.
void SetMode95(int32_t flag);

int16_t kanlevel(int16_t mode, int16_t version);
int16_t get_kanbuf(void);
int16_t free_kanbuf(void);
int16_t lpstowjs(int16_t version, int16_t col, int16_t row, int16_t length, const uint8_t* formula,
                 int16_t* outLen, uint8_t* out, int16_t* kind);
int16_t wjstolps(int16_t version, int16_t col, int16_t row, const uint8_t* formula,
                 int16_t* outLen, uint8_t* out);

}  // extern "C"

namespace formula {
int32_t Mode95();
// The function maps handed to siki_init.
const int16_t* LpToXlMap();
const int16_t* XlToLpMap();
}  // namespace formula
