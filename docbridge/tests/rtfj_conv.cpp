// docbridge_rtfj: runs the down-conversion on one file for the outside checks.
//   docbridge_rtfj IN OUT [WORD=VALUE ...]   prints the result
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "docbridge/docbridge.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: docbridge_rtfj IN OUT [WORD=VALUE ...]\n");
    return 2;
  }
  RtfjOption opt{};
  for (int i = 3; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    int w = std::atoi(argv[i]);
    if (!eq || w < 0 || w >= 30) return 2;
    opt.word[w] = static_cast<int16_t>(std::atoi(eq + 1));
  }
  std::printf("%d\n", new2OldReadWrite(argv[1], argv[2], &opt));
  return 0;
}
