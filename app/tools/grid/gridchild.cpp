/*
 * Does the arithmetic behind a spin editor and a drop-down list, with no window calls. Setup fills
 * a SpinModel from a tag list and yields the starting text; after that Read turns text into a
 * value in range, Step moves it and Format makes it text again. Due paces the repeated steps. The
 * two list functions depend on their arguments alone.
 */
#include "app/tools/grid/gridchild.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string SpinModel::Setup(const GridTag* tags) {
  *this = SpinModel{};
  // Only words in tag position are tested for SPT_END, so each case must consume all its values: a
  // 0 after SPT_INSET is then data, not the end.
  for (const GridTag* p = tags; p && *p != SPT_END;) {
    switch (static_cast<uint32_t>(*p++)) {
      case SPT_BUTTONWIDTH: buttonWidth = static_cast<int32_t>(*p++); break;
      case SPT_INSET: inset = static_cast<int32_t>(*p++); break;
      case SPT_BKCOLOR: bkColor = static_cast<GridColor>(*p++); bkColorSet = true; break;
      case SPT_RESERVED: ++p; break;
      // The value buffer holds 19 digits; a cell's display length may ask for more.
      case SPT_DIGITS: digits = std::clamp(static_cast<int32_t>(*p++), 1, kMaxSpinDigits); break;
      case SPT_FONT: font = *p++; break;
      case SPT_STEP: step = static_cast<int32_t>(*p++); break;
      case SPT_RANGE:
        minimum = static_cast<int32_t>(*p++);
        maximum = static_cast<int32_t>(*p++);
        break;
      case SPT_NAVIGATE: navigate = *p++ != 0; break;
      case SPT_OWNERDRAW: ownerDraw = *p++ != 0; break;
      default: break;  // unknown words are skipped like SPT_NOP
    }
  }
  // The start is the value nearest 0 in the range: 5..10 gives 5, -10..-3 gives -3.
  int32_t start = std::min(std::max(minimum, 0), maximum);
  return Format(start);
}

int32_t SpinModel::Read(const char* text) const {
  // 64 bits let a number beyond int32_t be read and then clamped; reading stops once v passes
  // INT64_MAX / 100, before v * 10 could overflow.
  int64_t v = 0;
  if (text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    while (std::isdigit(static_cast<unsigned char>(*p)) && v <= INT64_MAX / 100) v = v * 10 + (*p++ - '0');
    if (neg) v = -v;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(v, minimum, maximum));
}

std::string SpinModel::Format(int32_t value) const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*ld", static_cast<int>(digits), static_cast<long>(value));
  return buf;
}

int32_t SpinModel::Step(int32_t value, bool up) const {
  // Widened first, so a step near INT32_MAX cannot wrap; 98 up by 5 with maximum 100 makes 103 and
  // returns 100.
  int64_t v = static_cast<int64_t>(value) + (up ? step : -static_cast<int64_t>(step));
  if (up && v >= maximum) return maximum;
  if (!up && v <= minimum) return minimum;
  return static_cast<int32_t>(v);
}

bool SpinRepeat::Due(uint64_t now) {
  if (started_ && now - last_ < interval_) return false;
  if (interval_ == 0) interval_ = 300;
  if (++count_ == divisor_) {
    count_ = 0;
    divisor_ *= 3;
    interval_ = std::max<uint32_t>(interval_ / 2, 50);
  }
  last_ = now;
  started_ = true;
  return true;
}

int32_t ListIndexUnderPointer(int32_t y, int32_t top, int32_t itemHeight, int32_t current,
                              int32_t count, int32_t clientHeight) {
  if (itemHeight <= 0 || count <= 0) return -1;
  int32_t visible = clientHeight / itemHeight;
  int32_t index = top + y / itemHeight;
  if (index == current) return -1;
  // With items 10 to 14 visible and 12 current, a pointer level with item 22 selects 13.
  if (index < top || index > top + visible - 1) index = index > current ? current + 1 : current - 1;
  return index >= 0 && index < count ? index : -1;
}

ListPlacement PlaceList(const GridRect& cell, int32_t items, int32_t longestItem,
                        int32_t listRows, int32_t charWidth, int32_t itemHeight,
                        int32_t thumbWidth, int32_t screenWidth, int32_t screenHeight) {
  ListPlacement p;
  int32_t width = longestItem * charWidth;
  p.shown = items;
  if (items > listRows) {
    p.shown = listRows;
    width += thumbWidth;
  }
  width += charWidth;
  int32_t height = itemHeight * p.shown + 8;
  int32_t x = cell.left, y = cell.bottom;
  if (y + height > screenHeight) y = cell.top - height;
  // With left 700, width 150 and screen width 800, x drops by 50 to 650.
  if (x + width > screenWidth) x -= x + width - screenWidth;
  p.rect = GridRect{x, y, x + width, y + height};
  return p;
}
