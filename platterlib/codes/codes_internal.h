// Helpers shared by the kanji code and kanji field sources.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "platterlib/codes/codes_state.h"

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

// Table-driven conversion. Every setter of the code and kanji state calls TablesChanged; the
// tables are made again on their next use. A pair table is indexed by first byte + second
// byte * 256 (the pair read as a little-endian 16-bit number, so that on such machines one
// load gives the index) and holds the converted pair in output byte order (copy two bytes).
void TablesChanged();
// Whether the whole-field converters take their AVX2/BMI2 build (x86-64 processors that
// have both, unless forced off); the other build runs on any processor. The tests force it
// off to check that build where the processor has both.
bool WideSimd();
void ForceBaselineSimd(bool on);
// Office pair -> Shift-JIS as kstmxfm (direction 0), else kstm_tosj, give it (kinds 2-10).
const uint16_t* ToSjisPairs(int16_t kind);
// The same with bytes below 0x20 made blanks.
const uint16_t* MakeToSjisPairsBlanked(int16_t kind);
inline const uint16_t* ToSjisPairsBlanked(int16_t kind) {
  const State& st = St();
  if (kind >= 2 && kind <= 10 && st.toSjisBlanked[kind].generation == st.generation &&
      st.toSjisBlanked[kind].table)
    return st.toSjisBlanked[kind].table.get();
  return MakeToSjisPairsBlanked(kind);
}
// Shift-JIS pair -> office pair as kstmxfm (direction 1), else kstm_fromsj, give it.
const uint16_t* MakeFromSjisPairs(int16_t kind);
inline const uint16_t* FromSjisPairs(int16_t kind) {
  const State& st = St();
  if (kind >= 2 && kind <= 10 && st.fromSjis[kind].generation == st.generation &&
      st.fromSjis[kind].table)
    return st.fromSjis[kind].table.get();
  return MakeFromSjisPairs(kind);
}
// Record byte -> PC byte as i_a2 gives it, with bytes below 0x20 made blanks.
const uint8_t* MakeSingleToPcBlanked();
inline const uint8_t* SingleToPcBlanked() {
  const State& st = St();
  return st.singleToPcGen == st.generation ? st.singleToPc : MakeSingleToPcBlanked();
}
// Two record bytes -> two PC bytes through SingleToPcBlanked (index and entry: the first
// byte low, the second high).
const uint16_t* MakeSinglePairsToPc();
inline const uint16_t* SinglePairsToPc() {
  const State& st = St();
  return st.singlePairsToPcGen == st.generation && st.singlePairsToPc
             ? st.singlePairsToPc.get()
             : MakeSinglePairsToPc();
}
// n bytes from src through a single-byte table into dst, where pairs (if not null) is the
// same table for two bytes at once (index and entry: the first byte low, the second high).
// dst may be src, or lie before it; the result is that of a byte-at-a-time walk.
// Whether a run of n bytes may go two bytes a lookup: 8 bytes or more, and the output does
// not begin inside the input after its first byte (where the walk byte by byte reads bytes
// it has written).
inline bool PairsFit(const void* dst, const void* src, int32_t n) {
  const auto at = reinterpret_cast<uintptr_t>(dst), from = reinterpret_cast<uintptr_t>(src);
  return n >= 8 && (at <= from || at >= from + static_cast<uintptr_t>(n));
}

inline void TranslateRun(uint8_t* dst, const uint8_t* src, int32_t n, const uint8_t* single,
                         const uint16_t* pairs) {
  int32_t i = 0;
  if (std::endian::native == std::endian::little && pairs) {
    auto pair = [&](int32_t at) {
      uint16_t x;
      std::memcpy(&x, src + at, 2);
      std::memcpy(dst + at, pairs + x, 2);
    };
    for (; i + 8 <= n; i += 8) {
      pair(i);
      pair(i + 2);
      pair(i + 4);
      pair(i + 6);
    }
    for (; i + 2 <= n; i += 2) pair(i);
  }
  for (; i < n; ++i) dst[i] = single[src[i]];
}

// PC byte -> record byte as a_i2 gives it.
const uint8_t* SingleFromPc();
// Two PC bytes -> two record bytes through SingleFromPc, as SinglePairsToPc.
const uint16_t* MakeSinglePairsFromPc();
inline const uint16_t* SinglePairsFromPc() {
  const State& st = St();
  return st.singlePairsFromPcGen == st.generation && st.singlePairsFromPc
             ? st.singlePairsFromPc.get()
             : MakeSinglePairsFromPc();
}

}  // namespace codes
