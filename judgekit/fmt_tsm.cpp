// The TSM writer: a FAT12 diskette with the volume label SHOIN, the root files INDEX, PATTERN,
// TEMP and PRG, and the directories NAME and BANGOU with an INDEX file each. A cancel gives 4.
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/clock.h"
#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Two entries share three bytes, so the nibble of the neighbour is kept. Entry 3 with value 4
// starts at byte 4: its low nibble goes into the upper half of byte 4, which leaves entry 2 alone,
// and the rest into byte 5.
void Fat12(Bytes& fat, int entry, uint16_t value) {
  size_t at = static_cast<size_t>(entry) * 3 / 2;
  if (entry & 1) {
    fat[at] = static_cast<uint8_t>((fat[at] & 0x0F) | (value << 4 & 0xF0));
    fat[at + 1] = static_cast<uint8_t>(value >> 4);
  } else {
    fat[at] = static_cast<uint8_t>(value);
    fat[at + 1] = static_cast<uint8_t>((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
  }
}
// Pads the name with spaces to 11 characters, so callers pass it without padding; it must not be
// longer than that. The time field stays zero.
void Entry(Bytes& b, size_t at, const char* name, uint8_t attr, uint16_t date, uint16_t cluster,
           uint32_t size) {
  std::memset(b.data() + at, 0, 32);
  std::memset(b.data() + at, ' ', 11);
  std::memcpy(b.data() + at, name, std::strlen(name));
  b[at + 11] = attr;
  Put16(b, at + 24, date);
  Put16(b, at + 26, cluster);
  for (int i = 0; i < 4; ++i) b[at + 28 + i] = static_cast<uint8_t>(size >> (8 * i));
}

// The layout of one density. Apart from fat1, fat2 and rootSector, which count from 1 on the first
// track, positions are sector numbers from 0. A cluster n starts at data + (n - 2) * sectors per
// cluster: NAME in cluster 95 is at 11 + 93 = 104 on 2HD and at 14 + 2 * 93 = 200 on 2DD.
struct TsmRow {
  FmtZone zone;
  int16_t cylinders, fillFrom;
  int16_t fat1, fat2;  // sector numbers on c0 h0
  uint8_t media;
  int16_t rootSector, rootSectors, data, nameDir, bangouDir, nameIndex, bangouIndex, indexSectors;
  int16_t total, last;
};
const TsmRow kDd{{79, 2, 9, 1, 12, {0, 0}}, 80, 14, 2, 5, 0xF9, 8, 7, 14, 200, 226, 202, 228, 24, 92, 91};
const TsmRow kHd{{76, 3, 8, 1, 13, {0, 0}}, 77, 8, 2, 4, 0xFE, 6, 6, 11, 104, 117, 105, 118, 12, 88, 87};

// arg must point to a TsmRow. Cylinders below fillFrom are zeroed, which also supplies the FAT
// sectors that WriteTsm does not write itself.
FmtZone TsmZone(int16_t c, int16_t, const void* arg) {
  const TsmRow& t = *static_cast<const TsmRow*>(arg);
  FmtZone z = t.zone;
  uint8_t fill = c < t.fillFrom ? 0x00 : 0xE5;
  z.fill[0] = z.fill[1] = fill;
  return z;
}

}  // namespace

// Packs the day into bits 0 to 4, the month into bits 5 to 8 and the years since 1980 above them.
// Year 15, month 8, day 5 gives 7680 + 256 + 5 = 7941.
uint16_t DosDateToday() {
  sysclock::LocalTime now = sysclock::Now();
  return static_cast<uint16_t>(now.day + 32 * now.month + 512 * (now.year - 1980));
}

// Density 0 selects 2HD and any other value 2DD. A track or open failure returns at once; after
// that, errors and cancels are kept in two flags that make the later stages skip their work, so
// control still reaches the boot sector at the end.
int16_t WriteTsm(int16_t drive, int16_t density, int16_t) {
  const TsmRow& t = density == 0 ? kHd : kDd;
  fmtMeterStart(t.total);
  int16_t counter = 0;
  bool cancelled = false;
  auto step = [&](int16_t k) {
    counter = static_cast<int16_t>(counter + k);
    if (fmtMeterAdd(counter) != 0) cancelled = true;
    return !cancelled;
  };
  for (int16_t c = 0; c < t.cylinders && !cancelled; ++c) {
    for (int16_t h = 0; h < 2; ++h)
      if (fmtTrackRetry(drive, h, c, TsmZone(c, h, &t)) != 0) return 2;
    step(1);
  }
  SectorWriter w(drive, TsmZone(0, 0, &t));
  int16_t r = w.Open();
  if (r != 0) return r;
  const size_t bytes = static_cast<size_t>(w.SectorBytes());
  const uint16_t date = DosDateToday();
  bool failed = false;
  auto put = [&](int16_t lsn, const Bytes& data) {
    if (!failed && w.Write(lsn, data) != 0) failed = true;
    return !failed;
  };
  auto going = [&] { return !failed && !cancelled; };
  if (going()) {
    Bytes fat(bytes, 0);
    Fat12(fat, 0, static_cast<uint16_t>(0xF00 | t.media));
    Fat12(fat, 1, 0xFFF);
    // Chains clusters of 1024 bytes in ascending order, closed at the last cluster of each file.
    // PATTERN, for example, has 16384 bytes and runs from 3 to 18. These limits must match the
    // start clusters and sizes in the directory entries below.
    for (int n = 2; n <= 120; ++n) {
      bool end = n == 2 || n == 18 || n == 44 || n == 94 || n == 95 || n == 107 || n == 108 || n == 120;
      Fat12(fat, n, end ? 0xFFF : static_cast<uint16_t>(n + 1));
    }
    put(w.Lsn(0, 0, t.fat1), fat) && put(w.Lsn(0, 0, t.fat2), fat);
  }
  if (going()) step(3);
  if (going()) {
    Bytes empty(bytes, 0xE5);
    for (size_t at = 0; at < bytes; at += 32) empty[at] = 0;
    const int16_t root = w.Lsn(0, 0, t.rootSector);
    // Starts at 1 because the first root sector is written separately, with the entries in it.
    for (int16_t k = 1; k < t.rootSectors && going(); ++k) put(static_cast<int16_t>(root + k), empty);
    Bytes first = empty;
    Entry(first, 0, "SHOIN", 0x08, date, 0, 0);
    Entry(first, 32, "INDEX", 0x00, date, 2, 512);
    Entry(first, 64, "PATTERN", 0x00, date, 3, 16384);
    Entry(first, 96, "TEMP", 0x00, date, 19, 26624);
    Entry(first, 128, "PRG", 0x00, date, 45, 51200);
    Entry(first, 160, "NAME", 0x10, date, 95, 0);
    Entry(first, 192, "BANGOU", 0x10, date, 108, 0);
    if (going()) put(root, first);
  }
  if (going()) step(4);
  if (going()) {
    Bytes index(bytes, 0);
    static const uint8_t kText[20] = {0x3D, 0x71, 0x31, 0x21, 0x4A, 0x38, 0x3D, 0x71, 0x23, 0x46,
                                      0x23, 0x44, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21};
    std::memcpy(index.data(), kText, sizeof kText);
    put(t.data, index);
    for (int d = 0; d < 2 && going(); ++d) {
      Bytes sub(bytes, 0);
      const uint16_t self = d == 0 ? 95 : 108;
      Entry(sub, 0, ".", 0x10, date, self, 0);
      Entry(sub, 32, "..", 0x10, date, 0, 0);
      // The file follows its directory in the next cluster. 12000 bytes are 400 records of 30,
      // within the 12 clusters of its chain.
      Entry(sub, 64, "INDEX", 0x20, date, static_cast<uint16_t>(self + 1), 12000);
      put(d == 0 ? t.nameDir : t.bangouDir, sub);
    }
  }
  if (going()) step(1);
  if (going()) {
    Bytes file(12288, 0);
    char digits[8];
    for (int rec = 0; rec < 400; ++rec) {
      std::snprintf(digits, sizeof digits, "%03d", 100 + rec);
      // The digits sit at bytes 1 to 3 of the record; byte 0 stays zero. The numbers run from 100
      // to 499.
      std::memcpy(file.data() + rec * 30 + 1, digits, 3);
    }
    for (int k = 0; k < 10; ++k) {
      std::snprintf(digits, sizeof digits, "%03d", 483 + k);
      // These ten numbers, 483 to 492, lie behind the 12000 bytes the directory entry declares but
      // still inside the last cluster.
      std::memcpy(file.data() + 12003 + k * 30, digits, 3);
    }
    for (int16_t first : {t.nameIndex, t.bangouIndex})
      for (int16_t k = 0; k < t.indexSectors && going(); ++k)
        put(static_cast<int16_t>(first + k),
            Bytes(file.begin() + static_cast<long>(k * bytes), file.begin() + static_cast<long>((k + 1) * bytes)));
  }
  if (going()) step(4);
  // A cancel outranks a write failure when both happened.
  int16_t result = cancelled ? 4 : failed ? 2 : 0;
  if (result == 0) fmtMeterAdd(t.last);
  // The boot sector goes last whatever came before.
  Bytes boot(bytes, 0xE5);
  if (density == 0) {
    static const uint8_t kBpb[32] = {0xEB, 0x1C, 0x90, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     0x00, 0x04, 0x01, 0x01, 0x00, 0x02, 0xC0, 0x00, 0xD0, 0x04,
                                     0xFE, 0x02, 0x00, 0x08, 0x00, 0x02, 0x00, 0x00, 0x00, 0xEB, 0xFE};
    std::memcpy(boot.data(), kBpb, sizeof kBpb);
  }
  w.Write(0, boot);
  return result;
}

}  // namespace judgekit::fmt
