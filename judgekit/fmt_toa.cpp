// The TOA writers: a blank OASYS diskette in three variants, an index cylinder of EBCDIC labels
// built from constant tables and a system area copied sector for sector from a template data
// file in the program folder (density 0 "POA2HDF.DAT", 1 "POA2DDF.DAT", 2 "BOA2HDF.DAT").
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/osfile.h"
#include "judgekit/fmt_writers.h"
#include "outside/faultbox/faultbox.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

// Text (letters, digits, space) in EBCDIC at p.
void Ebcdic(uint8_t* p, const char* text) {
  // The length leaves out the terminating zero, so the bytes after the text keep what the caller
  // put there. The conversion then runs in place.
  const size_t n = std::strlen(text);
  std::memcpy(p, text, n);
  labelToEbcdic(p, static_cast<int16_t>(n));
}

// One 16-byte entry of index sector 4: a name of six characters and two positions of five. A
// position is two digits of cylinder, one of head and two of sector, so "52008" is cylinder 52,
// head 0, sector 8.
struct Dir {
  const char* name;
  const char* begin;
  const char* end;
};
// One label that differs from the filler, found by head, sector and slot. Slot 1 exists where a
// sector has 256 bytes, so a 2HD row for head 0 must use slot 0. In these tables eod is the sector
// right after end, carried over to the next track where needed: "52008" with 8 sectors per track
// is followed by "52101".
struct Live {
  int16_t head, sector, slot;
  bool live;  // HDR1, else DDR1
  const char* name;  // the whole name field
  const char* begin;
  const char* end;
  const char* eod;
};

// Each row repeats the begin and end of the label with the same name in the matching kLive table,
// so the two have to be changed together. With 128-byte sectors seven entries are the limit: they
// fill 112 bytes and the owner code starts right there.
const Dir kDir2[] = {{"OASDOC", "02002", "52008"}, {"DOCIDX", "01001", "02001"},
                     {"SYSCPY", "76108", "76108"}, {"USR1CG", "74107", "75107"},
                     {"USR2CG", "73005", "74104"}, {"USH1CG", "74105", "74106"},
                     {"USH2CG", "72108", "73004"}};
const Dir kDir0[] = {{"OASDOC", "21006", "75104"}, {"DOCIDX", "20002", "21003"},
                     {"USRHCG", "01003", "20001"}, {"SYSCPY", "01001", "01002"},
                     {"IMGLST", "21004", "21005"}};
const Dir kDir1[] = {{"OASDOC", "18104", "77101"}, {"DOCIDX", "16104", "18101"},
                     {"USRHCG", "01003", "16103"}, {"SYSCPY", "01001", "01002"},
                     {"IMGLST", "18102", "18103"}, {"USR1CG", "15101", "16101"},
                     {"USR2CG", "12102", "14105"}, {"USR4CG", "01004", "10102"},
                     {"USH4CG", "10103", "12101"}, {"USH1CG", "16102", "16103"},
                     {"USH2CG", "15001", "15005"}};

// The names here carry their number suffix and fill all 17 characters between offset 5 and offset
// 22 of the label; a longer one would be overwritten by the field that follows.
const Live kLive2[] = {
    {0, 8, 0, true, "OASDOC     000101", "02002", "52008", "52101"},
    {0, 9, 0, false, "USR7CG     000101", "56005", "69008", "69101"},
    {0, 10, 0, true, "DOCIDX     000103", "01001", "02001", "02002"},
    {0, 11, 0, true, "USR6CG     000101", "56005", "69008", "69101"},
    {0, 17, 0, true, "IDXCPH     000104", "75108", "76007", "76008"},
    {0, 19, 0, true, "USH6CG     000101", "53005", "56004", "56005"},
    {0, 24, 0, true, "SYSCPY     000101", "76108", "76108", "77001"},
    {1, 1, 1, true, "SYS2CG     020101", "52101", "52108", "53001"},
    {1, 2, 0, false, "USH7CG     000101", "53005", "56004", "56005"},
    {1, 2, 1, true, "USR1CG     000101", "74107", "75107", "75108"},
    {1, 3, 1, true, "USR2CG     000101", "73005", "74104", "74105"},
    {1, 4, 1, true, "USR3CG     000101", "70001", "72107", "72108"},
    {1, 7, 0, false, "USR4CG     000101", "56005", "62002", "62003"},
    {1, 8, 0, false, "USH4CG     000101", "53005", "54102", "54103"},
    {1, 8, 1, true, "USH1CG     000101", "74105", "74106", "74107"},
    {1, 9, 1, true, "USH2CG     000101", "72108", "73004", "73005"},
    {1, 10, 1, true, "USH3CG     000101", "69101", "69108", "70001"},
    {1, 13, 1, true, "SYS1CG     020101", "53001", "53004", "53005"},
    {1, 15, 1, true, "IDXCPE     000104", "76008", "76107", "76108"},
};
// The range of USRHCG spans those of the USR and USH rows, so overlapping extents are part of this
// table, as they are in kLive1.
const Live kLive0[] = {
    {0, 8, 0, true, "OASDOC", "21006", "75104", "75105"},
    {0, 10, 0, true, "DOCIDX", "20002", "21003", "21004"},
    {0, 11, 0, true, "USR6CG", "03106", "17001", "17002"},
    {0, 19, 0, true, "USH6CG", "17002", "20001", "20002"},
    {0, 21, 0, true, "USRHCG", "01003", "20001", "20002"},
    {0, 24, 0, true, "SYSCPY", "01001", "01002", "01003"},
    {0, 26, 0, true, "IMGLST", "21004", "21005", "21006"},
    {1, 2, 1, true, "USR1CG", "01004", "01106", "01107"},
    {1, 3, 1, true, "USR2CG", "02001", "03008", "03101"},
    {1, 8, 1, true, "USH1CG", "01107", "01108", "02001"},
    {1, 9, 1, true, "USH2CG", "03101", "03105", "03106"},
};
const Live kLive1[] = {
    {0, 8, 0, true, "OASDOC", "18104", "77101", "77102"},
    {0, 9, 0, true, "DOCIDX", "16104", "18101", "18102"},
    {0, 14, 1, true, "USRHCG", "01003", "16103", "16104"},
    {0, 16, 0, true, "SYSCPY", "01001", "01002", "01003"},
    {1, 1, 0, true, "IMGLST", "18102", "18103", "18104"},
    {1, 3, 0, true, "USR1CG", "15101", "16101", "16102"},
    {1, 4, 0, true, "USR2CG", "12102", "14105", "15001"},
    {1, 7, 1, true, "USR4CG", "01004", "10102", "10103"},
    {1, 8, 1, true, "USH4CG", "10103", "12101", "12102"},
    {1, 9, 0, true, "USH1CG", "16102", "16103", "16104"},
    {1, 10, 0, true, "USH2CG", "15001", "15005", "15101"},
};

struct Variant {
  const char* file;
  bool hd;
  uint8_t ownerByte;
  const char* owner;
  const Dir* dir;
  size_t dirCount;
  const Live* live;
  size_t liveCount;
};
// Indexed directly by density, so the order of the rows is fixed.
const Variant kVariants[3] = {
    {"POA2HDF.DAT", true, 0x82, "NI012", kDir0, std::size(kDir0), kLive0, std::size(kLive0)},
    {"POA2DDF.DAT", false, 0x82, "NI002", kDir1, std::size(kDir1), kLive1, std::size(kLive1)},
    {"BOA2HDF.DAT", true, 0x84, "NI000", kDir2, std::size(kDir2), kLive2, std::size(kLive2)},
};

// One piece of the template file: its bytes go to count sectors from lsn; group: a meter step
// after it.
struct Piece {
  int16_t lsn, count;
  bool group;
};

// The order of the list is the order of the bytes in the template, which is read straight through
// without seeking. The numbers count 1024-byte sectors from cylinder 0 in the geometry of the data
// cylinders, so cylinder 1 starts at 16 on 2HD (2 * 8) and at 10 on 2DD (2 * 5). Sectors the list
// leaves out keep the format fill; for density 2 the last piece ends at 1231, the final sector of
// 77 * 16.
std::vector<Piece> Pieces(int16_t density) {
  std::vector<Piece> out;
  auto groups = [&](int16_t from, int n, int16_t size) {
    for (int k = 0; k < n; ++k) out.push_back({static_cast<int16_t>(from + k * size), size, true});
  };
  if (density == 2) {
    out.push_back({16, 4, false});
    out.push_back({28, 5, false});
    groups(840, 13, 30);
    out.push_back({1230, 2, false});
  } else if (density == 0) {
    out.push_back({16, 5, false});
    groups(21, 16, 20);
  } else {
    groups(10, 9, 20);
  }
  return out;
}

// The owner code: its byte and five characters.
void Owner(uint8_t* p, const Variant& v) {
  p[0] = v.ownerByte;
  Ebcdic(p + 1, v.owner);
}

// An 80-byte data-set label at p (over spaces).
void Label(uint8_t* p, int16_t density, bool live, const char* name, const char* begin,
           const char* end, const char* eod, bool exchange) {
  // 0x40 is the EBCDIC space, so fields that are not set below read as blank. The fields are
  // written at fixed offsets and name must stay within 17 characters.
  std::memset(p, 0x40, 80);
  Ebcdic(p, live ? "HDR1" : "DDR1");
  Ebcdic(p + 5, name);
  Ebcdic(p + 22, " 1024");
  Ebcdic(p + 28, begin);
  Ebcdic(p + 33, "3");
  Ebcdic(p + 34, end);
  if (exchange) Ebcdic(p + 43, "E");
  if (live && density != 2) Ebcdic(p + 53, "1024");
  Ebcdic(p + 74, eod);
}

// The filler label of a slot: "DATA" and two characters numbering it.
void Filler(uint8_t* p, int16_t density, int16_t head, int16_t sector, int16_t slot) {
  const bool hd = density != 1;
  if (hd) {
    // The end lies one sector before the begin, which makes the extent empty, and DDR1 marks the
    // label as not live.
    Label(p, density, false, "DATA", "75001", "74108", "75001", true);
    // Head 0 has one label per sector and head 1 has two, so the numbering runs on: sector 26 of
    // head 0 is 26, sector 1 of head 1 gives 27 and 28, and its sector 26 ends at 78.
    const int n = head == 0 ? sector : 27 + 2 * (sector - 1) + slot;
    if (density == 0) {
      char d[4];
      std::snprintf(d, sizeof d, "%02d", n % 100);
      Ebcdic(p + 9, d);
    } else {
      // Here the number is split into hex digits, each added to 0xF0. 27 is 0x1B and gives 0xF1
      // 0xFB, where density 0 writes the decimal digits 2 and 7.
      p[9] = static_cast<uint8_t>(0xF0 + (n >> 4 & 0x0F));
      p[10] = static_cast<uint8_t>(0xF0 + (n & 0x0F));
    }
    return;
  }
  Label(p, density, false, "DATA", "78001", "77105", "78001", false);
  // Labels start at sector 8 of head 0 with two per sector. Sector 16, slot 1 of head 0 gives q =
  // 17 and the text "16"; sector 1, slot 0 of head 1 gives 18 and "17", so the count does not
  // break between heads. Adding 100 keeps q = 0 from going negative; that place is taken by a row
  // of kLive1.
  const int q = head == 0 ? 2 * (sector - 8) + slot : 2 * (sector + 8) + slot;
  char d[4];
  std::snprintf(d, sizeof d, "%02d", (q - 1 + 100) % 100);
  Ebcdic(p + 9, d);
}

// Sector (head, sector) of the index cylinder.
Bytes IndexSector(int16_t density, int16_t head, int16_t sector) {
  const Variant& v = kVariants[density];
  // Must agree with the zones WriteToa formats: 128-byte sectors on head 0 of 2HD, 256 bytes on
  // the rest of the index cylinder.
  const size_t len = v.hd && head == 0 ? 128 : 256;
  Bytes s(len, 0x40);
  uint8_t* p = s.data();
  if (head == 0 && sector <= 7) {
    switch (sector) {
      case 1: case 2: case 6:
        // Density 0 zeroes sectors 1 and 2 completely. Its sector 6, and all three sectors of
        // density 2, keep 80 spaces and zero the 48 bytes behind them. On 2DD the sectors stay all
        // spaces.
        if (v.hd) std::memset(p + ((density == 0 && sector != 6) ? 0 : 80), 0, len - ((density == 0 && sector != 6) ? 0 : 80));
        break;
      case 3:
        if (v.hd) std::memset(p, 0, len);
        break;
      case 4:
        for (size_t k = 0; k < v.dirCount; ++k) {
          Ebcdic(p + 16 * k, v.dir[k].name);
          Ebcdic(p + 16 * k + 6, v.dir[k].begin);
          Ebcdic(p + 16 * k + 11, v.dir[k].end);
        }
        Owner(p + len - 16, v);
        Ebcdic(p + len - 3, "0");
        break;
      case 5:
        Ebcdic(p, "ERMAP");
        break;
      case 7:
        Ebcdic(p, "VOL1");
        // These three bytes are raw values and must not go through Ebcdic.
        p[4] = 0xFF;
        p[5] = 0x00;
        p[6] = 0x28;
        Ebcdic(p + 7, "001");
        Owner(p + 37, v);
        Ebcdic(p + 50, "0");
        Ebcdic(p + 71, v.hd ? "M" : "S");
        Ebcdic(p + 75, "3");
        Ebcdic(p + 79, "W");
        break;
    }
    return s;
  }
  // Runs once for a 128-byte sector and twice for 256 bytes. A label covers 80 bytes of its
  // 128-byte slot and the rest stays spaces.
  for (int16_t slot = 0; slot * 128 < static_cast<int>(len); ++slot) {
    uint8_t* at = p + 128 * slot;
    const Live* hit = nullptr;
    for (size_t k = 0; k < v.liveCount; ++k)
      if (v.live[k].head == head && v.live[k].sector == sector && v.live[k].slot == slot)
        hit = &v.live[k];
    if (hit)
      Label(at, density, hit->live, hit->name, hit->begin, hit->end, hit->eod, true);
    else
      Filler(at, density, head, sector, slot);
  }
  return s;
}

// The template file, closed on every way out.
class Template {
 public:
  // Open may have failed or never been called, so the handle is checked first.
  ~Template() {
    if (h_) osfile::Close(h_);
  }
  bool Open(const std::string& path) {
    h_ = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
    return h_ != nullptr;
  }
  // The next n bytes; false when fewer arrived.
  bool Next(Bytes& out, size_t n) {
    out.assign(n, 0);
    size_t got = 0;
    // A read may deliver less than was asked for, so the loop goes on from where it stopped. A
    // read of zero bytes means the end of the file and counts as failure; out then holds the part
    // that arrived, followed by zeros.
    while (got < n) {
      uint32_t done = 0;
      if (!osfile::Read(h_, out.data() + got, static_cast<uint32_t>(n - got), &done) || done == 0)
        return false;
      got += done;
    }
    return true;
  }

 private:
  osfile::Handle h_ = nullptr;
};

}  // namespace

// Formats the tracks, writes the index cylinder, then copies the system area. The template is
// opened before the first track is touched, so a missing file leaves the disk as it was. The file
// name is joined to programDir as it stands, so the directory must end in a separator; null counts
// as an empty string.
int16_t WriteToa(int16_t drive, int16_t density, int16_t, const char* programDir) {
  if (density < 0 || density > 2) return 1;
  const Variant& v = kVariants[density];
  int16_t step = 0;
  fmtMeterStart(v.hd ? 135 : 110);
  Template file;
  if (!file.Open(std::string(programDir ? programDir : "") + v.file)) {
    setErrNo(14, 5, 0, "");
    return 8;
  }
  // Zone a is the index cylinder, on head 0 alone for 2HD and on both heads for 2DD; b is head 1
  // of the 2HD index cylinder; c is the 1024-byte geometry from cylinder 1 on.
  const FmtZone a = v.hd ? FmtZone{0, 0, 26, 1, 5, {0x40, 0x40}} : FmtZone{0, 1, 16, 1, 12, {0x40, 0x40}};
  const FmtZone b{0, 1, 26, 1, 13, {0x40, 0x40}};
  const FmtZone c = v.hd ? FmtZone{76, 3, 8, 1, 13, {0x40, 0x40}} : FmtZone{79, 3, 5, 1, 12, {0x40, 0x40}};
  if (v.hd) {
    if (fmtTrackRetry(drive, 0, 0, a) != 0 || fmtTrackRetry(drive, 1, 0, b) != 0) return 2;
  } else {
    for (int16_t h = 0; h < 2; ++h) {
      if (fmtTrackRetry(drive, h, 0, a) != 0) return 2;
      if (fmtMeterAdd(step++) != 0) return kCancelled;
    }
  }
  for (int16_t cyl = 1; cyl <= c.lastCyl; ++cyl) {
    for (int16_t h = 0; h < 2; ++h)
      if (fmtTrackRetry(drive, h, cyl, c) != 0) return 2;
    if (fmtMeterAdd(step++) != 0) return kCancelled;
  }
  // The sector writers below use OpenOnly, so closing, mounting and unlocking are done here once,
  // after the last track and before the first sector.
  if (fmtImageClose() != 0 || fmtImageMount() != 0) return 1;
  UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
  if (v.hd) fmtSenseRead(drive);

  int16_t r;
  // The index cylinder, sector by sector in each zone's geometry.
  auto index = [&](const FmtZone& z, int16_t head, int16_t from, int16_t to) -> int16_t {
    SectorWriter w(drive, z);
    int16_t e = w.OpenOnly();
    if (e != 0) return e;
    for (int16_t lsn = from; lsn <= to; ++lsn) {
      // On 2HD each call covers one head, so the head is passed in. On 2DD one call covers both:
      // with 16 sectors per track, lsn 16 is head 1, sector 1. The 2HD range 26 to 51 also starts
      // at sector 1, since 26 % 26 is 0.
      const int16_t h = v.hd ? head : static_cast<int16_t>(lsn / z.spt);
      const int16_t sector = static_cast<int16_t>(lsn % z.spt + 1);
      if (w.Write(lsn, IndexSector(density, h, sector)) != 0) return 2;
      if (fmtMeterAdd(step++) != 0) return kCancelled;
    }
    return 0;
  };
  if (v.hd) {
    if ((r = index(a, 0, 0, 25)) != 0) return r;
    if ((r = index(b, 1, 26, 51)) != 0) return r;
  } else if ((r = index(a, 0, 0, 31)) != 0) {
    return r;
  }

  // The system area from the template file.
  SectorWriter w(drive, c);
  if ((r = w.OpenOnly()) != 0) return r;
  Bytes piece;
  for (const Piece& p : Pieces(density)) {
    // A template shorter than the list needs ends in -3, with the pieces already copied left on
    // the disk.
    if (!file.Next(piece, static_cast<size_t>(p.count) * 1024)) return -3;
    if (w.WriteMany(p.lsn, p.count, piece) != 0) return 2;
    if (p.group && fmtMeterAdd(step++) != 0) return kCancelled;
  }
  return 0;
}

}  // namespace judgekit::fmt
