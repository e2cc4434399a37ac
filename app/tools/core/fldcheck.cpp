// The field-information editor's checks of one row.
#include "app/tools/core/fldcheck.h"

#include "engine/datafile/fldtbl.h"

namespace fldcheck {
namespace {

// Checks one row of field data: CheckCell picks the rule by column, turns the attribute code into
// a number through fldattr and returns a message number or 0, while Trimmed and RowHasData decide
// what counts as blank.
bool Lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

int Attr(const std::string& code) {
  char c[3] = {code.size() > 0 ? code[0] : ' ', code.size() > 1 ? code[1] : ' ', 0};
  return fldattr(c);
}

int32_t NonNegative(int32_t v) { return v < 0 ? 0 : v; }

}  // namespace

bool DigitsOk(int32_t d, int a) {
  if (d > 8192) return false;
  if (a == 0 && d != 0) return false;
  if (a != 0 && d < 1) return false;
  if (a == 20 && d % 2 != 0) return false;
  if (a >= 2 && a <= 5 && d % 2 != 0) return false;
  if (a >= 2 && a <= 5 && d > 1024) return false;
  if (a >= 17 && a <= 20) return true;
  if (((a >= 6 && a <= 16) || (a >= 21 && a <= 24)) && d > 36) return false;
  return true;
}

bool DecimalsOk(int32_t d, int32_t p, int a) {
  if (p == 0) return true;
  // Decimals other than 0 need an attribute of 6 to 9 and must be fewer than the digits: 5 digits
  // with 4 decimals pass, with 5 they fail.
  return !(a == 0 || a < 6 || a > 9 || p < 0 || p > 36 || d <= p);
}

// A deeper level may only come directly under a group row, and a group row must be followed by
// one: level 2 under a group of level 1 passes, level 1 there gives 99 or 100.
int LevelCheck(int a, int level, int b, int above) {
  if (a != 0) {
    if (above < level && b != 0) return 98;
    if (above >= level && b == 0) return 99;
  } else {
    if (above >= level && b == 0) return 100;
    if (above < level && b != 0) return 101;
  }
  return 0;
}

std::string Trimmed(const std::string& t) {
  size_t end = 0, i = 0;
  while (i < t.size()) {
    uint8_t c = uint8_t(t[i]);
    if (Lead(c) && i + 1 < t.size()) {
      // The trail byte 0x40 is above 0x20, so the pair has to be judged as a whole or a full-width
      // blank would be kept.
      bool blank = c == 0x81 && uint8_t(t[i + 1]) == 0x40;
      i += 2;
      if (!blank) end = i;
    } else {
      ++i;
      if (c > 0x20) end = i;
    }
  }
  return t.substr(0, end);
}

bool RowHasData(const Row& r) {
  if (!Trimmed(r.name).empty() || !Trimmed(r.attr).empty()) return true;
  for (int32_t v : r.num)
    if (v != 0) return true;
  return false;
}

int CheckCell(int column, int row, const Row& r, const Row* above) {
  if (row > 256) return 94;
  int a = Attr(r.attr);
  int32_t digits = NonNegative(r.num[0]);
  switch (column) {
    case 2: return a == -1 ? 95 : 0;
    case 3: return DigitsOk(digits, a) ? 0 : 96;
    case 4: return DecimalsOk(digits, r.num[1], a) ? 0 : 97;
    case 5:
      if (row < 2 || !above) return 0;
      return LevelCheck(a, NonNegative(r.num[2]), Attr(above->attr), NonNegative(above->num[2]));
    default: return 0;
  }
}

}  // namespace fldcheck
