// Repair of floppies whose OEM name Windows 95/98 overwrote ("IHC" at bytes 8 to 10): the name
// of the floppy's word processor goes back, only after sector 0 was read and found so.
#include <cstring>
#include <initializer_list>

#include "floppyio/front/fdio.h"
#include "judgekit/internal.h"
#include "judgekit/io.h"
#include "outside/faultbox/faultbox.h"
#include "sysroster/apps.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"
#include "judgekit/win_box.h"

namespace judgekit {
namespace {

// One floppy layout that Repair can restore: the geometry to open it with, the mode flag, and the
// bytes to put back into sector 0.
struct Kind {
  int16_t media, n, spt;
  // Goes through SetMode, which turns it into the drive's mode word.
  int16_t flag;
  uint8_t oem[8];
  // The extra bytes are written only when extraLen is not 0, which among the rows holds for index
  // 2 alone.
  int16_t extraAt, extraLen;  // bytes 30-35 or 510-511
  uint8_t extra[6];
  bool tail;  // bytes 510 and 511 as well
  uint8_t tailBytes[2];
};
// The index is a contract: Repair picks a row by number from the letter and the density, and
// Identity switches on the same number. Moving a row means changing both.
const Kind kKinds[12] = {
    {12, 2, 9, 0, {0x02, 0x35, 0x00, 0x1A, 0x17, 0x2E, 0x30, 0x30}, 0, 0, {}, false, {}},
    {28, 2, 18, 0, {0x55, 0x58, 0x00, 0x02, 0x01, 0x00, 0x6E, 0x03}, 0, 0, {}, false, {}},
    {13, 3, 8, 1, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 30, 6,
     {0xEB, 0xFE, 0xE5, 0xE5, 0xE5, 0xE5}, true, {0xE5, 0xE5}},
    {12, 2, 9, 0, {'F', '1', 'D', 'C', ' ', ' ', ' ', ' '}, 0, 0, {}, false, {}},
    {13, 2, 15, 1, {'F', '1', 'D', 'C', ' ', ' ', ' ', ' '}, 0, 0, {}, false, {}},
    {12, 2, 9, 0, {'M', 'I', 'N', 'I', '1', '.', '0', '0'}, 0, 0, {}, false, {}},
    {13, 3, 8, 1, {'M', 'I', 'N', 'I', '2', '.', '0', '0'}, 0, 0, {}, true, {0, 0}},
    {13, 3, 8, 1, {'N', 'E', 'C', '_', 'J', 'X', '5', ' '}, 0, 0, {}, true, {0, 0}},
    {13, 2, 15, 1, {'S', 'A', 'N', 'Y', 'O', 'S', 'W', 'P'}, 0, 0, {}, false, {}},
    {12, 2, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {}, false, {}},
    {13, 3, 8, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {}, true, {0, 0}},
    {28, 2, 18, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {}, true, {0, 0}},
};

// The mode stays in force until clrFdIoMode is called for the drive.
void SetMode(int16_t drive, int16_t flag) { setFdIoMode(drive, getSetFdIoModeParm(flag), ""); }

// Fields other than the three given stay zero, which is enough for judge_read.
FdDiskParm Zone(int16_t media, int16_t n, int16_t spt) {
  FdDiskParm z;
  std::memset(&z, 0, sizeof z);
  z.media = media;
  z.sizeCode = n;
  z.sectorsPerTrack = spt;
  return z;
}

// fd_access answers 0 for a hit, so the first name found ends the search.
bool AnyName(const uint8_t* buf, int16_t n, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (fd_access(name, buf, n) == 0) return true;
  return false;
}

// Looks for contents typical of the kind, such as directory names or the start of a FAT, so that a
// floppy of another layout is not given this kind's boot bytes. A failed read counts as no match.
bool Identity(int16_t drive, int kind) {
  const Kind& k = kKinds[kind];
  const FdDiskParm z = Zone(k.media, k.n, k.spt);
  uint8_t b[1024];
  std::memset(b, 0, sizeof b);
  // Each call goes through judge_read, which opens and closes the drive itself, and overwrites b.
  // A test must therefore finish with one sector before it reads the next.
  auto rd = [&](int16_t h, int16_t c, int16_t s) { return judge_read(drive, z, b, h, c, s, 1) == 1; };
  switch (kind) {
    case 0: case 1:
      // Both kinds hold the same file names, but kind 0 is searched at head 0, sector 8 and kind 1
      // at head 1, sector 2.
      return (kind == 0 ? rd(0, 0, 8) : rd(1, 0, 2)) &&
             AnyName(b, k.n, {"UX4FILE FWS", "UX4DIC  DIC", "GAJ048  GAI"});
    case 2:
      return rd(0, 0, 6) && AnyName(b, k.n, {"INDEX", "PATTERN", "TEMP", "PRG", "NAME", "BANGOU"});
    case 3: case 4: {
      // Sector 1 must start with three zero bytes before sector 2 is read over it and its own
      // first three bytes are compared.
      if (!rd(0, 0, 1) || b[0] || b[1] || b[2]) return false;
      if (!rd(0, 0, 2)) return false;
      return (b[0] == 0x59 || b[0] == 0xFF) && b[1] == 0xFF && b[2] == 0xFF;
    }
    case 5: return rd(0, 0, 8) && AnyName(b, k.n, {"MINI5"});
    case 6: return rd(0, 0, 6) && AnyName(b, k.n, {"MINI5"});
    case 7: return rd(0, 0, 6) && AnyName(b, k.n, {"MINI5N"});
    case 8: {
      static const uint8_t kFat[16] = {0x02, 0x30, 0x00, 0x04, 0x50, 0x00, 0x06, 0x70,
                                       0x00, 0x08, 0x90, 0x00, 0x0A, 0xB0, 0x00, 0x0C};
      return rd(0, 0, 2) && std::memcmp(b, kFat, 16) == 0;
    }
    default:
      // Kinds 9 to 11 share this test. Offset 32 is the second 32-byte directory entry, and 11
      // bytes cover its name and extension. If the first place cannot be read or does not match,
      // the second is tried.
      if (rd(0, 0, 6) && std::memcmp(b + 32, "ROOTDIR0CSO", 11) == 0) return true;
      return rd(1, 0, 2) && std::memcmp(b + 32, "ROOTDIR0CSO", 11) == 0;
  }
}

// The density test of the repair: 2HD reads give 1 (but a 2DD 'E' floppy at 1.44 MB gives 0).
int16_t DensityTest(int16_t mode, int16_t drive, uint8_t letter) {
  // The mode is passed on as given, without the translation that SetMode does.
  setFdIoMode(drive, mode, "");
  // The trial geometry is eight 1024-byte sectors unless the letter calls for 18 or 15 sectors of
  // 512 bytes.
  int16_t media = 13, n = 3, spt = 8;
  if (letter == 'E') { media = 28; n = 2; spt = 18; }
  else if (letter == 'X' || letter == 'K') { n = 2; spt = 15; }
  FdIoCtl ctl;
  int16_t r = Open(&ctl, drive, media, n, spt, 1), v;
  // Refused opens become codes here: 1 gives 2, 2 or 3 give 6, and other refusals give 0, the same
  // value as a failed read.
  if (r == 1) v = 2;
  else if (r == 2 || r == 3) v = 6;
  else if (r != 0) v = 0;
  else {
    uint8_t b[1024];
    int16_t io = Io(&ctl, kFdcRead, 1, 1, b);
    // LSN 1 holds the start of the FAT, whose first byte is the media descriptor; 0xF9 there makes
    // an 'E' floppy count as 0 although the read worked.
    if (io == 0) v = letter == 'E' && b[0] == 0xF9 ? 0 : 1;
    else v = io == kFdNotReady ? 7 : 0;
  }
  // Only an open that succeeded is closed; the mode is cleared on either path.
  if (r == 0) Close(&ctl);
  clrFdIoMode(drive);
  return v;
}

// Answers 2 when LSN 1 can be read as 18 sectors of 512 bytes, 7 when the drive is not ready and 0
// otherwise, a refused open included. For letter 'Y' the 2 leads Repair to row 11.
int16_t Read144Test(int16_t mode, int16_t drive) {
  setFdIoMode(drive, mode, "");
  FdIoCtl ctl;
  int16_t r = Open(&ctl, drive, 28, 2, 18, 1), v = 0;
  if (r == 0) {
    uint8_t b[1024];
    int16_t io = Io(&ctl, kFdcRead, 1, 1, b);
    v = io == 0 ? 2 : io == kFdNotReady ? 7 : 0;
    Close(&ctl);
  }
  clrFdIoMode(drive);
  return v;
}

// Works in three steps: settle the density value v, turn letter and v into a row of kKinds, then
// check the floppy and rewrite sector 0. Answers 0 when written or when there was nothing to do, 1
// when the user gave up, 5 when the contents do not fit the kind, and 2, 4, 6 or 7 for drive
// trouble.
int16_t Repair(int16_t drive, int16_t pc, uint8_t letter, int16_t flag, bool dialog) {
  if (pc == 5) return 0;
  int16_t v;
  // For pc 0 and 1 the density is found by trial reads. For other values the caller's flag is
  // used, except for 'E' and for 'Y' with flag 0, which are still tested.
  if (pc == 0 || pc == 1) {
    switch (letter) {
      case 'E': case 'G': case 'I': case 'K': case 'X': v = DensityTest(pc, drive, letter); break;
      case 'Y':
        v = DensityTest(pc, drive, letter);
        // A 0 from the first geometry may still be an 18-sector floppy, so that is tried before
        // 'Y' settles on row 9.
        if (v == 0) v = Read144Test(pc, drive);
        break;
      case 0xC3: v = 1; break;
      default: return 0;
    }
  } else if (letter == 'E') {
    v = DensityTest(pc, drive, letter);
  } else if (letter == 'Y' && flag == 0) {
    v = Read144Test(pc, drive);
  } else {
    v = flag;
  }
  int kind;
  switch (letter) {
    // Only v 0 selects the first row. Codes such as 2, 6 or 7 from a failed test select the second
    // one, and the open below then gives its own answer.
    case 'E': kind = v == 0 ? 0 : 1; break;
    case 'G': kind = v == 0 ? 5 : 6; break;
    case 'I': if (v == 0) return 0; kind = 2; break;
    case 'K': if (v == 0) return 0; kind = 8; break;
    case 'X': kind = v == 0 ? 3 : 4; break;
    // 'Y' has three layouts: 0 gives eight 512-byte sectors, 1 gives eight 1024-byte sectors, and
    // anything else gives 18 sectors of 512 bytes.
    case 'Y': kind = v == 0 ? 9 : v == 1 ? 10 : 11; break;
    case 0xC3: kind = 7; break;
    default: return 0;
  }
  const Kind& k = kKinds[kind];
  SetMode(drive, k.flag);
  FdIoCtl ctl;
  int16_t o = Open(&ctl, drive, k.media, k.n, k.spt, 1);
  if (o == 1) return 2;
  if (o == 2 || o == 3) return 6;
  if (o != 0) return 6;  // answers beyond the named ones: as a refused open
  int16_t result = 0;
  if (!Identity(drive, kind)) {
    // The status byte sits in bits 8 to 15, so 0x8000 gives 0x80. Values 6 and 0x80 answer 7, the
    // code the density tests use for a drive that is not ready; otherwise the floppy is simply not
    // of this kind.
    const uint32_t sts = (getFdOpenIoSts() >> 8) & 0xFF;
    result = sts == 6 || sts == 0x80 ? 7 : 5;
  } else {
    SetMode(drive, k.flag);
    uint8_t b[1024];
    std::memset(b, 0, sizeof b);
    // Sector 0 must be read in full first, because the whole sector is written back with only a
    // few bytes changed.
    if (Io(&ctl, kFdcRead, 0, 1, b) != 0) {
      // Without "IHC" at offset 8 the result stays 0 and nothing is written, so running the repair
      // a second time changes nothing.
      result = 4;
    } else if (std::memcmp(b + 8, "IHC", 3) == 0) {
      bool go = true;
      if (dialog) {
        Report(20, 1);
        // An answer of 1 gives up before the buffer or the floppy has been changed.
        if (faultBoxCreate(0, 1) == 1) {
          result = 1;
          go = false;
        }
      }
      if (go) {
        // The eight name bytes fill offsets 3 to 10 and so cover the "IHC" at 8 to 10.
        std::memcpy(b + 3, k.oem, 8);
        if (k.extraLen) std::memcpy(b + k.extraAt, k.extra, k.extraLen);
        if (k.tail) std::memcpy(b + 510, k.tailBytes, 2);
        // Only a write-protected floppy with dialogs on goes round again, after the user has been
        // asked; each other outcome leaves the loop.
        for (;;) {
          int16_t w = Io(&ctl, kFdcWrite, 0, 1, b);
          if (w == 0) { result = 0; break; }
          if (w == kFdWriteProtected && dialog) {
            Report(20, 2);
            if (faultBoxCreate(0, 1) == 1) { result = 1; break; }
            continue;
          }
          // Without a dialog a write-protected floppy ends at once.
          result = 4;
          break;
        }
      }
    }
    clrFdIoMode(drive);
  }
  Close(&ctl);
  return result;
}

// Gives the eight OEM bytes for a type number. Each literal is exactly eight characters, so
// copying 8 bytes leaves out its terminator. Type 12 has two names, chosen by media.
const uint8_t* Pattern(int16_t t, int16_t media) {
  static const uint8_t k46[8] = {0x02, 0x35, 0x00, 0x1A, 0x17, 0x2E, 0x30, 0x30};
  static const uint8_t k58[8] = {0x55, 0x58, 0x00, 0x02, 0x01, 0x00, 0x6E, 0x03};
  static const uint8_t kZero[8] = {};
  switch (t) {
    case 12: return reinterpret_cast<const uint8_t*>(media == 13 ? "MINI2.00" : "MINI1.00");
    case 35: return reinterpret_cast<const uint8_t*>("SANYOSWP");
    case 46: return k46;
    case 51: case 53: return reinterpret_cast<const uint8_t*>("F1DC    ");
    case 52: return reinterpret_cast<const uint8_t*>("        ");
    case 54: case 55: case 62: return kZero;
    case 57: return reinterpret_cast<const uint8_t*>("NEC_JX5 ");
    case 58: return k58;
    default: return nullptr;
  }
}

// Answers 0 when the name was written, 3 or 4 for a refused open, 4 or 5 for a failed read or
// write, 6 when the type has no pattern here and 8 when sector 0 carries no "IHC".
int16_t Pat(int16_t drive, int16_t t, const FdDiskParm& zone) {
  if (t == 0) return 6;
  static const int16_t kGo[] = {12, 46, 51, 52, 53, 54, 55, 57, 58, 62};
  bool go = false;
  // The types listed in kGo each have a case in Pattern, which would return null for others;
  // adding a number here needs a case there.
  for (int16_t g : kGo) go = go || g == t;
  if (!go) {
    // A Sanyo word processor floppy: an empty boot sector and its FAT start.
    if (zone.media != 13 || zone.sizeCode != 2) return 6;
    FdIoCtl ctl;
    if (Open(&ctl, drive, 13, 2, 15, 1) != 0) return 6;
    uint8_t b[1024];
    bool ok = Io(&ctl, kFdcRead, 0, 1, b) == 0;
    // Bytes 32 to 351 must be zero; the first other byte ends the loop, and the FAT is then not
    // read.
    for (int i = 32; ok && i < 352; ++i) ok = b[i] == 0;
    static const uint8_t kFat[6] = {0x02, 0x30, 0x00, 0x04, 0x50, 0x00};
    ok = ok && Io(&ctl, kFdcRead, 1, 1, b) == 0 && std::memcmp(b, kFat, 6) == 0;
    Close(&ctl);
    if (!ok) return 6;
    // From here the floppy is handled as type 35, so Pattern supplies the matching name.
    t = 35;
  }
  FdIoCtl ctl;
  int16_t o = Open(&ctl, drive, zone.media, zone.sizeCode, zone.sectorsPerTrack, 1);
  if (o == 1) return 3;
  if (o != 0) return 4;
  uint8_t b[1024];
  std::memset(b, 0, sizeof b);
  int16_t r = Io(&ctl, kFdcRead, 0, 1, b);
  if (r == 0 && std::memcmp(b + 8, "IHC", 3) != 0) {
    Close(&ctl);
    return 8;
  }
  // After a failed read the write is skipped and r keeps the read's error for the final answer.
  if (r == 0) {
    std::memcpy(b + 3, Pattern(t, zone.media), 8);
    r = Io(&ctl, kFdcWrite, 0, 1, b);
  }
  Close(&ctl);
  return r == 0 ? 0 : r == kFdWriteProtected ? 5 : 4;
}

}  // namespace
}  // namespace judgekit

using namespace judgekit;

// Accepts drives 0 to 25 and asks the user before writing and when the floppy is write-protected.
extern "C" int16_t fdAutoRepair(int16_t drive, int16_t pc, uint8_t letter, int16_t flag) {
  if (drive < 0 || drive > 25) return 4;
  return Repair(drive, pc, letter, flag, true);
}

// Runs the same repair without questions: a changed name is written back at once, and write
// protection answers 4.
extern "C" int16_t fdAutoRepairND(int16_t drive, int16_t pc, uint8_t letter, int16_t flag) {
  if (drive < 0 || drive > 25) return 4;
  return Repair(drive, pc, letter, flag, false);
}

// Puts the OEM name back for an already judged type and zone. The rotation speed and the mode are
// set around Pat and undone in reverse order, whatever Pat answers.
extern "C" int16_t fdpat(int16_t drive, int16_t t, FdDiskParm* zone, int16_t hdFlag) {
  if (drive < 0 || drive > 25 || !zone) return 4;
  MnuDiskInfo info{};
  nowSettingMnuDiskInfoRead(&info);
  int16_t speed = 0;
  // Type 12 exists in both densities, so the caller's flag decides; the other listed types use
  // speed 1 and the rest 0.
  if (t == 12) speed = hdFlag;
  else if (t == 35 || t == 51 || t == 52 || t == 54 || t == 57) speed = 1;
  chgRpmAuto(&info, drive, speed);
  SetMode(drive, speed);
  int16_t r = Pat(drive, t, *zone);
  clrFdIoMode(drive);
  chgRpmReturnAuto(&info, drive, speed);
  return r;
}

// Answers -1 after showing the warning, which tells the caller to stop, and 0 whenever no warning
// was needed or the check does not apply.
extern "C" int16_t fdWriteWarn(int16_t drive, int16_t mode, uint8_t letter, int16_t flag) {
  if (drive < 0 || drive > 25) return 0;
  const uint16_t t = getdrvInf(static_cast<uint16_t>(drive));
  // The cheap conditions on drive type, Windows version, letter and flag come first, so a drive
  // outside them is neither switched nor read.
  if (t == kDrvLs120 || t == kDrvLs240 || t == kDrvUsbFdu) return 0;
  if (!((t == kDrvFloppyOther || (mode & 0xFF) == 61) && getWinVerEX() == 2)) return 0;
  if (!((letter == 'B' || letter == 'E' || letter == 'I') && flag == 0)) return 0;
  setFdIoMode(drive, mode, "");
  int16_t result = 0;
  FdIoCtl ctl;
  if (Open(&ctl, drive, 12, 2, 9, 1) == 0) {
    uint8_t b[1024] = {};  // a back end that answers without data leaves no stack bytes to judge
    // A failed read shows no warning; only a sector that was read and has another value at byte 31
    // does.
    if (Io(&ctl, kFdcRead, 0, 1, b) == 0 && b[31] != 0x50) {
      char title[260] = {};
      getExeTitleForMnu(title, 0);
      ShowWarnBox(
          "ファイルを正常に変換／削除できません。処理を中止します。\n\n"
          "スタートメニューより[プログラム]-[ブライトクイル]-[ツール&ユーティリティ]-[FD書き換え]を実行し、\n"
          "FDの書き換えを行ってから再度実行して下さい。\n"
          "詳しくは[FD書き換え]ツールの解説をお読み下さい。\n",
          title);
      result = -1;
    }
    Close(&ctl);
  }
  clrFdIoMode(drive);
  return result;
}

namespace {
// Sector size code and sectors per track of one letter's floppies at each density, used to find
// the density by trial.
struct SpeedGeo {
  uint8_t letter;
  int16_t n2dd, spt2dd, n2hd, spt2hd;
};
const SpeedGeo kSpeedGeos[] = {
    {'B', 2, 9, 3, 8},  {'G', 2, 9, 3, 8},  {'I', 2, 9, 3, 8},  {'K', 2, 9, 2, 15},
    {'X', 2, 9, 2, 15}, {'C', 3, 5, 3, 8},  {'d', 3, 5, 3, 8},  {0xB9, 3, 5, 3, 8},
    {0xC9, 3, 5, 3, 8}, {'U', 3, 5, 1, 26}, {'R', 1, 16, 2, 15}, {'Y', 2, 8, 3, 8},
};

// Reads one sector through ptol's position. A refused open and a failed read both give false, so
// the caller learns only whether this geometry works.
bool ReadC1(int16_t drive, int16_t media, int16_t n, int16_t spt) {
  FdIoCtl ctl;
  if (Open(&ctl, drive, media, n, spt, 1) != 0) return false;
  FdChs chs{1, 0, 1};
  uint8_t b[1024];
  bool ok = Io(&ctl, kFdcRead, ptol(&ctl, &chs), 1, b) == 0;
  Close(&ctl);
  return ok;
}
}  // namespace

// Chooses the rotation speed and returns it as 0 or 1; 3 and 4 mean that none was chosen. Mode 0
// or 1 forces a speed, and mode 2 finds it from the letter and trial reads.
extern "C" int16_t chgRpmAutoWpKasira(MnuDiskInfo* info, int16_t drive, uint8_t letter,
                                      int16_t mode) {
  if (drive < 0 || drive > 25 || !info) return 4;
  if (mode == 0 || mode == 1) {
    chgRpmAuto(info, drive, mode);
    return mode;
  }
  if (mode != 2) return mode == 3 ? 3 : 4;
  const int16_t pc = iniReadPcTypeAndFddType();
  // These two machine types answer 0 without changing the speed or reading the drive.
  if (pc == 0 || pc == 1) return 0;
  const SpeedGeo* g = nullptr;
  for (const SpeedGeo& s : kSpeedGeos)
    if (s.letter == letter) g = &s;
  int16_t result;
  if (!g) {
    switch (letter) {
      // Letters without trial geometry get a speed by letter alone, with no read.
      case 'L': case 'P': case 0xB1: case 0xB4: case 0xB6: case 0xC3: case 0xCD: result = 1; break;
      default: result = 0;
    }
  } else {
    chgRpmAuto(info, drive, 0);
    SetMode(drive, 0);
    // Speed 0 is tried first. For 'Y' it covers two layouts, eight sectors at media 12 and 18
    // sectors at media 28, before speed 1 is tried.
    if (ReadC1(drive, 12, g->n2dd, g->spt2dd) || (letter == 'Y' && ReadC1(drive, 28, 2, 18))) {
      result = 0;
    } else {
      chgRpmAuto(info, drive, 1);
      SetMode(drive, 1);
      if (ReadC1(drive, 13, g->n2hd, g->spt2hd)) {
        result = 1;
      } else {
        // When neither speed could read the floppy, the drive goes back to speed 0 before the
        // error is returned.
        chgRpmAuto(info, drive, 0);
        const uint32_t sts = (getFdOpenIoSts() >> 8) & 0xFF;
        return sts == 6 || sts == 0x80 ? 3 : 4;
      }
    }
  }
  // The letter-only path has not set a speed yet, so it is applied here for both paths.
  chgRpmAuto(info, drive, result);
  return result;
}
