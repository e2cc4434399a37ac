// Helpers shared by the kanji code and kanji field sources.
#pragma once
#include <cstdint>

namespace codes {

bool KanLoaded();
int16_t ShiftLen(int16_t kind);
// Shift-code checks that read no more than avail bytes.
int16_t InCheck(const uint8_t* p, int32_t avail, int16_t kind);
int16_t OutCheck(const uint8_t* p, int32_t avail, int16_t kind);
// NEC internal code: first bytes and JIS rows.
bool InternalFirst(uint8_t a);
uint8_t InternalToRow(uint8_t a);
uint8_t RowToInternal(uint8_t row);
int GaijiRelocate(uint16_t* code);

// The table i_a2 uses just now (an identity table when the code kind is not 0).
const uint8_t* SingleToPcTable();
// Shift-in and shift-out bytes of a kind (len 0: none).
struct ShiftBytes {
  const uint8_t* in;
  const uint8_t* out;
  int16_t len;
};
ShiftBytes Shift(int16_t kind);

}  // namespace codes
