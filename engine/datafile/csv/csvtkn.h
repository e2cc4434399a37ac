// Splitting delimited text lines into fields and tidying a line before it is written.
// Shift-JIS aware: a double-byte character is never split, and the full-width blank counts
// as a blank. One tokenizer per process (conversions run one at a time).
#pragma once
#include <cstdint>
#include <vector>

#include "common/cp932.h"

extern "C" {
// 1: TAB, anything else: comma.
int16_t tkn_spa_set(int16_t kind);
// 2: fields are never quoted; anything else: fields may be quoted with 0x22.
int16_t csv_mod_set(int16_t mode);
// line: a new NUL-ended line, or null for its next field. 0 a plain field, 1 a quoted one,
// -2 no more fields, -3 only blanks were left. A quoted field with doubled quotes inside is
// handed out from the tokenizer's own buffer (valid until the next call), else it points
// into the line.
int16_t tkn_get(const char* line, const char** field, int16_t* length);
// The length at which a finished line loses its trailing run of empty fields.
int16_t csvedit(int16_t mode, const char* line, int16_t length, int16_t separator);
}  // extern "C"

namespace datafile {
inline bool SjisLead(uint8_t c) { return cp932::IsLead(c); }
// Writes `n` bytes of `text` as one CSV field into `out`: quoted with inner quotes doubled
// when `quote` is set or the text needs it to read back (separator, quote, line break, and
// in quoting mode 1 a blank, which would end an unquoted field). Returns the bytes written
// (at most 2 * n + 2).
int CsvPutField(char* out, const char* text, int n, bool quote, int mode, char separator);

// One field of a split line: `kind` is what tkn_get answers for it (0 plain, 1 quoted), or
// after the last field -2 (no more fields) or -3 (only blanks were left).
struct CsvSpan {
  const char* text;  // null for the one field of an empty line
  int16_t length;
  int16_t kind;
};

// The fields tkn_get hands out for one line of `length` bytes followed by a NUL, split in one pass with no shared
// state: spans into the line, or into `scratch` for quoted fields with doubled quotes
// (valid until the next split with the same scratch). `out` ends with the span whose kind
// is negative, so it holds at least one entry.
class CsvSplitter {
 public:
  void Split(const char* line, int32_t length, int mode, char separator);
  const std::vector<CsvSpan>& spans() const { return spans_; }

 private:
  // The usual line in one pass: fields plain (no blank, quote, control or byte above 0x7F)
  // or quoted without a doubled quote, each followed at once by the separator or the
  // line's end, no control byte anywhere. False (nothing kept) for any other line.
  bool SplitPlain(const uint8_t* s, int32_t length, uint8_t sep);
  std::vector<CsvSpan> spans_;
  std::vector<char> scratch_;
  uint8_t stop_[256] = {};
  char stopFor_ = 0;
  bool stopReady_ = false;
};
}  // namespace datafile
