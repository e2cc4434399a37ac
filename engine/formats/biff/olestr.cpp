/*
 * Converts between Shift-JIS and UTF-16 through cp932, either into buffers the object owns or into
 * the caller's memory. An owned result lasts until the next call of the same method or the
 * object's end.
 */
#include "engine/formats/biff/olestr.h"

#include <cstring>
#include <string>

#include "common/cp932.h"

OleStr::~OleStr() {
  delete[] wide_;
  delete[] ansi_;
}

const char16_t* OleStr::ToWide(const char* text) {
  delete[] wide_;
  // Cleared before the conversion, which may throw: the destructor would otherwise free the old
  // buffer twice.
  wide_ = nullptr;
  std::u16string w = cp932::ToUtf16(text ? text : "");
  wide_ = new char16_t[w.size() + 1];
  std::memcpy(wide_, w.data(), w.size() * sizeof(char16_t));
  wide_[w.size()] = 0;
  return wide_;
}

const char* OleStr::ToAnsi(const char16_t* wide) {
  delete[] ansi_;
  ansi_ = nullptr;
  std::u16string_view v = wide ? std::u16string_view(wide) : std::u16string_view();
  std::string a = cp932::FromUtf16(v);
  ansi_ = new char[a.size() + 1];
  std::memcpy(ansi_, a.data(), a.size());
  ansi_[a.size()] = 0;
  return ansi_;
}

int OleStr::AnsiToWide(char16_t* dest, const char* src, int n) {
  if (n <= 0) return 0;
  std::u16string w = cp932::ToUtf16(std::string_view(src, static_cast<size_t>(n)));
  // Two double-byte characters, n = 4, give 2 units.
  size_t k = std::min(w.size(), static_cast<size_t>(n));
  std::memcpy(dest, w.data(), k * sizeof(char16_t));
  return static_cast<int>(k);
}

int OleStr::WideToAnsi(char* dest, const char16_t* src, int n) {
  if (n <= 0) return 0;
  std::string a = cp932::FromUtf16(std::u16string_view(src, static_cast<size_t>(n)));
  // One ASCII and one double-byte character, n = 2, give 3 bytes of the 4 allowed.
  size_t k = std::min(a.size(), static_cast<size_t>(2 * n));
  std::memcpy(dest, a.data(), k);
  return static_cast<int>(k);
}
