// ms_fgets, ms_fgets2 and ms_read one byte at a time over bytes in memory: the plain forms
// the line buffer's word-at-a-time scans are held against (tests and the fuzz target). The
// file's first `good` bytes can be read; past them it ends, or fails when `fails` (every
// call from then on gives MS_READ_ERROR, after the bytes read before it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platterlib/pcfile/msfile.h"

namespace pcfiletest {

class PlainLines {
 public:
  PlainLines(const uint8_t* data, size_t good, bool fails) : data_(data), good_(good), fails_(fails) {}

  int16_t Gets(char* buffer, int16_t n) {
    if (n <= 0) return 0;
    int16_t i = 0;
    for (;;) {
      if (i == n) {
        int c = Peek();
        if (c == kFailed) return MS_READ_ERROR;
        if (c < 0) return n;
        if (c == '\n' || c == 0x1A) {
          ++pos_;
          return n;
        }
        while ((c = Next()) >= 0 && c != '\n' && c != 0x1A) {
        }
        return c == kFailed ? MS_READ_ERROR : MS_LINE_TOO_LONG;
      }
      const int c = Next();
      if (c == kFailed) return MS_READ_ERROR;
      if (c < 0) return i;
      if (c == '\r') {
        buffer[i++] = 0;
      } else if (c == '\n' || c == 0x1A) {
        buffer[i] = 0;
        return i;
      } else {
        buffer[i++] = static_cast<char>(c < 0x20 && c != '\t' ? ' ' : c);
      }
    }
  }

  int16_t Gets2(char* buffer, int16_t n) {
    if (n <= 0) return 0;
    int16_t i = 0;
    while (i < n) {
      const int c = Next();
      if (c == kFailed) return MS_READ_ERROR;
      if (c < 0) return i;
      buffer[i++] = static_cast<char>(c);
      if (c == '\n' && i >= 2 && static_cast<uint8_t>(buffer[i - 2]) == '\r') return static_cast<int16_t>(i - 2);
      if (c == 0x1A) return static_cast<int16_t>(i - 1);
    }
    return n;
  }

  int16_t Read(void* buffer, int16_t n) {
    if (n <= 0) return 0;
    size_t k = good_ - pos_;
    if (k > static_cast<size_t>(n)) k = static_cast<size_t>(n);
    std::memcpy(buffer, data_ + pos_, k);
    pos_ += k;
    if (k < static_cast<size_t>(n) && fails_) return MS_READ_ERROR;
    return static_cast<int16_t>(k);
  }

  // Every byte that can be read has been.
  bool Done() const { return pos_ >= good_; }

 private:
  static constexpr int kEnd = -1, kFailed = -2;
  int Next() { return pos_ < good_ ? data_[pos_++] : fails_ ? kFailed : kEnd; }
  int Peek() const { return pos_ < good_ ? data_[pos_] : fails_ ? kFailed : kEnd; }

  const uint8_t* data_;
  size_t good_, pos_ = 0;
  bool fails_;
};

// The bytes of a file that reads through the page cache can give when its `nth` read from
// now fails: the pages before that read's (reads ask for whole pages, or less at the end).
inline size_t GoodBytesBeforeRead(size_t fileSize, uint32_t nth) {
  const size_t before = size_t(nth - 1) * CBufFile::kPageSize;
  return fileSize < before ? fileSize : before;
}

// One call of a script: 0 ms_fgets, 1 ms_fgets2, 2 ms_read, of n bytes.
struct Call {
  uint8_t op;
  int16_t n;
};

// The calls of a script in turn (from the first again after the last) on f and on the plain
// form, over buffers holding the same bytes before each call, until every byte has been
// read and a call has given no line, and once more. The index of the first call whose
// result or buffer differs, or -1 when none does.
inline long FirstDifferentCall(CBufFile* f, PlainLines& plain, const std::vector<Call>& calls) {
  int16_t most = 1;
  for (const Call& c : calls) most = c.n > most ? c.n : most;
  std::vector<char> fast(size_t(most) + 1), slow(fast.size());
  bool last = false;
  for (long k = 0;; ++k) {
    const Call& c = calls[size_t(k) % calls.size()];
    // (the byte after the n the call may fill is compared too)
    const size_t seen = size_t(c.n) + 1;
    for (size_t j = 0; j < seen; ++j) fast[j] = slow[j] = char(0xA5 ^ (k * 7 + long(j)));
    int16_t a, b;
    switch (c.op) {
      case 0:
        a = ms_fgets(f, fast.data(), c.n);
        b = plain.Gets(slow.data(), c.n);
        break;
      case 1:
        a = ms_fgets2(f, fast.data(), c.n);
        b = plain.Gets2(slow.data(), c.n);
        break;
      default:
        a = ms_read(f, fast.data(), c.n);
        b = plain.Read(slow.data(), c.n);
        break;
    }
    if (a != b || std::memcmp(fast.data(), slow.data(), seen) != 0) return k;
    if (last) return -1;
    last = plain.Done() && b <= 0;
  }
}

}  // namespace pcfiletest
