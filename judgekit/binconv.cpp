// A floppy copied into an image file and an image written back onto a floppy; the two halves
// of a one-drive disk copy.
#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/osfile.h"
#include "common/pathutil.h"
#include "judgekit/binarc.h"
#include "floppyio/front/fdio.h"
#include "judgekit/binconv.h"
#include "judgekit/images.h"
#include "judgekit/internal.h"
#include "outside/faultbox/faultbox.h"
#include "outside/meter/meter.h"
#include "sysroster/apps.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"

namespace judgekit::conv {
namespace {

// Copies a floppy into an image file. The disk is judged first, which fills the shared state with
// its geometry in three zones: cylinder 0 head 0, cylinder 0 head 1, and everything from cylinder
// 1 on. The two first tracks are then read sector by sector and the rest in chunks of six tracks,
// all appended to a temporary file that replaces the target at the end. The header is written
// first to hold its place and rewritten once zones and size are known. The state belongs to one
// copy at a time, so calls must not overlap.
constexpr size_t kChunkBytes = 55296;  // six tracks of 18 sectors of 512 bytes
constexpr int64_t kMaxTrackBytes = 9216;

// Library-wide state of one copy.
struct CopyState {
  FdDiskParm zones[3];
  int16_t judgeType = 0;
  int16_t hd = 0;
  // Set after the judgement, because it is derived from hd; ReadEach consults it to decide whether
  // a failed sector is retried.
  int16_t mode = 0;
};
CopyState g;

// Size code 0 gives 128 bytes, 2 gives 512 and 3 gives 1024; a code outside 0-3 gives 0 instead of
// shifting by a bad count.
int16_t SectorBytesOf(int16_t n) { return n >= 0 && n <= 3 ? static_cast<int16_t>(128 << n) : 0; }

// A zone's geometry fits the chunk buffer: N 0-3, 1-28 sectors, a track of at most 9,216 bytes.
bool ZoneFits(int16_t n, int16_t spt) {
  // Six tracks of 9,216 bytes fill the chunk buffer exactly. Size code 3 with 9 sectors makes 1024
  // * 9 = 9216 and fits; with 10 sectors it is refused.
  return n >= 0 && n <= 3 && spt >= 1 && spt <= kFdMaxSectors &&
         int64_t{SectorBytesOf(n)} * spt <= kMaxTrackBytes;
}

// Odd media codes have 77 cylinders and even ones 80, counted from 0.
int16_t LastCylOf(int16_t media) { return (media & 1) ? 76 : 79; }

// Writes a file beside path, renamed over it when whole.
struct BesideFile {
  std::string path, temp;
  osfile::Handle h = nullptr;
  // Offset of the next Append. WriteHead does not move it, so the reader must set it past the
  // header before the first track.
  uint64_t end = 0;
  // Goes false at the first failed write and stays so: later writes are skipped and Commit
  // discards the file.
  bool ok = true;
  explicit BesideFile(const char* p) : path(p), temp(std::string(p) + "~") {
    h = osfile::Open(temp.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite);
    ok = h != nullptr;
  }
  // Any return before Commit removes the temporary file here; after Commit the handle is null and
  // nothing happens.
  ~BesideFile() { Drop(); }
  bool Append(const void* p, size_t n) {
    uint32_t done = 0;
    if (!ok || !osfile::WriteAt(h, end, p, static_cast<uint32_t>(n), &done) || done != n) ok = false;
    end += n;
    return ok;
  }
  bool WriteHead(const BinHead& head) {
    uint32_t done = 0;
    if (!ok || !osfile::WriteAt(h, 0, &head, sizeof head, &done) || done != sizeof head) ok = false;
    return ok;
  }
  // Closes and renames over the path (or onto it only when nothing is there yet).
  bool Commit(bool onlyIfAbsent) {
    if (!h) return false;
    bool good = ok && osfile::Flush(h);
    // Close stands first in the expression so that the handle is closed even when a write or the
    // flush has failed.
    good = osfile::Close(h) && good;
    h = nullptr;
    if (good && onlyIfAbsent) {
      std::FILE* f = std::fopen(path.c_str(), "rb");
      if (f) {
        std::fclose(f);
        good = false;
      }
    }
    if (good) good = osfile::MoveOver(temp.c_str(), path.c_str());
    if (!good) osfile::Remove(temp.c_str());
    return good;
  }
  void Drop() {
    if (!h) return;
    osfile::Close(h);
    h = nullptr;
    osfile::Remove(temp.c_str());
  }
};

// Fallback from geometry to FD type. Media 0, 4, 8 and 12 split on the format: nine sectors of 512
// bytes give 3, other layouts 1. An unlisted media code gives 0, the type left unknown.
int16_t FdTypeOfZone(const FdDiskParm& z) {
  switch (z.media) {
    case 28: return 5;
    case 1: case 5: case 9: case 13: return 2;
    case 0: case 4: case 8: case 12: return z.sizeCode == 2 && z.sectorsPerTrack == 9 ? 3 : 1;
    default: return 0;
  }
}

int16_t JudgeForImage(int16_t drive, BinHead* head, JudgeResult* results, int16_t option) {
  std::memset(g.zones, 0, sizeof g.zones);
  int16_t r = jud_exe_auto(drive, &g.judgeType, g.zones, results, option, &g.hd);
  // Answers 2 and 3 are kept apart because fdBinConv turns them into its own 6 and 4; other
  // failures become 1.
  if (r != 0) return r == 3 || r == 2 ? r : 1;
  const JudgeResult& row = results[FindJudgeRow(g.judgeType, results)];
  // The first row's type stands when no row matches the judged medium.
  head->fdType = MediumRows()[0].fdType;
  for (int i = 0; i < kMediumRows; ++i)
    if (MediumRows()[i].medium == row.medium) {
      head->fdType = MediumRows()[i].fdType;
      break;
    }
  // Most judgements leave the row's medium unknown: the FD type then follows from the
  // judged geometry, so that the image drive and the write-back take the copy as it is.
  if (head->fdType == 0) head->fdType = FdTypeOfZone(g.zones[2]);
  head->wpType = 0;
  for (int i = 0; i < kWpJudgeRows; ++i)
    if (WpJudgeRows()[i].judgeType == row.type) {
      head->wpType = WpJudgeRows()[i].wpType;
      break;
    }
  int16_t sub = row.subType;
  // These four judged types override the row's own subtype: 11 and 13 store 2, 12 and 14 store 3.
  if (row.type == 11 || row.type == 13) sub = 2;
  if (row.type == 12 || row.type == 14) sub = 3;
  head->wpSubType = sub;
  return 0;
}

int16_t Lsn(FdIoCtl* ctl, int16_t c, int16_t h, int16_t r) {
  FdChs chs{c, h, r};
  return ptol(ctl, &chs);
}

// Reads a run of sectors one by one (with the retries of JudgeType 59): true when all read.
bool ReadEach(FdIoCtl* ctl, int16_t drive, int16_t lsn, int16_t count, uint8_t* buf, int16_t bytes) {
  for (int16_t k = 0; k < count; ++k) {
    int16_t r = fd_io(ctl, kFdcRead, static_cast<int16_t>(lsn + k), 1, buf + k * bytes);
    // Up to 30 further tries, each after a drive reset, and only for this judge type in modes 0
    // and 1. For other disks the first bad sector ends the run.
    if (r != 0 && g.judgeType == 59 && (g.mode == 0 || g.mode == 1)) {
      for (int tries = 0; tries < 30 && r != 0; ++tries) {
        fdreset(drive);
        r = fd_io(ctl, kFdcRead, static_cast<int16_t>(lsn + k), 1, buf + k * bytes);
      }
    }
    if (r != 0) return false;
  }
  return true;
}

// 0, 1 or 2 (cancelled).
int16_t ReadFdToImage(int16_t drive, const char* path, BinHead* head, bool meter) {
  // Checked before the file is created or a sector read, since the buffer offsets below rely on
  // these limits.
  for (int z = 0; z < 3; ++z)
    if (!ZoneFits(g.zones[z].sizeCode, g.zones[z].sectorsPerTrack)) return 1;
  std::vector<uint8_t> buf(kChunkBytes);
  BesideFile out(path);
  if (!out.ok || !out.WriteHead(*head)) return 1;
  out.end = binhead::kSize;
  int16_t last = 79;
  const bool force79 = g.judgeType == 29 || g.judgeType == 35 || g.judgeType == 50 ||
                       g.judgeType == 51 || g.judgeType == 60;
  for (int16_t z = 0; z < 2; ++z) {
    const FdDiskParm& p = g.zones[z];
    FdIoCtl ctl{};
    if (fd_open(&ctl, drive, p.media, p.sizeCode, p.sectorsPerTrack, 1) != 0) return 1;
    // Set in both passes, so the zone of head 1 decides where the disk ends, unless the judge type
    // forces 79.
    last = force79 ? 79 : LastCylOf(p.media);
    const int16_t bytes = SectorBytesOf(p.sizeCode);
    const int16_t first = Lsn(&ctl, 0, z, 1);
    bool good = true;
    for (int16_t k = 0; k < p.sectorsPerTrack && good; ++k) {
      int16_t r = fd_io(&ctl, kFdcRead, static_cast<int16_t>(first + k), 1, buf.data() + k * bytes);
      // On cylinder 0 an answer of 1 is accepted like 0, and the buffer goes into the image as it
      // stands.
      good = r == 0 || r == 1;
    }
    fd_close(&ctl);
    if (!good || !out.Append(buf.data(), static_cast<size_t>(bytes) * p.sectorsPerTrack)) return 1;
  }
  const FdDiskParm& p = g.zones[2];
  FdIoCtl ctl{};
  if (fd_open(&ctl, drive, p.media, p.sizeCode, p.sectorsPerTrack, 1) != 0) return 1;
  const int16_t spt = p.sectorsPerTrack, bytes = SectorBytesOf(p.sizeCode);
  // Sectors on the whole disk, both heads, cylinder 0 included: with last 79 and 18 sectors a
  // track, 160 * 18 = 2880.
  const int32_t total = (int32_t{last} * 2 + 2) * spt;
  int32_t lsn = Lsn(&ctl, 1, 0, 1);
  int16_t cyl = 1;
  bool firstChunk = true;
  int16_t result = 0;
  while (cyl <= last && lsn < total) {
    int32_t count = 6 * spt;
    // The final chunk may be shorter: at sector 2844 of 2880 only 36 are left, not 108.
    if (count > total - lsn) count = total - lsn;
    size_t len = static_cast<size_t>(count) * bytes;
    if (fd_io(&ctl, kFdcRead, static_cast<int16_t>(lsn), static_cast<int16_t>(count), buf.data()) != 0) {
      // Chunks start at cylinders 1, 4, 7 and so on up to 73. There the four tracks read are
      // cylinders 73 and 74, and the four filled ones stand for 75 and 76, so the image still has
      // its full 77 cylinders.
      if (cyl >= 73 && p.sizeCode == 1 && p.media == 13) {
        // IBM-type alternate cylinders: four tracks read, four of 0x40, and the copy ends.
        size_t four = static_cast<size_t>(4) * spt * bytes;
        if (fd_io(&ctl, kFdcRead, static_cast<int16_t>(lsn), static_cast<int16_t>(4 * spt), buf.data()) != 0 ||
            !out.Append(buf.data(), four)) {
          result = 1;
          break;
        }
        std::vector<uint8_t> fill(four, 0x40);
        if (!out.Append(fill.data(), four)) result = 1;
        break;
      }
      // A failed chunk is read again sector by sector, into the same buffer, before the copy is
      // given up.
      fdreset(drive);
      if (!ReadEach(&ctl, drive, static_cast<int16_t>(lsn), static_cast<int16_t>(count), buf.data(), bytes)) {
        result = 1;
        break;
      }
    }
    if (!out.Append(buf.data(), len)) {
      result = 1;
      break;
    }
    // The meter is asked after the append, so a cancelled image includes this chunk. It gets 0 for
    // the first chunk, then 3, 6 and so on.
    if (meter && meterAdd(firstChunk ? 0 : static_cast<int16_t>(cyl - 1)) != 0) {
      result = 2;
      break;
    }
    firstChunk = false;
    lsn += count;
    FdChs chs{};
    if (spt == 0 || ltop(&ctl, static_cast<int16_t>(lsn), &chs) != 0) {
      // Past the last sector a failed conversion is the normal end; before it, an error.
      if (lsn < total) result = 1;
      break;
    }
    cyl = chs.cylinder;
  }
  fd_close(&ctl);
  if (result == 2) {
    // Cancelled: the partial image keeps the caller's header, and replaces no earlier file.
    out.Commit(true);
    return 2;
  }
  if (result != 0) return 1;
  BinHead h = *head;
  for (int z = 0; z < 3; ++z) {
    std::memset(&h.zone[z], 0, sizeof h.zone[z]);
    h.zone[z].media = g.zones[z].media;
    h.zone[z].n = g.zones[z].sizeCode;
    h.zone[z].spt = g.zones[z].sectorsPerTrack;
  }
  // Must equal the bytes after the header: binFileCopyWithComprs refuses an image whose body
  // length differs from it.
  h.dataSize = static_cast<uint32_t>(out.end - binhead::kSize);
  // The sum is taken with its own field at 0, so an earlier value cannot enter it.
  h.headSum = 0;
  h.headSum = judgekit::BinHeadSum(h);
  stampBinHead(&h);
  if (!out.WriteHead(h) || !out.Commit(false)) return 1;
  *head = h;
  return 0;
}

}  // namespace

int16_t PathDrive(const char* path) {
  if (!path || !*path) return -1;
  std::string full = path;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Given "b:\x.bin" the answer is 1. Without a drive letter the current directory is looked up
  // instead, and the answer is -1 if that has no letter either.
  if (!(letter(full[0]) && full.size() > 1 && full[1] == ':')) {
    // A relative or rooted path lies on the current directory's drive; a network path on none.
    if ((full[0] == '\\' && full.size() > 1 && full[1] == '\\') ||
        (full[0] == '/' && full.size() > 1 && full[1] == '/'))
      return -1;
    full = CurrentDirectory();
    if (full.size() < 2 || !letter(full[0]) || full[1] != ':') return -1;
  }
  char c = full[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<int16_t>(c - 'A');
}

}  // namespace judgekit::conv

using namespace judgekit;
using namespace judgekit::conv;
using judgekit::conv::g;

extern "C" {

int16_t isSameDrive(int16_t a, int16_t b) {
  // A number outside 0-25 counts as the same drive. Callers refuse the same drive, so a path for
  // which PathDrive gives -1, such as a network path, is refused too.
  if (a < 0 || a > 25 || b < 0 || b > 25) return 1;
  return a == b ? 1 : 0;
}

int16_t fdBinConv(int16_t drive, const char* path, BinHead* head, JudgeResult* results,
                  const char* meter1, const char* meter2, int16_t judgeOption, int16_t useMeter) {
  if (!path || !head || !results) return 1;
  // Work goes on in a copy; the caller's header changes only after a successful read.
  BinHead work = *head;
  MnuDiskInfo row{};
  nowSettingMnuDiskInfoRead(&row);
  if (useMeter == 1) meterStart(79, meter1 ? meter1 : "", meter2 ? meter2 : "");
  int16_t result = 0;
  // A header that would skip the judgement brings no geometry of this disk.
  if (work.wpType != 0) result = 1;
  if (result == 0) {
    int16_t j = JudgeForImage(drive, &work, results, judgeOption);
    result = j == 3 ? 4 : j == 2 ? 6 : j != 0 ? 1 : 0;
  }
  if (result == 0) {
    if (attachDisk(drive) != 0) {
      result = 2;
    } else {
      const JudgeResult& jr = results[FindJudgeRow(g.judgeType, results)];
      // Both checks need the disk attached or judged, and come before the drive's mode and speed
      // are changed.
      if (jr.medium == 21 || isBigMedia(static_cast<uint16_t>(drive)) == 1) result = 7;
      else if (g.judgeType == 21 && isShomFmt(&row) == 0) result = 3;
      if (result == 0) {
        if (g.judgeType == 21) sysclock::Pause(500);
        g.mode = getSetFdIoModeParm(g.hd);
        setFdIoMode(drive, g.mode, "");
        chgRpmAuto(&row, drive, g.hd);
        // The image's drive by its full path: it may not be the floppy being read.
        if (isSameDrive(drive, PathDrive(path)) == 1) result = 1;
      }
      if (result == 0) {
        if (g.judgeType == 21) {
          FdIoCtl ctl{};
          // Holds the one 256-byte sector read here: number 16, the first of head 1 at 16 sectors
          // a track. Its data and result are dropped, so a failure does not stop the copy.
          uint8_t scratch[256];
          if (fd_open(&ctl, drive, 12, 1, 16, 1) == 0) {
            fd_io(&ctl, kFdcRead, 16, 1, scratch);
            fd_close(&ctl);
          }
        }
        int16_t r = ReadFdToImage(drive, path, &work, useMeter == 1);
        result = r == 2 ? (useMeter == 1 ? 5 : 1) : r;
        if (result == 0) *head = work;
      }
      // Undone whenever the attach succeeded, also after a failed read. A failing detach replaces
      // the result with 2, even if the image is already in place.
      chgRpmReturnAuto(&row, drive, 0);
      if (detachDisk(drive) != 0) result = 2;
    }
  }
  clrFdIoMode(drive);
  if (useMeter == 1) meterEnd();
  return result;
}

int16_t oneDriveCopyFirst(int16_t drive, const char* path, JudgeResult* results,
                          const char* meter1, const char* meter2, int16_t judgeOption) {
  BinHead h;
  // The zeroed wpType is what lets fdBinConv go on to the judgement, and the zeroed arcVer marks
  // the image as plain.
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.binMagic, binhead::kMagic, sizeof binhead::kMagic);
  std::memcpy(h.binExt, binhead::kExt, sizeof binhead::kExt);
  return fdBinConv(drive, path, &h, results, meter1, meter2, judgeOption, 1);
}

}  // extern "C"
