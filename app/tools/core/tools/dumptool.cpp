// Prints the dump view's lines of a PC file (the outside check compares them with xxd):
// dumptool FILE [record-length [ebcdic]] prints every block in turn, headings first.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/tools/core/dumpview.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int32_t reclen = argc > 2 ? std::atoi(argv[2]) : 0;
  bool ebcdic = argc > 3 && argv[3][0] == '1';
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) return 1;
  std::vector<uint8_t> all;
  uint8_t buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0) all.insert(all.end(), buf, buf + got);
  // A file that cannot be read to its end is not dumped as if it ended there.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "dumptool: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n%s\n", dumpview::kHeading, dumpview::kRule);
  for (int32_t i = 0;; ++i) {
    dumpview::Block b = dumpview::PcBlock(all.size(), reclen, i);
    if (b.index != i || b.length == 0) break;
    for (int32_t at = 0; at < b.length; at += 16) {
      int n = b.length - at < 16 ? int(b.length - at) : 16;
      std::printf("%s\n", dumpview::Line(uint32_t(b.base + at), all.data() + b.offset + at, n, ebcdic).c_str());
    }
  }
  return 0;
}
