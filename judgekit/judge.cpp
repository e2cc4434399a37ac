// jud_exe_auto: which medium is in a drive and which word processor wrote it. Large media and
// CD, MO and Zip drives are told apart by drive type and an HFS check; floppies by a medium
// probe, a table of known geometries and the judge of the matching row.
#include <cstring>

#include "floppyio/front/fdio.h"
#include "floppyio/front/hfs/hfs_exports.h"
#include "judgekit/internal.h"
#include "sysroster/apps.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"

namespace judgekit {

// Letter passed to fdAutoRepairND. A type without a case, 0 included, gets 'R', so a failed
// judgement still has a letter. 57 gives the byte 0xC3, above ASCII; held in a signed char it
// would turn negative and no longer compare equal.
uint8_t RepairLetter(int16_t t) {
  switch (t) {
    case 12: return 'G';
    case 13: case 14: return 'B';
    case 23: case 52: return 'I';
    case 34: case 35: return 'K';
    case 46: case 47: case 58: return 'E';
    case 51: case 53: return 'X';
    case 54: case 62: return 'Y';
    case 57: return 0xC3;
    default: return 'R';
  }
}

namespace {

// Both conditions must hold; otherwise judFloppy falls back to the sector reads of OrdinaryProbe.
bool ReadIdApplies() {
  const int16_t win = getWinVerEX();
  const int16_t pc = iniReadPcTypeAndFddType();
  return (win == 2 || win == 4) && pc != 1 && pc != 61 && pc != 62;
}

// A zone with 0 sectors per track was not found, so its media code is ignored and -1 returned, the
// same value DensityClass gives for no class.
int16_t Class2(const FdDiskParm& z2) {
  return z2.sectorsPerTrack != 0 ? DensityClass(z2.media) : -1;
}

}  // namespace

// One pass: probe the zones, match them to a geometry row, run that row's judge, then the CP/M
// recheck. Returns 0 when the pass ran, even if *judgeType stays 0; 1 when the medium could not be
// probed; 2 when judgeErr is 22. The zones are corrected in place, so the caller sees the final
// geometry.
int16_t judFloppy(int16_t mode, int16_t drive, int16_t* judgeType, FdDiskParm* zones,
                  JudgeResult* results, bool readIdAllowed, int16_t kind) {
  *judgeType = 0;
  const uint16_t t = getdrvInf(static_cast<uint16_t>(drive));
  int16_t p;
  if (t == kDrvLs240)
    p = Ls240Probe(mode, drive, zones, kind);
  else if (t == kDrvFloppyOther || t == kDrvLs120 || t == kDrvUsbFdu)
    p = OrdinaryProbe(mode, drive, zones);
  else if (readIdAllowed && ReadIdApplies())
    p = ReadIdProbe(mode, drive, zones);
  else
    p = OrdinaryProbe(mode, drive, zones);

  // 23 is not a failure here: the pass goes on with zone 0 counted as not found, see the zeroed
  // signature entries below.
  if (p != 0 && p != 23) {
    // Tested before Test144 so that no further read is tried. The floppy path of jud_exe_auto
    // takes 2 as a reason to skip its retries.
    if (Ctx().judgeErr == 22) return 2;
    if (Test144(mode, drive) == 1 && Test32M(mode, drive) == 1) {
      results[FindJudgeRow(42, results)].medium = 21;
      *judgeType = 42;
      // Cleared because a leftover 29 would make jud_exe_auto return 3 in spite of this answer.
      Ctx().judgeErr = 0;
      return 0;
    }
    Report(1, 2);
    return 1;
  }
  // Same order as GeometryRow: three media codes, three sector sizes, three sector counts. A disk
  // of 8 sectors of 1024 bytes throughout gives 13,13,13,3,3,3,8,8,8. The nine int16_t values have
  // no padding, so memcmp can compare them.
  int16_t sig[9];
  for (int z = 0; z < 3; ++z) {
    sig[z] = zones[z].media;
    sig[3 + z] = zones[z].sizeCode;
    sig[6 + z] = zones[z].sectorsPerTrack;
  }
  if (p == 23) sig[0] = sig[3] = sig[6] = 0;
  const int16_t cls2 = Class2(zones[2]);
  int row = -1;
  for (int i = 0; i < 17 && row < 0; ++i)
    if (std::memcmp(sig, kFdGeometryTbl[i].v, sizeof sig) == 0) row = i;
  // Zone 1 is not looked at, so a disk whose zone 1 Complete2dd left at 0/0/0 can be taken here
  // too.
  if (row < 0 && DensityClass(zones[0].media) == 2 && zones[2].media == 12 &&
      zones[2].sizeCode == 1)
    row = 0;
  int16_t answer = 0;
  // Changed before the judge is called, so the judge, the CP/M recheck and the caller see the new
  // values. The row is already chosen from the copy in sig.
  if (row == 15) {
    zones[0].media = zones[1].media = 14;
    zones[2].sizeCode = 3;
  }
  // kGeometryJudges has entries 0 to 15; row 16 has its own function and must not be used as an
  // index.
  if (row == 16) {
    answer = judge144(drive, zones[1], results);
  } else if (row >= 0) {
    // 1024 bytes hold one sector of the largest size, 128 << 3.
    uint8_t work[1024];
    std::memset(work, 0, sizeof work);
    answer = kGeometryJudges[row](drive, zones[0], zones[1], zones[2], work, results);
    // The judge has already run on copies of the zones with 9 sectors; this changes what the
    // caller gets.
    if (answer == 55 && zones[0].sectorsPerTrack == 9)
      zones[0].sectorsPerTrack = zones[1].sectorsPerTrack = zones[2].sectorsPerTrack = 8;
  }
  // These answers can be overruled by a CP/M directory; any other answer stands. An unmatched
  // geometry arrives here with 0 and is checked as well.
  if (answer == 0 || answer == 1 || answer == 43 || answer == 29) {
    uint8_t work[1024];
    std::memset(work, 0, sizeof work);
    if (cpmRecheck(drive, zones[0], zones[1], zones[2], work, results) == 45) answer = 45;
  }
  // Results use another numbering than zones: here 12 is written for the 2HD class and 13 for the
  // others, while zone media 12 is 2DD and 13 is 2HD.
  if (answer == 0) results[0].medium = cls2 == -1 ? 0 : cls2 == 0 ? 12 : 13;
  *judgeType = answer;
  if ((answer == 42 || answer == 48) && results[FindJudgeRow(answer, results)].medium == 19)
    for (int z = 0; z < 3; ++z) {
      zones[z].media = 28;
      zones[z].sizeCode = 2;
      zones[z].sectorsPerTrack = 18;
    }
  return 0;
}

}  // namespace judgekit

using namespace judgekit;

namespace {

// The close of the non-floppy paths.
int16_t CloseLarge(int16_t drive, int16_t* judgeType, JudgeResult* results, int16_t medium) {
  // Also reached when the attach or the mount failed. If the detach fails, no medium is stored,
  // though *judgeType is already set.
  HFSUnmount(drive);
  if (detachDisk(drive) != 0) {
    Report(12, 3);
    return 1;
  }
  results[FindJudgeRow(*judgeType, results)].medium = medium;
  return 0;
}

// Callers set *judgeType to 0 first; that value stands when the attach fails. A volume that does
// not mount as HFS is answered 42.
int16_t MacPath(int16_t drive, uint16_t type, int16_t* judgeType, JudgeResult* results,
                int16_t medium) {
  if (attachDisk(drive) != 0) return CloseLarge(drive, judgeType, results, medium);
  if (HFSMount(drive) != 0) {
    *judgeType = 42;
    return CloseLarge(drive, judgeType, results, medium);
  }
  HfsVol* vol = HFSGetVol(drive);
  HFSGetVolumeInformation(drive, vol);
  if (type == kDrvCdrom) {
    // Set after a successful mount, so a CD without HFS keeps the medium passed in.
    medium = 25;
    int16_t kind = 0;
    macCDCheck(vol, &kind);
    *judgeType = kind == 1 ? 59 : 42;
  } else {
    // 2 leads to 42, so that is the answer if macMediaKind leaves kind alone. macDrive must be set
    // before the call, because the block reads go through that drive's device.
    int16_t kind = 2;
    Ctx().macDrive = drive;
    macMediaKind(vol, &kind);
    *judgeType = kind == 2 ? 42 : kind == 1 ? 59 : 63;
  }
  return CloseLarge(drive, judgeType, results, medium);
}

}  // namespace

extern "C" int16_t jud_exe_auto(int16_t drive, int16_t* judgeType, FdDiskParm* zones,
                                JudgeResult* results, int16_t densityMode,
                                int16_t* densityUsed) {
  Ctx().judgeErr = 0;
  // Per-drive tables have 26 entries.
  if (drive < 0 || drive > 25 || !judgeType || !zones || !results || !densityUsed) {
    Report(1, 2);
    return 1;
  }
  const int16_t pc = iniReadPcTypeAndFddType();
  const uint16_t type = getdrvInf(static_cast<uint16_t>(drive));
  const int16_t win = getWinVerEX();

  // On these machines a kDrvFloppy drive with another one before it is answered 0 without disk
  // access. With drives 0 and 1 both of that type, drive 1 counts one before it and returns here.
  if (win == 3 && (pc == 50 || pc == 60 || pc == 250) && drive != 0 && type == kDrvFloppy) {
    int before = 0;
    for (int16_t d = 0; d < drive; ++d)
      if (getdrvInf(static_cast<uint16_t>(d)) == kDrvFloppy) ++before;
    if (before > 0) {
      *judgeType = 0;
      return 0;
    }
  }

  // An image drive stands for a floppy: judged in its own I/O mode (5), which the floppy path
  // would replace (and so release the image), with no speed change, attach or repair.
  if (getFdIoMode32(drive) == kModeImage) {
    // In 2DD mode first, then (as the automatic density mode does) in 2HD mode.
    *densityUsed = 0;
    int16_t answer = judFloppy(kModeImage, drive, judgeType, zones, results, false, -1);
    if (answer != 0) {
      *densityUsed = 1;
      // 0x0F05: the low byte keeps mode 5, the nonzero high byte selects 2HD.
      answer = judFloppy(static_cast<int16_t>(0x0F00 | kModeImage), drive, judgeType, zones,
                         results, false, -1);
    }
    return answer;
  }

  int16_t kind = -1;
  switch (type) {
    case kDrvFloppy: case kDrvFloppyOther: case kDrvFloppy525: case kDrvLs120: case kDrvUsbFdu:
      break;
    case kDrvLs240: {
      *judgeType = 0;
      int16_t medium = 0;
      int16_t r = LargeMediumKind(drive, &kind, &medium);
      if (r != 0) {
        if (Ctx().judgeErr == 22) {
          Report(15, 2);
          return 2;
        }
        return r;
      }
      // The kind settles the answer; no sector is read.
      if (kind == kLargeDos) {
        *judgeType = 42;
        results[FindJudgeRow(42, results)].medium = medium;
        return 0;
      }
      if (kind == kLargeMac) return MacPath(drive, type, judgeType, results, medium);
      if (kind != kLarge144 && kind != kLarge2HD && kind != kLarge2DD) {
        Ctx().judgeErr = 22;
        return 22;
      }
      break;
    }
    case kDrvMo: case kDrvCdrom: case kDrvZip:
      *judgeType = 0;
      return MacPath(drive, type, judgeType, results, 0);
    default:
      *judgeType = 42;
      return CloseLarge(drive, judgeType, results, 0);
  }

  // The floppy path.
  if (attachDisk(drive) != 0) {
    Report(12, getAttachErr());
    return 1;
  }
  MnuDiskInfo info{};
  nowSettingMnuDiskInfoRead(&info);
  // The kind is known, so densityMode must agree with it: a 2HD medium refuses 0, the others
  // refuse 1. Mode 2 becomes the fitting density, which also keeps the second-density attempt
  // below from running.
  if ((type == kDrvLs120 || type == kDrvLs240) && kind >= 0) {
    bool refuse = densityMode < 0 || densityMode > 2;
    if (kind == kLarge2HD) {
      if (densityMode == 0) refuse = true;
      if (densityMode == 2) densityMode = 1;
    } else {
      if (densityMode == 1) refuse = true;
      if (densityMode == 2) densityMode = 0;
    }
    if (refuse) {
      Report(1, 2);
      return 1;
    }
  }
  int16_t flag = densityMode == 2 ? 0 : densityMode;
  *densityUsed = flag;
  chgRpmAuto(&info, drive, flag);
  int16_t mode = getSetFdIoModeParm(flag);
  setFdIoMode(drive, mode, "");
  if (densityMode == 1) jud_recover(drive);

  int16_t answer = judFloppy(mode, drive, judgeType, zones, results, true, kind);
  if (answer != 2) {
    // A failure gets one identical retry. An unrecognised disk, or a CP/M answer, is then judged
    // again with read-ID off, and that result replaces the first.
    if (answer != 0) answer = judFloppy(mode, drive, judgeType, zones, results, true, kind);
    if (answer == 0 && (*judgeType == 0 || *judgeType == 45))
      answer = judFloppy(mode, drive, judgeType, zones, results, false, kind);
    // Automatic mode began in 2DD; after failure, reset, speed, I/O mode and recalibration come
    // before the 2HD reads.
    if (densityMode == 2 && answer != 0) {
      fdreset(drive);
      flag = 1;
      *densityUsed = 1;
      chgRpmAuto(&info, drive, 1);
      mode = getSetFdIoModeParm(1);
      setFdIoMode(drive, mode, "");
      jud_recover(drive);
      answer = judFloppy(mode, drive, judgeType, zones, results, true, kind);
      if (answer != 0) answer = judFloppy(mode, drive, judgeType, zones, results, false, kind);
    }
    // Runs after failed judgements too; *judgeType is then 0 and the letter 'R'. flag is the
    // density tried last.
    if (type != kDrvLs240 && type != kDrvLs120 && type != kDrvUsbFdu &&
        (type == kDrvFloppyOther || pc == 61) && win == 2)
      fdAutoRepairND(drive, pc, RepairLetter(*judgeType), flag);
    chgRpmReturnAuto(&info, drive, 0);
  }
  if (detachDisk(drive) != 0) {
    Report(12, 3);
    return 1;
  }
  // ReadId2dd leaves 29 when no ID could be read; it takes precedence over the answer.
  if (Ctx().judgeErr == 29) return 3;
  return answer;
}

extern "C" int16_t jud_exe_autoEx(int16_t drive, int16_t* judgeType, FdDiskParm* zones,
                                  JudgeResult* results, int16_t densityMode,
                                  int16_t* densityUsed) {
  if (startDisk() != 0) {
    Report(12, 4);
    return 1;
  }
  return jud_exe_auto(drive, judgeType, zones, results, densityMode, densityUsed);
}

// The drive number is ignored, as fdRecover takes none.
extern "C" void jud_recover(int16_t) { fdRecover(); }
