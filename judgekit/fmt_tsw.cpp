// The TSW/TWP writer: tracks filled by cylinder, then the system sectors and the empty
// dictionary and work files of the 2HD kind, or the system sectors of the 2DD kind.
#include <cstring>
#include <vector>

#include "common/clock.h"
#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

struct Place {
  int16_t c, h, s;
};

// Reads pairs of uppercase hex digits into b from at on. Spaces may stand between pairs but not
// inside one, and a single digit left at the end is dropped. b must be large enough, as nothing
// checks the length.
void Hex(Bytes& b, size_t at, const char* hex) {
  auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  for (const char* s = hex; s[0] && s[1];) {
    if (*s == ' ') {
      ++s;
      continue;
    }
    b[at++] = static_cast<uint8_t>(v(s[0]) << 4 | v(s[1]));
    s += 2;
  }
}

// Takes 32 bits but stores the low 16, so a size is written with two calls, the second one shifted
// by 16.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// 12-bit entries, entry k for cluster k + 1, each file's clusters chained in ascending order.
void AllocationTable(Bytes& b) {
  // First and last cluster of each file. The first ones must agree with the clusters in Directory,
  // and each range is long enough for its size at 512 bytes per cluster: 1 to 14 hold 7168 bytes
  // for a file of 6768.
  static const int kFiles[][2] = {{1, 14},    {15, 18},   {19, 129}, {130, 137},
                                  {138, 140}, {141, 193}, {194, 194}, {195, 195}};
  for (const auto& f : kFiles)
    for (int c = f[0]; c <= f[1]; ++c) {
      const int k = c - 1;
      const uint32_t v = c == f[1] ? 0xFFF : static_cast<uint32_t>(c + 1);
      // A pair of entries takes three bytes. Cluster 14 is k = 13, so its pair starts at byte 18
      // and, being the odd one, it fills the upper nibble of byte 19 and all of byte 20.
      const size_t at = static_cast<size_t>(k / 2) * 3;
      if (k % 2 == 0) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>((b[at + 1] & 0xF0) | (v >> 8));
      } else {
        b[at + 1] = static_cast<uint8_t>((b[at + 1] & 0x0F) | ((v & 0x0F) << 4));
        b[at + 2] = static_cast<uint8_t>(v >> 4);
      }
    }
}

void Directory(Bytes& b) {
  // The name is given as hex for 16 bytes and followed by four characters of extension, so these
  // entries differ from the usual 8.3 layout up to the date at offset 24.
  struct Entry {
    const char* name;
    const char* ext;
    uint16_t cluster;
    uint32_t size;
  } static const kEntries[] = {
      {"C723C1A3C9A3CAA3C9A3B2A3B4A3A1A1", "GAI$", 1, 6768},
      {"C723C1A3CBA3D5A3D3A3D9A3D5A3D5A3", "LRN$", 15, 2048},
      {"D223D9A3C1A3CBA3D5A3C7A3CFA3A1A1", "RYK$", 19, 56832},
      {"D523D3A3C5A3D2A3C4A3C9A3C3A3A1A1", "DIC$", 130, 4096},
      {"D423D5A3D3A3C8A3C9A3CEA3A1A1A1A1", "COR$", 138, 1536},
      {"C723C1A3C9A3CAA3C9A3B4A3B8A3A1A1", "GAI$", 141, 27072},
      {"CD23C5A3CDA3CFA3D2A3D9A3A1A1A1A1", "MRY$", 194, 512},
      {"C423C1A3D4A3C5A3D4A3C9A3CDA3C5A3", "DTE$", 195, 512},
  };
  const sysclock::LocalTime now = sysclock::Now();
  const uint32_t date = static_cast<uint32_t>(((now.year - 1980) & 0x7F) << 9 | now.month << 5 | now.day);
  for (size_t i = 0; i < 8; ++i) {
    const size_t at = 32 * i;
    Hex(b, at, kEntries[i].name);
    std::memcpy(b.data() + at + 16, kEntries[i].ext, 4);
    Hex(b, at + 20, "00430000");
    Put16(b, at + 24, date);
    Put16(b, at + 26, kEntries[i].cluster);
    Put16(b, at + 28, kEntries[i].size);
    Put16(b, at + 30, kEntries[i].size >> 16);
  }
}

// After four header bytes come the numbers 0 to 83 as 16-bit values, so number 5 is at offset 14.
// The block ends at byte 172 and what lies behind it keeps the base of the sector.
void NumberedBlock(Bytes& b) {
  Hex(b, 0, "55440310");
  for (uint32_t v = 0; v < 84; ++v) Put16(b, 4 + 2 * v, v);
}

struct Sector {
  Place at;
  Bytes data;
};

std::vector<Sector> SystemHd(uint8_t fill) {
  std::vector<Sector> out;
  // The reference points into the vector, so it is good until the next add, which may move the
  // elements. Use each sector before adding another.
  auto add = [&](int16_t c, int16_t h, int16_t s, uint8_t base) -> Bytes& {
    out.push_back({{c, h, s}, Bytes(512, base)});
    return out.back().data;
  };
  Hex(add(0, 0, 1, 0), 0, "EBFE90 53414E594F535750 0002 01 0100 02 E000 6009 F9 0900 0F00 02");
  AllocationTable(add(0, 0, 2, 0));
  Directory(add(0, 1, 5, 0));
  // The second copy lies nine sectors after the first. The other sectors of both copies are not
  // listed here because the cylinder was already filled with zeros.
  AllocationTable(add(0, 0, 11, 0));
  std::memset(add(1, 1, 2, fill).data(), 0, 112);
  Hex(add(1, 1, 3, 0xFF), 0, "474B0310");
  std::memset(add(1, 1, 4, 0).data(), 0xFF, 196);
  Hex(add(1, 1, 7, 0), 0, "0000000030 00F3F3");
  for (int16_t s = 1; s <= 5; ++s) add(5, 1, s, 0xFF);
  NumberedBlock(add(5, 0, 13, 0xFF));
  add(5, 0, 14, 0xFF);
  add(5, 0, 15, 0xFF);
  std::memset(add(7, 1, 1, fill).data(), 0, 448);
  Bytes& marks = add(7, 1, 2, 0);
  // The last record omits its two closing zeros, which the zero base of the sector provides
  // anyway.
  for (size_t k = 0; k < 26; ++k) Hex(marks, 6 * k, k < 25 ? "2100A1A10000" : "2100A1A1");
  const sysclock::LocalTime now = sysclock::Now();
  Bytes& d = add(7, 1, 3, 0);
  Put16(d, 0, static_cast<uint32_t>(now.year));
  d[2] = static_cast<uint8_t>(now.month);
  d[3] = static_cast<uint8_t>(now.day);
  return out;
}

// Collects the 2DD sectors in writing order. The order matters at the end: WriteTsw moves the
// meter for the last six, so a sector added there changes which ones count.
std::vector<Sector> SystemDd(uint8_t fill) {
  std::vector<Sector> out;
  auto add = [&](int16_t c, int16_t h, int16_t s, uint8_t base) -> Bytes& {
    out.push_back({{c, h, s}, Bytes(512, base)});
    return out.back().data;
  };
  // Zeros with the last ten bytes at 0xFF, on sector 1 of head 0 of five cylinders.
  for (int16_t c : {1, 15, 29, 43, 57}) std::memset(add(c, 0, 1, 0).data() + 502, 0xFF, 10);
  auto mark = [&](int16_t c, int16_t h, int16_t s) { add(c, h, s, 0)[0] = 0x03; };
  mark(43, 1, 1);
  // Head 0 starts at sector 2 because sector 1 of cylinder 43 was set by the loop above; sector 1
  // of head 1 is marked separately.
  for (int16_t n = 2; n <= 7; ++n) mark(43, 0, n), mark(43, 1, n);
  mark(43, 0, 8);
  mark(43, 0, 9);
  mark(44, 0, 1);
  for (int16_t c = 48; c <= 52; ++c)
    for (int16_t n = 1; n <= 9; ++n) mark(c, 0, n), mark(c, 1, n);
  for (int16_t s = 1; s <= 4; ++s) mark(53, 0, s);
  // Cylinders 44 and 46 were formatted with zeros and head 0 of cylinder 47 with 0xFF, so the
  // sectors that need the ordinary fill get it back here.
  for (int16_t s = 6; s <= 9; ++s) add(44, 0, s, fill);
  for (int16_t s = 2; s <= 6; ++s) add(46, 1, s, fill);
  add(47, 0, 9, fill);
  // The six sectors the step count covers follow.
  Hex(add(0, 0, 1, 0), 0,
      "5445010153414E594F535750202020000000000000000000000000FFFFFFFF1EB9210E8ED9"
      "558BEC8B460C83F8017727A20E05C7061605FFFFC706140500009A53414E594F5357502D33"
      "34300310031503100315000000000310031500000000000000000310031503100315031003"
      "15031003150000031503100315000003150310031503100315000000000310031503100315");
  Hex(add(44, 1, 1, 0), 0, "0000000030 00F3F3");
  Hex(add(44, 0, 2, 0xFF), 0, "474B0310");
  std::memset(add(44, 0, 3, 0).data(), 0xFF, 196);
  NumberedBlock(add(47, 0, 1, 0xFF));
  std::memset(add(71, 0, 1, 0xFF).data(), 0, 286);
  return out;
}

struct Fills {
  bool hd;
  uint8_t variant;
};

// Sets both fill members for the cylinder at once, so the head is not needed. On 2HD, fill[1]
// changes to the variant's byte at cylinder 7 and fill[0] at cylinder 8. On 2DD, cylinders 44 to
// 46 are zero and cylinder 47 has 0xFF in fill[0]. arg must point to a Fills.
FmtZone TswZone(int16_t c, int16_t h, const void* arg) {
  const Fills& f = *static_cast<const Fills*>(arg);
  const uint8_t v = f.variant;
  FmtZone z = f.hd ? FmtZone{79, 2, 15, 1, 13, {0, 0}} : FmtZone{79, 2, 9, 1, 12, {v, v}};
  int16_t f0, f1;
  if (f.hd) {
    f0 = c >= 8 ? v : 0;
    f1 = c >= 7 ? v : 0;
  } else if (c >= 48) {
    f0 = f1 = v;
  } else if (c == 47) {
    f0 = 0xFF;
    f1 = v;
  } else if (c >= 44) {
    f0 = f1 = 0;
  } else {
    f0 = f1 = v;
  }
  z.fill[0] = f0;
  z.fill[1] = f1;
  (void)h;
  return z;
}

}  // namespace

int16_t WriteTsw(int16_t drive, int16_t kind, int16_t variant) {
  const Fills fills{kind == 0, static_cast<uint8_t>(variant ? 0xF6 : 0xE5)};
  const std::vector<Sector> sectors = fills.hd ? SystemHd(fills.variant) : SystemDd(fills.variant);
  // Must not exceed the number of sectors the builder returns, or the subtraction below wraps
  // around. SystemHd returns exactly 19, so there every sector moves the meter; SystemDd returns
  // 131, of which 125 pass silently.
  const size_t counted = fills.hd ? 19 : 6;
  const int16_t total = static_cast<int16_t>(79 + counted);
  fmtMeterStart(total);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, 79, TswZone, &fills, &step);
  if (r != 0) return r;
  if (fmtImageClose() != 0 || fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  SectorWriter w(drive, TswZone(0, 0, &fills));
  if ((r = w.OpenOnly()) != 0) return r;
  // Sets the meter position afresh, whatever TrackLoop left in step, so that the counted sectors
  // end just below total.
  step = 79;
  // Of the 2DD kind, only the last six sectors move the meter.
  const size_t uncounted = sectors.size() - counted;
  for (size_t i = 0; i < sectors.size(); ++i) {
    const Sector& s = sectors[i];
    if (w.Write(w.Lsn(s.at.c, s.at.h, s.at.s), s.data) != 0) return 2;
    if (i >= uncounted && fmtMeterAdd(step++) != 0) return kCancelled;
  }
  return fmtMeterAdd(total);
}

}  // namespace judgekit::fmt
