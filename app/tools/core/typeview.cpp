// The rows of the file type view.
#include "app/tools/core/typeview.h"

#include <cstdint>

namespace typeview {
namespace {

bool Lead(char c) {
  uint8_t b = uint8_t(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Whole characters of at most `step` bytes, stopping at a NUL. A lead byte that ends the
// text (`atEnd`: the step reaches it) has no pair to split and is taken alone.
size_t Copy(const char* p, size_t step, bool atEnd) {
  size_t i = 0;
  while (i < step && p[i]) {
    size_t len = Lead(p[i]) ? 2 : 1;
    if (i + len > step && !(atEnd && i + 1 == step)) break;
    if (i + len > step) len = 1;
    i += len;
  }
  return i;
}

// Algorithms of one text: rows of 80 bytes; the length of the last row (0 for none).
size_t AddText(const char* text, size_t length, std::vector<std::string>& rows, size_t limit,
               bool* cut) {
  size_t pos = 0, last = 0;
  while (pos < length) {
    if (rows.size() >= limit) {
      *cut = true;
      break;
    }
    size_t step = length - pos < 80 ? length - pos : 80;
    size_t n = Copy(text + pos, step, pos + step == length);
    if (n == 0) break;
    size_t advance = n == 79 ? 79 : 80;
    if (n == 79 && pos + 79 < length && Lead(text[pos + 79])) {
      // the double-byte character that straddles the row's end goes whole into this row
      n = pos + 81 <= length ? 81 : length - pos;
      advance = 81;
    }
    rows.emplace_back(text + pos, n);
    last = n;
    pos += advance;
  }
  return last;
}

}  // namespace

bool AddRecord(const char* text, size_t length, std::vector<std::string>& rows, size_t limit) {
  bool cut = false;
  if (length == 0) {
    if (rows.size() >= limit) return false;
    rows.emplace_back(" ");
    return true;
  }
  AddText(text, length, rows, limit, &cut);
  return !cut;
}

bool AddMemberLines(const char* block, size_t size, std::vector<std::string>& rows, size_t limit) {
  size_t pos = 0;
  while (pos < size) {
    if (rows.size() >= limit) return false;
    size_t remaining = size - pos;
    bool cut = false;
    size_t before = rows.size();
    size_t added = AddText(block + pos, remaining < 80 ? remaining : 80, rows, rows.size() + 1, &cut);
    if (rows.size() == before) {
      rows.emplace_back();
      added = 0;
    }
    if (added > remaining) break;
    pos += added;
    if (pos < size && block[pos] == 0) ++pos;
  }
  return true;
}

}  // namespace typeview
