// The IBM-label writers: TST (an 80-cylinder 2DD diskette with the SHOIN, PRG and IMAGE data
// sets) and TBG (the single data set SYS#DOC, 2HD or 2DD), and the two-digit EBCDIC number.
#include <cstdio>
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

void Text(uint8_t* p, size_t at, const char* s) { std::memcpy(p + at, s, std::strlen(s)); }

// Hex digits with optional blanks, written at p.
size_t PutHex(uint8_t* p, const char* hex) {
  // Only digits and capital letters decode properly; a lower-case digit gives a wrong value. A
  // blank is accepted between pairs but not inside one, and an odd last digit is dropped. The
  // return value is the byte count, so callers can chain writes as p + n.
  auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  size_t n = 0;
  for (const char* s = hex; s[0] && s[1];) {
    if (*s == ' ') {
      ++s;
      continue;
    }
    p[n++] = static_cast<uint8_t>(v(s[0]) << 4 | v(s[1]));
    s += 2;
  }
  return n;
}

size_t Repeat(uint8_t* p, const char* hex, int times) {
  size_t n = 0;
  for (int i = 0; i < times; ++i) n += PutHex(p + n, hex);
  return n;
}

// ---- TST ----

struct Extent {
  int bc, bh, bs, ec, eh, es;
};

// A data-set label in ASCII over blanks: identifier, name, block length 256, extent, and the
// sequence number and end of data at 70.
void TstLabel(uint8_t* p, bool live, const char* name, Extent x, int seq, int dc, int dh, int ds) {
  std::memset(p, ' ', 80);
  Text(p, 0, live ? "HDR1" : "DDR1");
  Text(p, 5, name);
  char buf[32];
  // The text is exactly 15 characters, and the copy leaves out the terminating zero. SHOIN's
  // extent {6, 0, 9, 79, 1, 16} gives "256 06009179116": block length, start 06/0/09, a fixed 1,
  // end 79/1/16.
  std::snprintf(buf, sizeof buf, "%03d %02d%1d%02d1%02d%1d%02d", 256, x.bc, x.bh, x.bs, x.ec, x.eh,
                x.es);
  std::memcpy(p + 24, buf, 15);
  // Both forms are nine characters, so the end of data lands at 74 either way; a sequence number
  // below 1 leaves blanks in its place. The head becomes the hundreds digit: 11, 0, 7 with
  // sequence 1 gives "001 11007".
  if (seq >= 1)
    std::snprintf(buf, sizeof buf, "%03d %02d%03d", seq % 1000, dc, dh * 100 + ds);
  else
    std::snprintf(buf, sizeof buf, "    %02d%03d", dc, dh * 100 + ds);
  std::memcpy(p + 70, buf, 9);
}

// The extent starts at 80/0/01, just past its end at 79/1/16, so it covers no sector.
void TstDeleted(uint8_t* p, int number) {
  char name[8];
  std::snprintf(name, sizeof name, "DATA%02d", number % 100);
  TstLabel(p, false, name, {80, 0, 1, 79, 1, 16}, 0, 80, 0, 1);
}

// The start of the IMAGE data set: records and groups in the word processor's framing.
void TstImageSector(int k, uint8_t* p) {
  std::memset(p, 0, 256);
  size_t at = 0;
  at += PutHex(p + at, k % 2 == 0 ? "FF 6E FF 00 F1 10 00 12" : "FF 01 FF 00 F1 10 00 12");
  // Each record takes 6 + 16 = 22 bytes after the 8-byte header, so 11 records fit and end at byte
  // 250. The last six bytes stay zero.
  for (int rec = 0; at + 22 <= 256; ++rec) {
    at += PutHex(p + at, rec % 2 == 0 ? "F2 00 00 0E 00 03" : "F2 30 00 10 00 03");
    // IMAGE begins at slot 136, so this is the sector's number within the data set, 0 to 6 for the
    // slots that are filled.
    p[at] = static_cast<uint8_t>(k - 136);
    p[at + 1] = static_cast<uint8_t>(rec);
    at += 16;
  }
}

// Logical sector k of the TST layout; 128 bytes below 16, else 256.
Bytes TstSlot(int k) {
  const size_t len = k < 16 ? 128 : 256;
  // Label slots start as blanks because they go through the code table at the end. Slots 32 to 251
  // start as zeros, and later ones keep the format's fill byte unless a case overwrites them.
  Bytes s(len, k < 32 ? 0x20 : k < 252 ? 0x00 : 0xE5);
  uint8_t* p = s.data();
  switch (k) {
    case 0: case 1: case 2: case 3: case 5:
      std::memset(p + 80, 0, 48);
      break;
    case 4:
      Text(p, 0, "ERMAP");
      break;
    case 6:
      Text(p, 0, "VOL1SHARP");
      p[71] = 0x1C;
      p[75] = '1';
      break;
    // With 16 sectors a track and two heads, cylinder/head/sector maps to slot (2c + h) * 16 + s -
    // 1. SHOIN thus starts at slot 200 (6/0/09), and its end of data 11/0/07 is slot 358, the one
    // after the last slot written for it, 357. Moving content in this switch means changing these
    // labels too.
    case 7: TstLabel(p, true, "SHOIN", {6, 0, 9, 79, 1, 16}, 1, 11, 0, 7); break;
    case 8: TstLabel(p, true, "PRG", {1, 0, 1, 4, 0, 8}, 1, 4, 0, 9); break;
    case 9: TstLabel(p, true, "IMAGE", {4, 0, 9, 6, 0, 8}, 1, 6, 0, 9); break;
    case 200:
      std::memset(p, 0x21, 20);
      break;
    case 356: {
      std::memset(p, 0, 256);
      Text(p, 0, "#S#H#O#I#N!!#B#I#T!!#T#A#B#L#E");
      // The text fills bytes 0 to 29 and byte 30 stays zero. The marker goes to 31, the 0xFF run
      // to 32-50 and 0xFC to 51.
      size_t at = 31;
      p[at++] = 0x9E;
      std::memset(p + at, 0xFF, 19);
      p[at + 19] = 0xFC;
      break;
    }
    case 357:
      std::memset(p, 0, 256);
      p[255] = 0xEC;
      break;
    default:
      if (k >= 10 && k <= 15) {
        TstDeleted(p, k + 1);
      } else if (k >= 16 && k < 32) {
        // A 256-byte sector carries two labels, so numbering goes on from the 128-byte slots: slot
        // 15 holds 16, slot 16 holds 17 and 18, and slot 31 ends with 47 and 48.
        TstDeleted(p, 2 * k - 15);
        TstDeleted(p + 128, 2 * k - 14);
      } else if (k >= 136 && k <= 142) {
        TstImageSector(k, p);
      }
      break;
  }
  // The index labels are EBCDIC on every density.
  if (k < 32) labelToEbcdic(p, static_cast<int16_t>(len));
  return s;
}

// ---- TBG ----

struct TbgState {
  bool hd = true;
  int16_t variant = 0;
  // Number of the next filler label. It advances across sectors and heads, so the index sectors
  // must be built in ascending order.
  int16_t counter = 9;
};

// Passed to TrackLoop as a callback, so arg must point to a TbgState. The second value is the
// sector size code: 0 for 128 bytes, 1 for 256, 3 for 1024.
FmtZone TbgZone(int16_t c, int16_t h, const void* arg) {
  const bool hd = static_cast<const TbgState*>(arg)->hd;
  if (hd) {
    if (c == 0 && h == 0) return FmtZone{76, 0, 26, 1, 5, {0x40, 0x40}};
    return FmtZone{76, 1, 26, 1, 13, {0x40, 0x40}};
  }
  if (c == 0) return FmtZone{79, 1, 16, 1, 12, {0x40, 0x40}};
  return FmtZone{79, 3, 5, 1, 12, {0x40, 0x40}};
}

// A DDR1 filler label in EBCDIC at p (128 bytes), numbered from the counter.
void TbgFiller(TbgState& st, uint8_t* p) {
  std::memset(p, ' ', 128);
  Text(p, 0, "DDR1");
  Text(p, 5, "DATA");
  if (st.hd) {
    Text(p, 24, "256");
    Text(p, 28, "75001174126");
    p[43] = 'H';
    Text(p, 74, "75001");
  } else {
    Text(p, 22, " 1024");
    Text(p, 28, "78001377105");
    p[43] = 'E';
    Text(p, 74, "78001");
  }
  labelToEbcdic(p, 128);
  char nn[3];
  // The digits are already EBCDIC, so they go in after the conversion; a second pass through the
  // table would turn 0xF0 into 0xDC. The buffer needs three bytes for the terminator.
  ebcdicNum2(st.counter++, nn);
  std::memcpy(p + 9, nn, 2);
}

void TbgIndex(TbgState& st, int16_t head, int16_t sector, Bytes& out) {
  uint8_t* p = out.data();
  std::memset(p, ' ', out.size());
  // Fillers convert themselves, so this path must return before the conversion at the end. A
  // 128-byte sector gets one label, a 256-byte sector two.
  if (head == 1 || sector >= 9) {
    TbgFiller(st, p);
    if (out.size() >= 256) TbgFiller(st, p + 128);
    return;
  }
  switch (sector) {
    case 5:
      Text(p, 0, "ERMAP");
      break;
    case 7:
      Text(p, 0, "VOL1");
      if (!st.hd) p[70] = 'D';
      p[71] = 'M';
      p[75] = st.hd ? '1' : '3';
      p[79] = 'W';
      break;
    case 8:
      Text(p, 0, "HDR1");
      Text(p, 5, "SYS#DOC");
      Text(p, 22, "01024");
      if (st.hd) {
        Text(p, 28, "01001174118");
        p[43] = 'H';
        Text(p, 73, "D74119");
      } else {
        Text(p, 28, "01001377105");
        p[43] = 'E';
        Text(p, 73, "D78001");
      }
      break;
    default:  // 1-4 and 6
      std::memset(p + 80, 0, out.size() - 80);
      break;
  }
  labelToEbcdic(p, static_cast<int16_t>(out.size()));
  // The fillers that follow start at DATA09. On 2HD they run to 26 on head 0 and to 78 on head 1,
  // so two digits are enough.
  if (sector == 8) st.counter = 9;
}

// Writes 64 bytes and returns that length; variant 2 changes only the byte at offset 14.
size_t BlockA(uint8_t* p, int16_t variant) {
  size_t n = PutHex(p, "00 00 00 3C 00 37 87 00 16 00 01 00 00 00");
  p[n++] = variant == 2 ? 0xF6 : 0xF4;
  n += PutHex(p + n, "40 E2 E8 E2 E3");
  n += Repeat(p + n, "794F", 20);
  n += PutHex(p + n, "00 00 00 00");
  return n;
}

// Writes 32 bytes. The byte at offset 13 is the one TbgSystem replaces to number the copies 0xF1
// to 0xF8.
size_t RecordR(uint8_t* p) {
  size_t n = PutHex(p, "E3 00 00 00 63 4A 63 70 63 7C 79 4C 59 F1");
  return n + Repeat(p + n, "794F", 9);
}

// Writes 160 bytes, the length the 2DD loop in TbgSystem checks for before placing each copy.
size_t RecordP(uint8_t* p) {
  size_t n = PutHex(p, "00 E3");
  n += Repeat(p + n, "794F", 20);
  n += PutHex(p + n,
              "40 40 40 79 4F 40 40 40 40 40 59 F0 59 F0 79 4F 79 4F 59 C1 59 F4 6A C4 79 4F 59 F0 "
              "59 F0 59 F1 F0 F0 F0 00");
  n += Repeat(p + n, "40", 12);
  n += Repeat(p + n, "F0", 4);
  n += Repeat(p + n, "40", 6);
  n += PutHex(p + n, "D5 F0 F0 F0 F0");
  n += Repeat(p + n, "40", 5);
  n += Repeat(p + n, "794F", 5);
  n += PutHex(p + n,
              "59 F4 59 F0 76 7B 6A 76 59 F1 59 F1 59 F3 59 F0 59 F1 00 00 59 F0 59 F0 79 4F 79 4F "
              "59 F0 59 F8 59 F0 59 F0 00 00 00 00");
  return n;
}

// The system-area content of a place of cylinders 1 on; false when the place is not written.
bool TbgSystem(const TbgState& st, int16_t c, int16_t h, int16_t s, Bytes& out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  uint8_t* p = out.data();
  // Packs the place into one number: cylinder 1, head 0, sector 5 is 105, and the same sector on
  // head 1 is 10105. The three-digit ranges below therefore mean head 0 of cylinder 1.
  const int key = h * 10000 + c * 100 + s;
  auto records = [&](size_t from) {
    uint8_t area[512] = {};
    for (int i = 0; i < 8; ++i) {
      RecordR(area + 64 * i);
      area[64 * i + 13] = static_cast<uint8_t>(0xF1 + i);
    }
    // The area is 512 bytes: eight 64-byte slots, each half filled. On 2HD, sectors 5 and 6 take
    // four records each, while 7 and 8 start beyond the area and stay zero. A 1024-byte sector
    // takes all eight and is zero after them.
    for (size_t i = 0; i < out.size() && from + i < sizeof area; ++i) p[i] = area[from + i];
  };
  auto pairs = [&] {
    for (size_t i = 0; i + 1 < out.size(); i += 2) p[i] = 0x79, p[i + 1] = 0x4F;
  };
  if (st.hd) {
    if (key == 101) {
      // The empty branch below still returns true, so sectors 2 to 4 are written as zeros rather
      // than skipped.
      BlockA(p + 16, st.variant);
    } else if (key >= 102 && key <= 104) {
    } else if (key >= 105 && key <= 108) {
      records(static_cast<size_t>(s - 5) * 256);
    } else if (key >= 109 && key <= 120) {
      pairs();
    } else if ((key >= 121 && key <= 126) || (h == 1 && c == 1) || c == 2 || c == 3 ||
               (c == 4 && h == 0 && s <= 24)) {
      RecordP(p);
    } else {
      return false;
    }
    return true;
  }
  if (key == 101) {
    BlockA(p + 16, st.variant);
  } else if (key == 102) {
    records(0);
  } else if (key >= 103 && key <= 105) {
    pairs();
  } else if ((c == 1 && h == 1) || (c >= 2 && c <= 4) || (c == 5 && h == 0)) {
    // A 1024-byte sector takes four copies, at 0, 256, 512 and 768.
    for (size_t at = 0; at + 160 <= out.size(); at += 256) RecordP(p + at);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int16_t WriteTst(int16_t drive, int16_t, int16_t) {
  fmtMeterStart(102);
  bool cancelled = false;
  for (int16_t t = 0; t < 160 && !cancelled; ++t) {
    const int16_t c = static_cast<int16_t>(t / 2), h = static_cast<int16_t>(t % 2);
    // Runs on passes 0 to 3. On a real drive pass 0 then formats the same track with 256-byte
    // sectors, so the later passes are what leave it with the 128-byte index format.
    if (t < 4 && fmtTrack(drive, 4, 0, 0, 0, 0xE5, 16) != 0) return 2;
    // In an image the first pass over cylinder 0 head 0 is formatted again at once as the
    // 128-byte index track: its zone holds that geometry only.
    if (!(ImageMode() && t == 0) && fmtTrack(drive, 12, 1, c, h, 0xE5, 16) != 0) return 2;
    if (t % 2 == 1 && fmtMeterAdd(static_cast<int16_t>(t / 2)) != 0) cancelled = true;
  }
  if (cancelled) return kCancelled;
  if (fmtImageClose() != 0 || fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  {
    FdIoCtl ctl{};
    if (fmtFdOpen(&ctl, drive, 12, 1, 16, 1) == 0) {
      uint8_t scratch[256];
      fmtIo(&ctl, kFdcRead, 16, 1, scratch);
      fmtFdClose(&ctl);
    }
  }
  int16_t r;
  {
    // The index track needs its own writer because its sectors are 128 bytes; slots 0 to 15 are
    // exactly that track.
    SectorWriter w(drive, FmtZone{0, 0, 16, 1, 0, {0xE5, 0xE5}});
    if ((r = w.OpenOnly()) != 0) return r;
    for (int k = 0; k < 16; ++k)
      if (w.Write(static_cast<int16_t>(k), TstSlot(k)) != 0) return 2;
  }
  SectorWriter w(drive, FmtZone{79, 1, 16, 1, 12, {0xE5, 0xE5}});
  if ((r = w.OpenOnly()) != 0) return r;
  // Formatting used meter steps 0 to 79; the 22 tracks written here use 80 to 101, which leaves
  // 102 for the end.
  int16_t step = 80;
  for (int g = 1; g <= 22 && !cancelled; ++g) {
    for (int k = 16 * g; k < 16 * g + 16; ++k)
      if (w.Write(static_cast<int16_t>(k), TstSlot(k)) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) cancelled = true;
  }
  if (cancelled) return kCancelled;
  return fmtMeterAdd(102);
}

int16_t WriteTbg(int16_t drive, int16_t form, int16_t variant) {
  // Form 0 is 2HD and form 1 is 2DD; other values are refused before the drive is touched.
  if (form != 0 && form != 1) return 1;
  TbgState st;
  st.hd = form == 0;
  st.variant = variant;
  const int16_t total = st.hd ? 133 : 157;
  fmtMeterStart(total);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, st.hd ? 76 : 79, TbgZone, &st, &step);
  if (r != 0) return r;
  if (fmtImageClose() != 0 || fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  if (st.hd) fmtSenseRead(drive);
  int counted = 0;
  bool cancelled = false;
  // Builds and writes one sector. A place TbgSystem declines returns 0 without a write or a meter
  // count. A cancel sets the flag but still writes the current sector; the loops then stop.
  auto place = [&](SectorWriter& w, int16_t c, int16_t h, int16_t s, bool index) -> int16_t {
    Bytes b(static_cast<size_t>(w.SectorBytes()));
    if (index) {
      TbgIndex(st, h, s, b);
    } else if (!TbgSystem(st, c, h, s, b)) {
      return 0;
    }
    if (++counted % 4 == 0 && fmtMeterAdd(step++) != 0) cancelled = true;
    return w.Write(w.Lsn(c, h, s), b);
  };
  {
    SectorWriter w(drive, TbgZone(0, 0, &st));
    if ((r = w.OpenOnly()) != 0) return r;
    // On 2HD this writer covers head 0 alone, since head 1 has 256-byte sectors and goes through
    // the second writer. On 2DD both index heads share one geometry and are finished here.
    const int16_t heads = st.hd ? 1 : 2, spt = st.hd ? 26 : 16;
    for (int16_t h = 0; h < heads && !cancelled; ++h)
      for (int16_t s = 1; s <= spt && !cancelled; ++s)
        if (place(w, 0, h, s, true) != 0) return 2;
  }
  SectorWriter w(drive, TbgZone(1, 0, &st));
  if ((r = w.OpenOnly()) != 0) return r;
  const int16_t from = st.hd ? 0 : 1, last = st.hd ? 4 : 5, spt = st.hd ? 26 : 5;
  for (int16_t c = from; c <= last && !cancelled; ++c)
    for (int16_t h = 0; h < 2 && !cancelled; ++h) {
      if (c == last && h == 1) continue;
      for (int16_t s = 1; s <= spt && !cancelled; ++s) {
        // Cylinder 0 head 0 was already written as 128-byte sectors, so its 26 places are passed
        // over and head 1 comes next.
        if (st.hd && w.Lsn(c, h, s) < 26) continue;
        if (place(w, c, h, s, c == 0) != 0) return 2;
      }
    }
  if (cancelled) return kCancelled;
  return fmtMeterAdd(total);
}

}  // namespace judgekit::fmt

// Writes two digits and a zero, so out needs three bytes. 7 gives F0 F7, a negative number gives
// F0 F0, and above 99 the first two digits are kept, so 123 becomes 12.
extern "C" void ebcdicNum2(int16_t number, char* out) {
  if (!out) return;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%d", number < 0 ? 0 : number);
  if (digits[1] == 0) {
    out[0] = static_cast<char>(0xF0);
    out[1] = static_cast<char>(0xF0 + (digits[0] - '0'));
  } else {
    out[0] = static_cast<char>(0xF0 + (digits[0] - '0'));
    out[1] = static_cast<char>(0xF0 + (digits[1] - '0'));
  }
  out[2] = 0;
}
