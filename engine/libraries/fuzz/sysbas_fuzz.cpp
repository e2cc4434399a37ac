// SYS@BAS over arbitrary library files: byte 0 chooses the type (bit 0 old) and whether the
// members are also deleted and written (bit 1), bytes 1-2 the old type's first directory
// block; the rest is the file's records. Every chain must end, no write may leave the file
// or touch the directory records other than as the whole directory.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/libraries/sysbas.h"

namespace {

struct Mem final : sysbas::Io {
  std::vector<uint8_t> bytes;
  int32_t Records() const { return int32_t(bytes.size() / 256); }
  bool Read(int32_t first, int32_t count, uint8_t* buf) override {
    if (first < 0 || count < 0 || first + count > Records()) return false;
    std::memcpy(buf, bytes.data() + size_t(first) * 256, size_t(count) * 256);
    return true;
  }
  bool Write(int32_t first, int32_t count, const uint8_t* buf) override {
    if (first < 0 || count < 0 || first + count > Records()) __builtin_trap();
    if (first < kBasDirRecords && !(first == 0 && count == kBasDirRecords)) __builtin_trap();
    std::memcpy(bytes.data() + size_t(first) * 256, buf, size_t(count) * 256);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Mem m;
  m.bytes.assign(data + 3, data + size);
  m.bytes.resize(m.bytes.size() / 256 * 256);
  bool old = data[0] & 1, write = data[0] & 2;
  uint16_t start = uint16_t(data[1] << 8 | data[2]);
  if (sysbas::OpenIo(&m, old, start, m.Records()) != 0) return 0;
  std::vector<basmeb_s> mebs;
  basmeb_s meb;
  for (int16_t r = get_first_meb(&meb); r == 0; r = get_next_meb(&meb)) {
    if (mebs.size() > 65536) __builtin_trap();
    if (mebs.size() < 8) mebs.push_back(meb);
  }
  static char line[1024];
  for (const basmeb_s& mb : mebs) {
    char name[9] = {};
    std::memcpy(name, mb.name, 8);
    if (sch_meb(name) < 0 || basred_init() != 0) continue;
    long calls = 0;
    while (bas_fgets(line, 1023) > 0)
      if (++calls > 65536L * 255) __builtin_trap();
    if (write && sch_meb(name) >= 0) del_meb();
  }
  if (write && baswrt_init("FUZZ") == 0) {
    static const uint8_t text[] = "10 END\r\x15";
    for (int i = 0; i < 40; ++i) bas_fputs(text, 8);
  }
  close_bas();
  return 0;
}
