// The MAC_FMT writer: a 1.44 MB diskette initialised as an empty HFS volume named 名称未設定
// holding only the Finder's invisible desktop file; with variant 1 a short re-initialisation of
// the diskette's start (cylinders 0-4 formatted again, sectors 5-25 zeroed).
// HFS values are big-endian; allocation block b (512 bytes) is logical sector 4 + b.
#include <cstring>
#include <vector>

#include "judgekit/fmt_writers.h"

namespace judgekit::fmt {
namespace {

using Bytes = std::vector<uint8_t>;

const FmtZone kMacZone{79, 2, 18, 1, 28, {0xF6, 0xF6}};

// HFS times (seconds since 1904-01-01 00:00, local time).
constexpr uint32_t kCreated = 0xAE1E8A5F;        // 1996-07-26 14:44:47
constexpr uint32_t kModified = 0xAE1E8A7B;       // 1996-07-26 14:45:15
constexpr uint32_t kRootCreated = 0xAE1E8A61;    // 1996-07-26 14:44:49
constexpr uint32_t kRootModified = 0xAE1E8A62;   // 1996-07-26 14:44:50
constexpr uint32_t kDesktopCreated = 0xAE1E8A62; // 1996-07-26 14:44:50

// 名称未設定 in Shift-JIS.
const uint8_t kName[10] = {0x96, 0xBC, 0x8F, 0xCC, 0x96, 0xA2, 0x90, 0xDD, 0x92, 0xE8};

void B16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void B32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Str(Bytes& b, size_t at, const uint8_t* s, size_t n) {
  b[at] = static_cast<uint8_t>(n);
  if (n) std::memcpy(b.data() + at + 1, s, n);
}

// The master directory block; alternate: the copy at the volume's end.
Bytes Mdb(bool alternate) {
  Bytes b(512, 0);
  B16(b, 0, 0x4244);                          // drSigWord
  B32(b, 2, kCreated);                        // drCrDate
  B32(b, 6, alternate ? kCreated : kModified);  // drLsMod
  B16(b, 10, alternate ? 0x0000 : 0x0100);    // drAtrb
  B16(b, 12, alternate ? 0 : 1);              // drNmFls
  B16(b, 14, 3);                              // drVBMSt
  B16(b, 16, alternate ? 0 : 44);             // drAllocPtr
  B16(b, 18, 2874);                           // drNmAlBlks
  B32(b, 20, 512);                            // drAlBlkSiz
  B32(b, 24, 2048);                           // drClpSiz
  B16(b, 28, 4);                              // drAlBlSt
  B32(b, 30, alternate ? 16 : 17);            // drNxtCNID
  B16(b, 34, alternate ? 2830 : 2829);        // drFreeBks
  Str(b, 36, kName, sizeof kName);            // drVN
  B32(b, 70, alternate ? 2 : 2960392327u);    // drWrCnt
  B32(b, 74, 11264);                          // drXTClpSiz
  B32(b, 78, 11264);                          // drCTClpSiz
  B32(b, 84, alternate ? 0 : 1);              // drFilCnt
  if (!alternate) b[92 + 11] = 0x02;          // drFndrInfo
  B32(b, 130, 11264);                         // drXTFlSize
  B16(b, 134, 0);                             // drXTExtRec: blocks 0-21
  B16(b, 136, 22);
  B32(b, 146, 11264);                         // drCTFlSize
  B16(b, 150, 22);                            // drCTExtRec: blocks 22-43
  B16(b, 152, 22);
  return b;
}

// A node descriptor and the record offsets at the node's end.
void Node(Bytes& b, int8_t kind, uint8_t height, const std::vector<uint16_t>& offsets) {
  b[8] = static_cast<uint8_t>(kind);
  b[9] = height;
  B16(b, 10, static_cast<uint32_t>(offsets.size() - 1));
  for (size_t i = 0; i < offsets.size(); ++i) B16(b, 510 - 2 * i, offsets[i]);
}

Bytes HeaderNode(bool catalog) {
  Bytes b(512, 0);
  Node(b, 1, 0, {14, 120, 248, 504});
  B16(b, 14, catalog ? 1 : 0);   // bthDepth
  B32(b, 16, catalog ? 1 : 0);   // bthRoot
  B32(b, 20, catalog ? 3 : 0);   // bthNRecs
  B32(b, 24, catalog ? 1 : 0);   // bthFNode
  B32(b, 28, catalog ? 1 : 0);   // bthLNode
  B16(b, 32, 512);               // bthNodeSize
  B16(b, 34, catalog ? 37 : 7);  // bthKeyLen
  B32(b, 36, 22);                // bthNNodes
  B32(b, 40, catalog ? 20 : 21); // bthFree
  b[248] = catalog ? 0xC0 : 0x80;  // the node map
  return b;
}

// A catalog key at `at`: key length, parent, name.
void Key(Bytes& b, size_t at, uint8_t length, uint32_t parent, const uint8_t* name, size_t n) {
  b[at] = length;
  B32(b, at + 2, parent);
  Str(b, at + 6, name, n);
}

Bytes CatalogLeaf() {
  Bytes b(512, 0);
  Node(b, -1, 1, {14, 102, 156, 272});
  // The root folder.
  Key(b, 14, 17, 1, kName, sizeof kName);
  size_t d = 14 + 18;
  b[d] = 1;                 // cdrType: folder
  B16(b, d + 4, 1);         // dirVal
  B32(b, d + 6, 2);         // dirDirID
  B32(b, d + 10, kRootCreated);
  B32(b, d + 14, kRootModified);
  static const uint8_t kInfo[6] = {0x01, 0x00, 0x00, 0x40, 0x02, 0x31};
  std::memcpy(b.data() + d + 22 + 8, kInfo, sizeof kInfo);  // dirUsrInfo bytes 8-13
  // Its thread.
  Key(b, 102, 7, 2, nullptr, 0);
  d = 102 + 8;
  b[d] = 3;                 // cdrType: folder thread
  B32(b, d + 10, 1);        // thdParID
  Str(b, d + 14, kName, sizeof kName);
  // The desktop file.
  static const uint8_t kDesktop[7] = {'D', 'e', 's', 'k', 't', 'o', 'p'};
  Key(b, 156, 13, 2, kDesktop, sizeof kDesktop);
  d = 156 + 14;
  b[d] = 2;                 // cdrType: file
  std::memcpy(b.data() + d + 4, "FNDRERIK", 8);  // fdType, fdCreator
  B16(b, d + 12, 0x4000);   // fdFlags: invisible
  B32(b, d + 20, 16);       // filFlNum
  B32(b, d + 36, 321);      // filRLgLen
  B32(b, d + 40, 512);      // filRPyLen
  B32(b, d + 44, kDesktopCreated);
  B32(b, d + 48, kModified);
  B16(b, d + 86, 44);       // filRExtRec: block 44, one block
  B16(b, d + 88, 1);
  return b;
}

// The desktop file's resource fork: one "STR " resource 0, "Finder 1.0".
Bytes DesktopFork() {
  Bytes b(512, 0);
  B32(b, 0, 256);   // data
  B32(b, 4, 271);   // map
  B32(b, 8, 15);
  B32(b, 12, 50);
  B32(b, 256, 11);
  static const char kText[] = "Finder 1.0";
  Str(b, 260, reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1);
  const size_t map = 271;
  std::memcpy(b.data() + map, b.data(), 16);  // the map's copy of the header
  B16(b, map + 24, 28);       // type list
  B16(b, map + 26, 50);       // name list (empty)
  B16(b, map + 28, 0);        // one type
  std::memcpy(b.data() + map + 30, "STR ", 4);
  B16(b, map + 34, 0);        // one resource
  B16(b, map + 36, 10);       // its references, from the type list
  B16(b, map + 38, 0);        // ID 0
  B16(b, map + 40, 0xFFFF);   // no name
  b[map + 42] = 0x04;         // attributes; data at 0
  return b;
}

}  // namespace

int16_t WriteMac(int16_t drive, int16_t, int16_t variant) {
  if (variant == 1) {
    for (int16_t c = 0; c <= 4; ++c)
      for (int16_t h = 0; h < 2; ++h)
        if (fmtTrackRetry(drive, h, c, kMacZone) != 0) return 2;
    UnlockVolume_Level0(static_cast<uint8_t>(IoDrive(drive)));
    SectorWriter w(drive, kMacZone);
    int16_t r = w.OpenOnly();
    if (r != 0) return r;
    return w.WriteMany(5, 21, Bytes());
  }
  fmtMeterStart(kMacZone.lastCyl + 7);
  int16_t step = 0;
  int16_t r = TrackLoop(drive, kMacZone, &step);
  if (r != 0) return r;
  SectorWriter w(drive, kMacZone);
  if ((r = w.Open()) != 0) return r;
  if (w.WriteMany(5, 21, Bytes()) != 0 || w.WriteMany(28, 20, Bytes()) != 0) return 2;
  const struct {
    int16_t lsn;
    Bytes data;
  } sectors[] = {{2, Mdb(false)},        {3, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8}},
                 {4, HeaderNode(false)}, {26, HeaderNode(true)},
                 {27, CatalogLeaf()},    {48, DesktopFork()},
                 {2878, Mdb(true)}};
  for (const auto& s : sectors) {
    if (fmtMeterAdd(step++) != 0) return kCancelled;
    if (w.Write(s.lsn, s.data) != 0) return 2;
  }
  return 0;
}

}  // namespace judgekit::fmt
