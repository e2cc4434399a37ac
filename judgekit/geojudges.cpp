// One judge per known geometry: each reads a few sectors in a fixed order and answers the first
// JudgeType a check reports; the order is the tie-break between word processors.
#include <cstring>

#include "floppyio/front/fdio.h"
#include "judgekit/internal.h"
#include "judgekit/io.h"

namespace judgekit {

// Finds which system wrote a diskette from a few sectors, once its zones are known. Zone 0 is
// cylinder 0 head 0, zone 1 is cylinder 0 head 1 and zone 2 the rest; a row lists three media
// codes, three size codes, then three sector counts, so row 3 has 16 sectors of 256 bytes on
// cylinder 0 and 5 of 1024 after it. The judge of a row has the same index in kGeometryJudges. The
// judges load sectors into the buffer w, each read replacing the last, so checks must follow their
// own read. An answer of 0 means nothing was recognised.
const GeometryRow kFdGeometryTbl[17] = {
    {{8, 0, 8, 1, 0, 1, 16, 0, 16}},        {{12, 12, 12, 1, 1, 1, 16, 16, 16}},
    {{5, 13, 13, 0, 1, 1, 26, 26, 26}},     {{12, 12, 12, 1, 1, 3, 16, 16, 5}},
    {{5, 13, 13, 0, 1, 3, 26, 26, 8}},      {{12, 12, 12, 2, 2, 2, 9, 9, 9}},
    {{12, 12, 12, 2, 2, 2, 8, 8, 8}},       {{13, 13, 13, 3, 3, 3, 8, 8, 8}},
    {{13, 13, 13, 2, 2, 2, 8, 8, 8}},       {{13, 13, 13, 2, 2, 2, 15, 15, 15}},
    {{4, 12, 12, 0, 1, 1, 16, 16, 16}},     {{12, 12, 12, 3, 3, 3, 5, 5, 5}},
    {{14, 14, 14, 1, 1, 1, 16, 16, 16}},    {{0, 0, 0, 1, 0, 1, 9, 0, 9}},
    {{0, 12, 12, 0, 2, 2, 0, 9, 9}},        {{14, 14, 0, 3, 3, 0, 5, 5, 0}},
    {{28, 28, 28, 2, 2, 2, 18, 18, 18}},
};

namespace {

// Uses the d and w of the judge around it; arguments run head, cylinder, sector. A failed read
// ends the whole judge with 0, so later checks are not tried.
#define RD(z, h, c, s) \
  if (!judge_read(d, z, w, h, c, s, 1)) return 0
// Evaluates the check once and leaves the judge with its answer unless that is 0.
#define TRY(expr)              \
  if (int16_t a_ = (expr)) return a_

int16_t judgeGeo0(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w, JudgeResult*) {
  RD(z0, 0, 0, 1);
  TRY(chkRupoLabel(d, w, z0));
  return chkWordbankDoc(d, w, z0);
}

int16_t judgeGeo1(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm z2, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 1);
  // The reverse of judgeGeo0's order: a sector that passes both checks gets the Wordbank answer
  // here and the Rupo answer there.
  TRY(chkWordbankDoc(d, w, z0));
  TRY(chkRupoLabel(d, w, z0));
  TRY(chkToswordLabel(d, w, z0));
  for (int16_t s = 1; s <= 26; ++s) {
    RD(z0, 0, 1, s);
    TRY(chkMini5RootDir(d, w, z2));
  }
  RD(z2, 0, 40, 14);
  return chkN88Fat(d, w, z2, r);
}

int16_t judgeGeo2(int16_t d, FdDiskParm z0, FdDiskParm z1, FdDiskParm z2, uint8_t* w,
                  JudgeResult* r) {
  RD(z1, 1, 0, 1);
  TRY(chkJisIbmLabel(d, w, z2));
  RD(z2, 0, 1, 1);
  TRY(chkToswordJwLabel(d, w, z2));
  TRY(chkWordpalDoc(d, w, z2, r));
  TRY(chkLanplanId(d, w, z2));
  FdDiskParm zs[3] = {z0, z1, z2};
  TRY(chkBusinessBungo(d, w, zs, r));
  TRY(chkReraridId(d, w, z0));
  // All three checks run on a sector before the next is read, so a match in sector 8 wins over any
  // match in sector 9, whichever check finds it.
  for (int16_t s = 8; s <= 26; ++s) {
    RD(z0, 0, 0, s);
    TRY(chkLanplanExtent(d, z2, w));
    TRY(chkLanfileLabel(d, w, z0));
    TRY(chkBusinessBungoLabel(d, w, z0, r));
  }
  // Reached only when none of sectors 8 to 26 matched, so the labels above take precedence.
  TRY(chkIbmLabel(d, w, z0));
  RD(z2, 0, 35, 24);
  return chkN88Fat(d, w, z2, r);
}

int16_t judgeGeo3(int16_t d, FdDiskParm z0, FdDiskParm z1, FdDiskParm z2, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 4);
  TRY(chkOasysLabel(d, w, z0, r));
  RD(z0, 0, 0, 10);
  TRY(chkOasysLabel(d, w, z0, r));
  RD(z2, 0, 1, 1);
  FdDiskParm zs[3] = {z0, z1, z2};
  // Kept instead of returned at once because 15 and 18 are provisional: sector 7 of cylinder 0 may
  // give a better answer, and if it gives none, first stands.
  int16_t first = chkBusinessBungo(d, w, zs, r);
  if (first == 15 || first == 18) {
    RD(z0, 0, 0, 7);
    TRY(chkBusinessBungo(d, w, zs, r));
  }
  return first;
}

int16_t judgeGeo4(int16_t d, FdDiskParm z0, FdDiskParm z1, FdDiskParm, uint8_t* w,
                  JudgeResult* r) {
  FdIoCtl ctl;
  // A probe of zone 1: the drive is closed again at once, and only the result and ctl.ioMode are
  // used.
  int16_t o = Open(&ctl, d, z1.media, z1.sizeCode, z1.sectorsPerTrack, 0);
  if (o == 0) Close(&ctl);
  if (o != 0) {
    if (o == 1) Ctx().judgeErr = 26;
    return 0;
  }
  // This mode alone decides type 10, before any sector is read.
  if ((ctl.ioMode & 0xFF) >= 10) {
    JudgeResult& row = r[FindJudgeRow(10, r)];
    row.subType = 1;
    row.medium = 3;
    return 10;
  }
  RD(z0, 0, 0, 4);
  TRY(chkOasysLabel(d, w, z0, r));
  RD(z0, 0, 0, 10);
  return chkOasysLabel(d, w, z0, r);
}

int16_t judgeGeo5(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 8);
  TRY(chkMini5Dir(d, w, z0, r));
  TRY(chkMini7Dir(d, w, z0, r));
  TRY(chkShoinDir(d, w, z0));
  TRY(chkU1proDic(d, w, z0, r));
  // Sector 8 held the root directory of a 9-sector DOS disk (1 boot sector and 2 FATs of 3 come
  // first). The FAT check waits until last, so a word processor's disk that also has a DOS FAT
  // gets its own type.
  RD(z0, 0, 0, 1);
  TRY(chkSanwordId(d, w, z0));
  TRY(chkTosword3000(d, w, z0));
  RD(z0, 0, 0, 2);
  return chkDosFat(d, w, z0, r);
}

int16_t judgeGeo6(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 2);
  // The FAT check is only a gate here: its value is dropped and the directory in sector 6 chooses
  // between 55 and 42.
  if (chkDosFat(d, w, z0, r) == 0) return 0;
  RD(z0, 0, 0, 6);
  return chkCasioRootDir(d, w, z0) ? 55 : 42;
}

int16_t judgeGeo7(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 2);
  // Without a DOS FAT only the Canoword check remains; with one, the directory checks run and 42
  // is the answer when none matches.
  if (chkDosFat(d, w, z0, r) == 0) {
    RD(z0, 0, 0, 1);
    return chkCanowordId(d, w, z0, r);
  }
  RD(z0, 0, 0, 6);
  TRY(chkBungoJxDir(d, w, z0, r));
  TRY(chkMini5Dir(d, w, z0, r));
  TRY(chkMini7Dir(d, w, z0, r));
  // These two count as yes or no, because the type number depends on the geometry: a Casio
  // directory is 54 here, 55 in judgeGeo6 and 62 in judge144.
  if (chkShoinDir(d, w, z0)) return 52;
  if (chkCasioRootDir(d, w, z0)) return 54;
  return 42;
}

int16_t judgeGeo8(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 2);
  return chkDosFat(d, w, z0, r);
}

int16_t judgeGeo9(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                  JudgeResult* r) {
  RD(z0, 0, 0, 1);
  TRY(chkSanwordId(d, w, z0));
  RD(z0, 0, 0, 2);
  TRY(chkSanwordFat(d, w, z0));
  // Sector 1 is read again because w now holds sector 2; the Sanword checks on both sectors must
  // come before the Rupo one.
  RD(z0, 0, 0, 1);
  TRY(chkRupoLabel(d, w, z0));
  TRY(chkTosword3000(d, w, z0));
  RD(z0, 0, 0, 2);
  return chkDosFat48(d, w, z0, r);
}

int16_t judgeGeo10(int16_t d, FdDiskParm, FdDiskParm, FdDiskParm z2, uint8_t* w,
                   JudgeResult* r) {
  RD(z2, 0, 1, 1);
  TRY(chkWordpalDoc(d, w, z2, r));
  FdDiskParm local[3];
  std::memset(local, 0, sizeof local);
  // The system check gets zeroed zones, not those of the disk, and only its result 1 counts as
  // type 21.
  return chkShoinSystem(d, local) == 1 ? 21 : 0;
}

int16_t judgeGeo11(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                   JudgeResult* r) {
  RD(z0, 0, 0, 1);
  return chkCanowordId(d, w, z0, r);
}

int16_t judgeGeo12(int16_t d, FdDiskParm, FdDiskParm, FdDiskParm z2, uint8_t* w,
                   JudgeResult* r) {
  RD(z2, 0, 18, 14);
  return chkN88Fat(d, w, z2, r);
}

int16_t judgeGeo13(int16_t d, FdDiskParm, FdDiskParm, FdDiskParm z2, uint8_t* w, JudgeResult*) {
  RD(z2, 0, 0, 1);
  return chkWordbankDoc(d, w, z2);
}

int16_t judgeGeo14(int16_t d, FdDiskParm, FdDiskParm, FdDiskParm z2, uint8_t* w, JudgeResult*) {
  // Zone 0 has no sectors in this geometry, so the first readable track is on cylinder 1.
  RD(z2, 0, 1, 1);
  return chkWordbankDoc(d, w, z2);
}

int16_t judgeGeo15(int16_t d, FdDiskParm z0, FdDiskParm, FdDiskParm, uint8_t* w,
                   JudgeResult* r) {
  RD(z0, 0, 0, 1);
  return chkCanowordId(d, w, z0, r);
}

#undef RD
#undef TRY

}  // namespace

// Indexed like kFdGeometryTbl, so a new or moved row needs the same change here. The last row,
// 28/2/18, has no entry; judge144 handles that format.
const GeometryJudge kGeometryJudges[16] = {
    judgeGeo0, judgeGeo1, judgeGeo2,  judgeGeo3,  judgeGeo4,  judgeGeo5,  judgeGeo6,  judgeGeo7,
    judgeGeo8, judgeGeo9, judgeGeo10, judgeGeo11, judgeGeo12, judgeGeo13, judgeGeo14, judgeGeo15};

int16_t judge144(int16_t d, FdDiskParm z1, JudgeResult* r) {
  uint8_t b[512];
  std::memset(b, 0, sizeof b);
  uint8_t dir[1024];
  // Head 1, sector 2 is logical sector 19, where the root directory of a 1.44 MB DOS disk starts:
  // 1 boot sector and 2 FATs of 9. The names tested next are 8+3 directory names padded with
  // blanks, and both must be present.
  if (!judge_read(d, z1, dir, 1, 0, 2, 1)) return 0;
  if (fd_access("UX4FILE FWS", dir, 2) == 0 && fd_access("UX4DIC  DIC", dir, 2) == 0) {
    JudgeResult& row = r[FindJudgeRow(58, r)];
    row.medium = 3;
    row.subType = 2;
    return 58;
  }
  if (chkCasioRootDir(d, dir, z1)) return 62;
  FdIoCtl ctl;
  if (Open(&ctl, d, 28, 2, 18, 1) != 0) return 0;
  Io(&ctl, kFdcRead, 1, 1, b);
  // Sectors count from 0 here, so sector 1 is the start of the first FAT; F0 FF FF is how it
  // begins on a 1.44 MB DOS disk. The directory checks above come first, or their disks could end
  // as plain type 42.
  if (b[0] == 0xF0 && b[1] == 0xFF && b[2] == 0xFF) {
    Close(&ctl);
    r[FindJudgeRow(42, r)].medium = 19;
    return 42;
  }
  Io(&ctl, kFdcRead, 2, 1, b);
  // "BD" is the signature of the HFS master directory block, 1024 bytes into the volume, hence
  // sector 2.
  if (b[0] == 0x42 && b[1] == 0x44) {
    Close(&ctl);
    r[FindJudgeRow(59, r)].medium = 3;
    return 59;
  }
  Close(&ctl);
  return 0;
}

}  // namespace judgekit
