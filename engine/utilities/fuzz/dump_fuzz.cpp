// The dump reader over an index track made from the input: every file is opened in sector
// and record mode and paged through from both ends. Positions must stay inside the range the
// open fixed, units must fit the caller's buffer, and nothing may be written.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/utilities/utilities.h"
#include "platform/media/media.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/diskette/fuzz/fuzz_setup.h"
#include "platterlib/record/record.h"

namespace {
struct Setup : dfuzz::Setup {
  Setup() : dfuzz::Setup("dump_fuzz_") {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  std::vector<uint8_t> img = dfuzz::IndexImage(data, size, 1);
  dfuzz::WriteFile(setup.image, img.data(), img.size());

  codes::ResetState();
  diskette::ResetState();
  record::ResetState();
  utl::ResetState();
  ibm_drvmod_set(1, 0, 0);
  ibv_init(dfuzz::kDev);
  const std::vector<std::string> names = dfuzz::FileNames();
  ibv_term(dfuzz::kDev);
  std::vector<uint8_t> unit(40000);
  const int32_t size32 = int32_t(1024 + (flags & 0x7F));
  for (const std::string& n : names) {
    for (int16_t mode = 1; mode <= 2; ++mode) {
      if (IBDumpInit(dfuzz::kDev, n.c_str(), nullptr, 0, 0, 0, mode, 1, 999999, 0) != 0) continue;
      if (IBDumpGetSize() > int32_t(unit.size())) __builtin_trap();
      int32_t last = IBDumpSeek(-4, unit.data(), size32);
      for (int i = 0; i < 64; ++i) {
        int32_t p = IBDumpSeek(i % 2 ? -2 : -3, unit.data(), size32);
        if (p >= 0 && last >= 0 && p > last) __builtin_trap();
      }
      IBDumpSeek(-1, unit.data(), size32);
      IBDumpSeek(int32_t(flags) << 8, unit.data(), size32);
      IBDumpTerm();
    }
  }
  std::vector<uint8_t> after;
  if (!media::ReadWholeFile(setup.image, &after) || after != img) __builtin_trap();
  return 0;
}
