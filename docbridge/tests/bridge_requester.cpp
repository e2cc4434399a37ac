// A converter program's side of the bridge, in a process of its own.
//   requester all OUT       info, then every record in order, into OUT
//   requester reverse OUT N N rounds of every record from the last to the first, into OUT
//   requester clear OUT     the result of the release command
//   requester none OUT      a read without a host: its result and whether the buffer stayed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docbridge/docbridge.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1];
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 2;
  uint16_t count = 0, len = 0, drive = 0;
  uint32_t size = 0;
  int rc = 0;
  if (mode == "all" || mode == "reverse") {
    int16_t a = seqInfoReadQzvSide(&count, &len);
    int16_t b = seqMultiReadQzvSide(&drive, &size);
    if (mode == "all") std::fprintf(out, "%d %d %u %u %u %lu\n", a, b, count, len, drive, static_cast<unsigned long>(size));
    int rounds = mode == "all" ? 1 : std::atoi(argc > 3 ? argv[3] : "1");
    std::vector<uint8_t> buf(len);
    for (int r = 0; r < rounds; ++r)
      for (uint16_t i = 0; i < count; ++i) {
        uint16_t rec = mode == "all" ? i : static_cast<uint16_t>(count - 1 - i);
        if (seq1recReadQzvSide(rec, static_cast<int16_t>(len), buf.data()) != 0) rc = 1;
        std::fwrite(buf.data(), 1, buf.size(), out);
      }
  } else if (mode == "clear") {
    std::fprintf(out, "%d\n", readClrQzvSide());
  } else if (mode == "none") {
    std::vector<uint8_t> buf(64, 0xEE);
    int16_t r = seq1recReadQzvSide(0, 64, buf.data());
    std::fprintf(out, "%d %d\n", r, buf == std::vector<uint8_t>(64, 0xEE) ? 1 : 0);
  }
  if (std::fclose(out) != 0) rc = 2;
  return rc;
}
