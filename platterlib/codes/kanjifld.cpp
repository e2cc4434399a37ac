#include "platterlib/codes/kanjifld.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/cp932.h"
#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/textutil.h"

using codes::St;

#if defined(__x86_64__) && defined(__SSE2__) && defined(__GNUC__) && !defined(__AVX2__)
#define VELMORA_WIDE_SIMD 1
#else
#define VELMORA_WIDE_SIMD 0
#endif

namespace {

// -1 until the processor is asked, then 1 where the wide build runs.
int g_wideSimd = -1;
bool g_forceBaseline = false;

}  // namespace

bool codes::WideSimd() {
#if VELMORA_WIDE_SIMD
  if (g_wideSimd < 0) [[unlikely]] {
    __builtin_cpu_init();
    g_wideSimd = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                 __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul");
  }
  return g_wideSimd == 1 && !g_forceBaseline;
#else
  return false;
#endif
}

namespace {

bool IsShiftKind(int16_t kind) { return kind >= 2 && kind <= 10; }

// Kind 10 counts its run in one byte: the longest run it can announce.
constexpr int kMaxCountedRun = 254;

void BlankControls(char* out, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (static_cast<uint8_t>(out[i]) < 0x20) out[i] = ' ';
}

inline void PutPair(void* out, const uint16_t* table, uint8_t a, uint8_t b) {
  std::memcpy(out, table + (a | b << 8), 2);
}

// The pair at p through the table: on little-endian machines its index is one 16-bit load.
inline void PutPairAt(uint8_t* out, const uint16_t* table, const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t index;
    std::memcpy(&index, p, 2);
    std::memcpy(out, table + index, 2);
  } else {
    PutPair(out, table, p[0], p[1]);
  }
}

// 8 pairs at p through the table.
inline void Pairs16(uint8_t* q, const uint8_t* p, const uint16_t* pairs) {
  for (int k = 0; k < 16; k += 2) PutPairAt(q + k, pairs, p + k);
}

// 16 single bytes through the table, stored as two 8-byte words (byte stores gathered into
// one 16-byte store through the stack stall on the store forwarding).
// Two bytes a lookup through single2 (SinglePairsToPc) where the words are little-endian.
inline void Singles16(uint8_t* q, const uint8_t* p, const uint8_t* single, const uint16_t* single2) {
  if constexpr (std::endian::native == std::endian::little) {
    for (int half = 0; half < 16; half += 8) {
      uint64_t v = 0;
      for (int k = 6; k >= 0; k -= 2)
        v = v << 16 | single2[p[half + k] | p[half + k + 1] << 8];
      std::memcpy(q + half, &v, 8);  // byte k of v is output byte k
    }
  } else {
    for (int k = 0; k < 16; ++k) q[k] = single[p[k]];
  }
}

// Whether a shift code of len bytes (1 to 3) begins at p, with avail bytes there.
inline bool Starts(const uint8_t* p, int32_t avail, const uint8_t* code, int32_t len) {
  if (avail < len) return false;
  switch (len) {
    case 1: return p[0] == code[0];
    case 2: return p[0] == code[0] && p[1] == code[1];
    default: return p[0] == code[0] && p[1] == code[1] && p[2] == code[2];
  }
}

// As struprn, over 32-bit lengths.
void UpperRun(uint8_t* s, int32_t n) {
  int32_t i = 0;
  while (i < n && s[i] != 0) {
    if (i + 1 < n && cp932::IsLead(s[i]) && s[i + 1] != 0) {
      i += 2;
      continue;
    }
    uint8_t c = s[i];
    if (c >= 'a' && c <= 'z') s[i] = static_cast<uint8_t>(c - 'a' + 'A');
    else if (c == '|' || c == '{' || c == '~' || c == '`') s[i] = ' ';
    ++i;
  }
}

enum class IntMode { kStd, kKeepFound, kPlain };

int32_t SjToInt(uint8_t* out, const char* text, int32_t n, int16_t flag, IntMode mode) {
  if (!out || !text || n <= 0) return n > 0 ? n : 0;
  std::memmove(out, text, static_cast<size_t>(n));
  if (mode == IntMode::kStd) UpperRun(out, n);
  int32_t i = 0;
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

int32_t IntToSj(char* out, const uint8_t* field, int32_t n, int16_t flag) {
  if (!out || !field || n <= 0) return n > 0 ? n : 0;
  std::memmove(out, field, static_cast<size_t>(n));
  auto* p = reinterpret_cast<uint8_t*>(out);
  const auto& st = St();
  int32_t i = 0;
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

// Bit k set where p[k] == c, over the 16 bytes at p.
inline uint32_t Mask16(const uint8_t* p, uint8_t c) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
#else
  uint32_t mask = 0;
  for (int k = 0; k < 16; ++k) mask |= static_cast<uint32_t>(p[k] == c) << k;
  return mask;
#endif
}

// Kinds whose shift codes are one byte: each step converts a whole 16-byte window (16
// single bytes or 8 pairs) into the output and keeps what lies before the first shift code,
// so the short stretches of a record cost no branch each. It runs while 16 field bytes and
// 16 bytes of the output up to n (the result length) remain, and leaves the rest, with the
// position and the run state, to the byte-exact walk. Bytes written beyond the kept ones lie
// before n and are overwritten by what follows or by the blank fill.
void FastWindows(uint8_t* o8, const uint8_t* field, int32_t m, int32_t n, const uint8_t* single,
                 const uint16_t* single2,
                 const uint16_t* pairs, uint8_t in0, uint8_t out0, int32_t* pi, int32_t* pw,
                 bool* inRun) {
  int32_t i = *pi, w = *pw;
  bool run = *inRun;
  // A stretch of single bytes, then a run, then again; each mostly within one window.
  for (;;) {
    if (!run) {
      for (;;) {
        if (i + 16 > m || w + 16 > n) goto done;
        const uint8_t* p = field + i;
        uint8_t* q = o8 + w;
        const uint32_t mask = Mask16(p, in0);
        Singles16(q, p, single, single2);
        if (mask != 0) {
          const int32_t k = __builtin_ctz(mask);
          i += k + 1;  // past the shift-in
          w += k;
          break;
        }
        i += 16;
        w += 16;
      }
    }
    run = true;
    for (;;) {
      if (i + 16 > m || w + 16 > n) goto done;
      const uint8_t* p = field + i;
      uint8_t* q = o8 + w;
      const uint32_t mask = Mask16(p, out0) & 0x5555;  // where a pair would begin
      Pairs16(q, p, pairs);
      if (mask != 0) {
        const int32_t k = __builtin_ctz(mask);
        i += k + 1;  // past the shift-out
        w += k;
        break;
      }
      i += 16;
      w += 16;
    }
    run = false;
  }
done:
  *pi = i;
  *pw = w;
  *inRun = run;
}

// The same for a whole field whose output takes all of it (at most kWholeField bytes):
// copied behind sentinels (a shift-in at its end, shift-outs after it), every step converts a
// whole window up to the field's end and no byte-exact walk is left. The windows write into a
// scratch output (a window's bytes past what it keeps are overwritten by what follows), which
// gets blanks up to m and goes to the output; the result is the count of converted bytes.
constexpr int32_t kWholeField = 1024;

// n bytes (n >= 16) from src to dst, the last step ending at n.
inline void Copy16s(uint8_t* dst, const uint8_t* src, int32_t n) {
#if defined(__SSE2__)
  auto copy = [](uint8_t* d, const uint8_t* s) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  };
  // 32 bytes a step, then the last 16 (a loop of its own: a call to memcpy costs more for a
  // field of this size).
  const size_t len = static_cast<size_t>(n);
  size_t k = 0;
  for (; k + 32 <= len; k += 32) {
    copy(dst + k, src + k);
    copy(dst + k + 16, src + k + 16);
    __asm__("" : "+r"(k));
  }
  if (k + 16 <= len) copy(dst + k, src + k);
  copy(dst + len - 16, src + len - 16);
#else
  std::memcpy(dst, src, static_cast<size_t>(n));
#endif
}

inline void CopyField(uint8_t* dst, const uint8_t* src, int32_t n) {
  if (n >= 16) Copy16s(dst, src, n);
  else std::memcpy(dst, src, static_cast<size_t>(n));
}

// 16 single bytes through the table, two a lookup and two a store (little-endian), or one
// by one.
inline void SinglesWindow(uint8_t* q, const uint8_t* p, const uint8_t* single,
                          const uint16_t* single2) {
  if constexpr (std::endian::native == std::endian::little) {
    for (int k = 0; k < 16; k += 2) PutPairAt(q + k, single2, p + k);
  } else {
    for (int k = 0; k < 16; ++k) q[k] = single[p[k]];
  }
}

// kBlanks: office blanks (0x40) are no shift-in, so windows of them only (the usual end of a
// text field) go in one store. The field lies in a copy behind sentinels (a shift-in at m).
template <bool kBlanks>
[[gnu::always_inline]] inline int32_t WholeWindows(uint8_t* dst, const uint8_t* src, int32_t m,
                                                   const uint8_t* single,
                                                   const uint16_t* single2,
                                                   const uint16_t* pairs, uint8_t in0,
                                                   uint8_t out0) {
  const uint8_t* p = src;
  const uint8_t* const end = src + m;
  uint8_t* q = dst;
  const uint8_t blank = single[0x40];
  for (;;) {
    for (;;) {
      const uint32_t mask = Mask16(p, in0);
      if (mask != 0) {
        SinglesWindow(q, p, single, single2);
        const int32_t k = __builtin_ctz(mask);
        if (p + k >= end) return static_cast<int32_t>(q - dst + (end - p));
        p += k + 1;  // past the shift-in
        q += k;
        break;
      }
      // A whole window of single bytes; office blanks only go in one store.
      if (kBlanks && Mask16(p, 0x40) == 0xFFFF) std::memset(q, blank, 16);
      else SinglesWindow(q, p, single, single2);
      p += 16;
      q += 16;
    }
    for (;;) {
      const uint32_t mask = Mask16(p, out0) & 0x5555;  // where a pair would begin
      Pairs16(q, p, pairs);
      if (mask != 0) {
        const int32_t k = __builtin_ctz(mask);
        if (p + k >= end) return static_cast<int32_t>(q - dst + ((end - p) & ~1));  // a last byte alone is no pair
        p += k + 1;  // past the shift-out
        q += k;
        break;
      }
      p += 16;
      q += 16;
    }
  }
}

#if defined(__SSE2__)
// 16 output bytes from the 8 pairs at p through the table, gathered in one register and
// stored at once.
[[gnu::always_inline]] inline void GatherPairs16(uint8_t* q, const uint8_t* p,
                                               const uint16_t* table) {
  auto at = [&](int k) {
    uint16_t index;
    std::memcpy(&index, p + k, 2);
    return table[index];
  };
  __m128i v = _mm_cvtsi32_si128(at(0));
  v = _mm_insert_epi16(v, at(2), 1);
  v = _mm_insert_epi16(v, at(4), 2);
  v = _mm_insert_epi16(v, at(6), 3);
  v = _mm_insert_epi16(v, at(8), 4);
  v = _mm_insert_epi16(v, at(10), 5);
  v = _mm_insert_epi16(v, at(12), 6);
  v = _mm_insert_epi16(v, at(14), 7);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v);
}

// Bits 0-63 of x, each the parity of the bits of x up to and including it.
inline uint64_t PrefixParity(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

#if VELMORA_WIDE_SIMD
// PrefixParity as one carry-less multiplication by all ones (written out, so that code
// shared by both builds holds no intrinsic of the wide one).
inline uint64_t PrefixParityClmul(uint64_t x) {
  __m128i v = _mm_cvtsi64_si128(static_cast<long long>(x));
  const __m128i ones = _mm_set1_epi32(-1);
  __asm__("vpclmulqdq $0, %1, %0, %0" : "+x"(v) : "x"(ones));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v));
}
#else
inline uint64_t PrefixParityClmul(uint64_t x) { return PrefixParity(x); }
#endif

// Fields of 16 to kMarkedField bytes (little-endian only): the places of every shift code
// are found first, as two 64-bit masks, so that no step waits on the one before to know
// where it starts. Where the shift codes alternate (shift-in first) and every closed run
// holds whole pairs, which the masks tell, a field is a row of stretches (single bytes, a
// run, single bytes...) whose ends are those places in order, and each stretch goes through
// its table in 16-byte windows read from the field (the last 32 bytes from a padded copy)
// into a scratch output; any other field goes to WholeSentinels. The result is the count of
// converted bytes, the rest of the m bytes being blanks.
constexpr int32_t kMarkedField = 126;  // the end mark at bit m must fit

// kChunks: the count of whole 16-byte chunks in the field (m / 16), so that the steps over
// them unroll.
int32_t WholeSentinels(uint8_t* o8, const uint8_t* field, int32_t m, const uint8_t* single,
                       const uint16_t* single2, const uint16_t* pairs, uint8_t in0,
                       uint8_t out0);

// kLength: the result is m (as ibtosj gives it) instead of the count of converted bytes.
// kWide: built for AVX2, BMI2 and carry-less multiplication.
// shifts: the shift-in byte, the shift-out byte above it (six arguments, all in registers,
// so that the callers pass on to it as their last step).
// The result as the callers give it on: int16_t for FieldToSjis::Convert.
template <bool kLength>
using MarkedResult = std::conditional_t<kLength, int16_t, int32_t>;

template <int kChunks, bool kLength, bool kWide>
[[gnu::always_inline]] inline MarkedResult<kLength> MarkedFieldBody(uint8_t* o8, const uint8_t* field,
                                                      int32_t m, const uint16_t* single2,
                                                      const uint16_t* pairs, uint32_t shifts) {
  const uint8_t in0 = static_cast<uint8_t>(shifts), out0 = static_cast<uint8_t>(shifts >> 8);
  // Any other field: the sentinel walk.
  auto other = [&]() {
    const int32_t w = WholeSentinels(o8, field, m, codes::SingleToPcBlanked(), single2, pairs,
                                     in0, out0);
    return kLength ? m : w;
  };
  const __m128i vin = _mm_set1_epi8(static_cast<char>(in0));
  const __m128i vout = _mm_set1_epi8(static_cast<char>(out0));
  auto load = [&](int32_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + at)); };
  auto ins = [&](__m128i v) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vin))));
  };
  auto outs = [&](__m128i v) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vout))));
  };
  // Shift-ins S and shift-outs E, bit k for byte k: bytes 0-63 in word 0, 64-127 in word 1.
  uint64_t s0 = 0, e0 = 0, s1 = 0, e1 = 0;
#pragma GCC unroll 8
  for (int32_t k = 0; k < kChunks * 16; k += 16) {
    const __m128i v = load(k);
    if (k < 64) {
      s0 |= ins(v) << k;
      e0 |= outs(v) << k;
    } else {
      s1 |= ins(v) << (k - 64);
      e1 |= outs(v) << (k - 64);
    }
  }
  if (m > kChunks * 16) {  // the last bytes, from the 16 that end the field
    constexpr int32_t k = kChunks * 16;
    const __m128i v = load(m - 16);
    const int drop = 16 - (m - k);
    if (k < 64) {
      s0 |= (ins(v) >> drop) << k;
      e0 |= (outs(v) >> drop) << k;
    } else {
      s1 |= (ins(v) >> drop) << (k - 64);
      e1 |= (outs(v) >> drop) << (k - 64);
    }
  }
  const uint64_t x0 = s0 | e0, x1 = s1 | e1;
  const auto outAt = reinterpret_cast<uintptr_t>(o8), fieldAt = reinterpret_cast<uintptr_t>(field);
  if ((x0 | x1) == 0 && (outAt + uintptr_t(m) <= fieldAt || fieldAt + uintptr_t(m) <= outAt)) {
    // Single bytes only: each converts where it stands, so windows go straight to an output
    // apart from the field (the last one ending at m, over bytes the one before converted
    // alike).
    const __m128i officeBlanks = _mm_set1_epi8(0x40);
    const __m128i blank16 = _mm_set1_epi8(static_cast<char>(single2[0x4040] & 0xFF));
    auto window = [&](int32_t at) {
      const __m128i v = load(at);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, officeBlanks)) == 0xFFFF)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o8 + at), blank16);
      else
        GatherPairs16(o8 + at, field + at, single2);
    };
#pragma GCC unroll 8
    for (int32_t k = 0; k < kChunks * 16; k += 16) window(k);
    if (m > kChunks * 16) window(m - 16);
    return m;
  }
  // Alternating: each shift-in has an odd count of shift codes up to it, each shift-out an
  // even count.
  const uint64_t p0 = kWide ? PrefixParityClmul(x0) : PrefixParity(x0);
  const uint64_t p1 = (kWide ? PrefixParityClmul(x1) : PrefixParity(x1)) ^ (0 - (p0 >> 63));
  if (((s0 & ~p0) | (e0 & p0) | (s1 & ~p1) | (e1 & p1)) != 0) return other();
  // The shift codes in order, then m (the field's end) as the last mark.
  uint64_t w0 = x0, w1 = x1;
  if (m < 64) w0 |= uint64_t(1) << m;
  else w1 |= uint64_t(1) << (m - 64);
  auto next = [&]() {
    const bool low = w0 != 0;
    const int32_t at = (low ? 0 : 64) + __builtin_ctzll(low ? w0 : w1);
    w1 = low ? w1 : w1 & (w1 - 1);
    w0 &= w0 - 1;
    return at;
  };
  // Windows starting in the last 16 bytes read a copy of the last 32 (or all) behind 16
  // bytes of padding. (A copy of the whole field made while it is scanned, for every window,
  // costs more than this select where the records come from memory rather than the cache.)
  alignas(16) uint8_t tail[48];
  const int32_t tailFrom = m >= 32 ? m - 32 : 0;
  _mm_store_si128(reinterpret_cast<__m128i*>(tail), load(tailFrom));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + (m - tailFrom) - 16), load(m - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + (m - tailFrom)), vout);
  const uint8_t* const tailAt = tail - tailFrom;  // tailAt[i] is field[i] from tailFrom on
  auto in = [&](int32_t at) { return (at + 16 <= m ? field : tailAt) + at; };
  alignas(16) uint8_t dst[kMarkedField + 32];
  const __m128i officeBlanks = _mm_set1_epi8(0x40);
  const __m128i blank16 = _mm_set1_epi8(static_cast<char>(single2[0x4040] & 0xFF));
  int32_t from = 0, w = 0;
  for (;;) {
    const int32_t s = next();  // a shift-in, or the end
    const int32_t singles = s - from;
    if (s >= m) {
      // The field's last stretch: office blanks only (the usual end of a text field) go in
      // one store.
      for (int32_t j = 0; j < singles; j += 16) {
        const uint8_t* const at = in(from + j);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, officeBlanks)) == 0xFFFF)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w + j), blank16);
        else
          GatherPairs16(dst + w + j, at, single2);
      }
      w += singles;
      break;
    }
    GatherPairs16(dst + w, in(from), single2);
    for (int32_t j = 16; j < singles; j += 16) GatherPairs16(dst + w + j, in(from + j), single2);
    w += singles;
    const int32_t e = next();  // its shift-out, or the end
    if (e < m && ((e - s) & 1) == 0) return other();  // a shift-out inside a pair
    const int32_t run = s + 1, bytes = (e - run) & ~1;  // a last byte alone is no pair
    GatherPairs16(dst + w, in(run), pairs);
    for (int32_t j = 16; j < bytes; j += 16) GatherPairs16(dst + w + j, in(run + j), pairs);
    w += bytes;
    if (e >= m) break;
    from = e + 1;
  }
  const __m128i blanks = _mm_set1_epi8(' ');
  for (int32_t j = w; j < m; j += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), blanks);
    __asm__("" : "+r"(j));  // a store a step, not a call to memset
  }
  auto copy = [&](int32_t at) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8 + at),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(dst + at)));
  };
#pragma GCC unroll 8
  for (int32_t k = 0; k < kChunks * 16; k += 16) copy(k);
  if (m > kChunks * 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o8 + m - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + m - 16)));
  return kLength ? m : w;
}

template <int kChunks, bool kLength>
[[gnu::noinline]] MarkedResult<kLength> MarkedField(uint8_t* o8, const uint8_t* field, int32_t m,
                                      const uint16_t* single2, const uint16_t* pairs,
                                      uint32_t shifts) {
  return MarkedFieldBody<kChunks, kLength, false>(o8, field, m, single2, pairs, shifts);
}

#if VELMORA_WIDE_SIMD
// The same code built for AVX2 and BMI2: three-operand vector forms (no copies of the
// compared chunks), tzcnt, blsr and shifts by a register without flags; the prefix parity
// by carry-less multiplication.
template <int kChunks, bool kLength>
[[gnu::noinline, gnu::target("avx2,bmi,bmi2,pclmul")]] MarkedResult<kLength> MarkedFieldWide(
    uint8_t* o8, const uint8_t* field, int32_t m, const uint16_t* single2, const uint16_t* pairs,
    uint32_t shifts) {
  return MarkedFieldBody<kChunks, kLength, true>(o8, field, m, single2, pairs, shifts);
}
#endif

template <bool kLength>
using MarkedFieldFn = MarkedResult<kLength> (*)(uint8_t* o8, const uint8_t* field, int32_t m,
                                                const uint16_t* single2, const uint16_t* pairs,
                                                uint32_t shifts);

// The MarkedField for each m / 16 (1 to 7), by kLength, in the build the processor takes:
// chosen on first use and again after ForceBaselineSimd.
const MarkedFieldFn<false>* g_marked = nullptr;
const MarkedFieldFn<true>* g_markedLength = nullptr;

template <bool kLength>
[[gnu::noinline]] const MarkedFieldFn<kLength>* ChooseMarkedFields() {
  static constexpr MarkedFieldFn<kLength> kBase[8] = {
      nullptr,
      &MarkedField<1, kLength>, &MarkedField<2, kLength>, &MarkedField<3, kLength>,
      &MarkedField<4, kLength>, &MarkedField<5, kLength>, &MarkedField<6, kLength>,
      &MarkedField<7, kLength>};
  const MarkedFieldFn<kLength>* chosen = kBase;
#if VELMORA_WIDE_SIMD
  static constexpr MarkedFieldFn<kLength> kWide[8] = {
      nullptr,
      &MarkedFieldWide<1, kLength>, &MarkedFieldWide<2, kLength>, &MarkedFieldWide<3, kLength>,
      &MarkedFieldWide<4, kLength>, &MarkedFieldWide<5, kLength>, &MarkedFieldWide<6, kLength>,
      &MarkedFieldWide<7, kLength>};
  if (codes::WideSimd()) chosen = kWide;
#endif
  if constexpr (kLength) g_markedLength = chosen;
  else g_marked = chosen;
  return chosen;
}

template <bool kLength>
inline const MarkedFieldFn<kLength>* MarkedFields() {
  const MarkedFieldFn<kLength>* t;
  if constexpr (kLength) t = g_markedLength;
  else t = g_marked;
  return t ? t : ChooseMarkedFields<kLength>();
}
#endif

[[gnu::noinline]] int32_t WholeSentinels(uint8_t* o8, const uint8_t* field, int32_t m,
                                                     const uint8_t* single,
                                                     const uint16_t* single2,
                                                     const uint16_t* pairs, uint8_t in0,
                                                     uint8_t out0) {
  alignas(16) uint8_t src[kWholeField + 32], dst[kWholeField + 32];
  CopyField(src, field, m);
  std::memset(src + m, out0, 32);
  src[m] = in0;
  const int32_t w = in0 != 0x40
                        ? WholeWindows<true>(dst, src, m, single, single2, pairs, in0, out0)
                        : WholeWindows<false>(dst, src, m, single, single2, pairs, in0, out0);
  for (int32_t j = w; j < m; j += 16) std::memset(dst + j, ' ', 16);
  CopyField(o8, dst, m);
  return w;
}

[[gnu::always_inline]] inline int32_t WholeField(uint8_t* o8, const uint8_t* field, int32_t m,
                                                 const uint8_t* single, const uint16_t* single2,
                                                 const uint16_t* pairs, uint8_t in0,
                                                 uint8_t out0) {
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    if (m >= 16 && m <= kMarkedField)
      return MarkedFields<false>()[m >> 4](o8, field, m, single2, pairs,
                                           static_cast<uint32_t>(in0 | out0 << 8));
  }
#endif
  return WholeSentinels(o8, field, m, single, single2, pairs, in0, out0);
}


// Free-form field -> Shift-JIS for the kinds with shift codes: the bytes converted; *filled
// is set when the blank fill up to min(m, o) is written too. Once the output is full nothing more is written, so the walk
// stops there.
int32_t IbToSjShifted(uint8_t* o8, const uint8_t* field, int32_t m, int32_t o, int16_t kind,
                      int32_t* filled) {
  const uint8_t* single = codes::SingleToPcBlanked();
  const uint16_t* pairs = codes::ToSjisPairsBlanked(kind);
  const codes::ShiftBytes sc = codes::Shift(kind);
  const int32_t L = sc.len;
  int32_t i = 0, w = 0;
  if (kind == KC_JISCOUNT) {
    // Runs end by count: the count is the layer's, kept as kio_out_chk keeps it.
    bool inRun = false;
    for (;;) {
      if (!inRun) {
        if (codes::InCheck(field + i, m - i, kind)) {
          i += L;
          inRun = true;
          continue;
        }
        if (i >= m || w >= o) break;
        o8[w++] = single[field[i++]];
      } else {
        if (codes::OutCheck(nullptr, 0, kind)) {
          inRun = false;
          continue;
        }
        if (i + 2 > m || w + 2 > o) break;
        PutPair(o8 + w, pairs, field[i], field[i + 1]);
        i += 2;
        w += 2;
      }
    }
    return w;
  }
  const uint8_t in0 = sc.in[0], out0 = sc.out[0];
  bool inRun = false;
  // One-byte shift codes: whole 16-byte windows first, while both field and output have them.
  if (L == 1) {
    const uint16_t* single2 = codes::SinglePairsToPc();
    if (o >= m && m <= kWholeField) {
      *filled = m;
      return WholeField(o8, field, m, single, single2, pairs, in0, out0);
    }
    FastWindows(o8, field, m, std::min(m, o), single, single2, pairs, in0, out0, &i, &w, &inRun);
  }
  for (;;) {
    if (!inRun) {
      if (w >= o || i >= m) break;
      // Single bytes up to the next byte that may begin a shift-in.
      const void* hit = std::memchr(field + i, in0, static_cast<size_t>(m - i));
      const int32_t stop = hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - field) : m;
      const int32_t k = std::min(stop - i, o - w);
      for (int32_t j = 0; j < k; ++j) o8[w + j] = single[field[i + j]];
      i += k;
      w += k;
      if (i < stop || i >= m) break;  // output full, or the field ends
      if (!Starts(field + i, m - i, sc.in, L)) {
        if (w >= o) break;
        o8[w++] = single[field[i++]];
        continue;
      }
      i += L;
      inRun = true;
    }
    // A kanji run: pairs up to the shift-out, which counts only where a pair would begin.
    const int32_t pairs2 = 2 * std::min((m - i) / 2, (o - w) / 2);
    const uint8_t* p = field + i;
    const uint8_t* const pe = p + pairs2;
    uint8_t* q = o8 + w;
    while (p < pe && *p != out0) {
      PutPair(q, pairs, p[0], p[1]);
      p += 2;
      q += 2;
    }
    i = static_cast<int32_t>(p - field);
    w = static_cast<int32_t>(q - o8);
    if (Starts(p, m - i, sc.out, L)) {
      i += L;
      inRun = false;
      continue;
    }
    if (p == pe) break;  // no room for another pair, or the field ends
    PutPair(q, pairs, p[0], p[1]);  // the first byte of the shift-out alone is a pair
    i += 2;
    w += 2;
  }
  // With the output full, a shift-in or shift-out still waiting changes nothing written.
  return w;
}

// The bytes of the output that are final (*converted of them converted, the rest blank
// fill), or -1 when nothing is converted at all (bad arguments, a kind without support, IBM
// kanji without the tables).
int32_t IbToSj(char* out, const uint8_t* field, int32_t m, int32_t o, int16_t kind,
               int32_t* converted) {
  if (converted) *converted = 0;
  if (!out || !field || m < 0 || o < 0) return -1;
  const int32_t n = std::min(m, o);
  if (kind == KC_NO) {
    // Two bytes a lookup where that fits (a short field takes no pair table).
    auto* o8 = reinterpret_cast<uint8_t*>(out);
    codes::TranslateRun(o8, field, n, codes::SingleToPcBlanked(),
                        codes::PairsFit(o8, field, n) ? codes::SinglePairsToPc() : nullptr);
    if (converted) *converted = n;
    return n;
  }
  if (kind == KC_INTERNAL) {
    IntToSj(out, field, n, 1);
    BlankControls(out, n);
    if (converted) *converted = n;
    return n;
  }
  if (!IsShiftKind(kind) || (kind == KC_IBM && !codes::KanLoaded())) return -1;
  int32_t filled = 0;
  const int32_t w = IbToSjShifted(reinterpret_cast<uint8_t*>(out), field, m, o, kind, &filled);
  if (converted) *converted = w;
  return std::max(w, filled);
}

int32_t SjToIb(uint8_t* field, const char* text, int32_t t, int32_t f, int16_t kind, bool v2) {
  if (!field || !text || t < 0 || f < 0) return 0;
  const int32_t n = std::min(t, f);
  if (kind == KC_NO) {
    const uint8_t* single = codes::SingleFromPc();
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < n; ++i) field[i] = single[s[i]];
    return n;
  }
  if (kind == KC_INTERNAL) {
    SjToInt(field, text, n, 1, v2 ? IntMode::kKeepFound : IntMode::kStd);
    return n;
  }
  if (!IsShiftKind(kind) || (kind == KC_IBM && !codes::KanLoaded())) return 0;
  const uint8_t* single = codes::SingleFromPc();
  const uint16_t* pairs = codes::FromSjisPairs(kind);
  const codes::ShiftBytes sc = codes::Shift(kind);
  const bool counted = kind == KC_JISCOUNT;
  const int32_t inLen = sc.len;
  const int32_t outLen = counted ? 0 : inLen;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int32_t w = 0, i = 0;
  if (counted) {
    bool inRun = false;
    int32_t runLeft = 0;  // bytes the current shift-in still announces
    while (i < t) {
      uint8_t c = s[i];
      if (!cp932::IsLead(c)) {
        inRun = false;
        if (c == 0 && !v2) break;
        if (w >= f) break;
        field[w++] = single[c];
        ++i;
        continue;
      }
      if (!inRun) {
        if (w + inLen + 2 > f) break;
        std::memcpy(field + w, sc.in, static_cast<size_t>(inLen));
        w += inLen;
        inRun = true;
        int32_t count = 0;
        for (int32_t j = i; j + 1 < t && cp932::IsLead(s[j]) && w + count + 2 <= f &&
                            count + 2 <= kMaxCountedRun;
             j += 2)
          count += 2;
        if (!v2) field[w - 1] = static_cast<uint8_t>(field[w - 1] + count);
        runLeft = count;
      }
      if (w + 2 > f || i + 1 >= t) break;
      PutPair(field + w, pairs, s[i], s[i + 1]);
      w += 2;
      i += 2;
      if ((runLeft -= 2) <= 0) inRun = false;  // a longer run needs a new shift-in
    }
  } else {
    while (i < t) {
      // Single bytes up to the next double-byte character: eight at a time while none is
      // above 0x7F (no lead byte) or NUL.
      bool end = false;
      while (i + 8 <= t && w + 8 <= f) {
        uint64_t x;
        std::memcpy(&x, s + i, sizeof(x));
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        if ((x & kHigh) || ((x - kOnes) & ~x & kHigh)) break;
        for (int k = 0; k < 8; ++k) field[w + k] = single[s[i + k]];
        i += 8;
        w += 8;
      }
      while (i < t) {
        const uint8_t c = s[i];
        if (cp932::IsLead(c)) break;
        if ((c == 0 && !v2) || w >= f) {
          end = true;
          break;
        }
        field[w++] = single[c];
        ++i;
      }
      if (end || i >= t) break;
      if (w + inLen + 2 + outLen > f) break;
      if (inLen == 1) field[w] = sc.in[0];
      else std::memcpy(field + w, sc.in, static_cast<size_t>(inLen));
      w += inLen;
      const int32_t room = f - outLen;  // the shift-out always fits behind the run
      while (i < t && cp932::IsLead(s[i])) {
        if (w + 2 > room || i + 1 >= t) {
          end = true;
          break;
        }
        PutPair(field + w, pairs, s[i], s[i + 1]);
        w += 2;
        i += 2;
      }
      if (outLen == 1) field[w] = sc.out[0];
      else std::memcpy(field + w, sc.out, static_cast<size_t>(outLen));
      w += outLen;
      if (end) break;
    }
  }
  if (w < n) {
    std::memset(field + w, 0x40, static_cast<size_t>(n - w));
    return n;
  }
  return w;
}

// ibtosj for every kind, apart from its short way (so that way saves no registers for it).
[[gnu::noinline]] int16_t IbToSjPadded(char* out, const uint8_t* field, int16_t m, int16_t o,
                                       int16_t kind) {
  int32_t w = IbToSj(out, field, m, o, kind, nullptr);
  if (w < 0) return 0;
  const int32_t n = std::min(m, o);
  if (w < n) std::memset(out + w, ' ', static_cast<size_t>(n - w));
  return static_cast<int16_t>(n);
}

// ibtosj's short way where its leaf does not serve: tables to make, or an output that
// overlaps the field.
[[gnu::noinline]] int16_t KindNoRun(uint8_t* out, const uint8_t* field, int32_t n) {
  codes::TranslateRun(out, field, n, codes::SingleToPcBlanked(),
                      codes::PairsFit(out, field, n) ? codes::SinglePairsToPc() : nullptr);
  if (n < 8) codes::SinglePairsToPc();  // made once, so that short fields take the leaf too
  return static_cast<int16_t>(n);
}

}  // namespace

extern "C" {

int16_t ibtosj(char* out, const uint8_t* field, int16_t m, int16_t o, int16_t kind) {
  if (kind == KC_NO && out && field && m >= 0 && o >= 0) {  // the short way of text fields
    const int32_t n = std::min(m, o);
    auto* o8 = reinterpret_cast<uint8_t*>(out);
    const codes::State& st = codes::St();
    const auto at = reinterpret_cast<uintptr_t>(o8), from = reinterpret_cast<uintptr_t>(field);
    // Both tables of this generation made and an output apart from the field: a leaf that
    // saves no registers, the bytes after the last whole eight done by the last eight again
    // (the same bytes from the same input).
    if (std::endian::native == std::endian::little && st.singleToPcGen == st.generation &&
        st.singlePairsToPcGen == st.generation && st.singlePairsToPc &&
        (at + static_cast<uintptr_t>(n) <= from || at >= from + static_cast<uintptr_t>(n)))
        [[likely]] {
      if (n >= 8) {
        const uint16_t* pairs = st.singlePairsToPc.get();
        auto eight = [&](int32_t i) {
          for (int k = 0; k < 8; k += 2) {
            uint16_t x;
            std::memcpy(&x, field + i + k, 2);
            std::memcpy(o8 + i + k, pairs + x, 2);
          }
        };
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) eight(i);
        if (i < n) eight(n - 8);
      } else {
        for (int32_t i = 0; i < n; ++i) o8[i] = st.singleToPc[field[i]];
      }
      return static_cast<int16_t>(n);
    }
    return KindNoRun(o8, field, n);
  }
  return IbToSjPadded(out, field, m, o, kind);
}

int32_t ibtosj_run(char* out, const uint8_t* field, int32_t fieldLen, int32_t outLen,
                   int16_t kind) {
  int32_t converted = 0;
  IbToSj(out, field, fieldLen, outLen, kind, &converted);
  return converted;
}

int16_t sjtoib(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind) {
  return static_cast<int16_t>(SjToIb(field, text, t, f, kind, false));
}

int16_t sjtoib2(uint8_t* field, const char* text, int16_t t, int16_t f, int16_t kind) {
  return static_cast<int16_t>(SjToIb(field, text, t, f, kind, true));
}

int32_t sjtoib_run(uint8_t* field, const char* text, int32_t textLen, int32_t fieldLen,
                   int16_t kind) {
  return SjToIb(field, text, textLen, fieldLen, kind, false);
}

int16_t ibtosj_f(char* out, const uint8_t* field, int16_t o, int16_t m, int16_t kind,
                 int16_t layout) {
  if (!out || !field || o < 0 || m < 0) return 0;
  const int L = kiolen(kind);
  const int codeBytes = kind == KC_JISCOUNT ? L : 2 * L;
  int kb = m - (layout != 3 ? codeBytes : 0);
  kb = std::max(0, std::min<int>(kb, o));
  if (kind == KC_NO) {
    const uint8_t* single = codes::SingleToPcBlanked();
    for (int i = 0; i < kb; ++i) out[i] = static_cast<char>(single[field[i]]);
    std::memset(out + kb, ' ', static_cast<size_t>(o - kb));
    return o;
  }
  if (kind == KC_INTERNAL) {
    IntToSj(out, field, kb, 1);
    kspcset(out + kb, static_cast<int16_t>(o - kb));
    BlankControls(out, o);
    return o;
  }
  if (!IsShiftKind(kind) || (kind == KC_IBM && !codes::KanLoaded())) return 0;
  const uint16_t* pairs = codes::ToSjisPairs(kind);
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
      PutPair(out + w, pairs, field[fi], field[fi + 1]);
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
    const uint8_t* single = codes::SingleFromPc();
    for (int i = 0; i < n; ++i) field[i] = single[static_cast<uint8_t>(text[i])];
    std::memset(field + n, 0x40, static_cast<size_t>(k - n));
    return static_cast<int16_t>(k);
  }
  if (kind == KC_INTERNAL) {
    const int16_t flag = internalMode == 1 ? 2 : 1;
    SjToInt(field, text, n, flag, IntMode::kStd);
    if (n < k) {
      std::string pad(static_cast<size_t>(k - n), ' ');
      kspcset(pad.data(), static_cast<int16_t>(k - n));
      SjToInt(field + n, pad.data(), k - n, flag, IntMode::kStd);
    }
    return static_cast<int16_t>(k);
  }
  if (!IsShiftKind(kind)) return -2;
  if (kind == KC_IBM && !codes::KanLoaded()) return -3;
  const uint16_t* pairs = codes::FromSjisPairs(kind);
  int w = 0;
  if (layout != 3) {
    w += kio_in_set(field, kind);
    if (kind == KC_JISCOUNT) field[2] = static_cast<uint8_t>(std::min(k & ~1, kMaxCountedRun));
  }
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int ti = 0;
  for (int p = 0; p < k / 2; ++p) {
    if (ti + 2 <= n) {
      PutPair(field + w, pairs, s[ti], s[ti + 1]);
      ti += 2;
    } else {
      PutPair(field + w, pairs, 0x81, 0x40);  // the Shift-JIS blank
    }
    w += 2;
  }
  if (layout == 3) return static_cast<int16_t>(w);
  w += kio_out_set(field + w, kind);
  return static_cast<int16_t>(w);
}

int16_t inttosj(char* out, const uint8_t* field, int16_t n, int16_t flag) {
  return static_cast<int16_t>(IntToSj(out, field, n, flag));
}

int16_t sjtoint(uint8_t* out, const char* text, int16_t n, int16_t flag) {
  return static_cast<int16_t>(SjToInt(out, text, n, flag, IntMode::kStd));
}
int16_t sjtoint2(uint8_t* out, const char* text, int16_t n, int16_t flag) {
  return static_cast<int16_t>(SjToInt(out, text, n, flag, IntMode::kKeepFound));
}
int16_t sjtoint3(uint8_t* out, const char* text, int16_t n, int16_t flag) {
  return static_cast<int16_t>(SjToInt(out, text, n, flag, IntMode::kPlain));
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

void codes::FieldToSjis::Prepare(int16_t kind) {
  generation_ = St().generation;
  kind_ = kind;
  windows_ = false;
  plain_ = false;
  if (kind == KC_NO) {
    single_ = SingleToPcBlanked();
    single2_ = SinglePairsToPc();
    generation_ = St().generation;
    plain_ = single_ && single2_;
    return;
  }
  if (!IsShiftKind(kind) || kind == KC_JISCOUNT || (kind == KC_IBM && !KanLoaded())) return;
  const ShiftBytes sc = Shift(kind);
  if (sc.len != 1) return;
  single_ = SingleToPcBlanked();
  pairs_ = ToSjisPairsBlanked(kind);
  single2_ = SinglePairsToPc();
  in0_ = sc.in[0];
  out0_ = sc.out[0];
  // Making a table may start no new generation, but take the one now in force.
  generation_ = St().generation;
  windows_ = single_ && pairs_ && single2_;
}

namespace {

// The ways of FieldToSjis::Convert, each called last so that the converter itself keeps no
// registers: ibtosj's way for kind 0, a whole field into an output that holds it, ibtosj.
[[gnu::noinline]] int16_t PlainField(char* out, const uint8_t* field, int16_t fieldLen,
                                     int16_t outLen, const uint8_t* single,
                                     const uint16_t* single2) {
  const int32_t n = std::min(fieldLen, outLen);
  codes::TranslateRun(reinterpret_cast<uint8_t*>(out), field, n, single,
                      codes::PairsFit(out, field, n) ? single2 : nullptr);
  return static_cast<int16_t>(n);
}

[[gnu::noinline]] int16_t WholeFieldOf(char* out, const uint8_t* field, int16_t fieldLen,
                                       const uint8_t* single, const uint16_t* single2,
                                       const uint16_t* pairs, uint8_t in0, uint8_t out0) {
  WholeField(reinterpret_cast<uint8_t*>(out), field, fieldLen, single, single2, pairs, in0, out0);
  return fieldLen;
}

[[gnu::noinline]] int16_t OtherField(char* out, const uint8_t* field, int16_t fieldLen,
                                     int16_t outLen, int16_t kind) {
  return ibtosj(out, field, fieldLen, outLen, kind);
}

}  // namespace

// Out of the usual way, which then keeps no registers for the call.
[[gnu::noinline]] int16_t codes::FieldToSjis::PrepareAndConvert(char* out, const uint8_t* field,
                                                                int16_t fieldLen, int16_t outLen,
                                                                int16_t kind) {
  Prepare(kind);  // sets the generation and the kind held, so Convert comes back once
  return Convert(out, field, fieldLen, outLen, kind);
}

int16_t codes::FieldToSjis::Convert(char* out, const uint8_t* field, int16_t fieldLen,
                                    int16_t outLen, int16_t kind) {
  if (generation_ != St().generation || kind_ != kind) [[unlikely]]
    return PrepareAndConvert(out, field, fieldLen, outLen, kind);
  // The case IbToSjShifted gives to WholeField: the whole field fits the output.
  if (windows_ && out && field && fieldLen >= 0 && outLen >= fieldLen && fieldLen <= kWholeField) {
#if defined(__SSE2__)
    if (std::endian::native == std::endian::little && fieldLen >= 16 && fieldLen <= kMarkedField)
      return MarkedFields<true>()[fieldLen >> 4](reinterpret_cast<uint8_t*>(out), field, fieldLen,
                                                 single2_, pairs_,
                                                 static_cast<uint32_t>(in0_ | out0_ << 8));
#endif
    return WholeFieldOf(out, field, fieldLen, single_, single2_, pairs_, in0_, out0_);
  }
  if (plain_ && out && field && fieldLen >= 0 && outLen >= 0)  // ibtosj's way for kind 0
    return PlainField(out, field, fieldLen, outLen, single_, single2_);
  return OtherField(out, field, fieldLen, outLen, kind);
}

void codes::FieldFromSjis::Prepare(int16_t kind) {
  kind_ = kind;
  oneByte_ = false;
  generation_ = St().generation;
  if (!IsShiftKind(kind) || kind == KC_JISCOUNT || (kind == KC_IBM && !KanLoaded())) return;
  const ShiftBytes sc = Shift(kind);
  if (sc.len != 1) return;
  single_ = SingleFromPc();
  pairs_ = FromSjisPairs(kind);
  single2_ = SinglePairsFromPc();
  in0_ = sc.in[0];
  out0_ = sc.out[0];
  generation_ = St().generation;
  oneByte_ = single_ && pairs_ && single2_;
}

// SjToIb's walk for one-byte shift codes (not counted, NUL ends the text), single bytes
// two a lookup.
int16_t codes::FieldFromSjis::Convert(uint8_t* field, const char* text, int16_t t, int16_t f,
                                      int16_t kind) {
  if (generation_ != St().generation || kind_ != kind) Prepare(kind);
  if (!oneByte_ || !field || !text || t < 0 || f < 0) return sjtoib(field, text, t, f, kind);
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const int32_t n = std::min<int32_t>(t, f);
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int32_t w = 0, i = 0;
  while (i < t) {
    bool end = false;
    while (std::endian::native == std::endian::little && i + 8 <= t && w + 8 <= f) {
      uint64_t x;
      std::memcpy(&x, s + i, sizeof(x));
      if ((x & kHigh) || ((x - kOnes) & ~x & kHigh)) break;  // a lead byte or a NUL
      uint64_t v = 0;
      for (int k = 6; k >= 0; k -= 2) v = v << 16 | single2_[s[i + k] | s[i + k + 1] << 8];
      std::memcpy(field + w, &v, sizeof(v));
      i += 8;
      w += 8;
    }
    while (i < t) {
      const uint8_t c = s[i];
      if (cp932::IsLead(c)) break;
      if (c == 0 || w >= f) {
        end = true;
        break;
      }
      field[w++] = single_[c];
      ++i;
    }
    if (end || i >= t) break;
    if (w + 4 > f) break;  // shift-in, a pair, shift-out
    field[w++] = in0_;
    const int32_t room = f - 1;  // the shift-out always fits behind the run
    while (i < t && cp932::IsLead(s[i])) {
      if (w + 2 > room || i + 1 >= t) {
        end = true;
        break;
      }
      PutPair(field + w, pairs_, s[i], s[i + 1]);
      w += 2;
      i += 2;
    }
    field[w++] = out0_;
    if (end) break;
  }
  if (w < n) {
    std::memset(field + w, 0x40, static_cast<size_t>(n - w));
    return static_cast<int16_t>(n);
  }
  return static_cast<int16_t>(w);
}

void codes::ForceBaselineSimd(bool on) {
  g_forceBaseline = on;
#if defined(__SSE2__)
  g_marked = nullptr;  // chosen again on the next field
  g_markedLength = nullptr;
#endif
}
