// The CSV record reader over arbitrary bytes read in blocks of every size, held against the
// byte-at-a-time split of the same bytes: the first byte chooses the block size (1-64 or
// 1 MiB), the quoting mode, the separator and the record limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/datafile/csv/csvread.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Source {
  const char* data;
  size_t n, pos;
  size_t block;
};

uint32_t Read(void* ctx, char* buf, uint32_t size) {
  Source* s = static_cast<Source*>(ctx);
  size_t k = s->n - s->pos;
  if (k > size) k = size;
  if (k > s->block) k = s->block;  // short reads as a slow device gives them
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  return uint32_t(k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t f = data[0], g = data[1];
  const char* text = reinterpret_cast<const char*>(data + 2);
  const size_t n = size - 2;
  const int mode = f & 1 ? 2 : 1;
  const char sep = f & 2 ? '\t' : ',';
  const size_t cap = g & 0x80 ? size_t(g & 0x7F) : 32000;
  const size_t block = f >> 2 ? size_t(f >> 2) : size_t(1) << 20;
  Source src{text, n, 0, block % 7 == 0 ? block / 7 + 1 : block};
  datafile::CsvRecordReader r;
  r.Start(block, Read, &src);
  std::vector<char> a(cap + 2), b(cap + 2);
  size_t pos = 0;
  for (int guard = 0; guard <= int(n) + 1; ++guard) {
    int la = -1, lb = -1;
    int ra = r.Next(mode, sep, a.data(), cap, &la);
    int rb = datafile::CsvRecordByteWise(text, n, &pos, mode, sep, b.data(), cap, &lb);
    Check(ra == rb);
    if (ra == 1) Check(la == lb && std::memcmp(a.data(), b.data(), size_t(la) + 1) == 0);
    if (ra == 0) return 0;
  }
  Check(false);  // every call takes a byte at least
  return 0;
}
