// The kanji field routines written plainly, one character at a time through kstmxfm,
// kstm_tosj / kstm_fromsj and the single-byte code routines: what the table-driven routines
// of the library must give byte for byte. Used by the tests and the fuzz target.
#pragma once
#include <cstdint>

namespace kanjiref {

int16_t Ibtosj(char* out, const uint8_t* field, int16_t m, int16_t o, int16_t kind);
int16_t Sjtoib(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind, bool v2);
int16_t IbtosjF(char* out, const uint8_t* field, int16_t o, int16_t m, int16_t kind,
                int16_t layout);
int16_t SjtoibF(uint8_t* field, const char* text, int16_t f, int16_t t, int16_t kind,
                int16_t layout, int16_t internalMode);

}  // namespace kanjiref
