// The .KTB loader over arbitrary files: both blocks, then look-ups through the table.
#include <unistd.h>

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
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
      uint8_t code[2] = {data[i], data[i + 1]};
      etcknj_xfm(code, mode & 1);
      uint8_t office[2] = {data[i], data[i + 1]}, sj[2] = {data[i + 1], data[i]};
      kstmxfm(mode & 1, office, sj, KC_JEF9);
    }
  }
  etcknj_bufterm();
  return 0;
}
