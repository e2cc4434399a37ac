// Opens and reads every file of an index track made from the input, over a raw image that
// the rawfdd entry points serve. Reading must never write to the diskette.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/media.h"
#include "platterlib/codes/codes_state.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/diskette/fuzz/fuzz_setup.h"
#include "platterlib/driver/rawfddio.h"

namespace {

using dfuzz::kDev;

using dfuzz::WriteFile;

struct Setup : dfuzz::Setup {
  Setup() : dfuzz::Setup("diskette_fuzz_") {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once per process, so each run rewrites the same image file and the host it registered
  // stays alive.
  static Setup setup;
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  // Bit 0 keeps the input's own volume label. Otherwise the density comes from the remaining bits,
  // which also choose the settings below: flags 0x0A gives 5 % 3 + 1 = 3.
  std::vector<uint8_t> img = dfuzz::IndexImage(data, size, flags & 1 ? 0 : 1 + (flags >> 1) % 3);
  WriteFile(setup.image, img.data(), img.size());

  // The libraries' state is process-wide, so without these resets a result could depend on earlier
  // inputs.
  codes::ResetState();
  diskette::ResetState();
  BeginRAWFDDIO(0);
  ibm_itype(0, flags & 8 ? 1 : 0, flags & 16 ? 1 : 0);
  if (flags & 32) rbsiz_init(static_cast<int16_t>(1 + flags), 0, 0);
  ibv_init(kDev);
  const std::vector<std::string> names = dfuzz::FileNames();
  std::vector<uint8_t> rec(65536);
  for (const std::string& n : names) {
    ibfil_s f{};
    f.dev = kDev;
    std::memcpy(f.name, n.data(), 17);
    if (ib_open(&f) == 0) {
      // The cap bounds the time spent on a label that claims a huge file.
      for (int i = 0; i < 300 && ib_sread(&f, rec.data()) == 0; ++i) {
      }
      // When numrec is 0, this asks for record -1.
      ib_read(&f, f.numrec - 1, rec.data());
      ib_close(&f);
    }
    ibfil_s lp{};
    lp.dev = kDev;
    std::memcpy(lp.name, n.data(), 17);
    if (ib_lp_open(&lp, 0) == 0) {
      ib_lp_read(&lp, rec.data());
      ib_lp_close(&lp);
    }
  }
  ibv_term(kDev);
  std::vector<uint8_t> after;
  // The comparison comes after ibv_term, so writes made while closing down count too.
  if (!media::ReadWholeFile(setup.image, &after) || after != img) __builtin_trap();
  return 0;
}
