// A second program over SYSROSTER.DLL for the tests: runs the calls named on its command
// line and prints what they answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sysroster/drives.h"
#include "sysroster/names.h"

int main(int argc, char** argv) {
  // Started again by Modelpick (with nothing behind its path): note it for the test.
  if (argc == 1) {
    if (const char* log = std::getenv("VELMORA_PROBE_LOG"))
      if (FILE* f = std::fopen(log, "ab")) {
        std::fputs("probe restarted\n", f);
        std::fclose(f);
      }
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "detect")) {
      std::printf("detect %d\n", drvInf());
    } else if (!std::strcmp(argv[i], "table")) {
      std::printf("table");
      for (uint16_t d = 0; d < 26; ++d) std::printf(" %X", getdrvInf(d));
      std::printf("\nflags %u %d %u\n", getPtrfgetdrvInf(), getPtrfgetdrvInfASPI(),
                  static_cast<unsigned>(getPtrdrvMap()[16].kind));
    } else if (!std::strcmp(argv[i], "modelpick") && i + 1 < argc) {
      std::printf("modelpick %d\n", isModelPickOk(static_cast<int16_t>(std::atoi(argv[++i]))));
    }
  }
  return 0;
}
