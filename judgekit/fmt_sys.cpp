// The system-floppy writers: the TBT 2HD system diskette (ten folders with an ADMIN.DIR each and
// ID.SYS), the TBJ diskette (MINI5N holding HOLDER01 and two holder files) and the TCT system
// variants (1024-byte sectors, the first rewritten with the fill byte). The FAT12 volumes are
// 1232 sectors of 1024 bytes: boot sector, two FATs of two sectors, six root sectors.
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kTbtBootCode[448] = {
#include "judgekit/boot/tbt_boot.inc"
};

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint16_t DosDate(int y, int m, int d) {
  return static_cast<uint16_t>((y - 1980) << 9 | m << 5 | d);
}
constexpr uint16_t DosTime(int h, int m, int s) { return static_cast<uint16_t>(h << 11 | m << 5 | s / 2); }

// A 32-byte entry at `at`: name field, attribute, time, date, first cluster, size; 12-21 zero.
void Entry(Bytes& b, size_t at, const char* name11, uint8_t attr, uint16_t time, uint16_t date,
           uint16_t cluster, uint32_t size) {
  std::memset(b.data() + at, 0, 32);
  std::memcpy(b.data() + at, name11, 11);
  b[at + 11] = attr;
  Put16(b, at + 22, time);
  Put16(b, at + 24, date);
  Put16(b, at + 26, cluster);
  Put32(b, at + 28, size);
}

// The parameters both FAT12 volumes share, at their usual offsets.
void Bpb(Bytes& b) {
  Put16(b, 11, 1024);
  b[13] = 1;
  Put16(b, 14, 1);
  b[16] = 2;
  Put16(b, 17, 192);
  Put16(b, 19, 1232);
  b[21] = 0xFE;
  Put16(b, 22, 2);
  Put16(b, 24, 8);
  Put16(b, 26, 2);
}

// A FAT's first sector: FE FF FF, clusters 2..last each the end of its chain.
Bytes Fat(uint16_t last) {
  Bytes f(1024, 0);
  f[0] = 0xFE;
  f[1] = f[2] = 0xFF;
  for (uint16_t c = 2; c <= last; ++c) {
    const size_t at = c * 3 / 2;
    if (c % 2 == 0) {
      f[at] = 0xFF;
      f[at + 1] = static_cast<uint8_t>(f[at + 1] | 0x0F);
    } else {
      f[at] = static_cast<uint8_t>(f[at] | 0xF0);
      f[at + 1] = 0xFF;
    }
  }
  return f;
}

const FmtZone kSysZone{76, 3, 8, 1, 13, {0xE5, 0xE5}};

// The TBT system diskette's sector lsn (0-31); false for the sectors it leaves zero.
bool TbtSector(int16_t lsn, Bytes& s) {
  std::fill(s.begin(), s.end(), uint8_t{0});
  const uint16_t date = DosDate(1997, 11, 11);
  static const struct {
    const char* name;
    uint16_t time;
  } kDirs[10] = {{"TIM        ", DosTime(10, 12, 36)}, {"DC2        ", DosTime(10, 12, 38)},
                 {"DIC        ", DosTime(10, 12, 40)}, {"GAI        ", DosTime(10, 12, 40)},
                 {"IDX        ", DosTime(10, 12, 42)}, {"SPD        ", DosTime(10, 12, 44)},
                 {"IMG        ", DosTime(10, 12, 44)}, {"GRP        ", DosTime(10, 12, 46)},
                 {"DOC        ", DosTime(10, 12, 48)}, {"ADR        ", DosTime(10, 12, 48)}};
  const uint16_t fileTime = DosTime(9, 50, 46);
  if (lsn == 0) {
    static const uint8_t kHead[11] = {0xEB, 0x3C, 0x90, 0x28, 0x58, 0x40,
                                      0x6F, 0x49, 0x49, 0x48, 0x43};
    std::memcpy(s.data(), kHead, sizeof kHead);
    Bpb(s);
    s[38] = 0x29;
    static const uint8_t kSerial[4] = {0x0B, 0x31, 0xD5, 0x11};
    std::memcpy(s.data() + 39, kSerial, 4);
    std::memcpy(s.data() + 54, "FAT12   ", 8);
    std::memcpy(s.data() + 62, kTbtBootCode, sizeof kTbtBootCode);
    s[510] = 0x55;
    s[511] = 0xAA;
    return true;
  }
  if (lsn == 1 || lsn == 3) {
    s = Fat(22);
    return true;
  }
  if (lsn == 5) {
    for (int k = 0; k < 10; ++k)
      Entry(s, 32 * k, kDirs[k].name, 0x10, kDirs[k].time, date, static_cast<uint16_t>(2 + 2 * k), 0);
    Entry(s, 320, "ID      SYS", 0x20, fileTime, date, 22, 48);
    return true;
  }
  if (lsn >= 11 && lsn <= 30) {
    const int k = (lsn - 11) / 2;
    const uint16_t c = static_cast<uint16_t>(2 + 2 * k);
    if ((lsn - 11) % 2 == 0) {
      Entry(s, 0, ".          ", 0x10, kDirs[k].time, date, c, 0);
      Entry(s, 32, "..         ", 0x10, kDirs[k].time, date, 0, 0);
      Entry(s, 64, "ADMIN   DIR", 0x20, fileTime, date, static_cast<uint16_t>(c + 1), 80);
    }
    return true;  // an ADMIN.DIR: 80 bytes of zeros
  }
  if (lsn == 31) {
    static const uint8_t kId[48] = {
        'A', 'U', 'F', '1', '0', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x36, 0x58, 0x41, 0, 0, 0, 0x31, 0x0A, 0x00, 0x30, 0xC8, 0x07, 0x11, 0x07, 0x05, 0x00,
        0x53, 0x23, 0x58, 0x23, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0, 0, 0, 0x1A};
    std::memcpy(s.data(), kId, sizeof kId);
    return true;
  }
  return false;
}

// A directory sector of the TBJ diskette: every entry empty (0x00, then 31 bytes of 0xE5).
Bytes TbjDir() {
  Bytes s(1024, 0xE5);
  for (size_t i = 0; i < s.size(); i += 32) s[i] = 0;
  return s;
}

Bytes TbjSector(int16_t lsn) {
  if (lsn >= 5 && lsn <= 12) {
    Bytes s = TbjDir();
    if (lsn == 5) Entry(s, 0, "MINI5N     ", 0x10, 0, 0, 2, 0);
    if (lsn == 11) {
      const uint16_t t = DosTime(14, 43, 32), d = DosDate(1996, 7, 26);
      Entry(s, 0, ".          ", 0x10, 0, 0, 2, 0);
      Entry(s, 32, "..         ", 0x10, 0, 0, 0, 0);
      Entry(s, 64, "HOLDER01   ", 0x10, 0, 0, 3, 0);
      Entry(s, 96, "HOLDER  DIR", 0x00, t, d, 4, 37);
      Entry(s, 128, "HOLDER  ORG", 0x00, t, d, 5, 37);
    }
    if (lsn == 12) {
      Entry(s, 0, ".          ", 0x10, 0, 0, 3, 0);
      Entry(s, 32, "..         ", 0x10, 0, 0, 2, 0);
    }
    return s;
  }
  Bytes s(1024, 0);
  if (lsn == 0) {
    std::memcpy(s.data() + 3, "NEC_JX5 ", 8);
    Bpb(s);
  } else if (lsn == 1 || lsn == 3) {
    s = Fat(5);
  } else if (lsn == 13 || lsn == 14) {
    // "01", the full-width ホルダー０１, ten full-width spaces, CR LF and the end mark.
    static const uint8_t kHolder[37] = {'0',  '1',  0x83, 0x7A, 0x83, 0x8B, 0x83, 0x5F, 0x81, 0x5B,
                                        0x82, 0x4F, 0x82, 0x50, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40,
                                        0x81, 0x40, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40, 0x81, 0x40,
                                        0x81, 0x40, 0x81, 0x40, 0x0D, 0x0A, 0x1A};
    std::memcpy(s.data(), kHolder, sizeof kHolder);
  }
  return s;
}

}  // namespace

int16_t WriteTbtSystem(int16_t drive) {
  fmtMeterStart(kSysZone.lastCyl + 26);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, kSysZone, &step);
  if (r != 0) return r;
  SectorWriter w(drive, kSysZone);
  if ((r = w.Open()) != 0) return r;
  if (w.WriteMany(0, 31, Bytes()) != 0) return 2;
  Bytes s(1024);
  for (int16_t lsn = 0; lsn <= 31; ++lsn) {
    if (!TbtSector(lsn, s)) continue;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
    if (w.Write(lsn, s) != 0) return 2;
  }
  return 0;
}

int16_t WriteTbj(int16_t drive, int16_t, int16_t) {
  fmtMeterStart(kSysZone.lastCyl + 15);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, kSysZone, &step);
  if (r != 0) return r;
  SectorWriter w(drive, kSysZone);
  if ((r = w.Open()) != 0) return r;
  for (int16_t lsn = 0; lsn <= 14; ++lsn) {
    if (fmtMeterAdd(step++) != 0) return kCancelled;
    if (w.Write(lsn, TbjSector(lsn)) != 0) return 2;
  }
  return 0;
}

int16_t WriteTctSystem(int16_t drive, int16_t hd, int16_t) {
  const FmtZone z = hd ? FmtZone{79, 3, 8, 1, 13, {0xCB, 0xCB}} : FmtZone{79, 3, 5, 1, 12, {0xCB, 0xCB}};
  fmtMeterStart(z.lastCyl + 1);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;
  return w.Write(0, Bytes(1024, 0xCB));
}

}  // namespace judgekit::fmt
