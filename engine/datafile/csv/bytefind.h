// The first byte equal to c in [p, end), or end: memchr for the short distances of a CSV
// line (a field, a line's end), sixteen bytes a step with no call.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace datafile {

inline const uint8_t* FindByte(const uint8_t* p, const uint8_t* end, uint8_t c) {
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8(static_cast<char>(c));
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)));
    if (m) return p + __builtin_ctz(m);
  }
#endif
  while (p < end && *p != c) ++p;
  return p;
}

}  // namespace datafile
