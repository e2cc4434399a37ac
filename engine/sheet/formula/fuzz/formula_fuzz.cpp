// The formula translators over arbitrary input. The first byte chooses the settings (LANPLAN
// version, layout or token flavour, formula mode, worksheet version); the rest is the formula
// in the translator's own input form. Outputs are checked against the room they were given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sheet/formula/formula.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const uint8_t opt = data[0];
  // Exactly the input's bytes on the heap, so that a read past them is seen.
  std::vector<uint8_t> in(data + 1, data + size);
  const int16_t n = int16_t(in.size());
  const int16_t ver = opt & 1;
  const int16_t col = int16_t((opt >> 4) & 3), row = int16_t(opt >> 6);
  std::vector<uint8_t> out(512 + (opt & 0x0E) * 64);
  int16_t len = int16_t(out.size()), kind = 0;
  int16_t r = 0;
#if defined(FUZZ_LPSTOXLS)
  const int16_t layouts[] = {5, 7, 3, 5};
  siki_init(0, 0, formula::LpToXlMap());
  r = lpstoxls(col, row, ver, in.data(), n, layouts[(opt >> 1) & 3], out.data(), &len, &kind);
  siki_term();
#elif defined(FUZZ_XLSTOLPS)
  SetMode95((opt >> 1) & 1);
  siki_init(0, 0, formula::XlToLpMap());
  r = xlstolps(col, row, in.data(), n, ver, out.data(), &len);
  siki_term();
#elif defined(FUZZ_XLSIKDMP)
  SetMode95((opt >> 1) & 1);
  r = xlsikdmp(col, row, in.data(), n, reinterpret_cast<char*>(out.data()), &len);
#elif defined(FUZZ_LPSTOWJS)
  kanlevel((opt >> 1) & 1, int16_t(2 + ((opt >> 2) & 1)));
  r = lpstowjs(ver, col, row, n, in.data(), &len, out.data(), &kind);
#elif defined(FUZZ_WJSTOLPS)
  // The count word is the caller's to check against the record: here it is the input's.
  if (in.size() < 2 || size_t(in[0] | in[1] << 8) > in.size() - 2) return 0;
  kanlevel((opt >> 1) & 1, int16_t(2 + ((opt >> 2) & 1)));
  r = wjstolps(ver, col, row, in.data(), &len, out.data());
#endif
  if (r < -5 || r > 1) __builtin_trap();
  if (r >= 0 && (len < 0 || size_t(len) > out.size())) __builtin_trap();
  return 0;
}
