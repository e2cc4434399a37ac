// A PTOS volume built from arbitrary bytes: find it, open it, open and read every file of its
// label table (in key order for indexed files) and its first sector as a LANPLAN file.
// Reading must never write to the disk.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platterlib/ptos/fuzz/memdisk.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/ptos.h"

namespace {

pfuzz::MemDisk& g_disk = pfuzz::g_disks[0];
using pfuzz::MemHost;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemHost host;
  static bool once = [] {
    rawfddio::SetHost(&host);
    return true;
  }();
  (void)once;
  if (size < 8) return 0;
  // Input: five bytes of geometry and partition index, the partition table (the disk's
  // second sector), then PTOS sectors, each a 2-byte big-endian sector number counted from
  // the first cylinder of the table's first PTOS partition and its 256 bytes. The rest of
  // the disk holds zeros, as in an image made by writing only what a volume holds.
  g_disk.secLen = (data[0] & 1) ? 512 : 256;
  g_disk.heads = uint16_t(1 + data[1] % 4);
  g_disk.spt = uint16_t(1 + data[2] % 32);
  g_disk.cyls = uint16_t(2 + data[3] % 64);
  uint16_t devno = uint16_t((data[4] & 3) << 8);
  data += 5;
  size -= 5;
  size_t total = size_t(g_disk.secLen) * g_disk.heads * g_disk.spt * g_disk.cyls;
  g_disk.bytes.assign(total, 0);
  size_t n = size < g_disk.secLen ? size : g_disk.secLen;
  std::memcpy(g_disk.bytes.data() + g_disk.secLen, data, n);
  data += n;
  size -= n;
  const uint8_t* pt = g_disk.bytes.data() + g_disk.secLen;
  size_t base = 0;
  bool found = false;
  for (int e = 0; e < g_disk.secLen / 32 && !found; ++e) {
    if (pt[e * 32 + 1] != 0xA0) continue;
    base = size_t(pt[e * 32 + 10] | (pt[e * 32 + 11] << 8)) * g_disk.heads * g_disk.spt *
           g_disk.secLen;
    found = true;
  }
  for (int pieces = 0; found && size >= 3 && pieces < 512; ++pieces) {
    const size_t at = base + size_t(data[0] << 8 | data[1]) * 256;
    const size_t k = size - 2 < 256 ? size - 2 : 256;
    if (at + k <= total) std::memcpy(g_disk.bytes.data() + at, data + 2, k);
    data += 2 + k;
    size -= 2 + k;
  }
  ptos::ResetState();
  ptvol_s* vol = new ptvol_s;
  if (pt_vopen(devno, vol) == 0) {
    ptfil_s* f = static_cast<ptfil_s*>(std::calloc(1, sizeof(ptfil_s)));
    std::vector<uint8_t> rec(70000);
    for (int i = 0; i < vol->lblCount && i < 64; ++i) {
      char name[8];
      std::memcpy(name, vol->lblEntry + i * 16, 8);
      int16_t drive = vol->lblEntry[i * 16 + 9];
      if (pt_fopen(name, drive, vol, f, 0, 1, 1, 0, 0) == 0) {
        // Record by record, then the same records again as runs in place: the same bytes
        // and the same end.
        std::vector<uint8_t> seen;
        int read = 0;
        int16_t end = 0;
        for (; read < 200; ++read) {
          if (pt_sread(rec.data(), vol, f) != 0) {
            end = pt_ibmio_errno();
            break;
          }
          seen.insert(seen.end(), rec.data(), rec.data() + f->reclen);
        }
        const bool sequential = !f->ismflg;
        pt_read(f->count - 1, rec.data(), vol, f);
        pt_fclose(vol, f);
        // Opened afresh, the runs fetch the same windows as the reads did.
        if (sequential && pt_fopen(name, drive, vol, f, 0, 1, 1, 0, 0) == 0) {
          size_t at = 0;
          const uint8_t* run = nullptr;
          int32_t got = 0;
          while (at < seen.size() && pt_sread_run(&run, &got, vol, f) == 0) {
            const size_t bytes = std::min(seen.size() - at, size_t(got) * size_t(f->reclen));
            if (got < 1 || std::memcmp(run, seen.data() + at, bytes) != 0) std::abort();
            at += bytes;
          }
          if (at < seen.size()) std::abort();
          if (read < 200 && pt_sread_run(&run, &got, vol, f) == 0) std::abort();
          if (read < 200 && pt_ibmio_errno() != end) std::abort();
          pt_fclose(vol, f);
        }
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
