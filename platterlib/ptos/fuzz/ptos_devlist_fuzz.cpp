// The device list and PTOS partition discovery over two hard disks built from arbitrary bytes:
// getdevlist2 lists the partitions, ptos_hdd_check walks the list, and every listed partition
// is opened as a volume through the record interface. Nothing here may write to a disk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platterlib/driver/standardpc.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {

struct MemDisk {
  uint16_t secLen = 256, cyls = 0, heads = 0, spt = 0;
  std::vector<uint8_t> bytes;
};
MemDisk g_disks[2];
uint16_t g_list[8];

MemDisk* DiskOf(int32_t dev) {
  dev &= 0x7F;  // hard disks answer to 0-3 and 0x80-0x83
  return dev < 2 ? &g_disks[dev] : nullptr;
}

int32_t m_dbinit(int32_t) { return 0; }
int32_t m_GetBufferSize() { return 8192; }
uint16_t* m_getdevlist() { return g_list; }
int32_t m_hdd_sense(int32_t dev, uint16_t* first, uint16_t* len, uint16_t* cyls, uint16_t* heads,
                    uint16_t* spt) {
  const MemDisk* d = DiskOf(dev);
  if (!d) return 0x46;
  *first = 0;
  *len = d->secLen;
  *cyls = d->cyls;
  *heads = d->heads;
  *spt = d->spt;
  return 0;
}
int32_t m_dskred(void* buf, int32_t bytes, int32_t dev, int32_t, int32_t, int32_t cyl,
                 int32_t head, int32_t sector, int32_t) {
  const MemDisk* d = DiskOf(dev);
  if (!d || d->secLen == 0 || d->heads == 0 || d->spt == 0) return 0x46;
  if (bytes <= 0 || bytes % d->secLen || sector < 1 || head < 0 || cyl < 0) return 0x45;
  uint64_t lba = (uint64_t(cyl) * d->heads + uint64_t(head)) * d->spt + uint64_t(sector - 1);
  uint64_t at = lba * d->secLen;
  if (at + uint64_t(bytes) > d->bytes.size()) return 0x44;
  std::memcpy(buf, d->bytes.data() + at, size_t(bytes));
  return 0;
}
int32_t m_dskwrt(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  std::abort();  // discovery never writes
}

class MemHost : public rawfddio::StandardPcHost {
 public:
  void* Load(int) override { return &token_; }
  rawfddio::EntryPoint Find(void*, const char* name) override {
    using E = rawfddio::EntryPoint;
    if (!std::strcmp(name, "_dbinit")) return reinterpret_cast<E>(m_dbinit);
    if (!std::strcmp(name, "GetBufferSize")) return reinterpret_cast<E>(m_GetBufferSize);
    if (!std::strcmp(name, "getdevlist")) return reinterpret_cast<E>(m_getdevlist);
    if (!std::strcmp(name, "hdd_sense")) return reinterpret_cast<E>(m_hdd_sense);
    if (!std::strcmp(name, "dskred")) return reinterpret_cast<E>(m_dskred);
    if (!std::strcmp(name, "dskwrt")) return reinterpret_cast<E>(m_dskwrt);
    return nullptr;
  }
  void Free(void*) override {}

 private:
  int token_ = 0;
};

// Geometry from four bytes; the sector length may be one the layer must refuse.
void Geometry(MemDisk* d, const uint8_t* g) {
  static const uint16_t kLens[] = {256, 512, 256, 512, 0, 128, 1024, 4096};
  d->secLen = kLens[g[0] & 7];
  d->heads = uint16_t(g[1] % 5);
  d->spt = uint16_t(g[2] % 40);
  d->cyls = uint16_t(g[3] % 40);
  while (d->cyls && size_t(d->secLen) * d->heads * d->spt * d->cyls > (size_t(768) << 10)) --d->cyls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemHost host;
  static bool once = [] {
    rawfddio::SetHost(&host);
    return true;
  }();
  (void)once;
  if (size < 12) return 0;
  Geometry(&g_disks[0], data);
  Geometry(&g_disks[1], data + 4);
  // The driver's list: a diskette drive, then the disks in an order the input picks.
  int n = 0;
  g_list[n++] = uint16_t('A' << 8 | 0x90);
  g_list[n++] = uint16_t(0x80 | (data[8] & 1));
  g_list[n++] = uint16_t(0x80 | (~data[8] & 1));
  if (data[8] & 2) g_list[n++] = 0x82;  // a disk that cannot be sensed
  g_list[n] = 0;
  uint16_t current = uint16_t(data[9] | data[10] << 8);
  data += 11;
  size -= 11;
  // Disk 0 takes the first half of the rest, disk 1 the second, each laid from its start and
  // repeated when there is room, so that partition entries can point at volume data.
  size_t half = size / 2;
  for (int k = 0; k < 2; ++k) {
    MemDisk& d = g_disks[k];
    const uint8_t* src = data + (k ? half : 0);
    size_t len = k ? size - half : half;
    size_t total = size_t(d.secLen) * d.heads * d.spt * d.cyls;
    d.bytes.assign(total, 0x40);
    for (size_t at = 0; len && at < total; at += len) {
      std::memcpy(d.bytes.data() + at, src, at + len <= total ? len : total - at);
    }
  }

  ptos::ResetState();
  record::ResetState();
  const uint16_t* list = ibm_drvmod_set(0, 1, current);
  int count = 0;
  while (list[count]) ++count;
  if (count > 1 + 2 * 4) std::abort();  // one diskette entry and at most four a disk
  ptos_hdd_check();
  std::vector<uint16_t> devs(list, list + count);
  for (uint16_t dev : devs) {
    if ((dev & 0xF0) == 0x90) continue;
    ibm_drvmod_set(0, 1, dev);
    ibmhdl_s h;
    if (ibm_drv_init(0, &h, 65535) == 3) ibm_drv_term(&h);
  }
  record::ResetState();
  return 0;
}
