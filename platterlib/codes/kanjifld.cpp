#include "platterlib/codes/kanjifld.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cp932.h"
#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/textutil.h"

using codes::St;

namespace {

bool IsShiftKind(int16_t kind) { return kind >= 2 && kind <= 10; }

// Kind 10 counts its run in one byte: the longest run it can announce.
constexpr int kMaxCountedRun = 254;

void BlankControls(char* out, int n) {
  for (int i = 0; i < n; ++i)
    if (static_cast<uint8_t>(out[i]) < 0x20) out[i] = ' ';
}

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

enum class IntMode { kStd, kKeepFound, kPlain };

int16_t SjToInt(uint8_t* out, const char* text, int16_t n, int16_t flag, IntMode mode) {
  if (!out || !text || n <= 0) return n > 0 ? n : 0;
  std::memmove(out, text, static_cast<size_t>(n));
  if (mode == IntMode::kStd) struprn(reinterpret_cast<char*>(out), n);
  int i = 0;
  while (i < n - 1) {
    uint8_t c = out[i];
    if (!cp932::IsLead(c)) {
      if (c == 0 && mode != IntMode::kKeepFound) {
        for (; i < n; ++i) out[i] = flag > 0 ? a_i(0x20) : 0x20;
        return n;
      }
      if (flag > 0) out[i] = a_i(c);
      ++i;
      continue;
    }
    uint8_t sj[2] = {out[i], out[i + 1]};
    uint8_t code[2];
    bool found = mode != IntMode::kPlain && kstmxfm(1, code, sj, KC_INTERNAL);
    if (found && (flag == 1 || mode == IntMode::kKeepFound)) {
      out[i] = code[0];
      out[i + 1] = code[1];
      i += 2;
      continue;
    }
    if (!found) {
      code[0] = sj[0];
      code[1] = sj[1];
      sjs2jis(&code[0], &code[1]);
    }
    out[i] = codes::RowToInternal(code[0]);
    out[i + 1] = code[1];
    if (flag > 0) {
      out[i] = a_i(out[i]);
      out[i + 1] = a_i(out[i + 1]);
    }
    i += 2;
  }
  if (i == n - 1 && flag > 0) {
    if (out[i] == 0 && mode != IntMode::kKeepFound) out[i] = 0x20;
    out[i] = a_i(out[i]);
  }
  return n;
}

// Internal code pair at p (after the EBCDIC step) to JIS, with the ＃ and gaiji rules:
// 0 = JIS in row/cell, 1 = the result is the Shift-JIS code in row/cell already.
int InternalPairToJis(uint8_t first, uint8_t second, uint8_t* row, uint8_t* cell) {
  if (second >= 0xA1 && second <= 0xFE) {
    *row = 0x81;
    *cell = 0x94;  // ＃
    return 1;
  }
  uint16_t code = static_cast<uint16_t>(codes::InternalToRow(first) << 8 | second);
  if (codes::GaijiRelocate(&code) == 2) {
    *row = 0x81;
    *cell = 0xAC;  // 〓
    return 1;
  }
  *row = static_cast<uint8_t>(code >> 8);
  *cell = static_cast<uint8_t>(code & 0xFF);
  return 0;
}

int16_t SjToIb(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind, bool v2) {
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
  int runLeft = 0;  // kind 10: bytes the current shift-in still announces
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
      if (w + inLen + 2 + outLen > f) break;
      kio_in_set(field + w, kind);
      w += inLen;
      inRun = true;
      if (counted) {
        int count = 0;
        for (int j = i; j + 1 < t && cp932::IsLead(s[j]) && w + count + 2 <= f &&
                        count + 2 <= kMaxCountedRun;
             j += 2)
          count += 2;
        if (!v2) field[w - 1] = static_cast<uint8_t>(field[w - 1] + count);
        runLeft = count;
      }
    }
    if (w + 2 + outLen > f || i + 1 >= t) break;
    PairFromSjis(field + w, text + i, kind);
    w += 2;
    i += 2;
    if (counted && (runLeft -= 2) <= 0) inRun = false;  // a longer run needs a new shift-in
  }
  if (inRun) w += kio_out_set(field + w, kind);
  if (w < n) {
    std::memset(field + w, 0x40, static_cast<size_t>(n - w));
    return static_cast<int16_t>(n);
  }
  return static_cast<int16_t>(w);
}

}  // namespace

extern "C" {

int16_t ibtosj(char* out, const uint8_t* field, int16_t m, int16_t o, int16_t kind) {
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
  const auto& st = St();
  const uint8_t* single = codes::SingleToPcTable();
  const codes::ShiftBytes sc = codes::Shift(kind);
  const bool counted = kind == KC_JISCOUNT;
  // IBM kanji without special kanji or substitution: straight through JIS.TBL.
  const bool plainIbm = kind == KC_IBM && st.gaijiMode == 0 && st.substitute != 1;
  const uint16_t* jisTbl = st.jisTbl.get();
  auto* o8 = reinterpret_cast<uint8_t*>(out);
  int i = 0, w = 0;
  bool inRun = false;
  for (;;) {
    if (!inRun) {
      if (i + sc.len <= m && field[i] == sc.in[0] &&
          (counted ? codes::InCheck(field + i, m - i, kind) != 0
                   : std::memcmp(field + i, sc.in, static_cast<size_t>(sc.len)) == 0)) {
        i += sc.len;
        inRun = true;
        continue;
      }
      if (i >= m || w >= o) break;
      uint8_t c = single[field[i++]];
      o8[w++] = c < 0x20 ? 0x20 : c;
    } else {
      if (counted) {
        if (codes::OutCheck(nullptr, 0, kind)) {  // ends by count, nothing to skip
          inRun = false;
          continue;
        }
      } else if (i + sc.len <= m && field[i] == sc.out[0] &&
                 std::memcmp(field + i, sc.out, static_cast<size_t>(sc.len)) == 0) {
        i += sc.len;
        inRun = false;
        continue;
      }
      if (i + 2 > m || w + 2 > o) break;
      const uint8_t a = field[i], b = field[i + 1];
      if (plainIbm && a >= 0x41 && a <= 0x68 && b >= 0x41 && b <= 0xFE && !(a == 0x67 && b == 0x6B)) {
        uint16_t code = jisTbl[190 * (a - 0x41) + (b - 0x41)];
        o8[w] = static_cast<uint8_t>(code >> 8);
        o8[w + 1] = static_cast<uint8_t>(code);
      } else {
        PairToSjis(out + w, field + i, kind);
      }
      if (o8[w] < 0x20) o8[w] = 0x20;
      if (o8[w + 1] < 0x20) o8[w + 1] = 0x20;
      i += 2;
      w += 2;
    }
  }
  // Every byte written is already blank for controls; pad up to n.
  std::memset(out + w, ' ', static_cast<size_t>(n - std::min(n, w)));
  return static_cast<int16_t>(n);
}

int16_t sjtoib(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind) {
  return SjToIb(field, text, t, f, kind, false);
}

int16_t sjtoib2(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind) {
  return SjToIb(field, text, t, f, kind, true);
}

int16_t ibtosj_f(char* out, const uint8_t* field, int16_t o, int16_t m, int16_t kind,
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
  const int end = start + kb;  // field bytes of the characters
  // Layouts 1 and 2 add the blanks of the shift codes beyond the output length (the callers
  // size the buffer and the expected width for them).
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

int16_t sjtoib_f(uint8_t* field, const char* text, int16_t f, int16_t t, int16_t kind,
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
    if (kind == KC_JISCOUNT) field[2] = static_cast<uint8_t>(std::min(k & ~1, kMaxCountedRun));
  }
  static const char kBlank[2] = {static_cast<char>(0x81), 0x40};
  int ti = 0;
  for (int p = 0; p < k / 2; ++p) {
    if (ti + 2 <= n) {
      PairFromSjis(field + w, text + ti, kind);
      ti += 2;
    } else {
      PairFromSjis(field + w, kBlank, kind);
    }
    w += 2;
  }
  if (layout == 3) return static_cast<int16_t>(w);
  w += kio_out_set(field + w, kind);
  return static_cast<int16_t>(w);
}

int16_t inttosj(char* out, const uint8_t* field, int16_t n, int16_t flag) {
  if (!out || !field || n <= 0) return n > 0 ? n : 0;
  std::memmove(out, field, static_cast<size_t>(n));
  auto* p = reinterpret_cast<uint8_t*>(out);
  const auto& st = St();
  int i = 0;
  while (i < n - 1) {
    uint8_t sj[2];
    if (st.gaijiMode == 1) {
      uint8_t off[2] = {p[i], p[i + 1]};
      if (kstmxfm(0, off, sj, KC_INTERNAL)) {
        p[i] = sj[0];
        p[i + 1] = sj[1];
        i += 2;
        continue;
      }
    }
    uint8_t a = flag ? i_a(p[i]) : p[i];
    if (!codes::InternalFirst(a)) {
      p[i++] = a;
      continue;
    }
    uint8_t b = flag ? i_a(p[i + 1]) : p[i + 1];
    uint8_t row, cell;
    if (InternalPairToJis(a, b, &row, &cell) == 0) {
      uint8_t jis[2] = {row, cell};
      if (st.gaijiMode == 2 && kstmxfm(0, jis, sj, KC_INTERNAL)) {
        row = sj[0];
        cell = sj[1];
      } else {
        jis2sjs(&row, &cell);
      }
    }
    p[i] = row;
    p[i + 1] = cell;
    i += 2;
  }
  if (i == n - 1 && flag) p[i] = i_a(p[i]);
  return n;
}

int16_t sjtoint(uint8_t* out, const char* text, int16_t n, int16_t flag) {
  return SjToInt(out, text, n, flag, IntMode::kStd);
}
int16_t sjtoint2(uint8_t* out, const char* text, int16_t n, int16_t flag) {
  return SjToInt(out, text, n, flag, IntMode::kKeepFound);
}
int16_t sjtoint3(uint8_t* out, const char* text, int16_t n, int16_t flag) {
  return SjToInt(out, text, n, flag, IntMode::kPlain);
}

void jCodetoiCode(uint8_t* buf, int16_t n, int16_t flag) {
  if (!buf) return;
  for (int i = 0; i + 1 < n; i += 2) {
    buf[i] = codes::RowToInternal(buf[i]);
    if (flag) atoen(buf + i, buf + i, 2);
  }
}

void iCodetojCode(uint8_t* buf, int16_t n, int16_t flag) {
  if (!buf || n <= 0) return;
  int i = 0;
  while (i < n - 1) {
    uint8_t a = flag ? i_a(buf[i]) : buf[i];
    if (!codes::InternalFirst(a)) {
      buf[i++] = a;
      continue;
    }
    uint8_t b = flag ? i_a(buf[i + 1]) : buf[i + 1];
    uint8_t row, cell;
    if (InternalPairToJis(a, b, &row, &cell) == 1) sjs2jis(&row, &cell);  // ＃ / 〓 as JIS
    buf[i] = row;
    buf[i + 1] = cell;
    i += 2;
  }
  if (i == n - 1 && flag) buf[i] = i_a(buf[i]);
}

void jCodetojpCode(uint8_t* buf, int16_t n) {
  if (buf && n > 1) atoen(buf, buf, static_cast<int16_t>(n & ~1));
}

void jpCodetojCode(uint8_t* buf, int16_t n) {
  if (buf && n > 1) etoan(buf, buf, static_cast<int16_t>(n & ~1));
}

}  // extern "C"
