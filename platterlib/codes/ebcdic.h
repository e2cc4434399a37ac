// EBCDIC (with half-width katakana) <-> PC single-byte code, the code kind of record data,
// the field blank, and the optional replacement tables QBNETOA.TBL / QBNATOE.TBL.
#pragma once
#include <cstdint>

extern "C" {

// Code kind 0: record data is EBCDIC and is converted; anything else: passes unchanged.
void code_init(int16_t kind);             // ignored while locked
void code_init2(int16_t kind, int16_t lock);
int16_t code_chg_get(void);
int16_t filchr_get(void);                 // 0x20 for kind 1, else 0x40

// One byte through the built-in tables (unchanged when the code kind is not 0).
uint8_t a_i(uint8_t c);
uint8_t i_a(uint8_t c);
// Runs of n bytes; source and destination may be the same buffer. n <= 0 does nothing.
void atoen(void* dst, const void* src, int16_t n);
void etoan(void* dst, const void* src, int16_t n);
// Always through the built-in tables, whatever the code kind (volume labels).
void _atoen(void* dst, const void* src, int16_t n);
void _etoan(void* dst, const void* src, int16_t n);
// As above, but through a table loaded by code_tblset when there is one.
uint8_t a_i2(uint8_t c);
uint8_t i_a2(uint8_t c);
void atoen2(void* dst, const void* src, int16_t n);
void etoan2(void* dst, const void* src, int16_t n);
// Clears both loaded tables; with a nonzero flag loads "<folder>QBNETOA.TBL" and
// "<folder>QBNATOE.TBL" (folder ends in a separator). Always 0.
int16_t code_tblset(const char* folder, int16_t flag);

}  // extern "C"

namespace codes {
// The built-in tables themselves (for the volume layers and tests).
extern const uint8_t kAsciiToEbcdic[256];
extern const uint8_t kEbcdicToAscii[256];
}  // namespace codes
