// A program over judgekit.dll (and through it FLOPIO32.DLL, FLOPW2K.DLL and the simulated drives
// of devices.ini), run by the Windows corpus test in a process of its own per image: detects the
// drives, sets the machine type and judges drive A:; given an image path, then copies drive A:
// into that image file.
//     judge_probe PCTYPE DENSITYMODE [IMAGE]
// prints "result type medium subType densityUsed" and the nine zone numbers, and with IMAGE a
// second line "fdBinConv fdType wpType dataSize".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "judgekit/binconv.h"
#include "judgekit/images.h"
#include "judgekit/judgekit.h"
#include "sysroster/drives.h"
#include "sysroster/zqini.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: judge_probe PCTYPE DENSITYMODE [IMAGE]\n");
    return 2;
  }
  drvInf();  // the family's programs detect the drives first
  iniWritePcTypeAndFddType(static_cast<int16_t>(std::atoi(argv[1])));
  JudgeResult rows[kJudgeRows];
  for (int i = 0; i < kJudgeRows; ++i) rows[i] = {static_cast<int16_t>(i), 0, 0};
  FdDiskParm z[3];
  std::memset(z, 0, sizeof z);
  int16_t type = -99, used = -99;
  const int16_t result =
      jud_exe_auto(0, &type, z, rows, static_cast<int16_t>(std::atoi(argv[2])), &used);
  const bool row = type >= 0 && type < kJudgeRows;
  std::printf("%d %d %d %d %d", result, type, row ? rows[type].medium : -99,
              row ? rows[type].subType : -99, used);
  for (const FdDiskParm& p : z) std::printf(" %d", p.media);
  for (const FdDiskParm& p : z) std::printf(" %d", p.sizeCode);
  for (const FdDiskParm& p : z) std::printf(" %d", p.sectorsPerTrack);
  std::printf("\n");
  if (argc == 4) {
    BinHead h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.binMagic, "FDBINKALDERWYNE", 16);
    std::memcpy(h.binExt, ".BIN", 5);
    for (int i = 0; i < kJudgeRows; ++i) rows[i] = {static_cast<int16_t>(i), 0, 0};
    const int16_t r = fdBinConv(0, argv[3], &h, rows, "", "", 2, 0);
    std::printf("%d %d %d %d\n", r, h.fdType, h.wpType, static_cast<int>(h.dataSize));
  }
  return 0;
}
