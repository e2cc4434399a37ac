// The worksheet readers over arbitrary bytes: the sheet-wide records, then every row.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/formats/lotus/wjrec.h"

namespace {

class MemStream : public CBufStream {
 public:
  MemStream(const uint8_t* d, size_t n) : data_(d, d + n) {}
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
    uint64_t left = pos_ < data_.size() ? data_.size() - pos_ : 0;
    uint32_t k = uint32_t(n < left ? n : left);
    if (k) std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    if (got) *got = k;
    return k == n ? 0 : 1;
  }
  int32_t Write(const void*, uint32_t, uint32_t*) override { return -1; }
  int32_t Seek(int64_t off, uint32_t origin, uint64_t* np) override {
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(pos_) : int64_t(data_.size());
    if (base + off < 0) return -1;
    pos_ = uint64_t(base + off);
    if (np) *np = pos_;
    return 0;
  }
  int32_t Stat(uint64_t* size) override {
    *size = data_.size();
    return 0;
  }

 private:
  std::vector<uint8_t> data_;
  uint64_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static wjbuf_s wj;
  MemStream s(data, size);
  CBufFile f(&s);
  if (wj_init() != 0) return 0;
  // The last byte picks the formula level (off, direct, with the rewrites), so that the same
  // worksheets also drive the formula translator.
  const int16_t levels[] = {-1, 1, 2, -1};
  const int16_t level = size ? levels[data[size - 1] & 3] : -1;
  if (wj_spread(&f, &wj) == 0) {
    f.Seek(0, 0);
    wj.end = 0;
    wj.row = 1;
    for (int guard = 0; guard < 70000 && !wj.end; ++guard) {
      uint16_t before = wj.row;
      int16_t n = wj_read(&f, &wj, int16_t(size & 1), level, 2);
      if (n < -2 || n > 65535) __builtin_trap();
      if (n < 0) break;
      for (const wjcell_s& c : wj.cell)
        if (c.len > kWjCellData) __builtin_trap();
      if (wj.row == before) ++wj.row;  // an empty row: go on with the next one
    }
  }
  wj_term();
  return 0;
}
