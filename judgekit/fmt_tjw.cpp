// The writers' shared frame, and the TJW2, TJW1 and TCT blank diskette writers.
#include <cstring>
#include <string>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {

// Closes only after a successful open, so the writers can return early at any point without
// closing the drive themselves.
SectorWriter::~SectorWriter() {
  if (open_) fmtFdClose(&ctl_);
}

// The image is closed and mounted and the volume unlocked before the drive is opened. open_ is set
// last, so a failed open is not closed again by the destructor. An image failure gives 1, an open
// failure the code from fmtOpenErr.
int16_t SectorWriter::Open() {
  if (fmtImageClose() != 0) return 1;
  if (fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive_)));
  int16_t r = fmtFdOpen(&ctl_, drive_, z_.media, z_.n, z_.spt, z_.skew);
  if (r != 0) return fmtOpenErr(r);
  open_ = true;
  return 0;
}

// For a caller that has already done the image and unlock steps and opens several writers in turn,
// as WriteTmr does.
int16_t SectorWriter::OpenOnly() {
  int16_t r = fmtFdOpen(&ctl_, drive_, z_.media, z_.n, z_.spt, z_.skew);
  if (r != 0) return fmtOpenErr(r);
  open_ = true;
  return 0;
}

int16_t SectorWriter::Lsn(int16_t c, int16_t h, int16_t r) const {
  FdChs chs{c, h, r};
  // ptol takes a non-const pointer, so this const method hands it a copy and ctl_ stays as it was.
  FdIoCtl ctl = ctl_;
  return ptol(&ctl, &chs);
}

// Brings a copy of data to exactly one sector: short data is padded with zeros, longer data is
// cut. Callers may therefore pass only the bytes that matter.
int16_t SectorWriter::Write(int16_t lsn, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> buf(data);
  buf.resize(static_cast<size_t>(SectorBytes()), 0);
  return fmtIo(&ctl_, kFdcWrite, lsn, 1, buf.data()) == 0 ? 0 : 2;
}

// data is one block laid over all count sectors. It is padded with zeros at its end only, not
// repeated or padded for each sector.
int16_t SectorWriter::WriteMany(int16_t lsn, int16_t count, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> buf(data);
  buf.resize(static_cast<size_t>(SectorBytes()) * static_cast<size_t>(count < 0 ? 0 : count), 0);
  return fmtIo(&ctl_, kFdcWrite, lsn, count, buf.data()) == 0 ? 0 : 2;
}

// Formats both heads of cylinders 0 to lastCyl, asking zoneOf for each track, so the fill or
// sector size may change along the way. A cancel is noticed once per cylinder. On success *step
// has grown by lastCyl + 1, for example from 0 to 80, and callers number their sectors on from
// there.
int16_t TrackLoop(int16_t drive, int16_t lastCyl, ZoneOfTrack zoneOf, const void* arg,
                  int16_t* step) {
  for (int16_t c = 0; c <= lastCyl; ++c) {
    for (int16_t h = 0; h < 2; ++h)
      if (fmtTrackRetry(drive, h, c, zoneOf(c, h, arg)) != 0) return 2;
    if (fmtMeterAdd((*step)++) != 0) return kCancelled;
  }
  return 0;
}

// arg must point to a FmtZone that outlives the loop; the overload below passes the address of its
// own parameter.
static FmtZone Same(int16_t, int16_t, const void* arg) { return *static_cast<const FmtZone*>(arg); }

int16_t TrackLoop(int16_t drive, const FmtZone& z, int16_t* step) {
  return TrackLoop(drive, z.lastCyl, Same, &z, step);
}

namespace {

using Bytes = std::vector<uint8_t>;

// Grows b with zeros when the range runs past its end, so a wrong offset does not fail here;
// SectorWriter::Write later cuts what lies beyond the sector.
void Put(Bytes& b, size_t at, const void* p, size_t n) {
  if (b.size() < at + n) b.resize(at + n, 0);
  std::memcpy(b.data() + at, p, n);
}
void PutText(Bytes& b, size_t at, const char* s) { Put(b, at, s, std::strlen(s)); }
void Put16(Bytes& b, size_t at, uint16_t v) {
  uint8_t x[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  Put(b, at, x, 2);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  uint8_t x[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  Put(b, at, x, 4);
}
// Turns "7B" into 7 << 4 | 11 = 0x7B. Letters must be upper case and blanks may stand only between
// pairs. A last digit without a partner is dropped.
Bytes Hex(const char* hex) {
  Bytes out;
  for (const char* p = hex; p[0] && p[1];) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    out.push_back(static_cast<uint8_t>(v(p[0]) << 4 | v(p[1])));
    p += 2;
  }
  return out;
}

// One listed sector of a writer.
struct Sector {
  int16_t c, h, r;
  Bytes data;
  bool write = true;  // false: a step of the meter only
};

// Writes a list after the track loop: a meter step before each sector (numbered on), the
// first failure or a cancel stops. Then a last step. 0, 2 or -5.
int16_t WriteList(SectorWriter& w, const std::vector<Sector>& list, int16_t* step,
                  int16_t lastStep) {
  for (const Sector& s : list) {
    if (fmtMeterAdd((*step)++) != 0) return kCancelled;
    if (s.write && w.Write(w.Lsn(s.c, s.h, s.r), s.data) != 0) return 2;
  }
  return fmtMeterAdd(lastStep);
}

// FAT12 directory entry.
Bytes Entry(const char* name11, uint8_t attr, uint16_t time, uint16_t date, uint16_t cluster,
            uint32_t size) {
  Bytes e(32, 0);
  // Copies 11 bytes whatever the text, so the name must be padded with blanks to 8 + 3 characters.
  Put(e, 0, name11, 11);
  e[11] = attr;
  Put16(e, 22, time);
  Put16(e, 24, date);
  Put16(e, 26, cluster);
  Put32(e, 28, size);
  return e;
}
// An empty directory sector: 0xF6 with byte 0 of every entry 0; entries put in front.
Bytes DirSector(const std::vector<Bytes>& entries) {
  Bytes s(512, 0xF6);
  // The zero ends the listing for a FAT reader, so the fill is not read as entries. A sector has
  // room for 16 entries; more would be cut off on writing.
  for (size_t i = 0; i < 512; i += 32) s[i] = 0;
  for (size_t i = 0; i < entries.size(); ++i) Put(s, i * 32, entries[i].data(), 32);
  return s;
}
// Builds the BPB at offsets 11-27, with one reserved sector, two FATs and two heads. Bytes 0-2,
// where a jump normally stands, stay zero. The media byte 0x59 must match byte 0 of the FATs.
// total is cylinders * heads * spt, as in 80 * 2 * 15 = 2400.
Bytes Boot(uint8_t spc, uint16_t rootEntries, uint16_t total, uint16_t spf, uint16_t spt) {
  Bytes b(512, 0);
  PutText(b, 3, "F1DC    ");
  Put16(b, 11, 512);
  b[13] = spc;
  Put16(b, 14, 1);
  b[16] = 2;
  Put16(b, 17, rootEntries);
  Put16(b, 19, total);
  b[21] = 0x59;
  Put16(b, 22, spf);
  Put16(b, 24, spt);
  Put16(b, 26, 2);
  return b;
}
Bytes DaichoRecord() {
  Bytes b(512, 0);
  PutText(b, 4, "JFDAICHO");
  PutText(b, 13, "JF010001.DCH");
  b[26] = 0x01;
  b[27] = 0x03;
  return b;
}

// RCDCRC: 2DD, 16 x 256 bytes, fill 0xDA.
int16_t WriteRcdcrc(int16_t drive) {
  const FmtZone z{79, 1, 16, 1, 12, {0xDA, 0xDA}};
  int16_t step = 0;
  fmtMeterStart(80);
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;
  // Only cylinder 0 has sectors to write; the other rounds just move the meter, numbered from 0
  // again, and give the user a chance to cancel. Sectors 2, 4 and 13-16 of cylinder 0, head 0 keep
  // the 0xDA fill.
  for (int16_t c = 0; c <= 79; ++c) {
    if (c == 0) {
      Bytes s1(256, 0), s3(256, 0), s5(256, 0), zero(256, 0);
      PutText(s1, 52, "RCDCRC   2T ");
      PutText(s3, 0, "        ");
      s5[2] = 0xFF;
      s5[3] = 0x09;
      s5[18] = 0x0C;
      std::vector<std::pair<int16_t, Bytes>> list = {{1, s1}, {3, s3}, {5, s5}};
      for (int16_t k = 6; k <= 12; ++k) list.push_back({k, zero});
      for (const auto& [sec, data] : list)
        if (w.Write(w.Lsn(0, 0, sec), data) != 0) return 2;
    }
    if (fmtMeterAdd(c) != 0) return kCancelled;
  }
  return 0;
}

// RCDCHD: 2HD, 15 x 512 bytes; 0x00 up to cylinder 3 head 0, 0xDA after.
FmtZone RcdchdZone(int16_t c, int16_t h, const void*) {
  uint8_t fill = c < 3 || (c == 3 && h == 0) ? 0x00 : 0xDA;
  return FmtZone{79, 2, 15, 1, 13, {fill, fill}};
}
int16_t WriteRcdchd(int16_t drive) {
  int16_t step = 0;
  fmtMeterStart(89);
  int16_t r = TrackLoop(drive, 79, RcdchdZone, nullptr, &step);
  if (r != 0) return r;
  // Open uses just media, n, spt and skew, which are the same for every track here, so the zone of
  // any track would do.
  SectorWriter w(drive, RcdchdZone(0, 0, nullptr));
  if ((r = w.Open()) != 0) return r;
  Bytes s1(512, 0), s3(512, 0), s4(512, 0), s5(512, 0), da(512, 0xDA);
  PutText(s1, 52, "RCDCHD   2T ");
  Put(s3, 0, Hex("03000B0005003F0065005F09").data(), 12);
  s4[0] = 1;
  s4[58] = 1;
  // Seven blocks of 48 bytes, each followed by 16 zeros, up to the end of the sector.
  for (size_t at = 64; at <= 448; at += 64) Put(s4, at, Bytes(48, 0x21).data(), 48);
  for (size_t at = 0; at <= 192; at += 64) Put(s5, at, Bytes(48, 0x21).data(), 48);
  // Replaces the first 12 of the 48 bytes just set at 192, so it must follow the loop. The count
  // has to match the 12 pairs of digits.
  Put(s5, 192, Hex("7B2524256125 3C213825 6826").data(), 12);
  s5[252] = 1;
  // The track loop filled all of cylinder 3, head 0 with zeros; rewriting its sectors 12-15 makes
  // 0xDA begin after sector 11.
  std::vector<Sector> list = {{0, 0, 1, s1}, {0, 0, 2, da}, {0, 0, 3, s3}, {0, 0, 4, s4},
                              {0, 0, 5, s5}, {3, 0, 12, da}, {3, 0, 13, da}, {3, 0, 14, da},
                              {3, 0, 15, da}};
  r = WriteList(w, list, &step, 88);
  // Runs whether the list succeeded, failed or was cancelled; r keeps that result for the caller.
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  return r;
}

// E2DCYL: 2DD, 16 x 256 bytes, fill 0xF6; every sector up to c2 h0 s4 but c0 h0 s2 and s4.
int16_t WriteE2dcyl(int16_t drive) {
  const FmtZone z{79, 1, 16, 1, 12, {0xF6, 0xF6}};
  int16_t step = 0;
  fmtMeterStart(148);
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;
  Bytes s1(256, 0), s3(256, 0), s5(256, 0), zero(256, 0);
  PutText(s1, 20, "        ");
  PutText(s1, 51, "5E2DCYL    T ");
  const std::pair<int, uint8_t> bytes[] = {{128, 0x12}, {129, 0x34}, {149, 0x02}, {169, 0x04},
                                           {172, 0x09}, {173, 0xFF}, {179, 0x40}, {184, 0x09},
                                           {185, 0xBC}, {254, 0xCD}, {255, 0xEF}};
  for (const auto& [at, v] : bytes) s1[at] = v;
  PutText(s3, 0, "        ");
  s5[2] = 0x09;
  s5[3] = 0xFF;
  s5[19] = 0x44;
  std::vector<Sector> list;
  for (int16_t c = 0; c <= 2; ++c)
    for (int16_t h = 0; h < 2; ++h)
      for (int16_t s = 1; s <= 16; ++s) {
        // Ends the list at cylinder 2, head 0, sector 4. That makes 32 + 32 + 4 = 68 places, so
        // the meter runs from 80 to 147 before the last step of 148.
        if (c == 2 && (h == 1 || s > 4)) continue;
        Sector x{c, h, s, zero};
        if (c == 0 && h == 0) {
          if (s == 1) x.data = s1;
          if (s == 3) x.data = s3;
          if (s == 5) x.data = s5;
          // The two places stay in the list so that the meter count still comes out right, while
          // the sectors keep their 0xF6 fill.
          if (s == 2 || s == 4) x.write = false;
        }
        list.push_back(x);
      }
  return WriteList(w, list, &step, 148);
}

// F1DC: FAT12 with media byte 0x59; 0x00 on cylinder 0, 0xF6 after.
FmtZone F1dc2hdZone(int16_t c, int16_t, const void*) {
  uint8_t fill = c == 0 ? 0x00 : 0xF6;
  return FmtZone{79, 2, 15, 1, 13, {fill, fill}};
}
FmtZone F1dc2ddZone(int16_t c, int16_t, const void*) {
  uint8_t fill = c == 0 ? 0x00 : 0xF6;
  return FmtZone{79, 2, 9, 1, 12, {fill, fill}};
}

int16_t WriteF1dc2hd(int16_t drive) {
  int16_t step = 0;
  fmtMeterStart(100);
  int16_t r = TrackLoop(drive, 79, F1dc2hdZone, nullptr, &step);
  if (r != 0) return r;
  SectorWriter w(drive, F1dc2hdZone(0, 0, nullptr));
  if ((r = w.Open()) != 0) return r;
  Bytes fat(512, 0);
  // Clusters 2 and 3 are chains of one, for JFSYSINF.DAT and the directory. Clusters 4 to 20 form
  // one chain of 17, which at 512 bytes each is the 8704 bytes of JF010001.DCH. The later FAT
  // sectors are not written, as the format already left cylinder 0 zero.
  Bytes start = Hex("59FFFFFFFFFF05600007800009A0000BC0000DE0000F0001112001134001FF0F");
  Put(fat, 0, start.data(), start.size());
  // The stamps are constants, so every diskette gets the same ones. Attribute 0x03 is read-only
  // and hidden.
  Bytes root = DirSector({Entry("JFSYSINFDAT", 0x03, 0x7AC5, 0x1E8C, 2, 512),
                          Entry("JF000001   ", 0x10, 0x7AC6, 0x1E8C, 3, 0)});
  Bytes info(512, 0);
  PutText(info, 0, "TOSWORD 2HD FORMAT");
  // The pairs start right after the 18 characters of text and fill bytes 18-31.
  for (int k = 0; k < 7; ++k) {
    info[18 + 2 * k] = 0x82;
    info[19 + 2 * k] = 0x44;
  }
  Bytes sub = DirSector({});
  sub = Bytes(512, 0);
  Put(sub, 0, Entry(".          ", 0x10, 0x7AC6, 0x1E8C, 3, 0).data(), 32);
  Put(sub, 32, Entry("..         ", 0x10, 0x7AC6, 0x1E8C, 0, 0).data(), 32);
  Put(sub, 64, Entry("JF010001DCH", 0x20, 0x7AC9, 0x1E8C, 4, 8704).data(), 32);
  std::vector<Sector> list = {{0, 0, 1, Boot(1, 224, 2400, 7, 15)}, {0, 0, 2, fat},
                              {0, 0, 9, fat}, {0, 1, 1, root}};
  for (int16_t s = 2; s <= 14; ++s) list.push_back({0, 1, s, DirSector({})});
  // The 14 root sectors end at sector 14, so cluster 2 is this sector, cluster 3 is cylinder 1,
  // head 0, sector 1, and cluster 4 the one after. These places must agree with the clusters in
  // the entries.
  list.push_back({0, 1, 15, info});
  list.push_back({1, 0, 1, sub});
  list.push_back({1, 0, 2, DaichoRecord()});
  return WriteList(w, list, &step, 99);
}

int16_t WriteF1dc2dd(int16_t drive) {
  int16_t step = 0;
  fmtMeterStart(93);
  int16_t r = TrackLoop(drive, 79, F1dc2ddZone, nullptr, &step);
  if (r != 0) return r;
  SectorWriter w(drive, F1dc2ddZone(0, 0, nullptr));
  if ((r = w.Open()) != 0) return r;
  Bytes fat(512, 0);
  // With two sectors to a cluster, the 8704 bytes need nine clusters: the chain runs from 4 to 12.
  Bytes start = Hex("59FFFFFFFFFF05600007800009A0000BC000FF0F");
  Put(fat, 0, start.data(), start.size());
  Bytes root = DirSector({Entry("JFSYSINFDAT", 0x03, 0x8ED7, 0x1EBA, 2, 512),
                          Entry("JF000001   ", 0x10, 0x8ED8, 0x1EBA, 3, 0)});
  Bytes pairs(512, 0);
  for (int k = 0; k < 16; ++k) {
    pairs[2 * k] = 0x82;
    pairs[2 * k + 1] = 0x44;
  }
  Bytes sub(512, 0);
  Put(sub, 0, Entry(".          ", 0x10, 0x8ED8, 0x1EBA, 3, 0).data(), 32);
  Put(sub, 32, Entry("..         ", 0x10, 0x8ED8, 0x1EBA, 0, 0).data(), 32);
  Put(sub, 64, Entry("JF010001DCH", 0x20, 0x8EDA, 0x1EBA, 4, 8704).data(), 32);
  std::vector<Sector> list = {{0, 0, 1, Boot(2, 112, 1440, 3, 9)}, {0, 0, 2, fat},
                              {0, 0, 5, fat}, {0, 0, 8, root}, {0, 0, 9, DirSector({})}};
  for (int16_t s = 1; s <= 5; ++s) list.push_back({0, 1, s, DirSector({})});
  // Cluster 2 is sectors 6 and 7 of this track and cluster 3 sectors 8 and 9. Only the first
  // sector of each is written; the second keeps the zero fill of cylinder 0.
  list.push_back({0, 1, 6, pairs});
  list.push_back({0, 1, 8, sub});
  Bytes daicho = DaichoRecord();
  list.push_back({1, 0, 1, daicho});
  return WriteList(w, list, &step, 92);
}

}  // namespace

// Any density other than 0 selects the 2HD form; no value is refused.
int16_t WriteTjw2(int16_t drive, int16_t density, int16_t) {
  return density == 0 ? WriteRcdcrc(drive) : WriteRcdchd(drive);
}

// Density 1 gives the same diskette as density 0 of WriteTjw2. An unknown density returns 1 before
// the drive is touched.
int16_t WriteTjw1(int16_t drive, int16_t density, int16_t) {
  switch (density) {
    case 0: return WriteE2dcyl(drive);
    case 1: return WriteRcdcrc(drive);
    case 2: return WriteF1dc2hd(drive);
    case 3: return WriteF1dc2dd(drive);
    default: return 1;
  }
}

int16_t WriteTct(int16_t drive, int16_t density, int16_t) {
  const bool dd = density == 0;
  const FmtZone z = dd ? FmtZone{79, 3, 5, 1, 12, {0x40, 0x40}} : FmtZone{79, 3, 8, 1, 13, {0x40, 0x40}};
  const int16_t total = dd ? 100 : 87;
  int16_t step = 0;
  fmtMeterStart(total);
  int16_t r = TrackLoop(drive, z, &step);
  if (r != 0) return r;
  SectorWriter w(drive, z);
  if ((r = w.Open()) != 0) return r;
  const Bytes data(1024, dd ? 0x40 : 0x00);
  std::vector<int16_t> lsns;
  // Sector numbers count from 0 over both heads. With 80 * 2 * 5 = 800 sectors, these are all of
  // cylinder 0 and all of cylinder 79; the other form writes just the eight sectors of cylinder 0,
  // head 0.
  if (dd) {
    for (int16_t s = 0; s <= 9; ++s) lsns.push_back(s);
    for (int16_t s = 790; s <= 799; ++s) lsns.push_back(s);
  } else {
    for (int16_t s = 0; s <= 7; ++s) lsns.push_back(s);
  }
  for (int16_t lsn : lsns) {
    if (w.Write(lsn, data) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
  }
  return fmtMeterAdd(static_cast<int16_t>(total - 1));
}

}  // namespace judgekit::fmt
