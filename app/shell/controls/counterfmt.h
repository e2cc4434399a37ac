// What the record counter shows: "%6d" of the value as bitmap cells.
#pragma once
#include <cstdint>

constexpr int kCounterBlankCell = 10;  // the cell for any character but a digit
// Fills cells (0-9 the digits, 10 the blank) and answers how many there are (at most max).
int CounterCells(int32_t value, int* cells, int max);
