// An image file written back onto a floppy: formatted track by track in the header's geometry,
// its sectors written (and read back when asked), then the word processor's OEM pattern.
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace {

// Writes a plain image file back onto a floppy. The entry point checks that the drive can take the
// format, sets up drive mode, speed and locks, runs the writer, and undoes the setup in the end.
// The writer checks the header, copies its three zones into the shared state, then handles
// cylinder 0 track by track and the rest in chunks of up to six tracks. The image is read strictly
// forward, so each step must consume exactly its own tracks. The shared state serves one write at
// a time.
constexpr size_t kChunkBytes = 55296;

struct WriteState {
  FdDiskParm zones[3];
  int16_t fdType = 0, wpType = 0, pcType = 0;
  // Valid only between fmtOpen and fmtClose in binFdConv; FormatTracks passes it with each
  // request.
  uint32_t formatHandle = 0;
};
WriteState w;

int16_t Bytes(int16_t n) { return n >= 0 && n <= 3 ? static_cast<int16_t>(128 << n) : 0; }

int16_t Lsn(FdIoCtl* ctl, int16_t c, int16_t h, int16_t r) {
  FdChs chs{c, h, r};
  return ptol(ctl, &chs);
}

// 0, 1 not ready, 2 write-protected, 3 other.
int16_t FormatTracks(int16_t drive, const FdDiskParm& z, int16_t* cyl, int16_t* head, int16_t count,
                     uint8_t fill, int16_t last, int16_t spt, int16_t noFormat) {
  // The position moves on even with noFormat set, because the writer uses it to find its next
  // chunk. Six tracks from cylinder 1 head 0 end at cylinder 4 head 0.
  for (int16_t k = 0; k < count && *cyl <= last; ++k) {
    if (!noFormat) {
      if (getWinVerEX() == 3 && *cyl == 0 && *head == 0) {
        FdIoCtl ctl{};
        // Before the first track is formatted, one sector is read in a fixed geometry: 26 sectors
        // of 256 bytes for these three media codes, 18 of 512 for code 28. The result is not
        // looked at.
        bool pc98 = z.media == 1 || z.media == 5 || z.media == 13;
        if (pc98 || z.media == 28) {
          if (fd_open(&ctl, drive, z.media, pc98 ? 1 : 2, pc98 ? 26 : 18, 1) == 0) {
            uint8_t scratch[512];
            fd_io(&ctl, kFdcRead, 0, 1, scratch);
            fd_close(&ctl);
          }
        }
      }
      FdFmtReq req{drive, z.media, z.sizeCode, *cyl, *head, fill, spt, w.formatHandle};
      int16_t r = fd_fmt(&req);
      // Format answers 6 and 7 become 1 and 2 here, and FormatAnswer turns them back for the
      // caller; the rest end as 1.
      if (r != 0) return r == 6 ? 1 : r == 7 ? 2 : 3;
    }
    if (*head == 0) {
      *head = 1;
    } else {
      *head = 0;
      ++*cyl;
    }
  }
  return 0;
}

int16_t FormatAnswer(int16_t r) { return r == 1 ? 6 : r == 2 ? 7 : 1; }

// Reads exactly n bytes of the image; false on a short read.
bool ReadImage(std::FILE* f, uint8_t* p, size_t n, size_t* got) {
  *got = std::fread(p, 1, n, f);
  return *got == n;
}

// 0, 1, or 6 / 7 when formatting finds no diskette / a write-protected one.
int16_t WriteWp5Cylinder0(int16_t drive, std::FILE* f, uint8_t* buf, int16_t noFormat) {
  const FdDiskParm& z0 = w.zones[0];
  const FdDiskParm& z1 = w.zones[1];
  size_t got;
  // The first track is 16 sectors of 128 bytes, 2,048 in all. It stays in the buffer through the
  // formatting below and is written after it.
  if (!ReadImage(f, buf, 16 * 128, &got)) return 1;
  for (int pass = 0; pass < 2; ++pass)
    for (int16_t h = 0; h < 2; ++h) {
      // Head 0 is formatted first in zone 1's geometry and in the second pass in zone 0's; head 1
      // gets zone 1's both times.
      const FdDiskParm& z = pass == 1 && h == 0 ? z0 : z1;
      int16_t c = 0, hh = h;
      // Other format failures are passed over here (the FM track is formatted twice), but a
      // drive without a diskette or a write-protected one is answered as such.
      const int16_t fr = FormatTracks(drive, z, &c, &hh, 1, 0xE5, 0, 16, noFormat);
      if (fr == 1 || fr == 2) return FormatAnswer(fr);
    }
  FdIoCtl ctl{};
  uint8_t scratch[256];
  if (fd_open(&ctl, drive, 12, 1, 16, 1) == 0) {
    // A read of the first sector on head 1 between formatting and writing; its result is dropped.
    fd_io(&ctl, kFdcRead, 16, 1, scratch);
    fd_close(&ctl);
  }
  if (fd_open(&ctl, drive, 0, 0, 16, 1) != 0) return 1;
  for (int16_t k = 0; k < 16; ++k)
    if (fd_io(&ctl, kFdcWrite, k, 1, buf + k * 128) != 0) {
      fd_close(&ctl);
      return 1;
    }
  fd_close(&ctl);
  // The next track in the file belongs to head 1. Reading it leaves the file at cylinder 1, where
  // the chunk loop goes on.
  size_t len = static_cast<size_t>(z1.sectorsPerTrack) * Bytes(z1.sizeCode);
  if (len > kChunkBytes || !ReadImage(f, buf, len, &got)) return 1;
  if (fd_open(&ctl, drive, 12, 1, 16, 1) != 0) return 1;
  int16_t r = fd_io(&ctl, kFdcWrite, 16, z1.sectorsPerTrack, buf);
  fd_close(&ctl);
  return r == 0 ? 0 : 1;
}

int16_t WriteImageToFd(const char* path, int16_t drive, int16_t noFormat, bool meter, bool verify) {
  std::vector<uint8_t> buf(kChunkBytes), back(kChunkBytes);
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 1;
  // Closes the image on every return below. The floppy's control block has no such guard and is
  // closed by hand on each path.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  BinHead h;
  // The compare covers the NUL after ".BIN". A stored version 1 or 2 is refused, so such an image
  // has to be expanded first, as binFileExpand does.
  if (std::fread(&h, 1, sizeof h, f) != sizeof h || !binhead::HasMagic(reinterpret_cast<uint8_t*>(&h)) ||
      std::memcmp(h.binExt, ".BIN", 5) != 0 || h.reserved != 0 || h.arcVer != 0)
    return 1;
  // The zones size every buffer: refused before anything is formatted.
  for (int z = 0; z < 3; ++z) {
    const BinZone& bz = h.zone[z];
    // With a track held to 9,216 bytes, six of them fit the 55,296-byte buffers.
    if (bz.n < 0 || bz.n > 3 || bz.spt < 1 || bz.spt > kFdMaxSectors ||
        int32_t{Bytes(bz.n)} * bz.spt > 9216)
      return 1;
    std::memset(&w.zones[z], 0, sizeof w.zones[z]);
    w.zones[z].media = bz.media;
    w.zones[z].sizeCode = bz.n;
    w.zones[z].sectorsPerTrack = bz.spt;
  }
  char letter[2] = {static_cast<char>('A' + drive), 0};
  const int16_t m0 = w.zones[0].media;
  if (chkPcTypeWpList(0, letter, 2, 1) == 0 && (m0 == 0 || m0 == 1 || m0 == 4 || m0 == 5)) {
    setErrNo(3, 13, 0, "");
    return 13;
  }
  int16_t last = 79;
  // This type writes cylinder 0 in its own way, and last stays 79.
  if (w.wpType == 5) {
    const int16_t r = WriteWp5Cylinder0(drive, f, buf.data(), noFormat);
    if (r != 0) return r;
  } else {
    for (int16_t z = 0; z < 2; ++z) {
      const FdDiskParm& p = w.zones[z];
      FdIoCtl ctl{};
      if (fd_open(&ctl, drive, p.media, p.sizeCode, p.sectorsPerTrack, 1) != 0) return 1;
      last = (p.media & 1) ? 76 : 79;
      // These types are written to cylinder 79 even when the media code is odd and would end at
      // 76. The image may then run out early; the chunk loop fills the gap for some of them.
      if (w.fdType == 2 && (w.wpType == 26 || w.wpType == 4 || w.wpType == 1 || w.wpType == 34 ||
                            w.wpType == 17))
        last = 79;
      const int16_t bytes = Bytes(p.sizeCode);
      size_t len = static_cast<size_t>(bytes) * p.sectorsPerTrack, got;
      // Read before formatting, so an image too short for this track fails while the track is
      // still untouched.
      if (!ReadImage(f, buf.data(), len, &got)) {
        fd_close(&ctl);
        return 1;
      }
      int16_t c = 0, hh = z;
      int16_t fr = FormatTracks(drive, p, &c, &hh, 1, 0xE5, 0, p.sectorsPerTrack, noFormat);
      if (fr != 0) {
        fd_close(&ctl);
        return FormatAnswer(fr);
      }
      const int16_t first = Lsn(&ctl, 0, z, 1);
      for (int16_t k = 0; k < p.sectorsPerTrack; ++k) {
        uint8_t* s = buf.data() + k * bytes;
        int16_t r = fd_io(&ctl, kFdcWrite, static_cast<int16_t>(first + k), 1, s);
        // Up to 30 more tries after a drive reset, for this type on pcType 0 or 1 only.
        if (r != 0 && w.wpType == 35 && (w.pcType == 0 || w.pcType == 1))
          for (int tries = 0; tries < 30 && r != 0; ++tries) {
            fdreset(drive);
            r = fd_io(&ctl, kFdcWrite, static_cast<int16_t>(first + k), 1, s);
          }
        if (r != 0) {
          fd_close(&ctl);
          // The drive's own answer is passed on. Only if it is 1 does binFdConv start the whole
          // write again.
          return r;
        }
        if (verify) {
          // Cleared so that bytes left from the previous sector cannot pass for this one.
          std::memset(back.data(), 0, bytes);
          if (fd_io(&ctl, kFdcRead, static_cast<int16_t>(first + k), 1, back.data()) != 0 ||
              std::memcmp(back.data(), s, bytes) != 0) {
            fd_close(&ctl);
            return 1;
          }
        }
      }
      fd_close(&ctl);
    }
  }
  const FdDiskParm& p = w.zones[2];
  FdIoCtl ctl{};
  if (fd_open(&ctl, drive, p.media, p.sizeCode, p.sectorsPerTrack, 1) != 0) return 1;
  const int16_t spt = p.sectorsPerTrack, bytes = Bytes(p.sizeCode);
  int16_t lsn = Lsn(&ctl, 1, 0, 1), cyl = 1, head = 0;
  bool firstChunk = true;
  int16_t result = 0;
  while (cyl <= last) {
    // Tracks left on the disk: at cylinder 73 of 76 there are 8, cut to 6; at cylinder 76 just 2
    // remain.
    int16_t tracks = static_cast<int16_t>((last - cyl + 1) * 2 - head);
    if (tracks > 6) tracks = 6;
    const int16_t count = static_cast<int16_t>(tracks * spt);
    const size_t len = static_cast<size_t>(count) * bytes;
    size_t got;
    if (!ReadImage(f, buf.data(), len, &got)) {
      // From cylinder 76 an image shorter than the disk: only the missing part is the fill.
      uint8_t fill = w.wpType == 26 ? 0xE5 : w.wpType == 4 ? 0x40 : w.wpType == 34 ? 0xF6 : 0;
      // A 77-cylinder image written to cylinder 79 reaches this at the chunk for 76-78: the two
      // tracks of 76 come from the file and four are fill. The chunk for 79 then reads nothing and
      // is all fill. Earlier, or for other types, a short image is an error.
      if (!(cyl >= 76 && w.fdType == 2 && (w.wpType == 26 || w.wpType == 4 || w.wpType == 34))) {
        result = 1;
        break;
      }
      std::memset(buf.data() + got, fill, len - got);
    }
    // Advanced in copies, so cyl still names the start of this chunk for the meter; they are taken
    // over after the write.
    int16_t c = cyl, hh = head;
    int16_t fr = FormatTracks(drive, p, &c, &hh, tracks, 0xE5, last, spt, noFormat);
    if (fr != 0) {
      result = FormatAnswer(fr);
      break;
    }
    // Asked between formatting and writing: a cancelled disk has this chunk's tracks formatted but
    // without their data.
    if (meter && meterAdd(firstChunk ? 0 : static_cast<int16_t>(cyl - 1)) != 0) {
      result = 5;
      break;
    }
    firstChunk = false;
    if (fd_io(&ctl, kFdcWrite, lsn, count, buf.data()) != 0) {
      result = 1;
      break;
    }
    if (verify) {
      std::memset(back.data(), 0, len);
      if (fd_io(&ctl, kFdcRead, lsn, count, back.data()) != 0 ||
          std::memcmp(back.data(), buf.data(), len) != 0) {
        result = 1;
        break;
      }
    }
    lsn = static_cast<int16_t>(lsn + count);
    cyl = c;
    head = hh;
    if (cyl <= last) {
      FdChs chs{};
      // Checks only that the next start lies within the geometry; the converted position itself is
      // not used. Skipped after the last chunk, where the number is past the end.
      if (ltop(&ctl, lsn, &chs) != 0) {
        result = 1;
        break;
      }
    }
  }
  fd_close(&ctl);
  return result;
}

}  // namespace

extern "C" {

// Answers 1 when the current settings cannot take the format, which binFdConv reports as 4. Two
// drive types pass without a look at the settings.
int16_t binFdFormatCheck(int16_t drive, int16_t fdType, int16_t wpType) {
  uint16_t type = getdrvInf(static_cast<uint16_t>(drive));
  if (type == 0x800 || type == 0x2000) return 0;
  MnuDiskInfo row{};
  nowSettingMnuDiskInfoRead(&row);
  if (fdType == 2) {
    // The same two types are left out where binFdConv chooses hd, so they are neither checked nor
    // written as high density.
    if (wpType == 35 || wpType == 13) return 0;
    return is2hdFmt(&row) == 0 ? 1 : 0;
  }
  if (wpType == 5) return isShomFmt(&row) == 0 ? 1 : 0;
  return 0;
}

int16_t binFdConv(const char* path, int16_t drive, int16_t noFormat, const char* meter1,
                  const char* meter2, int16_t useMeter, int16_t verify) {
  if (useMeter == 1) meterStart(79, meter1 ? meter1 : "", meter2 ? meter2 : "");
  // Every exit goes through here, so a started meter is also ended after an early refusal.
  auto finish = [&](int16_t r) {
    if (useMeter == 1) meterEnd();
    return r;
  };
  if (!path || drive < 0 || drive > 25) return finish(1);
  MnuDiskInfo row{};
  nowSettingMnuDiskInfoRead(&row);
  w.pcType = iniReadPcTypeAndFddType();
  w.fdType = getBinFdType(path);
  w.wpType = getBinWpType(path);
  if (binFdFormatCheck(drive, w.fdType, w.wpType) == 1) return finish(4);
  const int16_t hd = w.fdType == 2 && w.wpType != 35 && w.wpType != 13 ? 1 : 0;
  if (attachDisk(drive) != 0) return finish(2);
  int16_t result = 0;
  bool fmtOpened = false, fmtMode = false;
  if (isFormatOK(static_cast<uint16_t>(drive)) == 0) {
    result = 8;
  } else {
    Recalibrate(drive);
    chgRpmAuto(&row, drive, hd);
    int16_t word = getSetFdIoModeParm(hd);
    setVolLock(0);
    const uint8_t pcLetter = static_cast<uint8_t>(w.pcType);
    // Set only when formatting is wanted, and read back after the write, where it decides whether
    // the pattern is put on.
    if (getWinVer() != 3 && (word >> 8 & 0xFF) != 0 && noFormat == 0 && pcLetter >= 'Q' &&
        pcLetter <= 'Z')
      setVolLock(1);
    uint8_t low = static_cast<uint8_t>(word);
    // Moves letters Q to Z down to 0x0D to 0x16 and keeps the high byte.
    if (low >= 'Q' && low <= 'Z') word = static_cast<int16_t>((word & 0xFF00) | (low - 0x44));
    setFdIoMode(drive, word, "");
    result = setFdFmtMode(drive, w.pcType);
    // Set whatever the answer was, so the format mode is cleared even when setting it failed.
    fmtMode = true;
    if (result == 0) {
      result = fmtOpen(drive, &w.formatHandle);
      fmtOpened = result == 0;
    }
    // The image's drive by its full path: it may not be the floppy being written.
    if (result == 0 && isSameDrive(judgekit::conv::PathDrive(path), drive) == 1) result = 1;
    if (result == 0) {
      LockVolume_Level0(static_cast<uint8_t>(drive));
      result = WriteImageToFd(path, drive, noFormat, useMeter == 1, verify == 1);
      // One more try from the start after a general failure: the file is opened anew and the disk
      // formatted again. Cancelling, a missing diskette and write protection have other answers
      // and are not repeated.
      if (result == 1) result = WriteImageToFd(path, drive, noFormat, useMeter == 1, verify == 1);
      UnlockVolume_Level0(static_cast<uint8_t>(drive));
      if (!(result == 5 && useMeter == 1) && result != 6 && result != 7 && lookVolLock() == 1) {
        int16_t pattern = 0;
        // The pattern depends on the type, for FD type 2 only; other disks go on with 0.
        if (w.fdType == 2) switch (w.wpType) {
            case 6: pattern = 52; break;
            case 13: pattern = 58; break;
            case 14: pattern = 12; break;
            case 15: pattern = 54; break;
            case 18: pattern = 57; break;
            case 26: pattern = 35; break;
            case 34: pattern = 51; break;
            default: break;
          }
        fdpat(drive, pattern, w.zones, hd);
      }
    }
  }
  // Undone in this order whatever the result was, the format handle only if it was opened. A
  // failing detach overrides the earlier result with 2.
  if (fmtOpened) fmtClose(w.formatHandle);
  chgRpmReturnAuto(&row, drive, 0);
  if (detachDisk(drive) != 0) result = 2;
  if (fmtMode) clrFdFmtMode(drive);
  clrFdIoMode(drive);
  return finish(result);
}

int16_t oneDriveCopySecond(int16_t drive, const char* path, const char* meter1,
                           const char* meter2, int16_t verify) {
  // Second half of a one-drive copy: always formats and always shows the meter, while reading back
  // is left to the caller.
  return binFdConv(path, drive, 0, meter1, meter2, 1, verify);
}

}  // extern "C"
