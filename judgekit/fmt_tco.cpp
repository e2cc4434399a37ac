// The TCO writer: a FAT12 diskette with a small fixed tree (FILENAME.CSO, ROOTDIR0.CSO holding
// SUBDFILE.CSO) in one of three geometries.
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Unlike a full entry writer this leaves the other bytes of the slot alone, so the caller's buffer
// must be zeroed. Time and date stay 0.
void Entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint16_t cluster,
           uint32_t size) {
  std::memcpy(b.data() + at, name11, 11);
  b[at + 11] = attr;
  Put16(b, at + 26, cluster);
  for (int i = 0; i < 4; ++i) b[at + 28 + i] = static_cast<uint8_t>(size >> (8 * i));
}

struct TcoRow {
  FmtZone zone;  // lastCyl holds the number of cylinders
  // rootFirst is the zero-based sector after the boot sector and both FATs, 1 + 2 * spf: 5 or 19.
  // subC, subH and subR must name the first sector of dirCluster. In the first row the root takes
  // sectors 5-10, so cluster 2 is sector 11 and cluster 5 is sector 14, which is cylinder 0, head
  // 1, sector 7.
  int16_t spf, rootFirst, zeroed, subC, subH, subR, total;
  uint16_t bytesPerSector;
  uint8_t spc;
  uint16_t rootEntries, totalSectors;
  uint8_t media;
  uint8_t fat[17];
  uint16_t dirCluster, subFileCluster;
};

const TcoRow kRows[3] = {
    {{77, 3, 8, 1, 13, {0xE5, 0xE5}}, 2, 5, 11, 0, 1, 7, 90, 1024, 1, 192, 1232, 0xFE,
     {0xFE, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 5, 6},
    {{80, 2, 8, 1, 12, {0xE5, 0xE5}}, 2, 5, 17, 1, 0, 3, 99, 512, 2, 112, 1280, 0xFB,
     {0xFB, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 5, 6},
    {{80, 2, 18, 1, 28, {0xE5, 0xE5}}, 9, 19, 14, 1, 0, 4, 103, 512, 1, 224, 2880, 0xF0,
     {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0x05, 0x60, 0x00, 0x07, 0xF0, 0xFF, 0xFF, 0xAF, 0x00,
      0xFF, 0x0F},
     8, 9},
};

}  // namespace

int16_t WriteTco(int16_t drive, int16_t density, int16_t) {
  // Must come before kRows is indexed; a bad density leaves the diskette untouched.
  if (density < 0 || density > 2) return 1;
  const TcoRow& t = kRows[density];
  FmtZone z = t.zone;
  // TrackLoop includes its last cylinder, so the count is turned into an index, 77 into 76, in a
  // copy of the constant row.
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
  Bytes boot(bytes, 0);
  // On x86 these bytes are a jump to itself and a NOP, so a machine started from the diskette just
  // loops.
  boot[0] = 0xEB;
  boot[1] = 0xFE;
  boot[2] = 0x90;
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
  Bytes fat(bytes, 0);
  // Copies all 17 bytes; rows with shorter chains end in zeros, which mean free clusters. In the
  // third row 2 to 7 form one chain, 8 is the directory, and 9 leads to 10.
  std::memcpy(fat.data(), t.fat, sizeof t.fat);
  // Each zero sector is followed by a meter step.
  auto zeroAt = [&](int16_t lsn) -> int16_t {
    if (w.Write(lsn, zero) != 0) return 2;
    return fmtMeterAdd(step++);
  };
  for (int copy = 0; copy < 2; ++copy) {
    const int16_t first = w.Lsn(0, 0, static_cast<int16_t>(2 + copy * t.spf));
    if (w.Write(first, fat) != 0) return 2;
    for (int16_t k = 1; k < t.spf; ++k)
      if ((r = zeroAt(static_cast<int16_t>(first + k))) != 0) return r;
  }
  // Has to run before the root and the subdirectory are written, as the range includes the root's
  // first sector and, in the first two rows, the subdirectory too.
  for (int16_t k = 0; k < t.zeroed; ++k)
    if ((r = zeroAt(static_cast<int16_t>(t.rootFirst + k))) != 0) return r;
  Bytes root(bytes, 0);
  // 3072 bytes fill the chain from cluster 2 up to dirCluster: three clusters of 1024 bytes or six
  // of 512.
  Entry(root, 0, "FILENAMECSO", 0x20, 2, 3072);
  Entry(root, 32, "ROOTDIR0CSO", 0x10, t.dirCluster, 0);
  if (w.Write(t.rootFirst, root) != 0) return 2;
  Bytes sub(bytes, 0);
  Entry(sub, 0, ".          ", 0x10, t.dirCluster, 0);
  Entry(sub, 32, "..         ", 0x10, 0, 0);
  Entry(sub, 64, "SUBDFILECSO", 0x20, t.subFileCluster, 1024);
  if (w.Write(w.Lsn(t.subC, t.subH, t.subR), sub) != 0) return 2;
  return fmtMeterAdd(static_cast<int16_t>(t.total - 1));
}

}  // namespace judgekit::fmt
