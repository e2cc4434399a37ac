// A PTOS volume built from arbitrary bytes: find it, open it, open and read every file of its
// label table. Reading must never write to the disk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platterlib/driver/standardpc.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"

namespace {

struct MemDisk {
  uint16_t secLen = 256, cyls = 0, heads = 0, spt = 0;
  std::vector<uint8_t> bytes;
} g_disk;

int32_t m_dbinit(int32_t) { return 0; }
int32_t m_GetBufferSize() { return 8192; }
int32_t m_hdd_sense(int32_t dev, uint16_t* first, uint16_t* len, uint16_t* cyls, uint16_t* heads,
                    uint16_t* spt) {
  if (dev != 0) return 0x46;
  *first = 0;
  *len = g_disk.secLen;
  *cyls = g_disk.cyls;
  *heads = g_disk.heads;
  *spt = g_disk.spt;
  return 0;
}
int32_t m_dskred(void* buf, int32_t bytes, int32_t dev, int32_t, int32_t, int32_t cyl,
                 int32_t head, int32_t sector, int32_t) {
  const MemDisk& d = g_disk;
  if (dev != 0 || bytes <= 0 || bytes % d.secLen || sector < 1 || head < 0 || cyl < 0) return 0x45;
  uint64_t lba = (uint64_t(cyl) * d.heads + uint64_t(head)) * d.spt + uint64_t(sector - 1);
  uint64_t at = lba * d.secLen;
  if (at + uint64_t(bytes) > d.bytes.size()) return 0x44;
  std::memcpy(buf, d.bytes.data() + at, size_t(bytes));
  return 0;
}
int32_t m_dskwrt(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  std::abort();  // nothing here may write
}

class MemHost : public rawfddio::StandardPcHost {
 public:
  void* Load(int) override { return &token_; }
  rawfddio::EntryPoint Find(void*, const char* name) override {
    using E = rawfddio::EntryPoint;
    if (!std::strcmp(name, "_dbinit")) return reinterpret_cast<E>(m_dbinit);
    if (!std::strcmp(name, "GetBufferSize")) return reinterpret_cast<E>(m_GetBufferSize);
    if (!std::strcmp(name, "hdd_sense")) return reinterpret_cast<E>(m_hdd_sense);
    if (!std::strcmp(name, "dskred")) return reinterpret_cast<E>(m_dskred);
    if (!std::strcmp(name, "dskwrt")) return reinterpret_cast<E>(m_dskwrt);
    return nullptr;
  }
  void Free(void*) override {}

 private:
  int token_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemHost host;
  static bool once = [] {
    rawfddio::SetHost(&host);
    return true;
  }();
  (void)once;
  if (size < 8) return 0;
  // Geometry from the first bytes; the volume's system area is laid over the rest.
  g_disk.secLen = (data[0] & 1) ? 512 : 256;
  g_disk.heads = uint16_t(1 + data[1] % 4);
  g_disk.spt = uint16_t(1 + data[2] % 32);
  g_disk.cyls = uint16_t(2 + data[3] % 64);
  uint16_t devno = uint16_t((data[4] & 3) << 8);
  data += 5;
  size -= 5;
  size_t total = size_t(g_disk.secLen) * g_disk.heads * g_disk.spt * g_disk.cyls;
  g_disk.bytes.assign(total, 0x40);
  // Input bytes go to the partition table and then, in 256-byte pieces, to the PTOS sectors
  // that matter (volume label, labels, label table, bitmap and free table, data).
  static const int kSectors[] = {3, 6, 7, 416, 417, 480, 481, 520, 521, 522, 523, 524, 525};
  size_t n = size < g_disk.secLen ? size : g_disk.secLen;
  std::memcpy(g_disk.bytes.data(), data, n);
  data += n;
  size -= n;
  ptos::ResetState();
  ptvol_s* vol = new ptvol_s;
  if (size >= 1) {
    // The partition start the table names decides where PTOS sector 0 lies.
    const uint8_t* pt = g_disk.bytes.data();
    for (int e = 0; e < g_disk.secLen / 32; ++e) {
      if (pt[e * 32 + 1] != 0xA0) continue;
      size_t base = size_t(pt[e * 32 + 10] | (pt[e * 32 + 11] << 8)) * g_disk.heads * g_disk.spt *
                    g_disk.secLen;
      for (int s : kSectors) {
        if (size == 0) break;
        size_t at = base + size_t(s) * 256, k = size < 256 ? size : 256;
        if (at + k <= total) std::memcpy(g_disk.bytes.data() + at, data, k);
        data += k;
        size -= k;
      }
      break;
    }
  }
  if (pt_vopen(devno, vol) == 0) {
    ptfil_s* f = static_cast<ptfil_s*>(std::calloc(1, sizeof(ptfil_s)));
    std::vector<uint8_t> rec(70000);
    for (int i = 0; i < vol->lblCount && i < 64; ++i) {
      char name[8];
      std::memcpy(name, vol->lblEntry + i * 16, 8);
      int16_t drive = vol->lblEntry[i * 16 + 9];
      if (pt_fopen(name, drive, vol, f, 0, 1, 1, 0, 0) == 0) {
        for (int r = 0; r < 200 && pt_sread(rec.data(), vol, f) == 0; ++r) {
        }
        pt_read(f->count - 1, rec.data(), vol, f);
        pt_fclose(vol, f);
      }
      if (pt_lp_fopen(name, drive, vol, f) == 0) {
        pt_lp_read(rec.data(), vol, f);
        pt_lp_fclose(f);
      }
    }
    std::free(f);
    pt_vclose(vol);
  }
  delete vol;
  return 0;
}
