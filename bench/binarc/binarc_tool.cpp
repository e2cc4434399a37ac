// Whole-process compress and expand of an image file, as the outside compressors are timed.
//   binarc_tool compress SRC DST [MODE]   (mode 1 or 2, default 1)
//   binarc_tool expand SRC DST
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "judgekit/images.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: binarc_tool compress|expand SRC DST [MODE]\n");
    return 2;
  }
  int16_t r;
  if (std::strcmp(argv[1], "compress") == 0)
    r = binFileCopyWithComprs(argv[2], argv[3], static_cast<uint16_t>(argc > 4 ? std::atoi(argv[4]) : 1));
  else if (std::strcmp(argv[1], "expand") == 0)
    r = binFileExpand(argv[2], argv[3]);
  else
    return 2;
  if (r != 0) std::fprintf(stderr, "binarc_tool: result %d\n", r);
  return r == 0 ? 0 : 1;
}
