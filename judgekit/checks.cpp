// The marks word processors leave on their diskettes: label texts, identifiers, directory
// names, EBCDIC data-set labels and FAT media bytes. Each check answers a JudgeType or 0.
#include <cstring>
#include <initializer_list>

#include "judgekit/internal.h"

namespace judgekit {
namespace {

// Compares the text without its terminator. Nothing checks the length of buf, so off plus the text
// length must lie inside it.
bool At(const uint8_t* buf, size_t off, const char* text) {
  return std::memcmp(buf + off, text, std::strlen(text)) == 0;
}
bool AtBytes(const uint8_t* buf, size_t off, const uint8_t* bytes, size_t n) {
  return std::memcmp(buf + off, bytes, n) == 0;
}
// Sector bytes of a zone, bounded to the judge's 1024-byte buffer.
int16_t Bytes(const FdDiskParm& z) {
  // A size code for which SectorBytes gives 0 is treated as 128 bytes, which keeps the scanning
  // loops running.
  int16_t b = SectorBytes(z.sizeCode);
  return b == 0 ? 128 : b;
}
bool Has(const char* name, const uint8_t* buf, const FdDiskParm& z) {
  return fd_access(name, buf, z.sizeCode) == 0;
}
// Results are written into the row that FindJudgeRow picks for the type, so a check can record a
// medium or subtype besides returning its answer.
JudgeResult& RowOf(int16_t t, JudgeResult* r) { return r[FindJudgeRow(t, r)]; }
void Medium35(int16_t answer, const FdDiskParm& z, JudgeResult* r) {
  RowOf(answer, r).medium = DensityClass(z.media) == 0 ? 3 : 2;
}

}  // namespace

// Each label is 12 characters, blanks included, and is compared with bytes 52 to 63 of the sector.
int16_t chkRupoLabel(int16_t, uint8_t* b, FdDiskParm) {
  static const struct { const char* label; int16_t t; } kLabels[] = {
      {"JPDCPL    T ", 1}, {"RSDCRS    T ", 2}, {"RHDCRH   2T ", 3},
      {"RFDCRF   2T ", 4}, {"RCDCRC   2T ", 5}, {"RCDCHD   2T ", 50}};
  for (const auto& l : kLabels)
    if (At(b, 52, l.label)) return l.t;
  return 0;
}

int16_t chkToswordLabel(int16_t, uint8_t* b, FdDiskParm) {
  return At(b, 52, "E2DCYL    T ") ? 6 : 0;
}

int16_t chkToswordJwLabel(int16_t, uint8_t* b, FdDiskParm) {
  // Bytes 53 to 56 are ignored here. The first label of chkRupoLabel passes this test as well, so
  // the answer depends on which check is run first.
  if (b[52] == 'J' && At(b, 57, "L    ")) return 7;
  // chkToswordLabel answers 6 for this same text; only the choice of check tells the two apart.
  return At(b, 52, "E2DCYL    T ") ? 7 : 0;
}

int16_t chkTosword3000(int16_t, uint8_t* b, FdDiskParm) {
  // With three leading zeros, bytes 3 to 5 must not all be zero and byte 3 must not be 'N': 00 00
  // 00 00 01 00 gives 51. Other sectors need both marks below, the second at offset 483, so b must
  // hold at least 484 bytes.
  if (b[0] == 0 && b[1] == 0 && b[2] == 0) {
    bool zero35 = b[3] == 0 && b[4] == 0 && b[5] == 0;
    return !zero35 && b[3] != 'N' ? 51 : 0;
  }
  return b[31] == 'P' && b[483] == 'F' ? 51 : 0;
}

int16_t chkWordpalDoc(int16_t, uint8_t* b, FdDiskParm z, JudgeResult*) {
  if (!At(b, 2, "JWPDOC")) return 0;
  // Media 12 settles the answer before byte 0 is looked at.
  if (z.media == 12) return 27;
  return b[0] == 0x10 ? 24 : b[0] == 0x30 ? 25 : 26;
}

int16_t chkWordbankDoc(int16_t, uint8_t* b, FdDiskParm z) {
  if (!At(b, z.sizeCode == 2 ? 13 : 1, "DOCUMENT")) return 0;
  if (z.sizeCode == 2) return 37;
  return z.sectorsPerTrack == 9 ? 38 : 36;
}

int16_t chkSanwordId(int16_t, uint8_t* b, FdDiskParm z) {
  const bool hd = DensityClass(z.media) == 0;
  // The identifier sits one byte earlier on density class 0 than on the others.
  if (!At(b, hd ? 3 : 4, "SANYOSWP")) return 0;
  return hd ? 35 : 34;
}

int16_t chkSanwordFat(int16_t, uint8_t* b, FdDiskParm z) {
  if (b[0] != 0x02 || b[1] != 0x30) return 0;
  return DensityClass(z.media) == 0 ? 35 : 34;
}

// Byte 0 gives a provisional answer, which the density then keeps or replaces. Byte 0x46 starts as
// 30 and ends as 29 with subtype 2 on class 0, 33 on class 1 and 28 on class 2.
int16_t chkCanowordId(int16_t, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  int16_t first;
  switch (b[0]) {
    case 0x00: case 0x40: first = 28; break;
    case 0x46: first = 30; break;
    case 0x50: first = 32; break;
    case 0x57: first = 31; break;
    case 0xCB: first = 56; break;
    default: first = 0;
  }
  switch (DensityClass(z.media)) {
    case 1:
      return first ? 33 : 0;
    case 0: {
      int16_t answer = first, sub = 0;
      switch (first) {
        case 0: return 0;
        case 28: case 30: answer = 29; sub = 2; break;
        case 31: sub = 3; break;
        case 56: answer = 60; sub = 1; break;
        case 32: sub = 1; break;
      }
      // Only density class 0 records a subtype, and it goes to the row of the final answer, not of
      // the provisional one.
      RowOf(answer, r).subType = sub;
      return answer;
    }
    case 2:
      if (first == 56) return 61;
      if (first == 30) return 28;
      return first;
    default:
      return first;
  }
}

int16_t chkMini5RootDir(int16_t, uint8_t* b, FdDiskParm z) {
  const int16_t size = Bytes(z);
  // Looks at offsets 1, 17, 33 and so on. The second bound keeps the 11-byte compare inside the
  // buffer even when the sector is larger than 1024 bytes.
  for (int16_t at = 1; at < size && at + 11 <= 1024; at += 16)
    if (At(b, at, "ROOT    DIR")) return 11;
  return 0;
}

int16_t chkCasioRootDir(int16_t, uint8_t* b, FdDiskParm) {
  return At(b, 32, "ROOTDIR0CSO") ? 55 : 0;
}

int16_t chkReraridId(int16_t, uint8_t* b, FdDiskParm) {
  static const uint8_t k[8] = {0, 0, 0, 0, 0, 0x37, 0, 1};
  return AtBytes(b, 16, k, 8) ? 39 : 0;
}

int16_t chkU1proDic(int16_t, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  if (!Has("UX4DIC  DIC", b, z)) return 0;
  RowOf(46, r).subType = 2;
  return 46;
}

int16_t chkMini5Dir(int16_t, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  int16_t a = Has("MINI5", b, z) ? 12 : 0;
  Medium35(a, z, r);
  return a;
}

int16_t chkBungoJxDir(int16_t, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  int16_t a = Has("MINI5N", b, z) ? 57 : 0;
  Medium35(a, z, r);
  return a;
}

int16_t chkMini7Dir(int16_t, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  static const char* const kNames[9] = {"DOC", "GRP", "IMG", "IDX", "ADR",
                                        "TIM", "DC2", "DIC", "GAI"};
  // Counting stops at the first missing name, so the order of kNames matters. Four means DOC, GRP,
  // IMG and IDX are present and ADR is not; nine means all are there. Every other count answers 0.
  int n = 0;
  while (n < 9 && Has(kNames[n], b, z)) ++n;
  int16_t a = n == 4 ? 13 : n == 9 ? 14 : 0;
  Medium35(a, z, r);
  return a;
}

int16_t chkShoinDir(int16_t, uint8_t* b, FdDiskParm z) {
  // All six names are required; one miss rejects the disk.
  for (const char* n : {"INDEX", "PATTERN", "TEMP", "PRG", "NAME", "BANGOU"})
    if (!Has(n, b, z)) return 0;
  return 23;
}

int16_t chkDosFat(int16_t drive, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  if ((b[0] & 0xF0) != 0xF0 || b[1] != 0xFF || b[2] != 0xFF) return 0;
  int16_t medium;
  // These three bytes fix the medium whatever the density. Other bytes need the geometry, and on
  // density class 0 the size code alone decides.
  if (b[0] == 0xF0)
    medium = 19;
  else if (b[0] == 0xFE)
    medium = 16;
  else if (b[0] == 0xF9)
    medium = 18;
  else if (DensityClass(z.media) == 0) {
    if (z.sizeCode == 2)
      medium = 15;
    else if (z.sizeCode == 3)
      medium = 16;
    else
      return 0;
  } else if (b[0] == 0xFB) {
    // This read replaces the FAT sector in b with sector 6, where the Casio root directory is
    // looked for. A hit returns 55 before any medium is recorded.
    if (!judge_read(drive, z, b, 0, 0, 6, 1)) return 0;
    if (chkCasioRootDir(drive, b, z)) return 55;
    medium = 17;
  } else {
    return 0;
  }
  RowOf(42, r).medium = medium;
  return 42;
}

int16_t chkDosFat48(int16_t drive, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  // Any nonzero answer passes, 55 included. An answer of 42 has already set the medium of row 42;
  // the medium for row 48 is worked out afresh below from density, size code and sectors per
  // track.
  if (chkDosFat(drive, b, z, r) == 0) return 0;
  int16_t medium;
  if (DensityClass(z.media) == 0) {
    if (z.sizeCode == 2)
      medium = 15;
    else if (z.sizeCode == 3)
      medium = 16;
    else
      return 0;
  } else if (z.sectorsPerTrack == 9) {
    medium = 18;
  } else if (z.sectorsPerTrack == 8) {
    medium = 17;
  } else {
    return 0;
  }
  RowOf(48, r).medium = medium;
  return 48;
}

int16_t chkN88Fat(int16_t, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  if (b[0] != 0xFE && b[0] != 0xFF) return 0;
  int16_t medium;
  // The numbers are not carried over one to one: media 12 records medium 13, and media 13 records
  // medium 12.
  switch (z.media) {
    case 14: medium = 14; break;
    case 12: medium = 13; break;
    case 13: medium = 12; break;
    default: return 0;
  }
  RowOf(43, r).medium = medium;
  return 43;
}

int16_t chkIbmLabel(int16_t, uint8_t* b, FdDiskParm) {
  static const uint8_t kDr1[3] = {0xC4, 0xD9, 0xF1};
  // Tested before kDr1, so a sector that starts with 'D' answers 49 whatever the three bytes after
  // it are.
  if (At(b, 1, "DR1") || b[0] == 'D') return 49;
  return AtBytes(b, 1, kDr1, 3) ? 44 : 0;
}

int16_t chkJisIbmLabel(int16_t, uint8_t* b, FdDiskParm) {
  return At(b, 1, "DR1") || b[0] == 'D' ? 49 : 0;
}

int16_t chkLanfileLabel(int16_t, uint8_t* b, FdDiskParm) {
  static const uint8_t k[7] = {0xE2, 0xE8, 0xE2, 0x7C, 0xC4, 0xC9, 0xD9};
  return AtBytes(b, 5, k, 7) ? 41 : 0;
}

int16_t chkLanplanId(int16_t, uint8_t* b, FdDiskParm) {
  static const uint8_t k[5] = {0x7C, 0xD7, 0xD3, 0xC1, 0xD5};
  return AtBytes(b, 0, k, 5) ? 40 : 0;
}

namespace {
// Takes the low half of each byte as a digit: F1 F2 gives 12. A blank, 0x40, counts as 0, so F7 40
// gives 70. A low half above 9 ends the number, keeping the digits read so far.
int16_t EbcdicNumber(const uint8_t* p, int n) {
  int16_t v = 0;
  for (int i = 0; i < n; ++i) {
    int d = p[i] & 0x0F;
    if (d > 9) break;
    v = static_cast<int16_t>(v * 10 + d);
  }
  return v;
}
}  // namespace

int16_t chkLanplanExtent(int16_t drive, FdDiskParm z, uint8_t* b) {
  if (b[0] == 0xC4) return 0;
  const int16_t cyl = EbcdicNumber(b + 28, 2), head = EbcdicNumber(b + 30, 1),
                sec = EbcdicNumber(b + 31, 2);
  // Follows the extent only if it lies on cylinders 1 to 76, heads 0 to 1 and sectors 1 to 26;
  // anything else is no match and causes no read.
  if (cyl < 1 || cyl > 76 || head > 1 || sec < 1 || sec > 26) return 0;
  // Sized by the zone, so a zone of larger sectors cannot overrun it.
  uint8_t local[1024];
  if (SectorBytes(z.sizeCode) == 0) return 0;
  // The extent's first sector goes to local, so the caller still has the label in b afterwards.
  if (!judge_read(drive, z, local, head, cyl, sec, 1)) return 0;
  return chkLanplanId(drive, local, z);
}

namespace {
// Ties three bytes of the label sector to the answer and subtype they stand for.
struct OasysModel {
  uint8_t b[3];
  int16_t answer, subType;
};
// The first matching row wins, and the last row doubles as the default in chkOasysLabel. Add rows
// before it, and change the size, the index 39 there and the count in OasysModelsForTests
// together.
const OasysModel kOasysModels[40] = {
    {{0x82, 0xD5, 0xC9}, 8, 2},  {{0xD8, 0xD5, 0xC9}, 8, 2},  {{0xD1, 0xD5, 0xC9}, 8, 2},
    {{0xE7, 0xD5, 0xC9}, 8, 2},  {{0xC7, 0xD5, 0xD3}, 8, 4},  {{0xE6, 0xD5, 0xC9}, 8, 5},
    {{0xD4, 0xD5, 0xC2}, 8, 6},  {{0xD4, 0xD5, 0xC4}, 8, 6},  {{0xD4, 0xD5, 0xC9}, 8, 6},
    {{0xD4, 0xD5, 0xD2}, 8, 6},  {{0xC8, 0xD5, 0xC2}, 8, 7},  {{0xC8, 0xD5, 0xC8}, 8, 7},
    {{0xC8, 0xD5, 0xD3}, 8, 7},  {{0xD2, 0xD5, 0xD3}, 8, 7},  {{0xC6, 0xD5, 0xC1}, 8, 8},
    {{0xC6, 0xD5, 0xC9}, 8, 8},  {{0xC6, 0xD5, 0xD2}, 8, 8},  {{0xC5, 0xD5, 0xC1}, 8, 9},
    {{0xC5, 0xD5, 0xC9}, 8, 9},  {{0xC5, 0xD5, 0xD2}, 8, 9},  {{0xD7, 0xD5, 0xC9}, 8, 10},
    {{0xD7, 0xD5, 0xD2}, 8, 10}, {{0xE3, 0xD5, 0xC9}, 8, 11}, {{0xE3, 0xD5, 0xD2}, 8, 11},
    {{0xE4, 0xD5, 0xC9}, 8, 11}, {{0xE4, 0xD5, 0xD2}, 8, 11}, {{0x83, 0xD5, 0xC9}, 8, 11},
    {{0x84, 0xD5, 0xC9}, 9, 3},  {{0xD3, 0xC6, 0x40}, 10, 12}, {{0xD3, 0xC7, 0x40}, 10, 12},
    {{0xD3, 0xE2, 0x40}, 10, 13}, {{0x81, 0xE2, 0xC1}, 10, 1}, {{0x81, 0xE2, 0xC2}, 10, 1},
    {{0xA3, 0xE2, 0xC1}, 10, 1}, {{0xA3, 0xD9, 0xC2}, 10, 1}, {{0xA3, 0xD9, 0xC3}, 10, 1},
    {{0xD4, 0xE2, 0xC8}, 10, 1}, {{0xD4, 0xE2, 0xD1}, 10, 1}, {{0xD4, 0xE5, 0xF0}, 10, 1},
    {{0xD4, 0xE5, 0xF1}, 10, 1},
};
}  // namespace

const void* OasysModelsForTests(int* count) {
  *count = 40;
  return kOasysModels;
}

// Searches b at every 16th byte for either mark, then reads sector 7 of track 0 and identifies the
// model from its bytes 37 to 39. The medium is set last, from the answer and the density.
int16_t chkOasysLabel(int16_t drive, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  static const uint8_t kDoc[6] = {0xD6, 0xC1, 0xE2, 0xC4, 0xD6, 0xC3};
  static const uint8_t kHdr[11] = {0xC8, 0xC4, 0xD9, 0xF1, 0x40, 0xD6,
                                   0xC1, 0xE2, 0xC4, 0xD6, 0xC3};
  const int16_t size = Bytes(z);
  int16_t answer = 0;
  for (int16_t at = 0; at < size; at += 16) {
    const bool doc = at + 6 <= 1024 && AtBytes(b, at, kDoc, 6);
    const bool hdr = at + 11 <= 1024 && AtBytes(b, at, kHdr, 11);
    if (!doc && !hdr) continue;
    // The read overwrites the buffer being searched, so the loop goes on through sector 7. Another
    // hit there reads the same sector again.
    if (!judge_read(drive, z, b, 0, 0, 7, 1)) return 0;
    // A label matching no row is taken as the last one: answer 10, subtype 1.
    const OasysModel* m = &kOasysModels[39];
    for (const OasysModel& row : kOasysModels)
      if (AtBytes(b, 37, row.b, 3)) {
        m = &row;
        break;
      }
    answer = m->answer;
    RowOf(answer, r).subType = m->subType;
  }
  if (answer != 0) {
    const bool hd = DensityClass(z.media) == 0;
    // Each answer has its own pair of media numbers: 8 gives 3 or 2, 9 gives 7 or 6, and 10 gives
    // 12 or 13, the first of each pair for density class 0.
    int16_t medium = answer == 8 ? (hd ? 3 : 2) : answer == 9 ? (hd ? 7 : 6) : (hd ? 12 : 13);
    RowOf(answer, r).medium = medium;
  }
  return answer;
}

int16_t chkBusinessBungoLabel(int16_t drive, uint8_t* b, FdDiskParm z, JudgeResult* r) {
  static const uint8_t k[12] = {0xC8, 0xC4, 0xD9, 0xF1, 0x40, 0xE2,
                                0xE8, 0xE2, 0x7B, 0xC4, 0xD6, 0xC3};
  if (!AtBytes(b, 0, k, 12)) return 0;
  // chkBusinessBungo expects sector 7 in b, so it must be read before the call.
  if (!judge_read(drive, z, b, 0, 0, 7, 1)) return 0;
  FdDiskParm zones[3];
  std::memset(zones, 0, sizeof zones);
  zones[0] = z;
  return chkBusinessBungo(drive, b, zones, r);
}

int16_t chkBusinessBungo(int16_t drive, uint8_t* b, FdDiskParm* zones, JudgeResult* r) {
  static const uint8_t k[6] = {0, 0, 0, 0x3C, 0, 0x37};
  if (!AtBytes(b, 16, k, 6)) return 0;
  // Must be taken now, because the next read reuses b.
  const int16_t edit = b[24] == 0x01 ? 2 : 0;
  judge_read(drive, zones[2], b, 0, 1, 1, 1);  // its outcome is not tested
  const int16_t variant = b[30] == 0xF4 ? 0 : b[30] == 0xF6 ? 1 : 2;
  int16_t answer, sub;
  // The density picks the base answer and edit adds 2. On class 0, with b[24] equal to 1 and b[30]
  // equal to 0xF6, the result is 20 with subtype 5; on another density it is 17 with subtype 3.
  // Variants 0 and 2 share a subtype.
  if (DensityClass(zones[0].media) == 0) {
    answer = static_cast<int16_t>(18 + edit);
    sub = variant == 1 ? 5 : 4;
  } else {
    answer = static_cast<int16_t>(15 + edit);
    sub = variant == 1 ? 3 : 2;
  }
  RowOf(answer, r).subType = sub;
  return answer;
}

int16_t chkShoinBitTable(const uint8_t* s) {
  return std::memcmp(s, "#S#H#O#I#N!!#B#I#T!!#T#A#B#L#E", 30) == 0 ? 1 : 0;
}

// Builds a zone from media, size code and sectors per track, in that order in t.
void setZoneGeometry(FdDiskParm* out, const int16_t t[3], int16_t drive) {
  out->first = drive;
  out->media = t[0];
  out->sizeCode = t[1];
  out->sectorsPerTrack = t[2];
  // The sector-number table from offset 8, as in the I/O control block; bytes 8 to 95 only.
  int16_t table[44] = {};
  // Sectors are numbered from 1: with t[2] of 16 the table holds 1 to 16 and then zeros. Counts
  // above 44 are cut to the table's length.
  for (int16_t i = 0; i < t[2] && i < 44; ++i) table[i] = static_cast<int16_t>(i + 1);
  std::memcpy(out->rest, table, sizeof out->rest);
}

void setZoneGeometry3(FdDiskParm out[3], const int16_t t[3][3], int16_t drive) {
  for (int i = 0; i < 3; ++i) setZoneGeometry(&out[i], t[i], drive);
}

// Tries two routes. Finding the bit table on cylinder 11, sector 5 answers 1 at once and leaves
// zones unchanged. Otherwise zones is filled with the three-zone layout, and being able to read
// sector 8 of cylinder 0 is enough. Either way the shared Ctx().shoin buffer is overwritten.
int16_t chkShoinSystem(int16_t drive, FdDiskParm* zones) {
  static const int16_t kBits[3] = {12, 1, 16};
  FdDiskParm z;
  std::memset(&z, 0, sizeof z);
  setZoneGeometry(&z, kBits, drive);
  uint8_t* buf = Ctx().shoin;
  if (judge_read(drive, z, buf, 0, 11, 5, 1) && chkShoinBitTable(buf)) return 1;
  static const int16_t kFm[3] = {0, 0, 16};
  setZoneGeometry(&z, kFm, drive);
  static const int16_t kThree[3][3] = {{0, 0, 16}, {12, 1, 16}, {12, 1, 16}};
  setZoneGeometry3(zones, kThree, drive);
  return judge_read(drive, zones[0], buf, 0, 0, 8, 1) ? 1 : 0;
}

}  // namespace judgekit
