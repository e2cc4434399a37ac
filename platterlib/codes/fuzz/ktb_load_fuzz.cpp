// The .KTB loader over arbitrary files: both blocks, then look-ups through the table. A
// look-up that converts gives the partner of an entry with that code; one that does not
// leaves the code as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platterlib/codes/codes_state.h"
#include "platterlib/codes/kanji.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/ktb_fuzz_" + std::to_string(getpid()) + ".KTB";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  codes::ResetState();
  for (int16_t mode = 1; mode <= 4; ++mode) {
    if (etcknj_bufinit(path.c_str(), mode, 0x7921, 0, 1) != 0) continue;
    const uint8_t* t = get_knjptr();
    const int n = t ? std::min<int>(t[3] | t[4] << 8, codes::kKtbMaxEntries) : 0;
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
      uint8_t code[2] = {data[i], data[i + 1]};
      const int direction = mode & 1;
      if (etcknj_xfm(code, int16_t(direction)) == 1) {
        // Codes are stored little-endian, the caller's high byte first.
        const int key = direction == 0 ? 0 : 2;
        bool found = false;
        for (int e = 0; e < n && !found; ++e) {
          const uint8_t* x = t + 5 + 4 * e;
          found = x[key] == data[i + 1] && x[key + 1] == data[i] && x[2 - key] == code[1] &&
                  x[3 - key] == code[0];
        }
        if (!found) __builtin_trap();
      } else if (code[0] != data[i] || code[1] != data[i + 1]) {
        __builtin_trap();
      }
      uint8_t office[2] = {data[i], data[i + 1]}, sj[2] = {data[i + 1], data[i]};
      kstmxfm(mode & 1, office, sj, KC_JEF9);
    }
  }
  etcknj_bufterm();
  return 0;
}
