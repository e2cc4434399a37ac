// Catalogue lines from arbitrary labels: the first 128 bytes are an HDR1 label, the next
// 128 a VOL1 label, the rest a PTOS free-extent table; every line stays bounded text.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/tools/core/catalogue.h"

namespace {
void Bounded(const std::string& s, size_t max) {
  if (s.size() > max) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t hdr[128] = {}, vol[128] = {};
  std::memcpy(hdr, data, size < 128 ? size : 128);
  if (size > 128) std::memcpy(vol, data + 128, size - 128 < 128 ? size - 128 : 128);
  catalogue::FileRecord f = catalogue::FromHdr1(hdr);
  if (f.name[17] != 0 || f.vol[3] != 0) __builtin_trap();
  Bounded(catalogue::DisketteRow(999, f), 200);
  Bounded(catalogue::PtosRow(999, f), 200);
  catalogue::VolumeRecord v{};
  catalogue::FromVol1(vol, &v);
  if (v.volumeId[6] != 0 || v.ownerId[20] != 0) __builtin_trap();
  if (size > 256) {
    int entries = int((size - 256) / 6);
    catalogue::SumFreeExtents(data + 256, entries > 100 ? 100 : entries, 6, &v);
    if (v.freeTotal < 0 || v.freeLargest > v.freeTotal) __builtin_trap();
  }
  v.drive = char(data[0]);
  for (const std::string& s : catalogue::DisketteFrame(v)) Bounded(s, 200);
  for (const std::string& s : catalogue::PtosFrame(v)) Bounded(s, 200);
  return 0;
}
