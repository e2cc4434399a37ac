/*
 * Walks Shift-JIS text from its first byte, because a trail byte can equal an ASCII character and
 * a test of single bytes would mistake one for the other. CutMb does the cutting for both
 * directions: FieldString reads through it and PutFieldText writes through it. The functions keep
 * no state and return new texts.
 */
#include "app/shell/pages/fieldtext.h"

#include <cstring>

#include "common/cp932.h"

namespace pages {

std::string CutMb(const std::string& text, size_t n) {
  const size_t end = n < text.size() ? n : text.size();
  size_t i = 0;
  while (i < end) {
    size_t len = cp932::IsLead(text[i]) ? 2 : 1;  // a lead byte without its trail byte is left out
    if (i + len > end) break;
    i += len;
  }
  return text.substr(0, i);
}

std::string FieldString(const void* field, size_t width) {
  const char* f = static_cast<const char*>(field);
  size_t n = 0;
  while (n < width && f[n]) ++n;
  // A lead byte at the end has lost its trail byte to the field's end or to the NUL.
  return CutMb(std::string(f, n), n);
}

void PutFieldText(void* field, size_t n, const std::string& text) {
  std::string t = CutMb(text, n);
  std::memset(field, 0, n);
  std::memcpy(field, t.data(), t.size());
}

bool EndsWithChar(const std::string& text, char c) {
  bool last = false;
  for (size_t i = 0; i < text.size();) {
    size_t len = cp932::IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
    last = len == 1 && text[i] == c;
    i += len;
  }
  return last;
}

std::string TrimRightBlanks(const std::string& text) {
  size_t cut = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = cp932::IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
    // The cut moves behind each character except a single-byte blank, so "AB  " is cut at 2 and a
    // text of blanks at 0. A double-byte blank is kept.
    if (len == 2 || text[i] != ' ') cut = i + len;
    i += len;
  }
  return text.substr(0, cut);
}

std::string UpperSingle(const std::string& text) {
  std::string r = text;
  for (size_t i = 0; i < r.size();) {
    size_t len = cp932::IsLead(r[i]) && i + 1 < r.size() ? 2 : 1;
    if (len == 1 && r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<char>(r[i] - 'a' + 'A');
    i += len;
  }
  return r;
}

}  // namespace pages
