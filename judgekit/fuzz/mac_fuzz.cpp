// macMediaKind and findHfsMdb over a block image: the input is the medium's first bytes, every
// block past its end fails to read.
#include <cstdint>
#include <cstring>

#include "judgekit/internal.h"

namespace {
const uint8_t* g_data = nullptr;
size_t g_size = 0;
int16_t Read(void*, int16_t bytes, uint32_t block, uint8_t* out) {
  if (bytes <= 0 || bytes > 2048) return 1;
  const uint64_t at = uint64_t{block} * static_cast<uint64_t>(bytes);
  if (at + static_cast<uint64_t>(bytes) > g_size) return 1;
  std::memcpy(out, g_data + at, static_cast<size_t>(bytes));
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_data = data;
  g_size = size;
  judgekit::SetMacReaderForTests(Read);
  int16_t kind = 0;
  judgekit::macMediaKind(nullptr, &kind);
  if (kind < 1 || kind > 3) __builtin_trap();
  if (size > 2) judgekit::findHfsMdb(nullptr, static_cast<int16_t>(512 << (data[0] % 3)));
  return 0;
}
