// What the BASIC and the SUL/JML member conversions share: the fields of their conversion
// blocks, their line buffers and the standard text file on the PC side.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/datafile/dos/dosio.h"
#include "engine/libraries/libxfm.h"
#include "platterlib/pcfile/msfile.h"

namespace membertext {

// A field of n bytes up to its NUL, without trailing blanks.
inline std::string Trimmed(const char* field, size_t n) {
  size_t len = strnlen(field, n);
  while (len > 0 && field[len - 1] == ' ') --len;
  return std::string(field, len);
}

// Stores s into a field of `size` bytes, NUL-filled after it.
inline void PutField(char* field, size_t size, const std::string& s) {
  std::memset(field, 0, size);
  std::memcpy(field, s.data(), std::min(s.size(), size));
}

// A zero-filled buffer of n bytes and a NUL after them; false when there is no memory.
inline bool Alloc(std::vector<char>& v, size_t n) {
  try {
    v.assign(n + 1, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Counts one more line in a line counter of a (byte-packed) conversion block.
inline void CountLine(void* counter) {
  int32_t n;
  std::memcpy(&n, counter, sizeof n);
  ++n;
  std::memcpy(counter, &n, sizeof n);
}

// Writes n bytes to the text file: 0, or LX_TEXTWRITE (also without a file).
inline int16_t WriteText(CBufFile* text, const char* data, int16_t n) {
  return text && dos_wrt(text, data, n) == 0 ? 0 : LX_TEXTWRITE;
}

// The end-of-file mark (1A) after the last line.
inline int16_t WriteEof(CBufFile* text) {
  const char eof = 0x1A;
  return WriteText(text, &eof, 1);
}

// Closes a text file that was only read, or is given up.
inline void DropText(CBufFile*& text) {
  if (text) ms_close(text, 1);
  text = nullptr;
}

// Closes the text file the member was written to, with the end-of-file mark first when
// `eof`; either failing fails a job that had not failed.
inline int16_t CloseWritten(CBufFile*& text, bool eof, int16_t result) {
  if (result == 0 && text && eof && WriteEof(text) != 0) result = LX_TEXTWRITE;
  if (text && ms_close(text, 0) != 0 && result == 0) result = LX_TEXTWRITE;
  text = nullptr;
  return result;
}

}  // namespace membertext
