// The TU1 writers: a PC-geometry FAT12 diskette (720 KB or 1.44 MB) with the entry-list file
// UX4FILE.FWS and the allocated files UX4DIC.DIC and GAJ048.GAI.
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
// Spaces may separate pairs but not split one. The digits must be uppercase, and a lone digit at
// the end is ignored.
Bytes Hex(const char* hex) {
  Bytes out;
  auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (const char* p = hex; p[0] && p[1];) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<uint8_t>(v(p[0]) << 4 | v(p[1])));
    p += 2;
  }
  return out;
}
// FAT12: entries packed two in three bytes.
void Fat12(Bytes& fat, int entry, uint16_t value) {
  // Entry 9 starts at byte 13 and, being odd, takes the upper nibble there and the whole of byte
  // 14; the lower nibble belongs to entry 8 and is kept.
  size_t at = static_cast<size_t>(entry) * 3 / 2;
  if (entry & 1) {
    fat[at] = static_cast<uint8_t>((fat[at] & 0x0F) | (value << 4 & 0xF0));
    fat[at + 1] = static_cast<uint8_t>(value >> 4);
  } else {
    fat[at] = static_cast<uint8_t>(value);
    fat[at + 1] = static_cast<uint8_t>((fat[at + 1] & 0xF0) | (value >> 8 & 0x0F));
  }
}
// Builds the first FAT sector, which is enough because the highest cluster used is 36. The
// remaining FAT sectors are zero from formatting.
Bytes Fat(uint8_t media, const int (&files)[3][2]) {
  Bytes fat(512, 0);
  Fat12(fat, 0, static_cast<uint16_t>(0xF00 | media));
  Fat12(fat, 1, 0xFFF);
  for (const auto& f : files)
    for (int c = f[0]; c <= f[1]; ++c) Fat12(fat, c, c == f[1] ? 0xFFF : static_cast<uint16_t>(c + 1));
  return fat;
}
// Does not clear the entry first, so b must be zeroed by the caller. name11 needs 11 characters,
// already padded.
void Entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint16_t time, uint16_t date,
           uint16_t cluster, uint32_t size) {
  std::memcpy(b.data() + at, name11, 11);
  b[at + 11] = attr;
  Put16(b, at + 22, time);
  Put16(b, at + 24, date);
  Put16(b, at + 26, cluster);
  for (int i = 0; i < 4; ++i) b[at + 28 + i] = static_cast<uint8_t>(size >> (8 * i));
}
// The entry list over 13 sectors: 104 slots of 64 bytes; slot 100 is the end mark.
Bytes EntryList(bool numberTail) {
  Bytes list(13 * 512, 0);
  for (int slot = 0; slot < 104; ++slot) {
    // Without the tail, slots 101 to 103 stay zero and slot 100 holds just its two 0xFF bytes.
    if (slot > 100 && !numberTail) continue;
    uint8_t* e = list.data() + slot * 64;
    if (slot == 100 && !numberTail) {
      e[0] = e[1] = 0xFF;
      continue;
    }
    char num[8];
    std::snprintf(num, sizeof num, "%03d", slot);
    std::memcpy(e + 1, num, 3);
    std::memset(e + 4, ' ', 40);
    std::memset(e + 46, ' ', 9);
    // Has to come after the number is copied, because the second 0xFF replaces its first digit.
    if (slot == 100) e[0] = e[1] = 0xFF;
  }
  return list;
}

const char* kNames[3] = {"UX4FILE FWS", "UX4DIC  DIC", "GAJ048  GAI"};
const uint8_t kAttrs[3] = {0x02, 0x00, 0x00};
// The first size is 100 slots of 64 bytes plus the two bytes of the end mark. The cluster ranges
// in both writers follow from these sizes: 6402 bytes take 7 clusters of 1024 on 2DD and 13 of 512
// on 2HD.
const uint32_t kSizes[3] = {6402, 5120, 6120};

// Writes boot sector, both FAT copies and directory, then the entry list at sector 14, where
// cluster 2 begins: 1 boot sector, 2 * 3 of FAT and 7 of root directory. The other two files are
// allocated but not written, so their clusters hold the zeros from formatting.
int16_t WriteTu1Dd(int16_t drive) {
  const FmtZone z{79, 2, 9, 1, 12, {0, 0}};
  fmtMeterStart(87);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;
  Bytes boot(512, 0);
  Bytes b = Hex("5558000235001A172E3030 0002 02 0100 02 7000 A005 F9 0300 0900 0200 00000000");
  std::copy(b.begin(), b.end(), boot.begin());
  static const int kFiles[3][2] = {{2, 8}, {9, 13}, {14, 19}};
  Bytes fat = Fat(0xF9, kFiles);
  sysclock::LocalTime now = sysclock::Now();
  const uint16_t date = static_cast<uint16_t>((now.year - 1980) << 9 | now.month << 5 | now.day);
  Bytes dir(512, 0);
  for (int i = 0; i < 3; ++i)
    Entry(dir, 32 * static_cast<size_t>(i), kNames[i], kAttrs[i], 0, date,
          static_cast<uint16_t>(kFiles[i][0]), kSizes[i]);
  if (w.Write(0, boot) != 0 || w.Write(w.Lsn(0, 0, 2), fat) != 0 ||
      w.Write(w.Lsn(0, 0, 5), fat) != 0 || w.Write(7, dir) != 0)
    return 2;
  if (fmtMeterAdd(79) != 0) return kCancelled;
  // A cancel here still lets the list be written; the result is then the cancel.
  const int16_t cancel = fmtMeterAdd(85);
  Bytes list = EntryList(true);
  for (int16_t k = 0; k < 13; ++k)
    if (w.Write(static_cast<int16_t>(14 + k), Bytes(list.begin() + k * 512, list.begin() + (k + 1) * 512)) != 0)
      return 2;
  if (cancel != 0) return cancel;
  return fmtMeterAdd(86);
}

// Writes the entry list before the system sectors, unlike the 2DD writer. Cluster 2 is at sector
// 33 here, after 1 + 2 * 9 + 14 sectors.
int16_t WriteTu1Hd(int16_t drive) {
  const FmtZone z{79, 2, 18, 1, 28, {0, 0}};
  fmtMeterStart(85);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return 2;
  if (fmtMeterAdd(80) != 0) return kCancelled;
  Bytes list = EntryList(false);
  for (int16_t k = 0; k < 13; ++k)
    if (w.Write(static_cast<int16_t>(33 + k), Bytes(list.begin() + k * 512, list.begin() + (k + 1) * 512)) != 0)
      return 2;
  Bytes boot(512, 0);
  Bytes b = Hex("EB3C90 5558000201006E03 0002 01 0100 02 E000 400B F0 0900 1200 0200 00000000");
  std::copy(b.begin(), b.end(), boot.begin());
  static const int kFiles[3][2] = {{2, 14}, {15, 24}, {25, 36}};
  Bytes fat = Fat(0xF0, kFiles);
  Bytes dir(512, 0);
  // Times and date are constants in this kind, where the 2DD writer takes the current day.
  const uint16_t times[3] = {0x6012, 0x6014, 0x6016};
  for (int i = 0; i < 3; ++i)
    Entry(dir, 32 * static_cast<size_t>(i), kNames[i], kAttrs[i], times[i], 0x1F14,
          static_cast<uint16_t>(kFiles[i][0]), kSizes[i]);
  step = 81;
  // Boot sector, the same FAT twice, nine sectors apart, and the first root sector at 19, directly
  // behind the second copy.
  const std::pair<int16_t, const Bytes*> sectors[4] = {{0, &boot}, {1, &fat}, {10, &fat}, {19, &dir}};
  for (const auto& [lsn, data] : sectors) {
    if (w.Write(lsn, *data) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
  }
  // The signature sector, on the last sector of the disk.
  Bytes sig(512, 0x20);
  std::memcpy(sig.data(), "32B95.08.080051 ", 16);
  // 80 cylinders * 2 heads * 18 sectors make 2880, numbered from 0.
  return w.Write(2879, sig) != 0 ? 2 : 0;
}

}  // namespace

// Density 1 gives the 720 KB kind; any other value gives 1.44 MB, so no density is rejected.
int16_t WriteTu1(int16_t drive, int16_t density, int16_t) {
  return density == 1 ? WriteTu1Dd(drive) : WriteTu1Hd(drive);
}

}  // namespace judgekit::fmt
