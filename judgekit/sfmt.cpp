// sfmt: prepares the floppy layer, builds a diskette or an image file in one of the special
// formats through the format's writer, and cleans up; the routines the writers share.
#include "judgekit/sfmt.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/osfile.h"
#include "judgekit/fmt_writers.h"
#include "judgekit/images.h"
#include "outside/faultbox/faultbox.h"
#include "outside/meter/meter.h"
#include "sysroster/apps.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"
#include "sysroster/names.h"
#include "sysroster/zqini.h"

namespace judgekit::fmt {
namespace {

// State of one format run, shared by sfmt and the fmt routines that the writers call. sfmt
// replaces it as a whole at its start, so one run at a time can use it.
struct State {
  int16_t imageMode = 0;
  int16_t meterSwitch = 0;
  // Filled by fmtOpen for a real drive, passed along in each fd_fmt request and given back through
  // fmtClose.
  uint32_t formatHandle = 0;
  std::string imagePath;
  std::string tempPath;     // the image is built here and renamed over imagePath when whole
  osfile::Handle image = nullptr;
  // Kept in memory after it is written, because fmtTrack looks up track places and lengths in it.
  uint8_t header[binhead::kSize] = {};
  int64_t appendAt = 0;     // body end of what fmtImageFill appended
};
State g;

// The meter is for real diskettes only; image runs are left without one even when the caller asks
// for it.
bool MeterRuns() { return g.meterSwitch == 1 && g.imageMode == 0; }

// Drops an image being built: nothing replaces the file at the image path.
void DiscardImage() {
  // Without an open image this does nothing, so it can be called on any path, even twice.
  if (!g.image) return;
  osfile::Close(g.image);
  g.image = nullptr;
  osfile::Remove(g.tempPath.c_str());
}

// Writes count fill bytes at a body offset. False when not all were written.
bool FillAt(int64_t bodyOffset, int64_t count, uint8_t fill) {
  if (!g.image || bodyOffset < 0 || count < 0) return false;
  std::vector<uint8_t> buf(static_cast<size_t>(count), fill);
  uint32_t done = 0;
  // Zero bytes count as written, but only after the check above that an image is open.
  if (count == 0) return true;
  // Body offsets start behind the header, so body offset 0 is file offset kSize.
  return osfile::WriteAt(g.image, binhead::kSize + static_cast<uint64_t>(bodyOffset), buf.data(),
                         static_cast<uint32_t>(count), &done) &&
         done == count;
}

// The volume name upper-cased over single-byte letters, stepping over double-byte characters.
void UpperVolume(char* name) {
  if (!name) return;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(name); *p; ++p) {
    // These are the Shift-JIS lead bytes. The byte after one can fall between 'a' and 'z', as in
    // 0x83 0x61, and changing it would turn the character into another.
    if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
      // A lead byte right before the terminator ends the walk; stepping over it would skip the
      // terminator and run on past the string.
      if (!p[1]) break;
      ++p;
      continue;
    }
    if (*p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
  }
}

// Machine types for which sfmt turns on the volume lock and rewrites the low byte of the mode
// word.
bool LockMachine(int16_t t) {
  return t == 16 || t == 75 || t == 77 || t == 78 || t == 79 || (t >= 81 && t <= 90);
}

// The machine-type check of real drives: false when the format is refused.
bool MachineAllows(int16_t formatNo, int16_t density, int16_t drive) {
  // Only the listed formats depend on the machine type. Formats 9 and 19 do so at densities 0 and
  // 2 alone, and everything else passes unasked.
  bool applies = false;
  switch (formatNo) {
    case 2: case 5: case 6: case 10: case 15: case 16: case 17: case 21: applies = true; break;
    case 9: case 19: applies = density == 0 || density == 2; break;
    default: break;
  }
  if (!applies) return true;
  // Drive 0 becomes "A", 1 becomes "B" and so on.
  char letter[2] = {static_cast<char>('A' + drive), 0};
  return chkPcTypeWpList(0, letter, 2, 1) != 0;
}

// Hands the run to the writer of the format number and returns its answer, or 1 where none fits.
// Its cases must agree with HasWriter, which sfmt asks first, and with the number order in
// getFmtNo.
int16_t RunWriter(int16_t formatNo, int16_t drive, int16_t density, int16_t variant,
                  const char* volume, const char* programDir) {
  switch (formatNo) {
    case 10: return WriteLabelTrack(drive, density, variant, 'W', "DEDIZO");
    // These two formats get a fixed label, while 17 and 21 write the caller's volume name.
    case 15: case 16: return WriteLabelTrack(drive, density, variant, 'P', "DEDIZO");
    case 17: return WriteLabelTrack(drive, density, variant, 'P', volume);
    case 21: return WriteLabelTrack(drive, 1, variant, 'P', volume);
    case 0: return WriteTjw2(drive, density, variant);
    case 1:
      if (density == 0 || density == 1) return WriteTct(drive, density, variant);
      // Densities 2 and 3 are the system variants of 0 and 1, so 3 calls WriteTctSystem with
      // density 1.
      return density == 2 || density == 3
                 ? WriteTctSystem(drive, static_cast<int16_t>(density - 2), variant)
                 : 1;
    case 7: return WriteTjw1(drive, density, variant);
    case 3: return WriteTnt(drive, density, variant);
    case 4: return density == 0 ? WriteTbt(drive, density, variant) : WriteTbtSystem(drive);
    case 18: return WriteMac(drive, density, variant);
    case 19: return density >= 0 && density <= 2 ? WriteToa(drive, density, variant, programDir) : 1;
    case 20: return WriteTbj(drive, 0, 0);
    case 8: return WriteTsm(drive, density, variant);
    case 11: return WriteTu1(drive, density, variant);
    case 14: return WriteTco(drive, density, variant);
    case 2: return WriteTst(drive, density, 0);
    case 12: case 13:
      // The density carries two facts: its remainder by 2 is the writer's density, and 2 or more
      // selects the other variant. So 3 becomes density 1 with variant 1.
      return density >= 0 && density <= 3
                 ? WriteTsw(drive, static_cast<int16_t>(density % 2), density >= 2 ? 1 : 0)
                 : 1;
    // The writer's density argument runs the other way round: 0 is passed as 1 and anything else
    // as 0.
    case 5: case 6: return WriteTmr(drive, density == 0 ? 1 : 0, variant);
    case 9: return density >= 0 && density <= 3
                       ? WriteTbg(drive, static_cast<int16_t>(density % 2), density >= 2 ? 2 : 0)
                       : 1;
    default: return 1;
  }
}

}  // namespace

// In image mode all drive numbers turn into kImageDrive, so a writer makes the same calls for a
// diskette and for an image.
int16_t IoDrive(int16_t drive) { return g.imageMode ? kImageDrive : drive; }
bool ImageMode() { return g.imageMode != 0; }

// Tells whether RunWriter has a writer for the pair, so that sfmt can refuse before it creates a
// file or touches a drive. A new format has to be added in both places.
bool HasWriter(int16_t f, int16_t d) {
  switch (f) {
    case 0: return true;
    case 1: case 7: return d >= 0 && d <= 3;
    case 3: case 14: case 19: return d >= 0 && d <= 2;
    case 4: case 8: case 10: case 11: case 15: case 16: case 17: case 21: case 2: case 5: case 6:
    case 18: case 20:
      return true;
    case 9: case 12: case 13: return d >= 0 && d <= 3;
    default: return false;
  }
}

void ResetForTests() {
  // The image goes first, since the new State would forget its open handle and its temporary path.
  DiscardImage();
  g = State();
}

}  // namespace judgekit::fmt

using namespace judgekit::fmt;
using judgekit::fmt::g;

extern "C" {

// The position in the table is the format number that the other routines switch on, so the order
// must not change. The comparison is exact, including case; null and unknown codes give 22, one
// past the last number.
int16_t getFmtNo(const char* code) {
  static const char* const kCodes[22] = {"TJW2", "TCT",  "TST", "TNT", "TBT", "TMR1",
                                         "TMR2", "TJW1", "TSM", "TBG", "TZT", "TU1",
                                         "TSW",  "TWP",  "TCO", "TLP", "TLF", "TSQ",
                                         "MAC_FMT", "TOA", "TBJ", "TOK_FMT"};
  if (!code) return 22;
  for (int16_t i = 0; i < 22; ++i)
    if (std::strcmp(code, kCodes[i]) == 0) return i;
  return 22;
}

// Gives 1 for high density and 0 otherwise. What a density number means differs by format: 1 is
// high for format 0, while 0 is high for format 3. Numbers outside 0 to 21 give 0.
int16_t get2hd2dd(int16_t f, int16_t d) {
  if (f == 4 && d == 1) return 1;
  if (f < 0 || f > 21) return 0;
  switch (f) {
    case 0: case 1: return d == 1 || d == 3;
    case 3: case 5: case 6: case 8: case 14: return d == 0;
    case 4: return d == 1;
    case 7: return d == 2;
    case 9: case 12: case 13: return d == 0 || d == 2;
    case 19: return d == 0 || d == 2 || d == 3;
    case 10: case 15: case 16: case 17: case 20: case 21: return 1;
    default: return 0;
  }
}

int16_t disposeChk() { return 0; }

// Meant for an open that has already failed: 1 stays 1 and any other code becomes 2, so even 0
// would come out as an error.
int16_t fmtOpenErr(int16_t r) { return r == 1 ? 1 : 2; }

int16_t fmtFdOpen(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt,
                  int16_t skew) {
  return fd_open(ctl, IoDrive(drive), media, n, spt, skew);
}

void fmtFdClose(FdIoCtl* ctl) { fd_close(ctl); }

int16_t fmtIo(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer) {
  // In mode 60 the reset comes before each transfer that starts at LSN 0, reads and writes alike.
  if ((ctl->ioMode & 0xFF) == 60 && lsn == 0) tomcatReset(60);
  return fd_io(ctl, cmd, lsn, count, buffer);
}

void fmtMeterStart(int16_t total) {
  if (!MeterRuns()) return;
  char title[100] = {};
  getExeTitleForMnu(title, 3);
  meterStart(total, title, "初期化中です...");
}

int16_t fmtMeterAdd(int16_t step) {
  if (!MeterRuns()) return 0;
  // A meterAdd answer of 1 becomes kCancelled, which a writer can pass up as its own result.
  return meterAdd(step) == 1 ? kCancelled : 0;
}

void fmtMeterEnd() {
  if (MeterRuns()) meterEnd();
}

// Appends behind what earlier calls appended. The position moves on only after a full write, so a
// failed call can be repeated at the same place. Tracks written by fmtTrack do not move it.
int16_t fmtImageFill(int32_t count, int16_t fill) {
  if (count < 0 || !g.image) return 1;
  if (!FillAt(g.appendAt, count, static_cast<uint8_t>(fill))) return 1;
  g.appendAt += count;
  return 0;
}

// Reads one sector before the first track is formatted, on one Windows version only. The read's
// answer is ignored, because the floppy may not be readable yet.
static void PrimeRead(int16_t drive, int16_t media) {
  if (getWinVerEX() != 3) return;
  FdIoCtl ctl{};
  bool hd144 = media == 28;
  if (fd_open(&ctl, drive, media, hd144 ? 2 : 1, hd144 ? 18 : 26, 1) != 0) return;
  uint8_t scratch[1024];
  fd_io(&ctl, kFdcRead, 0, 1, scratch);
  fd_close(&ctl);
}

int16_t fmtTrack(int16_t drive, int16_t media, int16_t n, int16_t cyl, int16_t head,
                 int16_t fill, int16_t spt) {
  if (g.imageMode) {
    // Each track at its own place by the header's zones, with its zone's length: a retry or
    // a track formatted twice rewrites it, and nothing passes dataSize.
    int zone = cyl > 0 ? 2 : head > 0 ? 1 : 0;
    // The header has three zones: 0 for cylinder 0 head 0, 1 for the other head of cylinder 0, and
    // 2 for all later cylinders.
    binhead::Zone z = binhead::ZoneOf(g.header, zone);
    int64_t len = binhead::TrackBytes(z), off = binhead::TrackOffset(g.header, cyl, head);
    uint32_t size = binhead::Get32(g.header, binhead::kDataSize);
    // A track is refused when it would end beyond the body size, or when the writer's sector size
    // or count differs from the header's zone, as the file would then contradict its header.
    if (len < 0 || off < 0 || off + len > int64_t{size} || z.n != n || z.spt != spt) return 1;
    return FillAt(off, len, static_cast<uint8_t>(fill)) ? 0 : 1;
  }
  FdFmtReq req{drive, media, n, cyl, head, fill, spt, g.formatHandle};
  // The first track is formatted twice: once with a plain 512-byte layout for the media, then as
  // requested. Media 5, for example, first gets code 13 with 15 sectors.
  if (cyl == 0 && head == 0) {
    FdFmtReq pc = req;
    if (media == 0 || media == 4 || media == 12) {
      pc.mediaCode = 12; pc.sizeCode = 2; pc.sectorsPerTrack = 9;
    } else if (media == 1 || media == 5 || media == 13) {
      pc.mediaCode = 13; pc.sizeCode = 2; pc.sectorsPerTrack = 15;
      PrimeRead(drive, media);
    } else {
      pc.mediaCode = 28; pc.sizeCode = 2; pc.sectorsPerTrack = 18;
      PrimeRead(drive, media);
    }
    // The answer of this first pass is dropped; only the requested format below decides the
    // result.
    fd_fmt(&pc);
  }
  return fd_fmt(&req);
}

// Tries a failed track once more and returns the second answer. Bit 0 of the head picks one of the
// two fill bytes.
int16_t fmtTrackRetry(int16_t drive, int16_t head, int16_t cyl, FmtZone z) {
  int16_t r = fmtTrack(drive, z.media, z.n, cyl, head, z.fill[head & 1], z.spt);
  if (r != 0) r = fmtTrack(drive, z.media, z.n, cyl, head, z.fill[head & 1], z.spt);
  return r;
}

// Puts a finished image in place: flush, close, then rename over the target. If a step fails, the
// temporary file is removed and a file already at the image path is left alone by the steps before
// the rename. Without an open image it answers 0.
int16_t fmtImageClose() {
  if (!g.image) return 0;
  bool ok = osfile::Flush(g.image);
  // Close stands before the && so that the handle is released even when the flush has failed.
  ok = osfile::Close(g.image) && ok;
  g.image = nullptr;
  if (ok) ok = osfile::MoveOver(g.tempPath.c_str(), g.imagePath.c_str());
  if (!ok) osfile::Remove(g.tempPath.c_str());
  return ok ? 0 : 1;
}

// The path mounted is the final one, which exists in its new form only after fmtImageClose has
// renamed the temporary file. On a real drive this does nothing.
int16_t fmtImageMount() {
  if (!g.imageMode) return 0;
  return setFdIoMode(kImageDrive, kModeImage, g.imagePath.c_str());
}

int16_t fmtSenseRead(int16_t drive) {
  FdIoCtl ctl{};
  int16_t r = fmtFdOpen(&ctl, drive, 13, 1, 26, 1);
  if (r != 0) return fmtOpenErr(r);
  uint8_t scratch[256];
  // With 26 sectors to a track, LSN 26 is the first sector of the second track.
  r = fd_io(&ctl, kFdcRead, 26, 1, scratch);
  fmtFdClose(&ctl);
  return r;
}

// Starts a new image: builds the header for the format and density, then writes it to a temporary
// file, leaving that file open for FillAt. Answers 1 on a bad path or a failed write, with no
// temporary file kept open.
int16_t fmtImageCreate(const char* path, int16_t formatNo, int16_t density) {
  DiscardImage();
  if (!path || !*path || std::strlen(path) > kMaxImagePath) return 1;
  g.imagePath = path;
  // The temporary file lies beside the target, so the later move stays within one directory.
  g.tempPath = g.imagePath + "~";
  g.appendAt = 0;
  uint8_t* h = g.header;
  std::memset(h, 0, binhead::kSize);
  std::memcpy(h, binhead::kMagic, sizeof binhead::kMagic);
  std::memcpy(h + binhead::kExtAt, binhead::kExt, sizeof binhead::kExt);
  sysclock::LocalTime t = sysclock::Now();
  char date[32], time[32];
  // The remainders keep each number to its fixed width, since exactly 10 date bytes and 8 time
  // bytes are copied, without a terminator.
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  std::memcpy(h + binhead::kMakeDate, date, 10);
  std::memcpy(h + binhead::kWriteDate, date, 10);
  std::memcpy(h + binhead::kMakeTime, time, 8);
  std::memcpy(h + binhead::kWriteTime, time, 8);
  // Media, size code and sectors per track, picked by the zone indexes of ImageRowFor. Index 10,
  // for example, is media 13 with eight 1024-byte sectors.
  static const binhead::Zone kRows[13] = {{28, 2, 18}, {14, 1, 16}, {12, 1, 16}, {12, 2, 8},
                                          {12, 2, 9},  {12, 3, 5},  {0, 0, 16},  {0, 1, 9},
                                          {5, 0, 26},  {13, 1, 26}, {13, 3, 8},  {13, 2, 8},
                                          {13, 2, 15}};
  ImageRow row = ImageRowFor(formatNo, density);
  binhead::Put16(h, binhead::kFdType, row.fdType);
  binhead::Put16(h, binhead::kWpType, row.wpType);
  binhead::Put16(h, binhead::kWpSubType, row.subType);
  binhead::Put32(h, binhead::kDataSize, row.dataSize);
  // A negative index leaves that zone zero in the header.
  for (int z = 0; z < 3; ++z)
    if (row.zones[z] >= 0) binhead::SetZone(h, z, kRows[static_cast<int>(row.zones[z])]);
  g.image = osfile::Open(g.tempPath.c_str(), osfile::kCreateAlways,
                         osfile::kGenericRead | osfile::kGenericWrite);
  if (!g.image) return 1;
  uint32_t done = 0;
  // A header written only in part counts as a failure, and the temporary file is removed.
  if (!osfile::WriteAt(g.image, 0, h, binhead::kSize, &done) || done != binhead::kSize) {
    DiscardImage();
    return 1;
  }
  return 0;
}

// Runs one whole job: check the arguments, set lock and modes, open the image or the drive, run
// the writer, then undo everything in one common ending. Refusals before the modes are set return
// 1 directly; from there on each path must reach the ending, or the lock and modes would stay
// behind.
int16_t sfmt(int16_t machineType, int16_t ioModeWord, int16_t formatNo, int16_t drive,
             int16_t density, int16_t variant, int16_t lockRequest, const char* imagePath,
             char* volumeName, int16_t meterSwitch) {
  // An image left from an earlier run is dropped before its handle is overwritten by the new
  // State.
  DiscardImage();
  g = State();
  const bool image = imagePath && *imagePath;
  // A path cut to the kept length would name another file, which drive 25 would then mount.
  if (image && std::strlen(imagePath) > kMaxImagePath) return 1;
  if (drive < 0 || drive > 25) return 1;
  // No writer for the pair: refused before anything is created or formatted.
  int16_t effective = formatNo == 17 && density == 1 && image ? 21 : formatNo;
  // Format 17 at density 1 into an image has become 21 by now; the header row and the writer go by
  // that number, not by formatNo.
  if (!HasWriter(effective, density)) return 1;
  // This changes the caller's own buffer.
  UpperVolume(volumeName);
  g.meterSwitch = meterSwitch;
  g.imageMode = image ? 1 : 0;
  char programDir[300] = {};
  exePathMake(programDir);
  const int16_t d = IoDrive(drive);

  setVolLock(0);
  if (getWinVer() != 3 && lockRequest != 0 && LockMachine(machineType)) setVolLock(1);
  setFdFmtMode(d, machineType);
  int16_t word = ioModeWord;
  // Under the volume lock the low byte becomes the machine type less 68 and the high byte is kept:
  // mode word 0x0110 with type 75 gives 0x0107.
  if (lookVolLock() == 1)
    word = static_cast<int16_t>((ioModeWord & 0xFF00) | ((machineType - 68) & 0xFF));
  setFdIoMode(d, word, "");

  int16_t result = 0;
  bool writerRan = false;
  if (image) {
    if (fmtImageCreate(imagePath, effective, density) != 0) result = 1;
  } else if (!MachineAllows(effective, density, drive)) {
    setErrNo(2, 2, 0, "");
    // A refused machine type has its own answer, so the caller can tell it from a failed format.
    result = -7;
  } else {
    sysclock::Pause(100);
    result = fmtOpen(d, &g.formatHandle);
  }
  if (result == 0) {
    writerRan = true;
    LockVolume_Level0(static_cast<uint8_t>(d));
    result = RunWriter(effective, drive, density, variant, volumeName ? volumeName : "",
                       programDir);
  }
  // After a failure the image is dropped first, so the close that follows finds none and nothing
  // is renamed over the target. After a success that close puts the image in place, unless the
  // writer has already done so.
  if (result != 0) DiscardImage();
  fmtImageClose();
  UnlockVolume_Level0(static_cast<uint8_t>(d));
  if (writerRan && !image) {
    // The writer's answer stands; a close that fails after a success is a failure.
    if (fmtClose(g.formatHandle) != 0 && result == 0) result = 2;
  }
  clrFdFmtMode(d);
  clrFdIoMode(d);
  // This has to come before imageMode is cleared, because MeterRuns would otherwise be true after
  // an image run and end a meter that was never started.
  fmtMeterEnd();
  g.imageMode = 0;
  return result;
}

// Runs format 18 on the drive at speed 0 and then switches it to speed 1. It answers 1 once the
// format was attempted, whatever sfmt returned, and 0 when the Windows version or the flag rules
// it out.
int16_t sfmtRecover(int16_t drive, int16_t flag) {
  MnuDiskInfo row{};
  nowSettingMnuDiskInfoRead(&row);
  if (getWinVerEX() != 4 || flag != 1) return 0;
  int16_t type = iniReadPcTypeAndFddType();
  setFdIoMode(drive, getSetFdIoModeParm(0), "");
  chgRpmAuto(&row, drive, 0);
  char volume[1] = {0};
  sfmt(type, type, 18, drive, 0, 1, 0, "", volume, 0);
  // sfmt clears the drive's mode at its end, so the mode for speed 1 can only be set after it.
  setFdIoMode(drive, getSetFdIoModeParm(1), "");
  chgRpmAuto(&row, drive, 1);
  return 1;
}

}  // extern "C"

namespace judgekit::fmt {

// Gives the header values of an image: type numbers, body size, and for each zone an index into
// the geometry table of fmtImageCreate.
ImageRow ImageRowFor(int16_t f, int16_t d) {
  struct Row {
    int16_t format, density;  // density -1: any (or every density not listed before it)
    ImageRow v;
  };
  // The first match wins, so a row with density -1 must stand after the exact rows of its format.
  // For format 4, density 0 finds 737280 bytes and any other 1261568. Sizes follow from the zones:
  // format 10 has 26 * 128 + 26 * 256 bytes on cylinder 0 and 152 tracks of 6656 after it, 1021696
  // in all.
  static const Row kRows[] = {
      {0, 0, {1, 1, 6, 655360, {2, 2, 2}}},        {0, 1, {2, 1, 7, 1228800, {12, 12, 12}}},
      {1, 0, {1, 4, 0, 819200, {5, 5, 5}}},        {1, 1, {2, 4, 0, 1310720, {10, 10, 10}}},
      {1, 2, {1, 17, 0, 819200, {5, 5, 5}}},       {1, 3, {2, 17, 0, 1310720, {10, 10, 10}}},
      {2, -1, {1, 5, 0, 653312, {6, 2, 2}}},       {3, 0, {2, 14, 3, 1261568, {10, 10, 10}}},
      {3, 1, {1, 14, 3, 737280, {4, 4, 4}}},       {3, 2, {1, 7, 2, 655360, {2, 2, 2}}},
      {4, 0, {1, 8, 0, 737280, {4, 4, 4}}},        {4, -1, {2, 8, 0, 1261568, {10, 10, 10}}},
      {5, -1, {2, 11, 0, 1021696, {8, 9, 9}}},     {6, -1, {2, 12, 0, 1021696, {8, 9, 9}}},
      {7, 0, {1, 2, 0, 655360, {2, 2, 2}}},        {7, 1, {1, 1, 6, 655360, {2, 2, 2}}},
      {7, 2, {2, 34, 0, 1228800, {12, 12, 12}}},   {7, 3, {1, 34, 0, 737280, {4, 4, 4}}},
      {8, 0, {2, 6, 0, 1261568, {10, 10, 10}}},    {8, -1, {1, 6, 0, 737280, {4, 4, 4}}},
      {9, 0, {2, 9, 4, 1021696, {8, 9, 9}}},       {9, 1, {1, 9, 2, 817152, {2, 2, 5}}},
      {9, 2, {2, 9, 5, 1021696, {8, 9, 9}}},       {9, 3, {1, 9, 3, 817152, {2, 2, 5}}},
      {10, -1, {2, 10, 0, 1021696, {8, 9, 9}}},    {11, 0, {5, 13, 2, 1474560, {0, 0, 0}}},
      {11, 1, {1, 13, 2, 737280, {4, 4, 4}}},      {12, 0, {2, 26, 0, 1228800, {12, 12, 12}}},
      {12, 2, {2, 26, 0, 1228800, {12, 12, 12}}},  {12, 1, {1, 26, 0, 737280, {4, 4, 4}}},
      {12, 3, {1, 26, 0, 737280, {4, 4, 4}}},      {13, 0, {2, 26, 0, 1228800, {12, 12, 12}}},
      {13, 2, {2, 26, 0, 1228800, {12, 12, 12}}},  {13, 1, {1, 26, 0, 737280, {4, 4, 4}}},
      {13, 3, {1, 26, 0, 737280, {4, 4, 4}}},      {14, 0, {2, 15, 0, 1261568, {10, 10, 10}}},
      {14, 1, {1, 15, 0, 655360, {3, 3, 3}}},      {14, -1, {5, 15, 0, 1474560, {0, 0, 0}}},
      {15, -1, {2, 23, 0, 1021696, {8, 9, 9}}},    {16, -1, {2, 24, 0, 1021696, {8, 9, 9}}},
      {17, -1, {2, 28, 0, 1021696, {8, 9, 9}}},    {18, -1, {5, 35, 0, 1474560, {0, 0, 0}}},
      {19, 0, {2, 3, 2, 1255168, {8, 9, 10}}},     {19, 1, {1, 3, 2, 817152, {2, 2, 5}}},
      {19, 2, {2, 3, 1, 1255168, {8, 9, 10}}},     {20, -1, {2, 18, 0, 1261568, {10, 10, 10}}},
      {21, -1, {2, 32, 0, 1021696, {8, 9, 9}}},
  };
  // With size 0 and no zones, fmtTrack has no room for a track in such an image.
  if (f < 0 || f > 21) return {0, 36, 0, 0, {-1, -1, -1}};
  // TU1 at another density runs the 1.44 MB writer: its header is density 0's.
  if (f == 11 && d != 1) d = 0;
  for (const Row& r : kRows)
    if (r.format == f && (r.density == d || r.density == -1)) return r.v;
  // A known format at an unlisted density gets no size and no zones, but formats 9, 12, 13 and 19
  // keep their type number.
  int16_t wp = f == 9 ? 9 : f == 12 || f == 13 ? 26 : f == 19 ? 3 : 0;
  return {0, wp, 0, 0, {-1, -1, -1}};
}

}  // namespace judgekit::fmt
