// The TNT writers: the MINI FAT12 diskette (2HD and 2DD) with its MINI5 directory, and the
// ROOT.DIR 2DD diskette of 256-byte sectors.
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

// Stores v low byte first, as FAT structures expect; b must already hold at + 2 bytes.
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Clears the 32 bytes first, so time, date and size read as zero even where the sector held the
// 0xE5 pattern. name11 must supply 11 characters already padded with spaces, since exactly that
// many are copied.
void Entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint16_t cluster) {
  std::memset(b.data() + at, 0, 32);
  std::memcpy(b.data() + at, name11, 11);
  b[at + 11] = attr;
  Put16(b, at + 26, cluster);
}
// Sectors of empty entries: 0x00 then 31 bytes of 0xE5, from entry `from` on.
void EmptyEntries(Bytes& b, size_t from) {
  for (size_t at = from * 32; at + 32 <= b.size(); at += 32) {
    b[at] = 0;
    std::memset(b.data() + at + 1, 0xE5, 31);
  }
}

// Geometry and layout of one MINI kind. Sector numbers count from 0 over the whole disk: rootFirst
// is the boot sector plus two FAT copies of spf sectors (1 + 2 * 3 = 7 for 2DD), toCluster2 is the
// length of the root directory (112 entries * 32 / 512 = 7), and filled adds one cluster of spc
// sectors to that (7 + 2 = 9).
struct MiniRow {
  FmtZone zone;  // lastCyl holds the number of cylinders
  int16_t spf, rootFirst, toCluster2, filled, total;
  const char* oem;
  uint16_t bytesPerSector;
  uint8_t spc;
  uint16_t rootEntries, totalSectors;
  uint8_t media;
};
const MiniRow kMini[2] = {
    {{77, 3, 8, 1, 13, {0xE5, 0xE5}}, 2, 5, 6, 7, 88, "MINI2.00", 1024, 1, 192, 1232, 0xFE},
    {{80, 2, 9, 1, 12, {0xE5, 0xE5}}, 3, 7, 7, 9, 94, "MINI1.00", 512, 2, 112, 1440, 0xF9},
};

int16_t WriteMini(int16_t drive, int16_t variant) {
  const MiniRow& t = kMini[variant ? 1 : 0];
  FmtZone z = t.zone;
  z.lastCyl = static_cast<int16_t>(t.zone.lastCyl - 1);
  fmtMeterStart(t.total);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;
  const size_t bytes = static_cast<size_t>(w.SectorBytes());
  step = static_cast<int16_t>(t.zone.lastCyl - 1);
  const Bytes zero(bytes, 0);
  Bytes fat(bytes, 0);
  // As packed 12-bit entries these are 0xF00 | media, 0xFFF and 0xFFF: the two reserved entries,
  // then cluster 2 as a chain of one cluster, which holds the MINI5 directory written below.
  const uint8_t fatStart[5] = {t.media, 0xFF, 0xFF, 0xFF, 0x0F};
  std::memcpy(fat.data(), fatStart, sizeof fatStart);
  for (int copy = 0; copy < 2; ++copy) {
    const int16_t first = w.Lsn(0, 0, static_cast<int16_t>(2 + copy * t.spf));
    if (w.Write(first, fat) != 0) return 2;
    for (int16_t k = 1; k < t.spf; ++k) {
      if (w.Write(static_cast<int16_t>(first + k), zero) != 0) return 2;
      if (fmtMeterAdd(step++) != 0) return kCancelled;
    }
  }
  Bytes boot(bytes, 0);
  // The two-byte jump leads back to itself, so a machine started from this disk just loops here.
  boot[0] = 0xEB;
  boot[1] = 0xFE;
  boot[2] = 0x90;
  std::memcpy(boot.data() + 3, t.oem, 8);
  Put16(boot, 11, t.bytesPerSector);
  boot[13] = t.spc;
  Put16(boot, 14, 1);
  boot[16] = 2;
  Put16(boot, 17, t.rootEntries);
  Put16(boot, 19, t.totalSectors);
  boot[21] = t.media;
  Put16(boot, 22, static_cast<uint16_t>(t.spf));
  Put16(boot, 24, static_cast<uint16_t>(t.zone.spt));
  Put16(boot, 26, 2);
  if (w.Write(w.Lsn(0, 0, 1), boot) != 0) return 2;
  Bytes empty(bytes, 0);
  EmptyEntries(empty, 0);
  for (int16_t k = 0; k < t.filled; ++k) {
    if (w.Write(static_cast<int16_t>(t.rootFirst + k), empty) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
  }
  // Replaces the first of the empty root sectors written above, so this has to come after that
  // loop.
  Bytes root = empty;
  Entry(root, 0, "MINI5      ", 0x10, 2);
  if (w.Write(t.rootFirst, root) != 0) return 2;
  Bytes dir = empty;
  Entry(dir, 0, ".          ", 0x10, 2);
  Entry(dir, 32, "..         ", 0x10, 0);
  const char* names[5] = {"ROOT    DIR", "PIC     DIR", "PHONE   DIR", "BUN     DIR", "CARD4   DIR"};
  // The files start at offset 64, behind "." and "..". Cluster 0 and size 0 mark them as empty, so
  // the FAT needs no chains for them.
  for (int k = 0; k < 5; ++k) Entry(dir, 64 + 32 * static_cast<size_t>(k), names[k], 0x00, 0);
  if (w.Write(static_cast<int16_t>(t.rootFirst + t.toCluster2), dir) != 0) return 2;
  return fmtMeterAdd(static_cast<int16_t>(t.total - 1));
}

// Both fill members get the same value because the choice already depends on the head passed in.
FmtZone RootDirZone(int16_t c, int16_t h, const void*) {
  uint8_t fill = h == 0 && (c == 1 || c == 2) ? 0xE5 : 0xFF;
  return FmtZone{79, 1, 16, 1, 12, {fill, fill}};
}

int16_t WriteRootDir(int16_t drive) {
  fmtMeterStart(82);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, 79, RootDirZone, nullptr, &step);
  if (r != 0) return r;
  SectorWriter w(drive, RootDirZone(0, 0, nullptr));
  if ((r = w.Open()) != 0) return r;
  Bytes s(256, 0xE5);
  // The first entry is 32 zero bytes with the name from byte 1 on, not byte 0; the rest of the
  // sector stays 0xE5, like the track it lands on.
  std::memset(s.data(), 0, 32);
  std::memcpy(s.data() + 1, "ROOT    DIR", 11);
  if (fmtMeterAdd(step++) != 0) return kCancelled;
  if (w.Write(w.Lsn(1, 0, 1), s) != 0) return 2;
  return fmtMeterAdd(81);
}

}  // namespace

int16_t WriteTnt(int16_t drive, int16_t density, int16_t) {
  switch (density) {
    case 0: return WriteMini(drive, 0);
    case 1: return WriteMini(drive, 1);
    case 2: return WriteRootDir(drive);
    default: return 1;
  }
}

}  // namespace judgekit::fmt
