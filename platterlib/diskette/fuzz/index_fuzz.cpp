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
  static Setup setup;
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  const media::RawGeometry* g = media::RawGeometryByName("8mfm256");
  std::vector<uint8_t> img(g->ImageBytes(), 0x40);
  std::memcpy(img.data(), data, std::min(size, img.size()));
  // A volume label that loads, so the labels and files behind it are reached.
  uint8_t* vol1 = img.data() + 6 * 128;
  static const uint8_t kVol1[4] = {0xE5, 0xD6, 0xD3, 0xF1};  // "VOL1" in EBCDIC
  if (!(flags & 1)) {
    std::memcpy(vol1, kVol1, 4);
    vol1[71] = 0xD4;                                     // "M"
    vol1[75] = static_cast<uint8_t>(0xF1 + (flags >> 1) % 3);  // density digit
  }
  WriteFile(setup.image, img.data(), img.size());

  codes::ResetState();
  diskette::ResetState();
  BeginRAWFDDIO(0);
  ibm_itype(0, flags & 8 ? 1 : 0, flags & 16 ? 1 : 0);
  if (flags & 32) rbsiz_init(static_cast<int16_t>(1 + flags), 0, 0);
  ibv_init(kDev);
  std::vector<std::string> names;
  char name[17];
  for (int16_t r = ib_get_first(kDev, name); r == 0 && names.size() < 71; r = ib_get_next(name)) {
    names.emplace_back(name, 17);
  }
  std::vector<uint8_t> rec(65536);
  for (const std::string& n : names) {
    ibfil_s f{};
    f.dev = kDev;
    std::memcpy(f.name, n.data(), 17);
    if (ib_open(&f) == 0) {
      for (int i = 0; i < 300 && ib_sread(&f, rec.data()) == 0; ++i) {
      }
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
  if (!media::ReadWholeFile(setup.image, &after) || after != img) __builtin_trap();
  return 0;
}
