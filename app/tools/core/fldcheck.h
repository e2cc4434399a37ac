// The field-information editor's checks of one row: digits and decimals by attribute,
// the level rules against the row above, and whether a row holds data. Message numbers
// are the editor's (0 when the check passes).
#pragma once
#include <cstdint>
#include <string>

namespace fldcheck {

// Attribute numbers as the engine's `fldattr` gives them (-1 unknown, 0 the group code).
bool DigitsOk(int32_t digits, int attr);
bool DecimalsOk(int32_t digits, int32_t decimals, int attr);
// 0, or 98 to 101 for a row of attribute a and level `level` under a row of attribute b
// and level `above`.
int LevelCheck(int a, int level, int b, int above);

// Trailing characters of code 0x20 or below and full-width blanks cut, double-byte
// characters kept whole.
std::string Trimmed(const std::string& text);

struct Row {
  std::string name, attr;
  int32_t num[6];  // columns 3 to 8: digits, decimals, level, repeat, IBM and DOS widths
};
bool RowHasData(const Row& r);
// The message of the cell (column 2 to 5) of row `row` (1-based), with the row above for
// the level rules; negative numbers of columns 3, 5 and 6 count as 0.
int CheckCell(int column, int row, const Row& r, const Row* above);

}  // namespace fldcheck
