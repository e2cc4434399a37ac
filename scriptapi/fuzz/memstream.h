// An in-memory stream under CBufFile, for the fuzz targets.
#pragma once
#include <cstring>
#include <vector>

#include "common/buffile.h"

class FuzzMemStream : public CBufStream {
 public:
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
    // After a seek past the end nothing is available, and the read succeeds with 0 bytes.
    uint64_t avail = pos < bytes.size() ? bytes.size() - pos : 0;
    uint32_t k = static_cast<uint32_t>(n < avail ? n : avail);
    if (k) std::memcpy(buf, bytes.data() + pos, k);
    pos += k;
    *got = k;
    return 0;
  }
  int32_t Write(const void*, uint32_t, uint32_t*) override { return -1; }
  int32_t Seek(int64_t off, uint32_t origin, uint64_t* newPos) override {
    // Origin 1 counts from the current position, 2 from the end, others from the start. A target
    // before the start is refused and leaves pos unchanged.
    int64_t base = origin == 1 ? int64_t(pos) : origin == 2 ? int64_t(bytes.size()) : 0;
    if (base + off < 0) return -1;
    pos = uint64_t(base + off);
    if (newPos) *newPos = pos;
    return 0;
  }
  int32_t Stat(uint64_t* size) override {
    *size = bytes.size();
    return 0;
  }
};
