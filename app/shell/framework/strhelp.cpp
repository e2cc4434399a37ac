/*
 * Tests text for content after leading spaces and reads hexadecimal digits from the end of a
 * string.
 */
#include "app/shell/framework/strhelp.h"

#include <cstring>

int StrHasText(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  return *text ? 1 : 0;
}

long HexToLong(const char* text) {
  if (!text) return 0;
  long value = 0;
  int shift = 0;
  // "x1F" gives 0x1F: F, then 1 shifted by 4, then x stops the loop. At most eight digits count.
  for (size_t i = std::strlen(text); i > 0 && shift < 32; --i, shift += 4) {
    char c = text[i - 1];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    value |= static_cast<long>(static_cast<unsigned long>(d) << shift);
  }
  return value;
}
