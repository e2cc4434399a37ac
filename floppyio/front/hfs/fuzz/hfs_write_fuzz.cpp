// The HFS writer on damaged volumes: the input is the start of an 800 KB volume (the rest
// zero). Whatever the MDB and the trees say, no write may land outside the volume.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "floppyio/front/hfs/volume.h"

namespace {

class Fence : public hfs::MemoryDevice {
 public:
  using MemoryDevice::MemoryDevice;
  uint32_t lo = 0, hi = 0;
  int16_t Write(uint32_t block, uint32_t count, const uint8_t* in) override {
    if (block < lo || block + count > hi) std::abort();
    return MemoryDevice::Write(block, count, in);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::vector<uint8_t> img(data + 1, data + size);
  if (img.size() < 1600 * 512) img.resize(1600 * 512, 0);
  Fence dev(img);
  hfs::Volume v;
  v.Attach(&dev);
  if (v.Probe(data[0] & 1 ? hfs::Medium::kRemovable : hfs::Medium::kWhole) != 0 || v.Load() != 0) return 0;
  dev.lo = v.partitionStart();
  dev.hi = v.partitionStart() + v.volumeSectors();
  std::vector<uint8_t> payload(static_cast<size_t>(data[0]) * 97 + 1, 0x5A);
  std::FILE* f = std::tmpfile();
  if (!f) return 0;
  std::fwrite(payload.data(), 1, payload.size(), f);
  const uint8_t type[4] = {'T', 'E', 'X', 'T'}, creator[4] = {'t', 't', 'x', 't'};
  const char* names[] = {"new file", "WithRsrc", "file001.txt", "Scattered", "A"};
  for (const char* n : names) {
    std::rewind(f);
    v.WriteFile(2, n, f, payload.size(), type, creator, 1, nullptr);
  }
  for (int i = 0; i < 8; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "more %d", i);
    std::rewind(f);
    v.WriteFile(data[0] & 2 ? 16 : 2, n, f, payload.size(), type, creator, 1, nullptr);
  }
  std::fclose(f);
  return 0;
}
