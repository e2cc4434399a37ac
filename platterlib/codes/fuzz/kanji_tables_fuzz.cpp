// The table-driven kanji field routines against the plain per-character ones, over arbitrary
// bytes, settings and special-kanji tables. Input: kind, settings bits (substitution, gaiji
// mode, IBM kanji tables, code kind, the whole-field converters' baseline build), output
// length, the number of special-kanji entries n,
// 4 n entry bytes (as a .KTB block holds them, in any order), then the bytes that are both
// the record field and the Shift-JIS text. Any difference in a result or a byte traps.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/tests/kanji_reference.h"

namespace {

void Same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t ra, int32_t rb) {
  if (ra != rb || a != b) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int16_t kind = static_cast<int16_t>(data[0] % 12);
  const uint8_t bits = data[1];
  const int16_t outLen = static_cast<int16_t>(data[2]);
  const int entries = data[3] % 64;
  data += 4;
  size -= 4;
  if (size < size_t(entries) * 4) return 0;
  // Settings are set afresh for every input but not reset: the tables are made again only
  // when one changes, as in a conversion.
  if (bits & 0x10)
    kan_init(VELMORA_BIN_DIR);
  else
    kan_term();
  nxfm_set(bits & 1);
  code_init((bits & 0x20) ? 1 : 0);
  codes::ForceBaselineSimd((bits & 0x40) != 0);  // the whole-field converters' plain build
  SetGaijiMode(0);
  if (entries == 0 && codes::St().ktb) extknj_term();
  if (entries > 0 && extknj_init() == 0) {
    uint8_t* t = get_knjptr();
    std::memcpy(t, "ETK", 3);
    t[3] = uint8_t(entries);
    t[4] = 0;
    std::memcpy(t + 5, data, size_t(entries) * 4);
    SetGaijiMode(int16_t((bits >> 1) & 3) % 3);
  }
  data += size_t(entries) * 4;
  size -= size_t(entries) * 4;
  const int16_t n = static_cast<int16_t>(size > 600 ? 600 : size);
  const char* text = reinterpret_cast<const char*>(data);
  const size_t room = size_t(outLen) + 8;

  std::vector<uint8_t> a(room, 0xEE), b(room, 0xEE);
  Same(a, b, kanjiref::Ibtosj(reinterpret_cast<char*>(a.data()), data, n, outLen, kind),
       ibtosj(reinterpret_cast<char*>(b.data()), data, n, outLen, kind));
  std::vector<uint8_t> c(room, 0xEE);
  int32_t w = ibtosj_run(reinterpret_cast<char*>(c.data()), data, n, outLen, kind);
  if (w < 0 || std::memcmp(c.data(), b.data(), size_t(w)) != 0) __builtin_trap();
  for (int v2 = 0; v2 < 2; ++v2) {
    a.assign(room, 0xEE);
    b.assign(room, 0xEE);
    Same(a, b, kanjiref::Sjtoib(a.data(), text, n, outLen, kind, v2 != 0),
         v2 ? sjtoib2(b.data(), text, n, outLen, kind) : sjtoib(b.data(), text, n, outLen, kind));
  }
  for (int16_t layout = 1; layout <= 3; ++layout) {
    a.assign(room, 0xEE);
    b.assign(room, 0xEE);
    Same(a, b, kanjiref::IbtosjF(reinterpret_cast<char*>(a.data()), data, outLen, n, kind, layout),
         ibtosj_f(reinterpret_cast<char*>(b.data()), data, outLen, n, kind, layout));
    a.assign(room, 0xEE);
    b.assign(room, 0xEE);
    Same(a, b, kanjiref::SjtoibF(a.data(), text, outLen, n, kind, layout, bits >> 7),
         sjtoib_f(b.data(), text, outLen, n, kind, layout, int16_t(bits >> 7)));
  }
  return 0;
}
