// The LANFILE directory operations over arbitrary SYS@DIR records: the first byte picks the
// extent (fewer or more than 209 records) and the directory number written; the rest are
// the records as stored. The free-slot search, a load of every listed entry and a write
// must stay inside the records and give their documented codes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/tools/core/lfdirdisk.h"

namespace {

class Memory : public lfdisk::Records {
 public:
  Memory(const uint8_t* p, size_t n, int32_t extent) : extent_(extent), b_(size_t(extent) * 256, 0x40) {
    std::memcpy(b_.data(), p, n < b_.size() ? n : b_.size());
  }
  int32_t Extent() const override { return extent_; }
  bool Read(int32_t first, int count, uint8_t* out) override {
    if (first < 0 || count < 0 || first + count > extent_) return false;
    std::memcpy(out, b_.data() + size_t(first) * 256, size_t(count) * 256);
    return true;
  }
  bool Write(int32_t first, int count, const uint8_t* in) override {
    if (first < 0 || count < 0 || first + count > extent_) return false;
    std::memcpy(b_.data() + size_t(first) * 256, in, size_t(count) * 256);
    return true;
  }
  static bool Reader(void* ctx, int32_t rec, uint8_t* out) {
    return static_cast<Memory*>(ctx)->Read(rec, 1, out);
  }

 private:
  int32_t extent_;
  std::vector<uint8_t> b_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int32_t extent = data[0] & 1 ? 1000 : 208;
  int number = (data[0] >> 1) % kLfDirEntries;
  Memory m(data + 1, size - 1, extent);
  int r = lfdisk::FindFreeSlot(m);
  if (r < -5 || r >= kLfDirEntries || r == -1 || r == -2) __builtin_trap();
  static lfdirbuf_s dir;
  std::memset(&dir, 0, sizeof(dir));
  if (lfbuf_init() != 0) return 0;
  int16_t p = lanfdir::ParseDirectory(Memory::Reader, &m, extent, &dir);
  lfbuf_term();
  static lfdisk::EditBuffer buf;
  std::vector<uint8_t> basic(2048), colours(768), ext(2560);
  if (p == 0) {
    for (int i = 0; i < kLfDirEntries; ++i) {
      const lfdirent_s& e = dir.ent[i];
      if (e.status != 1) continue;
      int32_t first = e.defrec;
      lfdisk::ClearBuffer(&buf);
      if (!m.Read(first, e.kind == 0 ? 8 : 10, e.kind == 0 ? basic.data() : ext.data())) continue;
      if (lfdisk::LoadAreas(e, basic.data(), colours.data(), ext.data(), &buf) == 0 &&
          (buf.rows < 1 || buf.rows > lfdisk::kMaxItems))
        __builtin_trap();
    }
  }
  lfdisk::CountRows(&buf);
  lfdisk::RecordLength(&buf);
  int w = lfdisk::Write(m, number, "FUZZ    ", &buf);
  if (w > 0 || w < -7) __builtin_trap();
  return 0;
}
