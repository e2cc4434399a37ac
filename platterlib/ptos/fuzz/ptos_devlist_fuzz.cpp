// The device list and PTOS partition discovery over two hard disks built from arbitrary bytes:
// getdevlist2 lists the partitions, ptos_hdd_check walks the list, and every listed partition
// is opened as a volume through the record interface. Nothing here may write to a disk.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platterlib/ptos/fuzz/memdisk.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace {

using pfuzz::g_disks;
using pfuzz::g_list;
using pfuzz::MemDisk;
using pfuzz::MemHost;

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
