// The token reader over arbitrary bytes, with peeks and returns in between.
#include <cstddef>
#include <cstdint>

#include "docbridge/fuzz/fuzz_file.h"
#include "docbridge/rtfj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzPath("tok.rtj");
  if (!FuzzWrite(path, data, size)) return 0;
  docbridge::RtfjFile* f = docbridge::rtfjFileOpen(path.c_str(), 1);
  if (!f) return 0;
  docbridge::RtfjToken t;
  long mark = docbridge::rtfjTell(f);
  // The limit is needed because the seeks back to the mark can replay the same tokens without end.
  for (int n = 0; n < 100000; ++n) {
    int16_t r = n % 7 == 3 ? docbridge::rtfjTokenPeek(&t, f) : docbridge::rtfjTokenRead(&t, f);
    if (r != 0) break;
    docbridge::rtfjPageTrack(f, t);
    if (t.code > docbridge::kKeywordCount || t.code < 0) __builtin_trap();
    // The mark set at n = 5 is returned to at n = 10, the one set at 55 at n = 60, so tokens are
    // read again from a place already passed.
    if (n % 50 == 10) docbridge::rtfjSeek(f, mark);
    if (n % 50 == 5) mark = docbridge::rtfjTell(f);
  }
  docbridge::rtfjColumnTwips(f);
  docbridge::rtfjFileClose(f);
  return 0;
}
