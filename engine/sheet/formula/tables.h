// Constant tables of the formula translators: operators, LANPLAN and Excel functions, the two
// function maps, and the LANPLAN / Lotus 1-2-3 correspondence table.
#pragma once
#include <cstdint>

namespace formula {

struct OpRow {
  uint8_t kind, prec, lp, xl;
  const char* name1;
  const char* name2;
};
struct LpFunc {
  uint16_t code;
  uint8_t min, max;
  const char* name;
  int16_t xlRow;  // the LANPLAN-to-Excel map's target row, -1 none
};
struct XlFunc {
  uint16_t number;
  uint8_t min, max;  // max 255: any number
  const char* name;
};
struct WjRow {
  uint8_t kind;
  uint16_t lp;
  uint8_t prec;
  uint16_t lotus;
  uint8_t args;  // 255: any number
  const char* lotusName;
  const char* lpName;
};

extern const OpRow kOps[];
extern const int kOpCount;       // 33
extern const LpFunc kLpFunc[];
extern const int kLpCount;       // 59
extern const XlFunc kXlFunc[];
extern const int kXlCount;       // 233
extern const WjRow kWj[];
extern const int kWjCount;       // 180

// Function maps: a count word, then per source row the target row + 1, -1 none, -2 fail.
extern const int16_t* const kLpToXl;  // count 59
extern const int16_t* const kXlToLp;  // count 233

// Rows of functions that the rules create.
constexpr int kXlRowNow = 145, kXlRowDatevalue = 42, kXlRowSum = 198;
constexpr int kLpRowDcnt = 12;

int FindXlByNumber(uint16_t number);  // first row, -1
int FindLpByCode(uint16_t code);      // first row, -1
int FindWjByLotus(uint16_t code);     // first row over all rows, -1
int FindWjFuncByLp(uint16_t code);    // first function row, -1
int FindWjOtherByLp(uint16_t code);   // first row that is not a function, -1
int FindWjFuncByLpName(const char* name);  // rule targets, -1

}  // namespace formula
