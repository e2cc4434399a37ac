// The SDF import's text lines read in blocks (PcLineReader) over arbitrary bytes, held
// against dos_red's mode 0 on the same bytes in a file: the first byte picks the buffer
// size, the second the bytes cleared a line and the block size, the third the range. The
// results, counts and the bytes before the cleared length and up to each line's end and
// NUL must be dos_red's.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/dos/dosio.h"
#include "platterlib/pcfile/msfile.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Source {
  const char* data;
  size_t n, pos;
};

uint32_t Read(void* ctx, char* buf, uint32_t size) {
  Source* s = static_cast<Source*>(ctx);
  const size_t k = std::min<size_t>(size, s->n - s->pos);
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  return uint32_t(k);
}

// The file dos_red reads, one for the process, removed at its end.
struct File {
  std::string path = "/tmp/fuzz_pclines_" + std::to_string(getpid()) + ".txt";
  ~File() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static File file;
  const int16_t bufSize = int16_t(data[0] < 250 ? data[0] : 8000);
  const int32_t keep = data[1] & 0x7F;
  const size_t block = data[1] & 0x80 ? size_t(1) << 20 : size_t(1 + data[1] % 13);
  const int32_t start = 1 + data[2] % 4, end = data[2] & 0x80 ? 2147483647 : start + data[2] % 9;
  const char* text = reinterpret_cast<const char*>(data + 3);
  const size_t n = size - 3;
  FILE* f = std::fopen(file.path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(text, 1, n, f) == n;
  if (std::fclose(f) != 0 || !written) return 0;
  CBufFile* pc = ms_open(file.path.c_str(), 0);
  if (!pc) return 0;
  Source src{text, n, 0};
  datafile::PcLineReader lines;
  lines.Start(block, Read, &src);
  std::vector<char> a(size_t(bufSize) + 1, char(0xEE)), b(a);
  int32_t na = 0, nb = 0;
  for (size_t guard = 0; guard <= n + 1; ++guard) {
    const int16_t ra = dos_red(0, pc, a.data(), bufSize, start, end, &na);
    const int16_t rb = lines.Next(b.data(), bufSize, start, end, &nb, keep);
    Check(ra == rb && na == nb);
    if (ra != 1 && ra != 3) break;
    size_t last = a.size();
    while (last > 0 && a[last - 1] == 0) --last;
    const size_t seen = std::max(std::min(last + 1, a.size()),
                                 size_t(std::min<int32_t>(keep, bufSize + 1)));
    Check(std::memcmp(a.data(), b.data(), seen) == 0);
    std::fill(a.begin(), a.end(), char(0xEE));
    std::fill(b.begin(), b.end(), char(0x41));
  }
  ms_close(pc, 0);
  return 0;
}
