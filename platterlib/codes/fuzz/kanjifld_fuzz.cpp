// The kanji field routines over arbitrary bytes: every kind and layout, both directions,
// into buffers exactly as long as the routines may write.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int16_t kind = static_cast<int16_t>(data[0] % 12);
  const int16_t layout = static_cast<int16_t>(1 + data[1] % 3);
  const int16_t outLen = static_cast<int16_t>(data[2]);
  const uint8_t* body = data + 3;
  const int16_t n = static_cast<int16_t>(size - 3 > 4000 ? 4000 : size - 3);
  codes::ResetState();
  nxfm_set(data[1] >> 7);
  // Exact-size heap buffers so that AddressSanitizer sees any write past them.
  std::vector<uint8_t> field(body, body + n);
  std::vector<char> text(reinterpret_cast<const char*>(body), reinterpret_cast<const char*>(body) + n);
  std::vector<char> out(static_cast<size_t>(outLen) + 1);
  ibtosj(out.data(), field.data(), n, outLen, kind);
  std::vector<char> outF(static_cast<size_t>(outLen) + 2 * kiolen(kind) + 1);
  ibtosj_f(outF.data(), field.data(), outLen, n, kind, layout);
  std::vector<uint8_t> office(static_cast<size_t>(outLen) + 1);
  sjtoib(office.data(), text.data(), n, outLen, kind);
  sjtoib2(office.data(), text.data(), n, outLen, kind);
  sjtoib_f(office.data(), text.data(), outLen, n, kind, layout, data[1] & 1);
  std::vector<char> conv(static_cast<size_t>(n) + 1);
  inttosj(conv.data(), field.data(), n, data[1] & 1);
  std::vector<uint8_t> conv2(static_cast<size_t>(n) + 1);
  sjtoint(conv2.data(), text.data(), n, data[1] & 1);
  iCodetojCode(field.data(), n, 1);
  return 0;
}
