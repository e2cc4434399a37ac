/*
 * Formats a number at width six and maps its characters to cells: -42 gives 10,10,10,10,4,2.
 */
#include "app/shell/controls/counterfmt.h"

#include <cstdio>

int CounterCells(int32_t value, int* cells, int max) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%6d", static_cast<int>(value));
  if (n > max) n = max;
  for (int k = 0; k < n; ++k)
    cells[k] = text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : kCounterBlankCell;
  return n;
}
