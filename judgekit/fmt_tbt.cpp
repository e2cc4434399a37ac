// The TBT directory diskette writer: a 720 KB FAT12 diskette without a BPB, holding ID.SYS and
// ten directories with an ADMIN.DIR each, stamped with today's date and time.
#include <algorithm>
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
// Clears the whole 32-byte slot first, because sectors from EmptyDir hold 0xE5 there. name11 must
// be 11 characters, blank-padded and without a dot, since exactly 11 bytes are copied.
void Entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint16_t time, uint16_t date,
           uint16_t cluster, uint32_t size) {
  std::memset(b.data() + at, 0, 32);
  std::memcpy(b.data() + at, name11, 11);
  b[at + 11] = attr;
  Put16(b, at + 22, time);
  Put16(b, at + 24, date);
  Put16(b, at + 26, cluster);
  for (int i = 0; i < 4; ++i) b[at + 28 + i] = static_cast<uint8_t>(size >> (8 * i));
}
// A zero in byte 0 of a slot marks it as free and ends the listing for a FAT reader, so the 0xE5
// after it is not taken for an entry.
Bytes EmptyDir() {
  Bytes s(512, 0xE5);
  for (size_t i = 0; i < 512; i += 32) s[i] = 0;
  return s;
}

}  // namespace

int16_t WriteTbt(int16_t drive, int16_t, int16_t) {
  const FmtZone z{79, 2, 9, 1, 12, {0xE5, 0xE5}};
  fmtMeterStart(124);
  sysclock::LocalTime now = sysclock::Now();
  // FAT date: day in bits 0-4, month from bit 5, years since 1980 from bit 9. 17 May 2024 gives 17
  // + 160 + 22528 = 22705. The time below keeps seconds halved, so an odd second is rounded down.
  const uint16_t date = static_cast<uint16_t>(now.day + 32 * now.month + 512 * (now.year - 1980));
  const uint16_t time = static_cast<uint16_t>(now.second / 2 + 32 * now.minute + 2048 * now.hour);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;

  const Bytes zero(512, 0), ff(512, 0xFF);
  Bytes fat1(512, 0), fat3(512, 0);
  // Bytes 0-34 make the 12-bit entries 0 to 22. Entry 0 is 0xFF9 and the others 0xFFF, so clusters
  // 2-22 are each a chain of one: ID.SYS in 2, the directories in 3, 5 ... 21 and each ADMIN.DIR
  // in the cluster after its directory.
  fat1[0] = 0xF9;
  std::memset(fat1.data() + 1, 0xFF, 33);
  fat1[34] = 0x0F;
  std::memset(fat3.data() + 59, 0xE5, 512 - 59);
  Bytes root = EmptyDir();
  static const struct {
    const char* name;
    uint8_t attr;
    uint16_t cluster;
    uint32_t size;
  } kRoot[11] = {{"ID      SYS", 0x20, 2, 48}, {"DOC        ", 0x10, 3, 0},
                 {"GRP        ", 0x10, 5, 0},  {"IMG        ", 0x10, 7, 0},
                 {"IDX        ", 0x10, 9, 0},  {"SPD        ", 0x10, 11, 0},
                 {"GAI        ", 0x10, 13, 0}, {"DIC        ", 0x10, 15, 0},
                 {"DC2        ", 0x10, 17, 0}, {"TIM        ", 0x10, 19, 0},
                 {"ADR        ", 0x10, 21, 0}};
  for (size_t i = 0; i < 11; ++i)
    Entry(root, i * 32, kRoot[i].name, kRoot[i].attr, time, date, kRoot[i].cluster, kRoot[i].size);
  Bytes id = EmptyDir();
  static const uint8_t kId[48] = {
      'A', 'U', 'F', '1', '0', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x36, 0x58, 0x41, 0, 0, 0, 0x31, 0x0A, 0x00, 0x30, 0xC8, 0x07, 0x11, 0x07, 0x05, 0x00,
      0x53, 0x23, 0x58, 0x23, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0, 0, 0, 0x1A};
  std::memcpy(id.data(), kId, sizeof kId);
  // self is the directory's own cluster. The ".." entry holds cluster 0, which in FAT stands for
  // the root.
  auto sub = [&](uint16_t self) {
    Bytes s(512, 0);
    Entry(s, 0, ".          ", 0x10, time, date, self, 0);
    Entry(s, 32, "..         ", 0x10, time, date, 0, 0);
    Entry(s, 64, "ADMIN   DIR", 0x20, time, date, static_cast<uint16_t>(self + 1), 80);
    return s;
  };
  struct At {
    int16_t c, h, s;
  };
  std::vector<std::pair<At, Bytes>> list = {
      {{0, 0, 1}, ff},   {{0, 0, 2}, fat1}, {{0, 0, 3}, zero}, {{0, 0, 4}, fat3},
      {{0, 0, 5}, fat1}, {{0, 0, 6}, zero}, {{0, 0, 7}, fat3}, {{0, 0, 8}, root},
      {{0, 0, 9}, EmptyDir()}};
  for (int16_t s = 1; s <= 5; ++s) list.push_back({{0, 1, s}, EmptyDir()});
  // Cluster 2 starts here, after the seven root sectors, and a cluster is two sectors. Sector 7 is
  // not written and keeps the format fill, as the 48 bytes of ID.SYS end in sector 6.
  list.push_back({{0, 1, 6}, id});
  list.push_back({{0, 1, 8}, sub(3)});
  list.push_back({{0, 1, 9}, zero});
  // The other nine directories and their zeroed ADMIN.DIR clusters, in address order.
  const At dirs[9] = {{1, 0, 3}, {1, 0, 7}, {1, 1, 2}, {1, 1, 6}, {2, 0, 1},
                      {2, 0, 5}, {2, 0, 9}, {2, 1, 4}, {2, 1, 8}};
  // Holds the second sector of each directory in dirs and the first sector of all ten ADMIN.DIR
  // clusters. For cluster 5 at {1, 0, 3} these are {1, 0, 4} and, for its ADMIN.DIR in cluster 6,
  // {1, 0, 5}.
  const At zeros[19] = {{1, 0, 1}, {1, 0, 4}, {1, 0, 5}, {1, 0, 8}, {1, 0, 9}, {1, 1, 3}, {1, 1, 4},
                        {1, 1, 7}, {1, 1, 8}, {2, 0, 2}, {2, 0, 3}, {2, 0, 6}, {2, 0, 7}, {2, 1, 1},
                        {2, 1, 2}, {2, 1, 5}, {2, 1, 6}, {2, 1, 9}, {3, 0, 1}};
  std::vector<std::pair<At, Bytes>> rest;
  for (int k = 0; k < 9; ++k) rest.push_back({dirs[k], sub(static_cast<uint16_t>(5 + 2 * k))});
  for (const At& a : zeros) rest.push_back({a, zero});
  // Sectors stay below 16, so keys of different places cannot collide: {1, 0, 9} gives 41 and {1,
  // 1, 2} gives 50.
  auto key = [](const At& a) { return (a.c * 2 + a.h) * 16 + a.s; };
  std::sort(rest.begin(), rest.end(),
            [&](const auto& x, const auto& y) { return key(x.first) < key(y.first); });
  list.insert(list.end(), rest.begin(), rest.end());
  for (const auto& [a, data] : list) {
    // The 45 sectors carry the meter on from 80 to 124.
    if (w.Write(w.Lsn(a.c, a.h, a.s), data) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
  }
  return fmtMeterAdd(124);
}

}  // namespace judgekit::fmt
