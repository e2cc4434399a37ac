// The TMR1/TMR2 writer: a 2HD label-track diskette whose index track is EBCDIC with the volume
// WORDPA (short form) or WORDPC (long form), and the JWPDOC system area of cylinders 1-4.
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

struct Form {
  bool longForm;
  const char* hdrExtentEnd;  // offsets 28-38 of HDR1
  const char* ddrData;       // start and end of data of DDR1
  const char* ddrExtentEnd;
  // Length of the address list in sector 3 of cylinder 4, head 1, at two bytes an address. After
  // the first 4 bytes, 242 leaves room for 119 addresses and 100 for 48.
  size_t chainABytes;
};

Form FormOf(bool longForm) {
  return longForm ? Form{true, "01001176126", "77001", "76126", 242}
                  : Form{false, "01001174126", "75001", "74126", 100};
}

// Copies no terminator, so the blanks around the text stay. The caller must make sure that it
// fits.
void Text(uint8_t* p, size_t at, const char* s) { std::memcpy(p + at, s, std::strlen(s)); }

// One DDR1 label and its 48 blanks (128 bytes, EBCDIC), numbered from the counter.
void Deleted(const Form& f, int16_t* counter, uint8_t* p) {
  std::memset(p, ' ', 128);
  Text(p, 0, "DDR1");
  Text(p, 5, "DATA");
  Text(p, 24, "256");
  Text(p, 28, f.ddrData);
  p[33] = '1';
  Text(p, 34, f.ddrExtentEnd);
  p[43] = 'H';
  Text(p, 74, f.ddrData);
  // The conversion comes before the number is put in, so labelToEbcdic does not touch those two
  // bytes.
  labelToEbcdic(p, 128);
  char nn[3];
  ebcdicNum2((*counter)++, nn);
  std::memcpy(p + 9, nn, 2);
}

void IndexSector(const Form& f, int16_t s, int16_t* counter, uint8_t* p) {
  std::memset(p, ' ', 128);
  switch (s) {
    case 1: case 2: case 3: case 4: case 6:
      std::memset(p + 80, 0, 48);
      break;
    case 5:
      Text(p, 0, "ERMAP");
      break;
    case 7:
      Text(p, 0, f.longForm ? "VOL1WORDPC" : "VOL1WORDPA");
      p[71] = 'M';
      p[75] = '1';
      p[79] = 'W';
      break;
    case 8:
      Text(p, 0, "HDR1");
      Text(p, 5, "DATA");
      Text(p, 24, "256");
      Text(p, 28, f.hdrExtentEnd);
      p[43] = 'H';
      Text(p, 74, "01001");
      *counter = 9;
      break;
    default:
      Deleted(f, counter, p);
      // Deleted has already converted its label; falling through would convert it a second time.
      return;
  }
  // The labels are EBCDIC whatever the density.
  labelToEbcdic(p, 128);
}

// The address of a system-area sector: the sector number, then the cylinder (+0x80 on head 1).
void Address(uint8_t* p, int c, int h, int s) {
  p[0] = static_cast<uint8_t>(s);
  p[1] = static_cast<uint8_t>(c + (h ? 0x80 : 0));
}

// Addresses of consecutive sectors from (c, h, s) on: sectors 1-26, head 0 then 1.
size_t Run(uint8_t* p, int c, int h, int s, int count) {
  for (int i = 0; i < count; ++i) {
    Address(p + 2 * i, c, h, s);
    // From cylinder 4, head 1, sector 20, a count of 7 gives sectors 20-26; an eighth address
    // would be cylinder 5, head 0, sector 1.
    if (++s > 26) {
      s = 1;
      if (++h > 1) h = 0, ++c;
    }
  }
  return static_cast<size_t>(2 * count);
}

// The offsets are 85 bytes apart, so they split the sector into three parts of 85 with one byte
// left over.
void Marks(uint8_t* p) { p[0] = p[85] = p[170] = 0x07; }

// Content of a place of cylinders 1-4; false when it is not written.
bool System(const Form& f, int16_t c, int16_t h, int16_t s, uint8_t* p) {
  // The caller reuses one buffer, so what the sector before left in it must be cleared.
  std::memset(p, 0, 256);
  if (c == 1 && h == 0) {
    switch (s) {
      case 1:
        Text(p, 0, "00JWPDOC");
        p[10] = 0x03;
        // Overwrites the two leading zeros of the text, so it has to come after the Text call.
        p[0] = f.longForm ? 0x35 : 0x30;
        p[1] = f.longForm ? 0x00 : 0x02;
        return true;
      case 4:
        if (f.longForm) {
          std::memset(p, 0xFF, 78);
        } else {
          std::memset(p, 0xFF, 69);
          p[69] = 0x80;
        }
        return true;
      case 7:
        p[231] = 0x0F;
        if (f.longForm) std::memset(p + 232, 0xFF, 24);
        return true;
      case 10:
        std::memset(p + 1, 0xA1, 20);
        p[68] = 0x88;
        p[71] = 0x11;
        p[72] = 0x84;
        // Byte 0 stays zero here, which is why Marks is not used.
        p[85] = p[170] = 0x07;
        return true;
      default:
        Marks(p);
        return true;
    }
  }
  if ((c == 1 && h == 1) || (c == 2 && h == 0)) {
    Marks(p);
    return true;
  }
  if (c == 4 && h == 1) {
    // Sectors 23, 26 and 3 hold one long run in that order: 23 ends at cylinder 7, head 0, sector
    // 15; 26 goes on from sector 16 to cylinder 9, head 1, sector 11; and 3 continues from sector
    // 12. A changed count in one moves the start of the next.
    if (s % 3 == 0 && s != 3) return false;  // 6, 9, ..., 24 keep the format fill
    if (s == 3) {
      Address(p, 4, 1, 18);
      Run(p + 4, 9, 1, 12, static_cast<int>((f.chainABytes - 4) / 2));
      return true;
    }
    if (s == 23) {
      size_t at = 2;
      Address(p + at, 4, 1, 18);
      at += 2;
      at += Run(p + at, 4, 1, 20, 7);
      Run(p + at, 5, 0, 1, 119);
      return true;
    }
    if (s == 26) {
      Address(p, 4, 1, 17);
      Address(p + 2, 4, 1, 19);
      Run(p + 4, 7, 0, 16, 126);
      return true;
    }
  }
  // Reached for cylinder 2 head 1, cylinder 3, cylinder 4 head 0, and the sectors of cylinder 4
  // head 1 not handled above.
  for (size_t i = 0; i < 256; i += 2) p[i] = 0xFA, p[i + 1] = 0xAC;
  return true;
}

// The index track has 128-byte sectors and all other tracks 256-byte ones, so one open writer
// cannot serve both.
FmtZone TmrZone(int16_t c, int16_t h, const void*) {
  if (c == 0 && h == 0) return FmtZone{76, 0, 26, 1, 5, {0x40, 0x40}};
  return FmtZone{76, 1, 26, 3, 13, {0x40, 0x40}};
}

}  // namespace

int16_t WriteTmr(int16_t drive, int16_t longForm, int16_t) {
  const Form f = FormOf(longForm != 0);
  fmtMeterStart(141);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, 76, TmrZone, nullptr, &step);
  if (r != 0) return r;
  // Done once here, because the three writers below use OpenOnly.
  if (fmtImageClose() != 0 || fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  fmtSenseRead(drive);
  // TrackLoop left step at 77. Of the 26 + 26 + 208 = 260 sectors every fourth moves the meter, so
  // 65 steps run from 76 to 140, and 141 closes.
  step = 76;
  int visited = 0;
  bool cancelled = false;
  int16_t counter = 9;
  Bytes buf(256);
  auto visit = [&] {
    // A lambda cannot return from WriteTmr, so a cancel sets a flag that the loops test before
    // their next sector.
    if (++visited % 4 == 0 && fmtMeterAdd(step++) != 0) cancelled = true;
  };
  {
    // The block makes the destructor close the drive before the next writer opens it with another
    // sector size.
    SectorWriter w(drive, TmrZone(0, 0, nullptr));
    if ((r = w.OpenOnly()) != 0) return r;
    for (int16_t s = 1; s <= 26 && !cancelled; ++s) {
      Bytes b(128);
      IndexSector(f, s, &counter, b.data());
      if (w.Write(w.Lsn(0, 0, s), b) != 0) return 2;
      visit();
    }
  }
  {
    SectorWriter w(drive, FmtZone{76, 1, 26, 1, 13, {0x40, 0x40}});
    if ((r = w.OpenOnly()) != 0) return r;
    for (int16_t s = 1; s <= 26 && !cancelled; ++s) {
      // Two 128-byte labels share a sector. The counter goes on from the index track, whose
      // sectors 9-26 took 9 to 26, so this track carries 27 to 78.
      Deleted(f, &counter, buf.data());
      Deleted(f, &counter, buf.data() + 128);
      if (w.Write(w.Lsn(0, 1, s), buf) != 0) return 2;
      visit();
    }
  }
  SectorWriter w(drive, TmrZone(1, 0, nullptr));
  if ((r = w.OpenOnly()) != 0) return r;
  for (int16_t c = 1; c <= 4 && !cancelled; ++c)
    for (int16_t h = 0; h < 2 && !cancelled; ++h)
      for (int16_t s = 1; s <= 26 && !cancelled; ++s) {
        // A place that System refuses is not written but still counts as visited, which keeps the
        // meter total right.
        if (System(f, c, h, s, buf.data()) && w.Write(w.Lsn(c, h, s), buf) != 0) return 2;
        visit();
      }
  if (cancelled) return kCancelled;
  return fmtMeterAdd(141);
}

}  // namespace judgekit::fmt
