// The HFS reader on any bytes: the input is the start of an 800 KB volume (the rest zero), as
// a floppy, a removable medium and a CD. MDB, B-tree nodes and extents come from the input;
// cyclic links must end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "floppyio/front/hfs/volume.h"

namespace {

void Walk(hfs::Volume& v, uint32_t folder, int depth, size_t* budget) {
  if (depth > 8) return;
  for (const hfs::CatRecord& r : v.Children(folder)) {
    if (*budget == 0) return;
    --*budget;
    if (r.type == 1 && r.dirId != folder) Walk(v, r.dirId, depth + 1, budget);
    if (r.type == 2) {
      std::vector<uint8_t> data;
      if (r.dataLen < (1u << 20)) v.ReadDataFork(r, &data);
      std::vector<hfs::Extent> rsrc;
      v.ForkExtents(r, 0xFF, &rsrc);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> img(data, data + size);
  if (img.size() < 1600 * 512) img.resize(1600 * 512, 0);
  for (hfs::Medium m : {hfs::Medium::kWhole, hfs::Medium::kRemovable, hfs::Medium::kCd}) {
    hfs::MemoryDevice dev(img, true);
    hfs::Volume v;
    v.Attach(&dev);
    if (v.Probe(m) != 0 || v.Load() != 0) continue;
    size_t budget = 2000;
    Walk(v, 2, 0, &budget);
    v.ResolveFolder({"A", "B", "C"});
    hfs::CatRecord r;
    v.FindByName(2, "Desktop", &r);
  }
  return 0;
}
