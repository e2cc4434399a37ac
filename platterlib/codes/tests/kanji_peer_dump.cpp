// Prints every double-byte code through the fixed kanji field routines (layout 3, no shift
// codes) for the outside checks: "kind SJIS office back", one line per Shift-JIS code, then
// "kind IBM sjis" for every IBM code of JIS.TBL (kind 3 only).
#include <cstdio>
#include <cstdlib>

#include "common/cp932.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kanji_peer_dump TABLE_FOLDER KIND...\n");
    return 2;
  }
  if (kan_init(argv[1]) != 0) {
    std::fprintf(stderr, "kanji tables not found in %s\n", argv[1]);
    return 1;
  }
  for (int a = 2; a < argc; ++a) {
    int16_t kind = static_cast<int16_t>(std::atoi(argv[a]));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!cp932::IsLead(static_cast<uint8_t>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        char sj[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        uint8_t office[2];
        char back[2];
        sjtoib_f(office, sj, 2, 2, kind, 3, 0);
        ibtosj_f(back, office, 2, 2, kind, 3);
        std::printf("%d %02X%02X %02X%02X %02X%02X\n", kind, lead, trail, office[0], office[1],
                    static_cast<uint8_t>(back[0]), static_cast<uint8_t>(back[1]));
      }
    }
    if (kind != KC_IBM) continue;
    for (int first = 0x40; first <= 0x68; ++first) {
      for (int second = 0x40; second <= 0xFE; ++second) {
        uint8_t office[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
        char sj[2];
        ibtosj_f(sj, office, 2, 2, kind, 3);
        std::printf("I %02X%02X %02X%02X\n", first, second, static_cast<uint8_t>(sj[0]),
                    static_cast<uint8_t>(sj[1]));
      }
    }
  }
  return 0;
}
