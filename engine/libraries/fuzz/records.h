// 256-byte records of a file given as the fuzz input: record n is bytes 256n to 256n+255;
// records past the end read as failures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzrec {

struct Input {
  const uint8_t* data;
  size_t size;
};

inline bool Read(void* ctx, int32_t rec, uint8_t* out) {
  auto* in = static_cast<Input*>(ctx);
  if (rec < 0 || size_t(rec) * 256 + 256 > in->size) return false;
  std::memcpy(out, in->data + size_t(rec) * 256, 256);
  return true;
}

}  // namespace fuzzrec
