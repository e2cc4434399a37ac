// A second program over SYSROSTER.DLL for the tests: runs the calls named on its command
// line and prints what they answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sysroster/drives.h"
#include "sysroster/names.h"

int main(int argc, char** argv) {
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
