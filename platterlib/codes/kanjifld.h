// Whole text fields between office-computer records (single-byte EBCDIC mixed with kanji
// runs of one code kind, or NEC internal code) and Shift-JIS. Lengths and results are
// 16-bit; fields are not NUL-ended. No routine writes past the output length it is given,
// except ibtosj_f: layouts 1 and 2 write outLen + 2 * kiolen(kind) bytes (kind 10: + 3).
#pragma once
#include <cstdint>

extern "C" {

// Free-form fields (shift codes around each kanji run).
int16_t ibtosj(char* out, const uint8_t* field, int16_t fieldLen, int16_t outLen, int16_t kind);
int16_t sjtoib(uint8_t* field, const char* text, int16_t textLen, int16_t fieldLen, int16_t kind);
int16_t sjtoib2(uint8_t* field, const char* text, int16_t textLen, int16_t fieldLen, int16_t kind);
// The same over 32-bit lengths for whole runs of text. ibtosj_run writes no blank fill and
// returns the count of converted bytes (at most outLen): ibtosj's result without its
// padding, so a caller that trims trailing blanks looks only at those. The bytes after them,
// up to min(fieldLen, outLen), are left undefined. sjtoib_run returns as sjtoib does.
int32_t ibtosj_run(char* out, const uint8_t* field, int32_t fieldLen, int32_t outLen,
                   int16_t kind);
int32_t sjtoib_run(uint8_t* field, const char* text, int32_t textLen, int32_t fieldLen,
                   int16_t kind);
// Fixed kanji fields; layout 1: shift codes shown as blanks in place, 2: blanks at the end,
// 3: no shift codes. sjtoib_f: bytes, or -1 (field too short), -2 (kind), -3 (no tables).
int16_t ibtosj_f(char* out, const uint8_t* field, int16_t outLen, int16_t fieldLen, int16_t kind,
                 int16_t layout);
int16_t sjtoib_f(uint8_t* field, const char* text, int16_t fieldLen, int16_t textLen, int16_t kind,
                 int16_t layout, int16_t internalMode);

// NEC internal code; flag 1 (or 2): EBCDIC form, 0: ASCII form.
int16_t inttosj(char* out, const uint8_t* field, int16_t n, int16_t flag);
int16_t sjtoint(uint8_t* out, const char* text, int16_t n, int16_t flag);
int16_t sjtoint2(uint8_t* out, const char* text, int16_t n, int16_t flag);
int16_t sjtoint3(uint8_t* out, const char* text, int16_t n, int16_t flag);

// In place over byte pairs.
void jCodetoiCode(uint8_t* buf, int16_t n, int16_t flag);
void iCodetojCode(uint8_t* buf, int16_t n, int16_t flag);
void jCodetojpCode(uint8_t* buf, int16_t n);
void jpCodetojCode(uint8_t* buf, int16_t n);

}  // extern "C"

namespace codes {

// ibtosj for the fields of a record loop: the kind's tables are looked up once and again
// only when a table or setting changes. Same bytes and result as ibtosj.
class FieldToSjis {
 public:
  int16_t Convert(char* out, const uint8_t* field, int16_t fieldLen, int16_t outLen,
                  int16_t kind);

 private:
  void Prepare(int16_t kind);
  int16_t PrepareAndConvert(char* out, const uint8_t* field, int16_t fieldLen, int16_t outLen,
                            int16_t kind);
  uint32_t generation_ = 0;  // of the tables held (0: none)
  int16_t kind_ = -1;
  bool windows_ = false;  // a kind with one-byte shift codes, its tables there
  bool plain_ = false;    // kind 0 (no kanji), its single-byte tables there
  const uint8_t* single_ = nullptr;
  const uint16_t* single2_ = nullptr;
  const uint16_t* pairs_ = nullptr;
  uint8_t in0_ = 0, out0_ = 0;
};

// sjtoib the same way.
class FieldFromSjis {
 public:
  int16_t Convert(uint8_t* field, const char* text, int16_t textLen, int16_t fieldLen,
                  int16_t kind);

 private:
  void Prepare(int16_t kind);
  uint32_t generation_ = 0;
  int16_t kind_ = -1;
  bool oneByte_ = false;  // a kind with one-byte shift codes, not counted, its tables there
  const uint8_t* single_ = nullptr;
  const uint16_t* single2_ = nullptr;
  const uint16_t* pairs_ = nullptr;
  uint8_t in0_ = 0, out0_ = 0;
};

}  // namespace codes
