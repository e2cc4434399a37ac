// Whole-process compress and expand of an image file, as the outside compressors are timed.
//   binarc_tool compress SRC DST [MODE]   (mode 1 or 2, default 1)
//   binarc_tool expand SRC DST
//   binarc_tool format FORMAT DENSITY DST   (a blank special-format image made by sfmt over a
//                                           simulated PC in DST's folder; TOA's template files
//                                           must lie there)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "judgekit/images.h"
#include "judgekit/sfmt.h"
#include "judgekit/tests/sim_world.h"

static int Format(int16_t format, int16_t density, const std::string& out) {
  const size_t slash = out.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : out.substr(0, slash);
  jksim::World world(dir);
  if (!world.Use("[system]\nos = nt5\nfloppydriver = zqflpy\n", 23)) return 2;
  char volume[1] = {0};
  int16_t r = sfmt(23, 0, format, 25, density, 0, 0, out.c_str(), volume, 0);
  if (r != 0) std::fprintf(stderr, "binarc_tool: sfmt %d/%d: %d\n", format, density, r);
  return r == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: binarc_tool compress|expand SRC DST [MODE] | format F D DST\n");
    return 2;
  }
  if (std::strcmp(argv[1], "format") == 0 && argc == 5)
    return Format(static_cast<int16_t>(std::atoi(argv[2])), static_cast<int16_t>(std::atoi(argv[3])), argv[4]);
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
