// CBufFile's line reader over arbitrary bytes, through an in-memory stream.
#include <cstring>
#include <vector>

#include "common/buffile.h"

namespace {
// Serves reads from a byte vector. A read cut short by the end still returns 0, so the reader
// learns of the end from the count alone.
class MemStream : public CBufStream {
 public:
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
    uint64_t avail = pos < bytes.size() ? bytes.size() - pos : 0;
    uint32_t k = static_cast<uint32_t>(n < avail ? n : avail);
    if (k) std::memcpy(buf, bytes.data() + pos, k);
    pos += k;
    *got = k;
    return 0;
  }
  int32_t Write(const void*, uint32_t, uint32_t*) override { return -1; }
  int32_t Seek(int64_t off, uint32_t origin, uint64_t* newPos) override {
    pos = static_cast<uint64_t>(off + (origin == 2 ? static_cast<int64_t>(bytes.size()) : 0));
    *newPos = pos;
    return 0;
  }
  int32_t Stat(uint64_t* size) override {
    *size = bytes.size();
    return 0;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first input byte picks a size from 2 to 65: 64 gives 2, 63 gives 65.
  int bufSize = 2 + data[0] % 64;  // a buffer of one byte holds no character
  MemStream s;
  s.bytes.assign(data + 1, data + size);
  CBufFile f(&s);
  std::vector<char> line(static_cast<size_t>(bufSize));
  size_t consumed = 0;
  int n;
  while ((n = f.ReadLine(line.data(), bufSize)) >= 0) {
    // The buffer starts zeroed, so a last byte other than 0 means ReadLine put text where only the
    // terminator may go.
    if (n >= bufSize || line[static_cast<size_t>(bufSize) - 1] != 0) __builtin_trap();
    consumed += static_cast<size_t>(n);
    // The lengths of all lines together can't exceed the input; a reader that hands out bytes
    // twice can be caught here.
    if (consumed > s.bytes.size()) __builtin_trap();
  }
  if (f.GetPos() < s.bytes.size()) __builtin_trap();  // every byte was reached
  return 0;
}
