// The TOA writers over any template file: the first input byte picks the variant (density
// 0-2), the second the file's length (bit 7 set: that many bytes, up to 127, short of what the
// variant reads; clear: that many more), the rest is the file's content, repeated to that
// length. An image of the variant is made through the image drive; a result other than 0 or
// -3 (short file), or an image of another size, traps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "judgekit/internal.h"
#include "judgekit/sfmt.h"
#include "judgekit/tests/sim_world.h"
#include "outside/faultbox/faultbox.h"
#include "outside/meter/meter.h"

namespace {

std::string TempFolder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/toa_fuzz_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fclose(f);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static jksim::World world(TempFolder());
  static const struct {
    const char* name;
    size_t reads;
    long image;
  } kVariants[3] = {{"POA2HDF.DAT", 332800, 512 + 1255168},
                    {"POA2DDF.DAT", 184320, 512 + 817152},
                    {"BOA2HDF.DAT", 410624, 512 + 1255168}};
  const int16_t density = static_cast<int16_t>(data[0] % 3);
  const auto& v = kVariants[density];
  const size_t length = data[1] & 0x80 ? v.reads - (data[1] & 0x7F) : v.reads + data[1];
  std::vector<uint8_t> file(length, 0);
  if (size > 2)
    for (size_t i = 0; i < length; ++i) file[i] = data[2 + i % (size - 2)];
  const std::string path = TempFolder() + "/" + v.name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  if (!world.Use("[system]\nos = nt5\nfloppydriver = zqflpy\n", 23)) return 0;
  judgekit::ResetForTests();
  judgekit::fmt::ResetForTests();
  faultbox::StartTestMode({});
  meter::StartTestMode(-1);
  const std::string image = TempFolder() + "/toa.bin";
  char volume[1] = {0};
  const int16_t r = sfmt(23, 0, 19, 25, density, 0, 0, image.c_str(), volume, 0);
  meter::StopTestMode();
  faultbox::StopTestMode();
  if (r != 0 && r != -3) __builtin_trap();
  if ((r == 0) != (length >= v.reads)) __builtin_trap();
  if (FileSize(image) != v.image) __builtin_trap();
  std::remove(image.c_str());
  std::remove(path.c_str());
  return 0;
}
