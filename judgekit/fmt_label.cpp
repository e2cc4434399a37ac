// The label-track writer (TZT, TLP, TLF, TSQ, TOK_FMT): 2HD, 77 cylinders of 26 sectors, an FM
// index track of fixed labels, and for letter 'W' a few system sectors; the label code table.
#include <cstdio>
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

// Indexed by the source byte, with 256 entries, so every uint8_t value is in range. Zero maps to
// zero, which keeps cleared areas intact. The mapping is not its own inverse, so a label must pass
// through it just once.
const uint8_t kLabelCode[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x15, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x4F, 0x7F, 0x7B, 0xE0, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x4A, 0x5B, 0x5A, 0x5F, 0x6D,
    0x79, 0x57, 0x59, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x70, 0x71, 0x72, 0x73, 0x74,
    0x75, 0x76, 0x77, 0x78, 0x80, 0x8B, 0x9B, 0x9C, 0xA0, 0xAB, 0xB0, 0xC0, 0x6A, 0xD0, 0xA1, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B, 0x04, 0x14, 0x3E, 0xE1,
    0xB1, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56,
    0x58, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90,
    0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9D, 0x9E, 0x9F, 0xA2, 0xA3, 0xA4,
    0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE, 0xAF, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xDA, 0xDB,
    0xDC, 0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Set by WriteLabelTrack for the whole run. The value 1 leaves labels unconverted, makes sector 8
// a DDR1 label and puts a zero after the name in deleted labels.
int16_t g_labelDensity = 0;
// Number of the next deleted label. IndexLabel sets it to 9 at sector 8, so sectors must be built
// in ascending order, head 0 before head 1: head 0 then uses 09 to 26 and head 1 uses 27 to 78.
int16_t g_dataSet = 0;

void Text(uint8_t* p, size_t at, const char* s) { std::memcpy(p + at, s, std::strlen(s)); }

// A deleted data-set label, numbered from the counter.
void DeletedLabel(uint8_t* p) {
  std::memset(p, ' ', 128);
  Text(p, 0, "DDR1");
  char name[16];
  // The number is written as plain digits here and converted later with the rest of the label.
  std::snprintf(name, sizeof name, "DATA%02d", g_dataSet % 100);
  ++g_dataSet;
  std::memcpy(p + 5, name, 6);
  if (g_labelDensity == 1) p[11] = 0x00;
  Text(p, 24, "256");
  Text(p, 28, "75001174126");
  p[43] = 'H';
  Text(p, 74, "75001");
}

void IndexLabel(int16_t sector, char letter, const char* volume, uint8_t* p) {
  std::memset(p, ' ', 128);
  switch (sector) {
    case 1: case 2: case 3: case 4: case 6:
      std::memset(p + 80, 0, 48);
      break;
    case 5:
      Text(p, 0, "ERMAP");
      break;
    case 7:
      Text(p, 0, "VOL1");
      // The caller pads the name to six characters, so this fills bytes 4 to 9.
      std::memcpy(p + 4, volume, std::strlen(volume));
      p[71] = 'M';
      p[75] = '1';
      p[79] = 'W';
      break;
    case 8:
      Text(p, 0, g_labelDensity == 1 ? "DDR1" : "HDR1");
      if (letter == 'W') {
        Text(p, 5, "SYS@DOC");
        Text(p, 22, "01024");
        Text(p, 73, "D75001");
      } else {
        Text(p, 5, "DATA");
        Text(p, 24, "256");
        Text(p, 74, "01001");
      }
      Text(p, 28, "01001174126");
      p[43] = 'H';
      g_dataSet = 9;
      break;
    default:
      DeletedLabel(p);
      break;
  }
}

// Applies to whole sectors after their text is complete; for density 1 the bytes go to the disk as
// they were built.
void Convert(uint8_t* p, size_t n) {
  if (g_labelDensity != 1) labelToEbcdic(p, static_cast<int16_t>(n));
}

FmtZone LabelZone(int16_t c, int16_t h, const void*) {
  if (c == 0 && h == 0) return FmtZone{76, 0, 26, 1, 5, {0x40, 0x40}};
  return FmtZone{76, 1, 26, 3, 13, {0x40, 0x40}};
}

Bytes Pattern() {
  Bytes p(256, 0);
  // Takes capital hex digits, with blanks allowed between pairs, and writes from offset at. Gaps
  // between calls keep the zeros of the initial fill.
  auto put = [&](size_t at, const char* hex) {
    auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (const char* s = hex; s[0] && s[1];) {
      if (*s == ' ') {
        ++s;
        continue;
      }
      p[at++] = static_cast<uint8_t>(v(s[0]) << 4 | v(s[1]));
      s += 2;
    }
  };
  // The 20 pairs fill bytes 2 to 41, and the next piece takes 42 to 78. The 0xF0 run covers 79 to
  // 99, and the last piece ends at 155, leaving the rest of the sector zero.
  for (int k = 0; k < 20; ++k) put(2 + 2 * static_cast<size_t>(k), "794F");
  put(42, "404040 794F 4040404040 59F059F0 794F794F 59C159F46AC4794F 59F059F0 59F1 F0F0F0F0 00");
  std::memset(p.data() + 79, 0xF0, 21);
  put(100, "D5 F0F0F0F0 4040404040");
  put(120, "59F459F0767B6A76 59F159F1 59F359F0 00000000 59F059F0 794F794F 59F059F8 59F059F0");
  return p;
}

}  // namespace

int16_t WriteLabelTrack(int16_t drive, int16_t density, int16_t, char letter, const char* volumeName) {
  g_labelDensity = density;
  char volume[7] = {' ', ' ', ' ', ' ', ' ', ' ', 0};
  // Copies at most six characters over the blanks: "AB" becomes "AB" and four blanks, a longer
  // name is cut, and a null name leaves all six blank.
  if (volumeName) std::memcpy(volume, volumeName, strnlen(volumeName, 6));
  // The sector writes account for 76 of these steps: 26 on each head of cylinder 0 and 24 for the
  // system sectors. Letters other than 'W' skip the last 24, and the closing call moves the meter
  // to the end.
  fmtMeterStart(152);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, 76, LabelZone, nullptr, &step);
  if (r != 0) return r;
  if (fmtImageClose() != 0 || fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  fmtSenseRead(drive);
  bool cancelled = false;
  {
    SectorWriter w(drive, LabelZone(0, 0, nullptr));
    if ((r = w.OpenOnly()) != 0) return r;
    for (int16_t s = 1; s <= 26; ++s) {
      Bytes label(128);
      IndexLabel(s, letter, volume, label.data());
      Convert(label.data(), 128);
      if (w.Write(w.Lsn(0, 0, s), label) != 0) return 2;
      if (fmtMeterAdd(step++) != 0) return kCancelled;
    }
  }
  SectorWriter w(drive, FmtZone{76, 1, 26, 1, 13, {0x40, 0x40}});
  if ((r = w.OpenOnly()) != 0) return r;
  for (int16_t s = 1; s <= 26; ++s) {
    // Head 1 has 256-byte sectors, so each holds two deleted labels with consecutive numbers.
    Bytes sector(256);
    DeletedLabel(sector.data());
    DeletedLabel(sector.data() + 128);
    Convert(sector.data(), 256);
    if (w.Write(w.Lsn(0, 1, s), sector) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
  }
  if (letter == 'W') {
    Bytes zsyp(256, ' ');
    std::memset(zsyp.data() + 14, 0, 7);
    // Set before the conversion, so this byte goes through the table too and reaches the disk as
    // 0x37 unless the density is 1.
    zsyp[21] = 0x04;
    zsyp[22] = 0x00;
    zsyp[23] = 0x01;
    std::memset(zsyp.data() + 24, 0, 3);
    zsyp[30] = '1';
    std::memcpy(zsyp.data() + 32, "ZSYP", 4);
    Convert(zsyp.data(), 256);
    Bytes s2(256, 0);
    s2[0] = 0x1F;
    s2[1] = 0xFF;
    const int16_t first = w.Lsn(1, 0, 1);
    // Goes to sectors 1 and 2 of cylinder 1 head 0. The second sector and the pattern below are
    // not converted, so they are the same for every density. Sectors 3 and 4 are not written here.
    if (w.Write(first, zsyp) != 0 || w.Write(static_cast<int16_t>(first + 1), s2) != 0) return 2;
    const Bytes pattern = Pattern();
    const int16_t from = w.Lsn(1, 0, 5);
    // Starting at sector 5, the 48 sectors are the 22 left on head 0 and the 26 of head 1, so the
    // pattern ends with cylinder 1.
    for (int16_t k = 0; k < 48 && !cancelled; ++k) {
      if (w.Write(static_cast<int16_t>(from + k), pattern) != 0) return 2;
      // One meter step for every two sectors. A cancel takes effect after the sector just written.
      if (k % 2 == 0 && fmtMeterAdd(step++) != 0) cancelled = true;
    }
  }
  if (cancelled) return kCancelled;
  return fmtMeterAdd(152);
}

}  // namespace judgekit::fmt

// Converts in place. A null buffer or a count of zero or less changes nothing.
extern "C" void labelToEbcdic(uint8_t* buffer, int16_t count) {
  if (!buffer) return;
  for (int16_t i = 0; i < count; ++i) buffer[i] = judgekit::fmt::kLabelCode[buffer[i]];
}
