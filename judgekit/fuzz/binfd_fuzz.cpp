// binFdConv of any image file bytes onto a blank simulated diskette (2DD in A:, 2HD in B:, by
// the first input byte): the header's zones, type codes and a body of any length; a result
// outside the documented ones traps.
#include <cstdint>
#include <cstdio>
#include <string>

#include "judgekit/binconv.h"
#include "judgekit/internal.h"
#include "judgekit/tests/sim_world.h"
#include "platform/media/formats.h"
#include "platform/media/image.h"
#include "outside/faultbox/faultbox.h"
#include "outside/meter/meter.h"

namespace {

std::string TempFolder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/binfd_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

bool Blank(const char* name, const char* geometry) {
  media::FloppyImage img = media::NewFloppyImage(media::ImageFormat::kD88,
                                                 *media::RawGeometryByName(geometry));
  img.disk().tracks.clear();
  return media::SaveFloppyImage(img, TempFolder() + "/" + name) == media::ImageError::kOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static jksim::World world(TempFolder());
  if (!Blank("a.d88", "2dd720") || !Blank("b.d88", "2hd1200")) return 0;
  const std::string image = TempFolder() + "/in.bin";
  std::FILE* f = std::fopen(image.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  if (!world.Use("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\ndiskette = a.d88\n"
                 "[B]\nkind = floppy35\ndiskette = b.d88\n",
                 23))
    return 0;
  judgekit::ResetForTests();
  faultbox::StartTestMode({});
  meter::StartTestMode(-1);
  int16_t r = binFdConv(image.c_str(), static_cast<int16_t>(data[0] & 1), 0, "", "", data[0] >> 1 & 1,
                        data[0] >> 2 & 1);
  meter::StopTestMode();
  faultbox::StopTestMode();
  if (r < 0) __builtin_trap();
  return 0;
}
