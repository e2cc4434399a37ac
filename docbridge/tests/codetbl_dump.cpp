// docbridge_codetbl: loads a table into slot 1 and writes the answer for every code.
//   docbridge_codetbl TABLE TAG OUT   prints the load result; OUT gets 65536 u16 (little-endian)
#include <cstdio>

#include "docbridge/docbridge.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::printf("%d\n", rt_codeset(argv[1], argv[2]));
  FILE* f = std::fopen(argv[3], "wb");
  if (!f) return 2;
  for (uint32_t c = 0; c < 0x10000; ++c) {
    uint16_t v = rt_codesrch(static_cast<uint16_t>(c));
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    if (std::fwrite(b, 1, 2, f) != 2) return 1;
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
