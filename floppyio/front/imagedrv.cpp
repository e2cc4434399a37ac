// Image-file drives: a floppy image file (BinHead, 512 bytes, then the body track by track)
// stands in for a drive letter. Four slots per process.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "floppyio/front/binhead.h"
#include "floppyio/front/front.h"
#include "sysroster/helpers/zqhelp.h"

namespace {

// Lets a mounted image file answer the same open, transfer and close calls as a floppy drive.
// entryFileFd checks the file and puts it in a slot, fd_openFile records the wanted geometry in
// the caller's control block, and fd_ioFile turns sector numbers into file offsets. The slot, not
// the control block, owns the FILE and a copy of the header, so the file stays open across
// fd_closeFile until releaseFileFd. An image must therefore be mounted before it is opened, and
// the slots are shared without a lock.
constexpr int kSlots = 4;
constexpr size_t kHead = binhead::kSize;
using binhead::Get16;
using binhead::Get32;
using binhead::kArcVer;
using binhead::kDataSize;
using binhead::kFdType;
using binhead::kReserved;
using binhead::kWpType;
using binhead::kWriteDate;
using binhead::kWriteTime;
using binhead::Put16;
using binhead::Zone;
using binhead::ZoneOf;

struct Slot {
  int16_t drive;
  std::FILE* file;
  uint8_t header[kHead];
  // 1 after a successful write, 0 again after a failed one; releaseFileFd stamps the header when
  // it is 1.
  int32_t written;
  bool readOnly;  // the file could be opened for reading only
};

Slot* g_slots[kSlots] = {};

Slot* Find(int16_t drive) {
  for (Slot* s : g_slots)
    if (s && s->drive == drive) return s;
  return nullptr;
}

// Maps a media code to the type number kept in the image header, so fd_ioFile can refuse a
// geometry that belongs to another kind of disk. Codes without a case of their own count as type
// 7.
int16_t FdTypeOf(int16_t media) {
  switch (media) {
    case 0: case 4: case 8: case 12: return 1;
    case 1: case 5: case 9: case 13: return 2;
    case 28: return 5;
    default: return 7;
  }
}

// Body offset of a logical sector; -1 when the sector's zone has another geometry.
int64_t Offset(const FdIoCtl* ctl, const uint8_t* h, int32_t lsn) {
  // With 18 sectors and two heads, lsn 40 gives head 0, cylinder 1 and table entry 4. The table
  // holds sector numbers from 1, which is why 0 is refused.
  int s = ctl->sectorsPerTrack;
  if (s <= 0 || s > kFdMaxSectors || ctl->sizeCode < 0 || ctl->sizeCode > 7) return -1;
  int heads = (ctl->mediaCode & 4) ? 2 : 1;
  int head = (lsn / s) % heads;
  int cyl = lsn / (heads * s);
  int sector = ctl->sectorTable[lsn % s];
  if (sector < 1 || sector > s) return -1;
  // Cylinder 0 has a zone for each side, 0 and 1, because its tracks may be recorded differently;
  // the later cylinders share zone 2.
  int zone = cyl > 0 ? 2 : head > 0 ? 1 : 0;
  Zone z = ZoneOf(h, zone);
  if (z.n != ctl->sizeCode || z.spt != ctl->sectorsPerTrack) return -1;
  return binhead::SectorOffset(h, cyl, head, sector, heads);
}

// Both fields are cleared first and filled to one byte less than their size, so they stay
// zero-terminated. The remainders hold the year to four digits and month and day to two.
void Stamp(uint8_t* h) {
  sysclock::LocalTime t = sysclock::Now();
  char date[24], time[24];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", (t.year % 10000 + 10000) % 10000, (t.month % 100 + 100) % 100, (t.day % 100 + 100) % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  std::memset(h + kWriteDate, 0, 12);
  std::memset(h + kWriteTime, 0, 9);
  std::memcpy(h + kWriteDate, date, std::min<size_t>(std::strlen(date), 11));
  std::memcpy(h + kWriteTime, time, std::min<size_t>(std::strlen(time), 8));
}

}  // namespace

namespace front {
void ResetImagesForTests() {
  for (Slot*& s : g_slots) {
    if (!s) continue;
    // Closes without stamping, so the header in the file stays as it was.
    std::fclose(s->file);
    memFree(s);
    s = nullptr;
  }
}
}  // namespace front

extern "C" {

int16_t entryFileFd(int16_t drive, const char* path) {
  // A drive can hold one image at a time; the old one has to be released first.
  if (!path || Find(drive)) return -1;
  int free = -1;
  for (int i = 0; i < kSlots && free < 0; ++i)
    if (!g_slots[i]) free = i;
  if (free < 0) return -1;
  Slot* s = static_cast<Slot*>(memAlloc(1, sizeof(Slot)));
  if (!s) return -1;
  s->drive = drive;
  s->written = 0;
  s->file = std::fopen(path, "r+b");
  // A read-only image is still mounted, for reading and judging; its writes give 7.
  if (!s->file) {
    s->file = std::fopen(path, "rb");
    s->readOnly = s->file != nullptr;
  }
  if (!s->file) {
    memFree(s);
    return -1;
  }
  uint8_t* h = s->header;
  if (std::fread(h, 1, kHead, s->file) != kHead ||
      !binhead::HasMagic(h) ||
      std::strncmp(reinterpret_cast<char*>(h + binhead::kExtAt), binhead::kExt, 6) != 0 ||
      Get16(h, kReserved) != 0 || Get16(h, kArcVer) != 0) {
    std::fclose(s->file);
    memFree(s);
    return -1;
  }
  // Two header combinations are corrected: type 2 with 13 or 35 becomes 5, and type 7 with 2
  // becomes 2. The change is made in the slot's copy and reaches the file only if releaseFileFd
  // writes the header back.
  int16_t fd = Get16(h, kFdType), wp = Get16(h, kWpType);
  if (fd == 2 && (wp == 13 || wp == 35)) Put16(h, kFdType, 5);
  if (Get16(h, kFdType) == 7 && wp == 2) Put16(h, kFdType, 2);
  // The slot is published last, so the failures above have just the file and the memory to undo.
  g_slots[free] = s;
  return 0;
}

int16_t releaseFileFd(int16_t drive) {
  for (Slot*& s : g_slots) {
    if (!s || s->drive != drive) continue;
    if (s->written == 1) {
      Stamp(s->header);
      // The stamp is the drive's own bookkeeping; a failure here changes nothing read back.
      if (std::fseek(s->file, 0, SEEK_SET) == 0) std::fwrite(s->header, 1, kHead, s->file);
    }
    std::fclose(s->file);
    memFree(s);
    s = nullptr;
    return 0;
  }
  return -1;
}

int16_t fd_openFile(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt,
                    int16_t skew) {
  if (!Find(drive)) return kFdNoImage;
  if (spt < 0 || spt > kFdMaxSectors) return kFdUnsupported;
  ctl->mediaCode = media;
  ctl->sizeCode = n;
  ctl->sectorsPerTrack = spt;
  ctl->ioDrive = drive;
  ctl->drive = drive;
  ctl->ioMode = kModeImage;
  skewfact(spt, skew, ctl->sectorTable);
  return 0;
}

// Nothing to release here, since the file belongs to the slot and may be opened again.
int16_t fd_closeFile(FdIoCtl*) { return 0; }

int16_t fd_ioFile(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer) {
  Slot* s = Find(ctl->drive);
  if (!s) return kFdNotReady;
  int16_t fdType = Get16(s->header, kFdType);
  // Copies of 720 KB and 1DD floppies carry 3 and 6: the same two-density-low medium.
  if (fdType == 3 || fdType == 6) fdType = 1;
  if (FdTypeOf(ctl->mediaCode) != fdType) return kFdNotFound;
  if (ctl->sizeCode < 0 || ctl->sizeCode > 7) return kFdNotFound;
  if (cmd == kFdcWrite && s->readOnly) return kFdWriteProtected;
  // A table whose second entry is 2 is taken as unskewed, and the whole request goes as one step.
  // With skew, neighbouring logical sectors lie apart in the file, so they move one by one.
  const int32_t f = ctl->sectorTable[1] == 2 ? count : 1;
  const uint32_t dataSize = Get32(s->header, kDataSize);
  const int64_t b = int64_t{128} << ctl->sizeCode;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  // Reads the 16-bit number as unsigned, so -1 means sector 65535 and not a negative offset.
  int32_t l = static_cast<uint16_t>(lsn);
  int32_t left = count;
  while (left > 0) {
    int32_t step = f < left ? f : left;
    // Every sector of the step must lie in a zone of this geometry, and in order.
    int64_t off = Offset(ctl, s->header, l);
    if (off < 0) return kFdNotFound;
    for (int32_t k = 1; k < step; ++k)
      if (Offset(ctl, s->header, l + k) != off + b * k) return kFdNotFound;
    int64_t len = b * step;
    // The limit is tested for each step before it moves data; earlier steps of the same call have
    // already been carried out.
    if (off + len > int64_t{dataSize}) return kFdNoImage;
    // Besides finding the place, the seek is required by the C library between a read and a write
    // on the same update stream.
    if (std::fseek(s->file, static_cast<long>(kHead + off), SEEK_SET) != 0) return kFdNotFound;
    size_t want = static_cast<size_t>(len);
    if (cmd == kFdcWrite) {
      if (std::fwrite(p, 1, want, s->file) != want || std::fflush(s->file) != 0) {
        s->written = 0;
        return kFdWriteProtected;
      }
      s->written = 1;
    } else {
      if (std::fread(p, 1, want, s->file) != want) return kFdNotFound;
    }
    l += step;
    left -= step;
    p += want;
  }
  return 0;
}

int16_t getFileFdInfoByDrive(int16_t drive, int16_t zone, int16_t* media, int16_t* n,
                             int16_t* spt) {
  Slot* s = Find(drive);
  if (!s) return -1;
  // A zone outside 0 to 2 is answered with zone 2, the one for the cylinders after the first.
  if (zone > 2 || zone < 0) zone = 2;
  Zone z = ZoneOf(s->header, zone);
  if (media) *media = z.media;
  if (n) *n = z.n;
  if (spt) *spt = z.spt;
  return 0;
}

}  // extern "C"
