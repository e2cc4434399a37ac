// The kanji field routines over arbitrary bytes: every kind and layout, both directions,
// into buffers exactly as long as the routines may write. No result is longer than the
// output it was given, and single-byte text (upper-case letters, digits, blanks) comes back
// unchanged through internal code in both forms.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platterlib/codes/codes_internal.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int16_t kind = static_cast<int16_t>(data[0] % 12);
  const int16_t layout = static_cast<int16_t>(1 + data[1] % 3);
  const int16_t outLen = static_cast<int16_t>(data[2]);
  const uint8_t* body = data + 3;
  const int16_t n = static_cast<int16_t>(size - 3 > 4000 ? 4000 : size - 3);
  // The settings back to their start-up values one by one rather than by a reset, so that
  // the conversion tables are made again only when a setting changes.
  kan_term();
  etcknj_bufterm();
  code_tblset(nullptr, 0);
  code_init2(0, 0);
  nxfm_set(data[1] >> 7);
  // Exact-size heap buffers so that AddressSanitizer sees any write past them.
  std::vector<uint8_t> field(body, body + n);
  std::vector<char> text(reinterpret_cast<const char*>(body), reinterpret_cast<const char*>(body) + n);
  std::vector<char> out(static_cast<size_t>(outLen) + 1);
  if (ibtosj(out.data(), field.data(), n, outLen, kind) > outLen) __builtin_trap();
  // The record loops' converters give what ibtosj and sjtoib give, bytes and result (the
  // same object again: its tables held from the call before).
  static codes::FieldToSjis toSjis;
  static codes::FieldFromSjis fromSjis;
  {
    std::vector<char> a(static_cast<size_t>(outLen) + 1, 'x'), b(a);
    const int16_t ra = ibtosj(a.data(), field.data(), n, outLen, kind);
    if (toSjis.Convert(b.data(), field.data(), n, outLen, kind) != ra || a != b) __builtin_trap();
    // The whole-field converters' plain build gives the same as the wide one.
    std::vector<char> e(a.size(), 'x');
    codes::ForceBaselineSimd(true);
    const int16_t re = ibtosj(e.data(), field.data(), n, outLen, kind);
    codes::ForceBaselineSimd(false);
    if (re != ra || a != e) __builtin_trap();
    std::vector<uint8_t> c(static_cast<size_t>(outLen) + 1, 0x11), d(c);
    const int16_t rc = sjtoib(c.data(), text.data(), n, outLen, kind);
    if (fromSjis.Convert(d.data(), text.data(), n, outLen, kind) != rc || c != d) __builtin_trap();
  }
  // The plain kind in place (the field overwritten by its text) gives what it gives into
  // an output apart from the field.
  if (kind == 0) {
    std::vector<uint8_t> inPlace(field);
    std::vector<char> apart(static_cast<size_t>(n) + 1, 'x');
    const int16_t ra = ibtosj(apart.data(), field.data(), n, n, 0);
    if (ibtosj(reinterpret_cast<char*>(inPlace.data()), inPlace.data(), n, n, 0) != ra ||
        std::memcmp(inPlace.data(), apart.data(), static_cast<size_t>(n)) != 0)
      __builtin_trap();
  }
  std::vector<char> outF(static_cast<size_t>(outLen) + 2 * kiolen(kind) + 1);
  ibtosj_f(outF.data(), field.data(), outLen, n, kind, layout);
  std::vector<uint8_t> office(static_cast<size_t>(outLen) + 1);
  if (sjtoib(office.data(), text.data(), n, outLen, kind) > outLen) __builtin_trap();
  if (sjtoib2(office.data(), text.data(), n, outLen, kind) > outLen) __builtin_trap();
  if (sjtoib_f(office.data(), text.data(), outLen, n, kind, layout, data[1] & 1) > outLen)
    __builtin_trap();
  std::vector<char> conv(static_cast<size_t>(n) + 1);
  if (inttosj(conv.data(), field.data(), n, data[1] & 1) > n) __builtin_trap();
  std::vector<uint8_t> conv2(static_cast<size_t>(n) + 1);
  if (sjtoint(conv2.data(), text.data(), n, data[1] & 1) > n) __builtin_trap();
  static const char kPlain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
  std::vector<char> plain(static_cast<size_t>(n)), back(static_cast<size_t>(n));
  for (int16_t i = 0; i < n; ++i) plain[size_t(i)] = kPlain[body[i] % (sizeof kPlain - 1)];
  std::vector<uint8_t> internal(static_cast<size_t>(n) + 1);
  sjtoint(internal.data(), plain.data(), n, data[1] & 1);
  inttosj(back.data(), internal.data(), n, data[1] & 1);
  if (back != plain) __builtin_trap();
  iCodetojCode(field.data(), n, 1);
  return 0;
}
