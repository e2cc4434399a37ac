// What the PTOS fuzz targets share: up to two read-only hard disks in memory behind a
// driver of their own (hard disks answer to 0-1 and 0x80-0x81). Any write aborts the run.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "testsupport/driverhosts.h"

namespace pfuzz {

struct MemDisk {
  uint16_t secLen = 256, cyls = 0, heads = 0, spt = 0;
  std::vector<uint8_t> bytes;
};
inline MemDisk g_disks[2];
inline uint16_t g_list[8];  // getdevlist's answer, 0-ended

inline MemDisk* DiskOf(int32_t dev) {
  dev &= 0x7F;
  return dev >= 0 && dev < 2 ? &g_disks[dev] : nullptr;
}

inline int32_t m_dbinit(int32_t) { return 0; }
inline int32_t m_GetBufferSize() { return 8192; }
inline uint16_t* m_getdevlist() { return g_list; }
inline int32_t m_hdd_sense(int32_t dev, uint16_t* first, uint16_t* len, uint16_t* cyls, uint16_t* heads,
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
inline int32_t m_dskred(void* buf, int32_t bytes, int32_t dev, int32_t, int32_t, int32_t cyl,
                        int32_t head, int32_t sector, int32_t) {
  const MemDisk* d = DiskOf(dev);
  if (!d || d->secLen == 0 || d->heads == 0 || d->spt == 0) return 0x46;
  if (bytes <= 0 || bytes % d->secLen || sector < 0 || head < 0 || cyl < 0) return 0x45;
  uint64_t lba = (uint64_t(cyl) * d->heads + uint64_t(head)) * d->spt + uint64_t(sector);
  uint64_t at = lba * d->secLen;
  if (at + uint64_t(bytes) > d->bytes.size()) return 0x44;
  std::memcpy(buf, d->bytes.data() + at, size_t(bytes));
  return 0;
}
inline int32_t m_dskwrt(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  std::abort();  // reading and discovery never write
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
    // The binding asks the newest library kind for the XP names of the transfers.
    if (!std::strcmp(name, "dskred") || !std::strcmp(name, "dskredXP"))
      return reinterpret_cast<E>(m_dskred);
    if (!std::strcmp(name, "dskwrt") || !std::strcmp(name, "dskwrtXP"))
      return reinterpret_cast<E>(m_dskwrt);
    return nullptr;
  }
  void Free(void*) override {}

 private:
  int token_ = 0;
};

}  // namespace pfuzz
