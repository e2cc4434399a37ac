/*
 * Walks a field or a text with a read and a write position and converts between office codes and
 * Shift-JIS. Ibtosj and Sjtoib follow or place shift codes wherever the data changes between
 * single bytes and pairs; IbtosjF and SjtoibF treat the whole field as pairs, with the shift codes
 * where the layout has them. KC_NO and KC_INTERNAL branch off early to whole-run routines, while
 * the shift kinds send every pair through PairToSjis or PairFromSjis. KC_IBM is refused until the
 * kanji tables are loaded.
 */
#include "platterlib/codes/tests/kanji_reference.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cp932.h"
#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"

namespace kanjiref {
namespace {

bool IsShiftKind(int16_t kind) { return kind >= 2 && kind <= 10; }
// The run length is stored in one byte and pairs take two, so 254 is the largest even count that
// fits.
constexpr int kMaxCountedRun = 254;

// Runs on converted output, pair bytes included. The unsigned cast matters: where char is signed,
// a lead byte such as 0x81 would compare as negative and be blanked.
void BlankControls(char* out, int n) {
  for (int i = 0; i < n; ++i)
    if (static_cast<uint8_t>(out[i]) < 0x20) out[i] = ' ';
}

// kstmxfm has the first say; only when it returns 0 does kstm_tosj supply the pair.
void PairToSjis(char* out, const uint8_t* office, int16_t kind) {
  uint8_t off[2] = {office[0], office[1]};
  uint8_t sj[2];
  if (!kstmxfm(0, off, sj, kind)) kstm_tosj(sj, off, kind);
  out[0] = static_cast<char>(sj[0]);
  out[1] = static_cast<char>(sj[1]);
}

void PairFromSjis(uint8_t* field, const char* text, int16_t kind) {
  uint8_t sj[2] = {static_cast<uint8_t>(text[0]), static_cast<uint8_t>(text[1])};
  uint8_t off[2];
  if (!kstmxfm(1, off, sj, kind)) kstm_fromsj(off, sj, kind);
  field[0] = off[0];
  field[1] = off[1];
}

}  // namespace

// Returns min(m, o), or 0 with the output untouched when refused. KC_IBM field 0E 67 6B 0F with m
// = o = 4 gives 8D 82 and two blanks, result 4.
int16_t Ibtosj(char* out, const uint8_t* field, int16_t m, int16_t o, int16_t kind) {
  if (!out || !field || m < 0 || o < 0) return 0;
  const int n = std::min<int>(m, o);
  if (kind == KC_NO || kind == KC_INTERNAL) {
    if (kind == KC_NO)
      etoan2(out, field, static_cast<int16_t>(n));
    else
      inttosj(out, field, static_cast<int16_t>(n), 1);
    BlankControls(out, n);
    return static_cast<int16_t>(n);
  }
  if (!IsShiftKind(kind) || (kind == KC_IBM && !codes::KanLoaded())) return 0;
  const int len = codes::ShiftLen(kind);
  int i = 0, w = 0;
  bool inRun = false;
  for (;;) {
    if (!inRun) {
      if (codes::InCheck(field + i, m - i, kind)) {
        i += len;
        inRun = true;
        continue;
      }
      if (i >= m || w >= o) break;
      out[w++] = static_cast<char>(i_a2(field[i++]));
    } else {
      int16_t k = codes::OutCheck(field + i, m - i, kind);
      if (k) {
        // A counted run has no closing code to step over, so only the mode changes.
        if (kind != KC_JISCOUNT) i += k;
        inRun = false;
        continue;
      }
      // A pair is never split: a lone last byte, or one byte of room, ends the walk and is left to
      // the blank fill.
      if (i + 2 > m || w + 2 > o) break;
      PairToSjis(out + w, field + i, kind);
      i += 2;
      w += 2;
    }
  }
  // Shift codes use up field bytes but give no output, so w can fall short of n.
  if (w < n) std::memset(out + w, ' ', static_cast<size_t>(n - w));
  BlankControls(out, n);
  return static_cast<int16_t>(n);
}

// With v2 a NUL is converted like other single bytes instead of ending the text, and a counted
// run's length is not filled in.
int16_t Sjtoib(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind, bool v2) {
  if (!field || !text || t < 0 || f < 0) return 0;
  int n = std::min<int>(t, f);
  if (kind == KC_NO) {
    atoen2(field, text, static_cast<int16_t>(n));
    return static_cast<int16_t>(n);
  }
  if (kind == KC_INTERNAL) {
    if (v2)
      sjtoint2(field, text, static_cast<int16_t>(n), 1);
    else
      sjtoint(field, text, static_cast<int16_t>(n), 1);
    return static_cast<int16_t>(n);
  }
  if (!IsShiftKind(kind) || (kind == KC_IBM && !codes::KanLoaded())) return 0;
  const bool counted = kind == KC_JISCOUNT;
  const int inLen = codes::ShiftLen(kind);
  const int outLen = counted ? 0 : inLen;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int w = 0, i = 0;
  bool inRun = false;
  int runLeft = 0;
  while (i < t) {
    uint8_t c = s[i];
    if (!cp932::IsLead(c)) {
      if (inRun) {
        w += kio_out_set(field + w, kind);
        inRun = false;
      }
      if (c == 0 && !v2) break;
      if (w >= f) break;
      field[w++] = a_i2(c);
      ++i;
      continue;
    }
    if (!inRun) {
      // A run opens only if its shift-in, one pair and the closing code all fit; with one-byte
      // codes that is 4 bytes.
      if (w + inLen + 2 + outLen > f) break;
      kio_in_set(field + w, kind);
      w += inLen;
      inRun = true;
      if (counted) {
        int count = 0;
        // The count precedes the pairs, so it is found by looking ahead. Three pairs with 5 bytes
        // of room left give 4.
        for (int j = i; j + 1 < t && cp932::IsLead(s[j]) && w + count + 2 <= f &&
                        count + 2 <= kMaxCountedRun;
             j += 2)
          count += 2;
        if (!v2) field[w - 1] = static_cast<uint8_t>(field[w - 1] + count);
        runLeft = count;
      }
    }
    // Room for the closing code is held back at each pair, so the close after the loop still fits.
    if (w + 2 + outLen > f || i + 1 >= t) break;
    PairFromSjis(field + w, text + i, kind);
    w += 2;
    i += 2;
    // Once the counted pairs are written, a further kanji opens a new run: 128 pairs become runs
    // of 254 and 2 bytes.
    if (counted && (runLeft -= 2) <= 0) inRun = false;
  }
  if (inRun) w += kio_out_set(field + w, kind);
  if (w < n) {
    std::memset(field + w, 0x40, static_cast<size_t>(n - w));
    return static_cast<int16_t>(n);
  }
  // Shift codes can make the result longer than the text: 8D 82 becomes four bytes with one-byte
  // codes.
  return static_cast<int16_t>(w);
}

// Here o comes before m. In layouts 1 and 2, blanks stand in for the shift codes on top of the o
// bytes, so out needs that extra room: o = 4, m = 6 with one-byte codes returns 6.
int16_t IbtosjF(char* out, const uint8_t* field, int16_t o, int16_t m, int16_t kind,
                int16_t layout) {
  if (!out || !field || o < 0 || m < 0) return 0;
  const int L = kiolen(kind);
  const int codeBytes = kind == KC_JISCOUNT ? L : 2 * L;
  int kb = m - (layout != 3 ? codeBytes : 0);
  kb = std::max(0, std::min<int>(kb, o));
  if (kind == KC_NO) {
    etoan2(out, field, static_cast<int16_t>(kb));
    std::memset(out + kb, ' ', static_cast<size_t>(o - kb));
    BlankControls(out, o);
    return o;
  }
  if (kind == KC_INTERNAL) {
    inttosj(out, field, static_cast<int16_t>(kb), 1);
    kspcset(out + kb, static_cast<int16_t>(o - kb));
    BlankControls(out, o);
    return o;
  }
  if (!IsShiftKind(kind) || (kind == KC_IBM && !codes::KanLoaded())) return 0;
  const bool shifted = layout == 1 || layout == 2;
  const int start = shifted ? L : 0;
  const int end = start + kb;
  int w = 0;
  auto blanks = [&](int count) {
    for (; count > 0; --count) out[w++] = ' ';
  };
  if (layout == 1) blanks(L);
  int fi = start;
  for (int k = 0; k < o / 2; ++k) {
    if (fi + 2 <= end) {
      PairToSjis(out + w, field + fi, kind);
      fi += 2;
    } else {
      // Past the field's last whole pair the output is filled with the double-byte blank 8140.
      out[w] = static_cast<char>(0x81);
      out[w + 1] = 0x40;
    }
    w += 2;
  }
  if (layout == 1 && kind != KC_JISCOUNT) blanks(L);
  if (layout == 2) blanks(codeBytes);
  BlankControls(out, std::min<int>(w, o));
  return static_cast<int16_t>(w);
}

// Returns -1 for a null field or one too short for its shift codes, -2 for an unknown kind, -3 for
// KC_IBM without tables.
int16_t SjtoibF(uint8_t* field, const char* text, int16_t f, int16_t t, int16_t kind,
                int16_t layout, int16_t internalMode) {
  if (!field || f < 0) return -1;
  const int L = kiolen(kind);
  const int codeBytes = kind == KC_JISCOUNT ? L : 2 * L;
  const int k = f - (layout != 3 ? codeBytes : 0);
  if (k < 0) return -1;
  const int n = text ? std::max(0, std::min<int>(t, k)) : 0;
  if (kind == KC_NO) {
    atoen2(field, text, static_cast<int16_t>(n));
    std::memset(field + n, 0x40, static_cast<size_t>(k - n));
    return static_cast<int16_t>(k);
  }
  if (kind == KC_INTERNAL) {
    const int16_t flag = internalMode == 1 ? 2 : 1;
    sjtoint(field, text, static_cast<int16_t>(n), flag);
    if (n < k) {
      // The padding is built as Shift-JIS and converted with the same flag, so it is encoded like
      // the text.
      std::string pad(static_cast<size_t>(k - n), ' ');
      kspcset(pad.data(), static_cast<int16_t>(k - n));
      sjtoint(field + n, pad.data(), static_cast<int16_t>(k - n), flag);
    }
    return static_cast<int16_t>(k);
  }
  if (!IsShiftKind(kind)) return -2;
  if (kind == KC_IBM && !codes::KanLoaded()) return -3;
  int w = 0;
  if (layout != 3) {
    w += kio_in_set(field, kind);
    // The count includes the blank pairs that pad the text; k = 7 gives 6.
    if (kind == KC_JISCOUNT) field[2] = static_cast<uint8_t>(std::min(k & ~1, kMaxCountedRun));
  }
  static const char kBlank[2] = {static_cast<char>(0x81), 0x40};
  int ti = 0;
  for (int p = 0; p < k / 2; ++p) {
    if (ti + 2 <= n) {
      PairFromSjis(field + w, text + ti, kind);
      ti += 2;
    } else {
      // Also replaces a lone last text byte; the blank is converted so that it comes out in the
      // kind's own code.
      PairFromSjis(field + w, kBlank, kind);
    }
    w += 2;
  }
  if (layout == 3) return static_cast<int16_t>(w);
  w += kio_out_set(field + w, kind);
  return static_cast<int16_t>(w);
}

}  // namespace kanjiref
