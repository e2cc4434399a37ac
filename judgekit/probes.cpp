// The medium probes: the recording mode, sector size and sectors per track of the three zones,
// found by single-sector reads over candidate geometries, by the driver's read-ID service, or
// through an LS-240 drive's own density commands; and the kind of medium in an LS-240 drive.
#include <cstring>
#include <initializer_list>

#include "floppyio/front/fdio.h"
#include "judgekit/internal.h"
#include "judgekit/io.h"
#include "sysroster/apps.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"

namespace judgekit {
namespace {

// A candidate geometry: media code, size code (128 << n bytes) and sectors per track. {13, 3, 8}
// is 8 sectors of 1024 bytes. In the tables here 4 and 12 are 2DD, 5 and 13 are 2HD, and 28 is
// 1.44 MB.
struct Geo {
  int16_t media, n, spt;
};

// Writes the three fields the judgement owns; first and rest stay as the caller left them.
void Put(FdDiskParm& z, Geo g) {
  z.media = g.media;
  z.sizeCode = g.n;
  z.sectorsPerTrack = g.spt;
}
void All(FdDiskParm* zones, Geo g) {
  for (int i = 0; i < 3; ++i) Put(zones[i], g);
}

// Sectors per track for a size learned from a sector ID, which does not tell the count: media 12
// with n 2 gives 9. An unknown pair gives 0, which in a zone means not found.
int16_t SptOf(int16_t media, int16_t n) {
  if (n < 0 || n > 3) return 0;
  static const int16_t k2dd[4] = {16, 16, 9, 5}, k2hd[4] = {26, 26, 15, 8};
  if (media == 4 || media == 12) return k2dd[n];
  if (media == 5 || media == 13) return k2hd[n];
  if (media == 28) return 18;
  return 0;
}

bool Hd(int16_t mode) { return isDosv2DD(mode) == 0; }

// One sector at (cylinder, head, sector) of a candidate geometry.
int16_t judProbeRead(int16_t mode, int16_t drive, Geo g, int16_t c, int16_t h, int16_t s) {
  (void)mode;
  // Checked before the drive is opened, so the {0, 0, 0} filler entries of the tables fail without
  // any disk access.
  if (g.n < 0 || g.n > 3 || g.spt < 5 || g.spt > 27) return 24;
  FdIoCtl ctl;
  int16_t r = Open(&ctl, drive, g.media, g.n, g.spt, 1);
  // 1 is handed on unchanged; several candidate loops stop on it, since another geometry would not
  // help.
  if (r == 1) {
    Ctx().judgeErr = 26;
    return 1;
  }
  if (r != 0) {
    Close(&ctl);
    return r;
  }
  FdChs chs{c, h, s};
  // ptol works from the geometry in ctl, so it has to follow Open.
  int16_t lsn = ptol(&ctl, &chs);
  uint8_t buf[1024];
  r = Io(&ctl, kFdcRead, lsn, 1, buf);
  if (r == 0) std::memcpy(Ctx().probe, buf, 128);
  Close(&ctl);
  // Results 0 and 1 both count as readable, but Ctx().probe is refreshed on 0 alone.
  if (r == 0 || r == 1) return 0;
  // judgeErr 22 is what judFloppy turns into its return value 2. Other read failures leave
  // judgeErr alone and return 24, so the caller can try the next candidate.
  if (r == kFdNotReady) {
    Ctx().judgeErr = 22;
    Report(15, 2);
    return 22;
  }
  Report(15, 1);
  return 24;
}

// An 8-sector and a 9-sector disk both have 512-byte sectors, so a successful read proves little.
// The first byte of sector 2, where the FAT begins, decides: 0xFB marks 640 KB.
int16_t Test640(int16_t mode, int16_t drive) {
  if (judProbeRead(mode, drive, {12, 2, 8}, 0, 0, 2) != 0) return 0;
  return Ctx().probe[0] == 0xFB ? 1 : 0;
}

// The read-ID path's own 640 KB test: the sector read twice, 10 bytes kept.
int16_t ReadIdTest640(int16_t drive, int16_t* failure) {
  *failure = 0;
  FdIoCtl ctl;
  int16_t r = Open(&ctl, drive, 12, 2, 8, 1);
  // An Open failure is passed out through *failure. A failed read further down returns 0 with
  // *failure still 0.
  if (r != 0) {
    if (r == 1) Ctx().judgeErr = 26;
    *failure = r;
    return 0;
  }
  FdChs chs{0, 0, 2};
  int16_t lsn = ptol(&ctl, &chs);
  uint8_t buf[1024];
  r = Io(&ctl, kFdcRead, lsn, 1, buf);
  // The second read overwrites the first, and its result is the one tested; both must succeed.
  if (r == 0) r = Io(&ctl, kFdcRead, lsn, 1, buf);
  Close(&ctl);
  if (r != 0) return 0;
  std::memcpy(Ctx().readIdCheck, buf, 10);
  return buf[0] == 0xFB ? 1 : 0;
}

// Applies the speed for density flag 1, the value jud_exe_auto uses for 2HD.
void ChgRpm2hd(int16_t drive) {
  MnuDiskInfo info{};
  nowSettingMnuDiskInfoRead(&info);
  chgRpmAuto(&info, drive, 1);
}

// Zones 0 and 1 from the 2HD tables, after the list probe.
int16_t Complete2hd(int16_t mode, int16_t drive, FdDiskParm* zones) {
  // The row is the size code of zone 2, the columns are tried in order. With 256-byte sectors in
  // zone 2, zone 0 is tried as 13/1/26 and then as 5/0/26. Row 0 is filler: its count in kZ0n is
  // 0, so a 128-byte zone 2 returns 24.
  static const Geo kZ0[4][4] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{13, 1, 26}, {5, 0, 26}, {13, 2, 15}, {13, 3, 5}},
      {{13, 2, 15}, {13, 3, 8}, {5, 0, 26}, {13, 1, 26}},
      {{13, 3, 8}, {5, 0, 26}, {13, 1, 26}, {13, 2, 8}}};
  static const int kZ0n[4] = {0, 4, 4, 4};
  static const Geo kZ1[4][3] = {{{13, 1, 26}, {13, 3, 8}, {13, 2, 15}},
                                {{13, 1, 26}, {13, 2, 15}, {13, 3, 5}},
                                {{13, 2, 15}, {13, 3, 8}, {13, 1, 26}},
                                {{13, 3, 8}, {13, 1, 26}, {13, 2, 8}}};
  const int16_t n2 = zones[2].sizeCode;
  if (n2 < 0 || n2 > 3) return 24;
  int16_t last = 24;
  bool got = false;
  for (int i = 0; i < kZ0n[n2]; ++i) {
    last = judProbeRead(mode, drive, kZ0[n2][i], 0, 0, 1);
    if (last == 0) {
      Put(zones[0], kZ0[n2][i]);
      got = true;
      break;
    }
    // 1 means the open itself failed, so the remaining candidates are pointless.
    if (last == 1) break;
  }
  if (!got) return last;
  // The zone 1 row follows from zone 0, not zone 2: after 5/0/26 in zone 0, row 0 tries 13/1/26
  // first. Both zones must be found here, unlike in Complete2dd.
  const int16_t n0 = zones[0].sizeCode;
  for (int i = 0; i < 3; ++i) {
    last = judProbeRead(mode, drive, kZ1[n0][i], 0, 1, 1);
    if (last == 0) {
      Put(zones[1], kZ1[n0][i]);
      return 0;
    }
    if (last == 1) break;
  }
  return last;
}

// Zones 0 and 1 from the 2DD tables; mode3 picks the column of mode word 3.
int16_t Complete2dd(int16_t mode, int16_t drive, FdDiskParm* zones, bool mode3) {
  // Indexed like the 2HD table, by the size code of zone 2. kZ0m3 replaces it when mode3 is set.
  static const Geo kZ0[4][4] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{12, 1, 16}, {4, 0, 16}, {12, 2, 9}, {12, 3, 5}},
      {{12, 2, 9}, {12, 3, 5}, {12, 1, 16}, {0, 0, 16}},
      {{12, 3, 5}, {4, 0, 16}, {12, 1, 16}, {12, 2, 9}}};
  static const Geo kZ0m3[4][4] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{12, 1, 16}, {12, 2, 9}, {12, 3, 5}, {12, 2, 9}},
      {{12, 2, 9}, {12, 3, 5}, {12, 1, 16}, {12, 3, 5}},
      {{12, 3, 5}, {12, 1, 16}, {12, 2, 9}, {12, 1, 16}}};
  static const Geo kZ1[4][2] = {{{12, 1, 16}, {12, 3, 8}},
                                {{12, 1, 16}, {12, 2, 9}},
                                {{12, 2, 9}, {12, 2, 8}},
                                {{12, 3, 5}, {12, 1, 16}}};
  const int16_t n2 = zones[2].sizeCode;
  if (n2 < 0 || n2 > 3) return 24;
  int16_t last = 24, carried = -1;
  if (n2 != 0) {
    for (int i = 0; i < 4; ++i) {
      const Geo g = mode3 ? kZ0m3[n2][i] : kZ0[n2][i];
      last = judProbeRead(mode, drive, g, 0, 0, 1);
      if (last == 0) {
        // With 256-byte sectors in zone 2, a 512-byte hit in zone 0 is not believed: the zone is
        // recorded as 4/0/16, and carried 1 makes zone 1 try 12/1/16 first.
        if (n2 == 1 && g.n == 2) {
          Put(zones[0], {4, 0, 16});
          carried = 1;
        } else {
          Put(zones[0], g);
          carried = g.n;
        }
        break;
      }
    }
  }
  // No candidate could be read. For 256-byte disks in mode 3 zone 0 is assumed to be 4/0/16;
  // otherwise the last error goes back, or 24 when zone 2 has 128-byte sectors and nothing was
  // tried.
  if (carried < 0) {
    if (n2 == 1 && mode3) {
      Put(zones[0], {4, 0, 16});
      carried = 1;
    } else {
      return last;
    }
  }
  if (carried < 0 || carried > 3) carried = 0;
  for (int i = 0; i < 2; ++i)
    if (judProbeRead(mode, drive, kZ1[carried][i], 0, 1, 1) == 0) {
      Put(zones[1], kZ1[carried][i]);
      return 0;
    }
  // An unreadable zone 1 is no failure: it is marked not found and 0 returned, so the geometry
  // table can still judge the disk.
  Put(zones[1], {0, 0, 0});
  return 0;
}

int16_t ListProbe(int16_t mode, int16_t drive, FdDiskParm* zones) {
  // Comes first because its marks identify the medium by content, and it settles all three zones
  // at once.
  if (Test144(mode, drive) == 1) {
    All(zones, {28, 2, 18});
    return 0;
  }
  static const Geo kCand[6] = {{13, 3, 8},  {12, 2, 9}, {12, 1, 16},
                               {13, 1, 26}, {12, 3, 5}, {13, 2, 15}};
  const Geo* win = nullptr;
  for (const Geo& g : kCand)
    if (judProbeRead(mode, drive, g, 1, 0, 1) == 0) {
      win = &g;
      break;
    }
  if (!win) return 24;
  // The 9-sector candidate is proved by reading sector 1 alone, which an 8-sector disk can satisfy
  // too. Test640 separates them before the zones are filled.
  if (win->media == 12 && win->n == 2 && win->spt == 9 && Test640(mode, drive) == 1) {
    All(zones, {12, 2, 8});
    return 0;
  }
  Put(zones[2], *win);
  // Odd media codes are 2HD: 13 goes to the 2HD tables, 12 to the 2DD ones.
  if (win->media & 1) return Complete2hd(mode, drive, zones);
  return Complete2dd(mode, drive, zones, false);
}

// Works with mode 3 whatever mode the caller was given.
int16_t Probe2dd(int16_t drive, FdDiskParm* zones) {
  const int16_t mode = 3;
  int16_t t = Test144(mode, drive);
  // No disk ready: returning at once spares the candidate reads. judFloppy looks at judgeErr, so
  // the 6 itself just has to be nonzero.
  if (Ctx().judgeErr == 22) return 6;
  if (t == 1) {
    All(zones, {28, 2, 18});
    return 0;
  }
  static const Geo kCand[3] = {{12, 2, 9}, {12, 3, 5}, {12, 1, 16}};
  const Geo* win = nullptr;
  for (const Geo& g : kCand) {
    int16_t r = judProbeRead(mode, drive, g, 1, 0, 1);
    if (r == 0) {
      win = &g;
      break;
    }
    if (r == 1) break;
  }
  if (win) {
    // n 2 can only be the 9-sector candidate, which needs the same 640 KB check as in ListProbe.
    if (win->n == 2 && Test640(mode, drive) == 1) {
      All(zones, {12, 2, 8});
      vfdReset(drive);
      return 0;
    }
    Put(zones[2], *win);
    int16_t r = Complete2dd(mode, drive, zones, true);
    vfdReset(drive);
    return r;
  }
  // With no 2DD candidate readable, the 1.44 MB marks are looked for once more before giving up.
  if (Test144(mode, drive) == 1) {
    All(zones, {28, 2, 18});
    return 0;
  }
  return 24;
}

int16_t Probe2hd(int16_t mode, int16_t drive, FdDiskParm* zones) {
  static const Geo kCand[3] = {{13, 1, 26}, {13, 2, 15}, {13, 3, 8}};
  const Geo* win = nullptr;
  for (int i = 0; i < 3; ++i) {
    int16_t r = judProbeRead(mode, drive, kCand[i], 1, 0, 1);
    // The 256-byte candidate must be read twice in a row; if the second read fails, the loop goes
    // on to 512 bytes.
    if (r == 0 && i == 0) r = judProbeRead(mode, drive, kCand[i], 1, 0, 1);
    if (r == 0) {
      win = &kCand[i];
      break;
    }
    if (r == 1) break;
    // The 2HD speed is set again before the next candidate.
    ChgRpm2hd(drive);
  }
  if (!win) return 24;
  Put(zones[2], *win);
  // With 256-byte sectors, zones 0 and 1 are assumed to be 5/0/26 and 13/1/26 without a read; with
  // 512 bytes, zone 2's geometry is used for all three.
  if (win->n == 1) {
    Put(zones[1], {13, 1, 26});
    Put(zones[0], {5, 0, 26});
  } else if (win->n == 2) {
    Put(zones[0], *win);
    Put(zones[1], *win);
  } else {
    // 1024-byte disks come with two kinds of track 0, so zone 1 is read. If 13/3/8 reads there,
    // the disk is uniform; if 13/1/26 does, zone 0 is taken as 5/0/26.
    int16_t r = judProbeRead(mode, drive, {13, 3, 8}, 0, 1, 1);
    if (r == 0) {
      Put(zones[0], {13, 3, 8});
      Put(zones[1], {13, 3, 8});
    } else if (r != 1 && judProbeRead(mode, drive, {13, 1, 26}, 0, 1, 1) == 0) {
      Put(zones[1], {13, 1, 26});
      Put(zones[0], {5, 0, 26});
    } else {
      return 24;
    }
  }
  vfdReset(drive);
  return 0;
}

// Sector 2 is read as 1024 bytes and its first byte, the FAT media byte, picks the format: 0xFE
// gives 8 sectors of 1024, any other value 15 of 512. The zones are not read one by one.
int16_t FatIdProbe(int16_t mode, int16_t drive, FdDiskParm* zones) {
  if (judProbeRead(mode, drive, {13, 3, 8}, 0, 0, 2) != 0) return 24;
  All(zones, Ctx().probe[0] == 0xFE ? Geo{13, 3, 8} : Geo{13, 2, 15});
  return 0;
}

// One read-ID step: 0 and the ID's N, else 6 or 12.
int16_t judReadIdOne(int16_t mode, int16_t drive, int16_t c, int16_t h, int16_t media,
                     int16_t* n) {
  // Request layout: cylinder, head and media code as 16-bit values at offsets 0, 2 and 4.
  uint8_t req[8] = {};
  std::memcpy(req, &c, 2);
  std::memcpy(req + 2, &h, 2);
  std::memcpy(req + 4, &media, 2);
  uint8_t ans[20] = {};
  ++Ops().idReads;
  int16_t r = readId(drive, mode, req, ans);
  if (r == 0) {
    uint16_t s2 = static_cast<uint16_t>(ans[2] | (ans[3] << 8)),
             s4 = static_cast<uint16_t>(ans[4] | (ans[5] << 8)),
             s6 = static_cast<uint16_t>(ans[6] | (ans[7] << 8));
    // A call that succeeds may still carry error status: bits 0x0A of the first word, or anything
    // in the next two, make the ID unusable. A first word of 0x08 is refused, 0x01 passes. *n is
    // written after this test, so callers may use it on 0 alone.
    if ((s2 & 0x0A) || s4 || s6) return 12;
    *n = ans[14];
    Ctx().judgeErr = 0;
    return 0;
  }
  if (r == 6) {
    Ctx().judgeErr = 6;
    return 6;
  }
  if (r == 12) Ctx().judgeErr = 12;
  return 12;
}

// A geometry from an ID: Pair(13, 1) is 13/1/26. A size code above 3 is kept but gets 0 sectors.
Geo Pair(int16_t media, int16_t n) { return {media, n, SptOf(media, n)}; }

// Zones 0 and 1 of a media-12 winner by read-ID.
int16_t ReadIdComplete12(int16_t mode, int16_t drive, FdDiskParm* zones) {
  // Zone 0 cannot fail: media 12 is tried, then 4, then 4/0/16 is assumed. Zone 1 must give an ID,
  // where Complete2dd accepts a missing one.
  int16_t n;
  if (judReadIdOne(mode, drive, 0, 0, 12, &n) == 0)
    Put(zones[0], Pair(12, n));
  else if (judReadIdOne(mode, drive, 0, 0, 4, &n) == 0)
    Put(zones[0], Pair(4, n));
  else
    Put(zones[0], {4, 0, 16});
  if (judReadIdOne(mode, drive, 0, 1, 12, &n) != 0) return 24;
  Put(zones[1], Pair(12, n));
  return 0;
}

int16_t ReadIdList(int16_t mode, int16_t drive, FdDiskParm* zones) {
  int16_t n = 0, media = 0;
  // The first media code that yields an ID on cylinder 1 wins; media stays 0 if none does.
  for (int16_t m : {28, 13, 12})
    if (judReadIdOne(mode, drive, 1, 0, m, &n) == 0) {
      media = m;
      break;
    }
  if (media == 0) return 24;
  if (media == 12 && n == 2) {
    int16_t fail;
    // The ID tells 512-byte sectors but not whether there are 8 or 9, so the FAT byte has to be
    // read.
    if (ReadIdTest640(drive, &fail) == 1) {
      All(zones, {12, 2, 8});
      return 0;
    }
  }
  Put(zones[2], Pair(media, n));
  if (media == 28) {
    All(zones, {28, 2, 18});
    return 0;
  }
  if (media == 13) {
    int16_t n0;
    // Zone 0 may be media 13 or 5, zone 1 must be 13; a missing ID in either ends the probe with
    // 24.
    if (judReadIdOne(mode, drive, 0, 0, 13, &n0) == 0)
      Put(zones[0], Pair(13, n0));
    else if (judReadIdOne(mode, drive, 0, 0, 5, &n0) == 0)
      Put(zones[0], Pair(5, n0));
    else
      return 24;
    if (judReadIdOne(mode, drive, 0, 1, 13, &n0) != 0) return 24;
    Put(zones[1], Pair(13, n0));
    return 0;
  }
  return ReadIdComplete12(mode, drive, zones);
}

int16_t ReadId2dd(int16_t drive, FdDiskParm* zones) {
  const int16_t mode = 3;
  int16_t n = 0, media = 0;
  for (int16_t m : {28, 12}) {
    int16_t r = judReadIdOne(mode, drive, 1, 0, m, &n);
    if (r == 0) {
      media = m;
      break;
    }
    // The service's 6 is treated as a drive that is not ready. It becomes judgeErr 22, which
    // judFloppy answers with 2 and no retries.
    if (r == 6) {
      Ctx().judgeErr = 22;
      Report(15, 2);
      return 6;
    }
    // Set for each media code that fails, so a 2DD disk passes through here for 28 first. The next
    // successful ID clears it; if 12 fails too, 29 remains and can become the return value 3 of
    // jud_exe_auto.
    Ctx().judgeErr = 29;
    Report(15, 1);
  }
  if (media == 0) return 24;
  if (media == 12 && n == 2) {
    int16_t fail;
    if (ReadIdTest640(drive, &fail) == 1) {
      All(zones, {12, 2, 8});
      return 0;
    }
  }
  Put(zones[2], Pair(media, n));
  // Also drops a 26 that ReadIdTest640 may have set when its open failed.
  Ctx().judgeErr = 0;
  if (media == 28) {
    All(zones, {28, 2, 18});
    return 0;
  }
  return ReadIdComplete12(mode, drive, zones);
}

int16_t ReadId2hd(int16_t mode, int16_t drive, FdDiskParm* zones) {
  int16_t n = 0, result = 0;
  int16_t r = judReadIdOne(mode, drive, 1, 0, 13, &n);
  if (r == 0) {
    Put(zones[2], Pair(13, n));
    // As in Probe2hd, sizes 1 and 2 settle track 0 without reading it. Otherwise zone 1's ID
    // decides: n 3 means a uniform 1024-byte disk, another size means 5/0/26 and 13/1/26.
    if (n == 1) {
      Put(zones[1], {13, 1, 26});
      Put(zones[0], {5, 0, 26});
    } else if (n == 2) {
      Put(zones[0], {13, 2, 15});
      Put(zones[1], {13, 2, 15});
    } else {
      int16_t n1;
      if (judReadIdOne(mode, drive, 0, 1, 13, &n1) != 0) return 24;
      if (n1 == 3) {
        Put(zones[0], {13, 3, 8});
        Put(zones[1], {13, 3, 8});
      } else {
        Put(zones[1], {13, 1, 26});
        Put(zones[0], {5, 0, 26});
      }
    }
  } else {
    if (r == 6) {
      Ctx().judgeErr = 22;
      Report(15, 2);
    }
    result = r;
  }
  // The read-ID work is over; the 2HD speed is set again for the sector reads that follow.
  vfdReset(drive);
  ChgRpm2hd(drive);
  return result;
}

// ATAPI commands on the device the floppy layer opened for the drive.
uint32_t Atapi(uint16_t op, uint32_t length) {
  return zq_ATASPI_Control(op, Ctx().atapi, length);
}
// 0xEE marks bytes no answer has written. LargeMediumKind asks again when it finds one, and
// DensityCheck rejects it as a size code above 3.
void FillAtapi() { std::memset(Ctx().atapi, 0xEE, sizeof Ctx().atapi); }

// Reads the size code of one track through the drive. The high byte of mode is nonzero for 2HD,
// and a medium of the other density is refused with 24.
int16_t Ls240N(int16_t mode, int16_t media, int16_t c, int16_t h, int16_t* n) {
  const bool hdMode = ((mode >> 8) & 0xFF) != 0;
  if ((media == 12 && hdMode) || (media == 13 && !hdMode)) return 24;
  uint32_t* w = zq_ATASPI_Parm_Get();
  if (!w) return 24;
  // The parameter words are shared by all commands, so they are filled just before use: 5 to 7
  // choose the density for 0xC1, 1 and 2 give cylinder and head for 0xC7.
  w[5] = media == 12 ? 1 : 0;
  w[6] = media == 12 ? 0 : 1;
  w[7] = 1;
  if (Atapi(0xC1, 2) != 0) return 24;
  w[1] = static_cast<uint32_t>(c);
  w[2] = static_cast<uint32_t>(h);
  *n = Atapi(0xC7, 6) == 0 ? Ctx().atapi[3] : 0;
  // A failed 0xC7 or an odd value becomes 0 and the call still succeeds; Ls240Probe then records
  // the zone as media 4 or 5.
  if (*n < 0 || *n > 3) *n = 0;
  return 0;
}

}  // namespace

// Two marks are accepted: a FAT starting F0 FF FF in sector 2, or "BD", the HFS volume signature,
// at the start of sector 3. Without either the answer is 0, even when the sectors can be read.
int16_t Test144(int16_t mode, int16_t drive) {
  if (judProbeRead(mode, drive, {28, 2, 18}, 0, 0, 2) == 0) {
    const uint8_t* p = Ctx().probe;
    if (p[0] == 0xF0 && p[1] == 0xFF && p[2] == 0xFF) return 1;
  }
  if (judProbeRead(mode, drive, {28, 2, 18}, 0, 0, 3) == 0) {
    const uint8_t* p = Ctx().probe;
    if (p[0] == 'B' && p[1] == 'D') return 1;
  }
  return 0;
}

// Offset 43 of a FAT boot sector is the volume label; five characters are compared, well inside
// the 128 bytes kept.
int16_t Test32M(int16_t mode, int16_t drive) {
  if (judProbeRead(mode, drive, {28, 2, 18}, 0, 0, 1) != 0) return 0;
  return std::memcmp(Ctx().probe + 43, "FD32M", 5) == 0 ? 1 : 0;
}

int16_t OrdinaryProbe(int16_t mode, int16_t drive, FdDiskParm* zones) {
  if (mode == 0 || mode == 1) return ListProbe(mode, drive, zones);
  if (mode == 3) return Probe2dd(drive, zones);
  // Other modes go by density first, then by drive type. Drives that take FatIdProbe are judged
  // from one sector; the rest have their candidates tried.
  if (Hd(mode)) {
    const uint16_t t = getdrvInf(static_cast<uint16_t>(drive));
    if (t == kDrvFloppyOther || t == kDrvLs120) return FatIdProbe(mode, drive, zones);
    if (t == kDrvUsbFdu) return Probe2hd(mode, drive, zones);
    if ((mode & 0xFF) == 61) return FatIdProbe(mode, drive, zones);
    return Probe2hd(mode, drive, zones);
  }
  return Probe2dd(drive, zones);
}

int16_t ReadIdProbe(int16_t mode, int16_t drive, FdDiskParm* zones) {
  if (readIdOpen(drive, mode) != 0) return 24;
  int16_t r;
  if (mode == 0 || mode == 1)
    r = ReadIdList(mode, drive, zones);
  else if (mode == 3)
    r = ReadId2dd(drive, zones);
  else if (Hd(mode))
    r = ReadId2hd(mode, drive, zones);
  else
    r = ReadId2dd(drive, zones);
  // Runs after each of the four probes, failed ones included. A close that fails overrides a good
  // result, so the zones then do not count.
  if (readIdClose() != 0) r = 24;
  return r;
}

int16_t Ls240Probe(int16_t mode, int16_t drive, FdDiskParm* zones, int16_t kind) {
  (void)drive;
  if (kind == kLarge144) {
    All(zones, {28, 2, 18});
    return 0;
  }
  FillAtapi();
  uint32_t* w = zq_ATASPI_Parm_Get();
  if (!w) return 24;
  w[4] = w[5] = w[6] = w[7] = w[12] = 0;
  uint32_t s = Atapi(0xC1, 2);
  // The medium-changed sense is answered by repeating the command once; a second refusal ends the
  // probe.
  if (s == sysroster::kSenseMediumChanged) s = Atapi(0xC1, 2);
  if (s == 0) s = Atapi(0xC0, 2);
  if (s != 0) return 24;
  // The top two bits give the density: 0x40 is 2DD, 0x80 is 2HD. Both or neither returns 1.
  const uint8_t status = Ctx().atapi[0] & 0xC0;
  const int16_t media = status == 0x40 ? 12 : status == 0x80 ? 13 : 0;
  if (media == 0) return 1;
  int16_t n10, n01, n00;
  if (Ls240N(mode, media, 1, 0, &n10) || Ls240N(mode, media, 0, 1, &n01) ||
      Ls240N(mode, media, 0, 0, &n00))
    return 24;
  const int16_t ns[3] = {n00, n01, n10};
  for (int i = 0; i < 3; ++i) {
    // Size code 0 turns the media code into 5 or 4, while the count still comes from the drive's
    // media: 13 with n 0 gives 5/0/26, 12 gives 4/0/16.
    const int16_t m = ns[i] == 0 ? (media == 13 ? 5 : 4) : media;
    Put(zones[i], {m, ns[i], SptOf(media, ns[i])});
  }
  return 0;
}

namespace {
// The drive's own density check: a 2HD (media 13) or 1.44 MB (28) medium reads an ID.
bool DensityCheck(int16_t media) {
  FillAtapi();
  uint32_t* w = zq_ATASPI_Parm_Get();
  if (!w) return false;
  // Each density has its own setting of words 5 to 7; an unlisted media code is refused before any
  // command is sent.
  if (media == 13) {
    w[5] = 0; w[6] = 1; w[7] = 1;
  } else if (media == 12) {
    w[5] = 1; w[6] = 0; w[7] = 16;
  } else if (media == 28) {
    w[5] = 0; w[6] = 0; w[7] = 16;
  } else {
    return false;
  }
  if (Atapi(0xC1, 2) != 0) return false;
  w[1] = 1;
  w[2] = 0;
  // Both conditions are needed: the command must succeed, and the answer byte must be a real size
  // code.
  return Atapi(0xC7, 6) == 0 && Ctx().atapi[3] <= 3;
}
}  // namespace

// Attaches the drive, asks for its medium type and closes it again on every return after the
// attach. 0 with kLargeNone means the drive answered with a code not listed here; the caller
// treats that as 22.
int16_t LargeMediumKind(int16_t drive, int16_t* kind, int16_t* medium) {
  *kind = kLargeNone;
  *medium = 0;
  if (attachDisk(drive) != 0) return 24;
  int16_t result = 0;
  FillAtapi();
  uint32_t s = Atapi(0x00, 2);
  if (s == sysroster::kSenseNoMedium || s == 0xFFFFFFFFu) {
    Ctx().judgeErr = 22;
    Report(15, 2);
    zq_ATASPI_Close();
    return 22;
  }
  // MODE SENSE; byte 2 of the answer is the medium type. It is repeated after a medium change, and
  // once more if that byte still holds the 0xEE fill.
  s = Atapi(0x5A, 24);
  if (s == sysroster::kSenseMediumChanged) s = Atapi(0x5A, 24);
  if (Ctx().atapi[2] == 0xEE) s = Atapi(0x5A, 24);
  if (s != 0) {
    zq_ATASPI_Close();
    return 24;
  }
  switch (Ctx().atapi[2]) {
    case 0x00:
      Ctx().judgeErr = 22;
      result = 22;
      break;
    case 0x10: case 0x11: *kind = kLarge2DD; break;
    case 0x20:
      *kind = kLarge2HD;
      // Code 0x20 alone does not settle the density: if the 2HD check finds no valid ID, the
      // medium is taken as 1.44 MB.
      if (!DensityCheck(13)) {
        *kind = kLarge144;
        DensityCheck(28);  // its answer is not used
      }
      break;
    case 0x22: case 0x23: *kind = kLarge2HD; break;
    case 0x24: *kind = kLarge144; break;
    // For the DOS and Mac kinds *medium is the code the caller stores in its results; the floppy
    // kinds leave it 0.
    case 0x26: *kind = kLargeDos; *medium = 20; break;
    case 0x28: *kind = kLargeDos; *medium = 21; break;
    case 0x30: *kind = kLargeMac; *medium = 24; break;
    case 0x31: *kind = kLargeMac; *medium = 22; break;
    case 0x32: *kind = kLargeMac; *medium = 23; break;
    default: break;
  }
  zq_ATASPI_Close();
  return result;
}

}  // namespace judgekit
