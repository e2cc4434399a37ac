// SUL/JML libraries on a PTOS volume built from arbitrary bytes, catalogued as the library
// jobs do: the record layer opens each library file of the volume and the directory is
// loaded from its header and index records. The walk must end, load no more members than
// stated or than fit, and never write to the disk. The input is the PTOS volume target's:
// five bytes of geometry and partition index, the partition table, then sectors, each a
// 2-byte big-endian sector number counted from the first PTOS cylinder and its 256 bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/libraries/sullib.h"
#include "platterlib/driver/rawfddio.h"
#include "platterlib/ptos/fuzz/memdisk.h"
#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"

namespace {

pfuzz::MemDisk& g_disk = pfuzz::g_disks[0];

// The disk as the PTOS volume target lays it out; false without a PTOS partition.
bool LayDisk(const uint8_t* data, size_t size) {
  g_disk.secLen = (data[0] & 1) ? 512 : 256;
  g_disk.heads = uint16_t(1 + data[1] % 4);
  g_disk.spt = uint16_t(1 + data[2] % 32);
  g_disk.cyls = uint16_t(2 + data[3] % 64);
  data += 5;
  size -= 5;
  const size_t total = size_t(g_disk.secLen) * g_disk.heads * g_disk.spt * g_disk.cyls;
  g_disk.bytes.assign(total, 0);
  size_t n = size < g_disk.secLen ? size : g_disk.secLen;
  std::memcpy(g_disk.bytes.data() + g_disk.secLen, data, n);
  data += n;
  size -= n;
  const uint8_t* pt = g_disk.bytes.data() + g_disk.secLen;
  for (int e = 0; e < g_disk.secLen / 32; ++e) {
    if (pt[e * 32 + 1] != 0xA0) continue;
    const size_t base = size_t(pt[e * 32 + 10] | (pt[e * 32 + 11] << 8)) * g_disk.heads *
                        g_disk.spt * g_disk.secLen;
    for (int pieces = 0; size >= 3 && pieces < 512; ++pieces) {
      const size_t at = base + size_t(data[0] << 8 | data[1]) * 256;
      const size_t k = size - 2 < 256 ? size - 2 : 256;
      if (at + k <= total) std::memcpy(g_disk.bytes.data() + at, data + 2, k);
      data += 2 + k;
      size -= 2 + k;
    }
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pfuzz::MemHost host;
  static bool once = [] {
    rawfddio::SetHost(&host);
    return true;
  }();
  (void)once;
  if (size < 8 || !LayDisk(data, size)) return 0;
  platter::ResetAll();
  rawfddio::SetHost(&host);
  ibm_drvmod_set(0, 1, 0x0080);
  // The volume's own label table names the files; each is catalogued as a library.
  std::vector<std::pair<std::string, int16_t>> files;
  {
    ptvol_s* vol = new ptvol_s;
    if (pt_vopen(0, vol) == 0) {
      for (int i = 0; i < vol->lblCount && i < 64; ++i) {
        char name[9] = {};
        std::memcpy(name, vol->lblEntry + i * 16, 8);
        files.emplace_back(std::string(name, 8), int16_t(vol->lblEntry[i * 16 + 9]));
      }
      pt_vclose(vol);
    }
    delete vol;
  }
  static libdir_s dir;
  for (const auto& f : files) {
    char sj[9] = {};
    std::memcpy(sj, f.first.data(), 8);
    for (int i = 7; i >= 0 && sj[i] == ' '; --i) sj[i] = 0;
    std::memset(&dir, 0, sizeof dir);
    int16_t r = SulCtlg(uint16_t(f.second), sj, &dir);
    if (r > 0 || r < -5) __builtin_trap();
    if (dir.loaded < 0 || dir.loaded > kLibMembers) __builtin_trap();
    if (r == 0 && dir.loaded > dir.count) __builtin_trap();
  }
  return 0;
}
