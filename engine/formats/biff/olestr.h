// OleStr: Shift-JIS <-> UTF-16 for the storage calls, the BIFF8 texts and the formula
// translator, through the project's code page 932 tables (never the process code page).
#pragma once
#include <cstdint>

class OleStr {
 public:
  OleStr() = default;
  ~OleStr();
  OleStr(const OleStr&) = delete;
  OleStr& operator=(const OleStr&) = delete;

  // NUL-ended Shift-JIS into the holder's UTF-16 buffer (NUL-ended); the buffer is returned.
  const char16_t* ToWide(const char* text);
  // NUL-ended UTF-16 into the holder's Shift-JIS buffer (NUL-ended).
  const char* ToAnsi(const char16_t* wide);
  // Exactly n bytes into at most n units at dest, no terminator: the units written.
  static int AnsiToWide(char16_t* dest, const char* src, int n);
  // Exactly n units into at most 2n bytes at dest, no terminator: the bytes written.
  // Characters the code page lacks become '?'.
  static int WideToAnsi(char* dest, const char16_t* src, int n);

 private:
  char16_t* wide_ = nullptr;
  char* ansi_ = nullptr;
};
