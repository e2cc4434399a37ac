// exclVerChk, wrdVerChk and fileTopTxtGet over arbitrary files (plain and compound).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "docbridge/docbridge.h"
#include "docbridge/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzPath("file.bin");
  if (!FuzzWrite(path, data, size)) return 0;
  // Starts as 1 so that the test below shows the call cleared it.
  uint8_t flag = 1;
  int16_t e = exclVerChk(path.c_str(), &flag);
  if (e < 0 || e > 4 || flag != 0) __builtin_trap();
  int16_t w = wrdVerChk(path.c_str(), nullptr);
  if (w != 1 && w != 3 && w != 4 && w != 5 && w != 10) __builtin_trap();
  // n comes from one byte, at most 255, so n characters and the end zero fit.
  char out[258];
  int16_t n = size ? data[0] : 16;
  // The filling holds no zero: without an end zero from the call, strnlen would run past n and
  // trap.
  std::memset(out, 0x55, sizeof out);
  fileTopTxtGet(path.c_str(), out, n);
  if (strnlen(out, sizeof out) > static_cast<size_t>(n)) __builtin_trap();
  oasysVerChk(path.c_str());
  return 0;
}
