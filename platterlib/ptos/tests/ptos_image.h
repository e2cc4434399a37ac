// Builds hard-disk images holding PTOS volumes, byte by byte from the on-disk layout, and
// points the built-in driver at them. Shared by the tests of the PTOS and record layers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rawfdd/rawfdd.h"
#include "platterlib/codes/ebcdic.h"
#include "testsupport/driverhosts.h"
#include "testsupport/testsupport.h"

namespace ptosimg {

inline uint8_t E(char c) { return codes::kAsciiToEbcdic[uint8_t(c)]; }
inline void PutE(uint8_t* p, const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) p[i] = E(s[i]);
}
inline std::string Digits(long v, int n) {
  std::string s(size_t(n), '0');
  for (int i = n - 1; i >= 0 && v > 0; --i, v /= 10) s[size_t(i)] = char('0' + v % 10);
  return s;
}

struct File {
  std::string name;        // ASCII, up to 8
  int drive = 0;
  char org = 'S';          // 'S', 'I', 'B'
  int reclen = 80, blklen = 80;
  int32_t first = 0, last = 0;  // data-area sectors
  int32_t count = 0;       // records (the label's first-after-data and unused bytes follow)
  int slot = 0;            // label slot
  bool wideAddr = false;
};

struct Free {
  int32_t first, length;
};

struct Volume {
  uint16_t firstCyl = 1, lastCyl = 10;
  int slots = 100;
  int idxSize = 520;
  std::vector<File> files;
  std::vector<Free> freeAreas;
};

struct Disk {
  uint16_t secLen = 256, cyls = 24, heads = 2, spt = 32;
  std::vector<Volume> volumes;
  std::vector<uint8_t> otherKinds;  // partitions of other kinds before the PTOS ones (kind byte)
};

class Image {
 public:
  explicit Image(const Disk& d) : d_(d) {
    bytes_.assign(size_t(d.secLen) * d.cyls * d.heads * d.spt, 0);
    uint8_t* pt = Table();
    int e = 0;
    for (uint8_t k : d.otherKinds) {
      pt[e * 32 + 1] = k;
      ++e;
    }
    for (const Volume& v : d.volumes) {
      uint8_t* x = pt + e * 32;
      x[1] = 0xA0;
      x[10] = uint8_t(v.firstCyl);
      x[11] = uint8_t(v.firstCyl >> 8);
      x[14] = uint8_t(v.lastCyl);
      x[15] = uint8_t(v.lastCyl >> 8);
      ++e;
      BuildVolume(v);
    }
  }

  // Byte offset of PTOS sector n of volume v.
  size_t Sector(const Volume& v, int64_t n) const {
    return size_t(v.firstCyl) * d_.heads * d_.spt * d_.secLen + size_t(n) * 256;
  }
  uint8_t* At(const Volume& v, int64_t n) { return bytes_.data() + Sector(v, n); }
  // The partition table: the disk's second sector (cylinder 0, head 0, sector 1 counted
  // from 0); the first holds the boot loader.
  uint8_t* Table() { return bytes_.data() + d_.secLen; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  // File bytes with our image header in front.
  std::vector<uint8_t> WithHeader() const {
    std::vector<uint8_t> out(512 + bytes_.size(), 0);
    std::memcpy(out.data(), "VLMHDD1", 8);
    auto le = [&](int at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) out[size_t(at + i)] = uint8_t(v >> (8 * i));
    };
    le(8, d_.secLen, 2);
    le(10, d_.cyls, 2);
    le(12, d_.heads, 2);
    le(14, d_.spt, 2);
    le(16, 512, 4);
    if (!bytes_.empty()) std::memcpy(out.data() + 512, bytes_.data(), bytes_.size());
    return out;
  }

  static void Addr(uint8_t* p, int32_t v, bool wide) {
    if (wide) {
      p[0] = E('X');
      p[1] = 0;
      for (int i = 0; i < 4; ++i) p[2 + i] = uint8_t(uint32_t(v) >> (24 - 8 * i));
    } else {
      PutE(p, Digits(v, 6));
    }
  }

  static void Label(uint8_t* l, const File& f) {
    std::memset(l, 0x40, 128);
    PutE(l, "HDR1");
    if (f.org != 'S') l[4] = E('M');
    std::string nm = f.name;
    nm.resize(8, ' ');
    PutE(l + 5, nm);
    l[21] = E(char('0' + f.drive));
    PutE(l + 22, Digits(f.blklen, 5));
    int spb = (f.blklen + 255) / 256;
    int rpb = f.reclen > 0 && f.blklen >= f.reclen ? f.blklen / f.reclen : 1;
    Addr(l + 27, f.first, f.wideAddr);
    Addr(l + 33, f.last, f.wideAddr);
    PutE(l + 47, "990101");
    if (f.reclen != f.blklen) PutE(l + 53, Digits(f.reclen, 4));
    int unused = f.count % rpb ? (rpb - f.count % rpb) * f.reclen : 0;
    if (rpb > 1 && unused) PutE(l + 57, Digits(unused, 5));
    Addr(l + 73, (rpb + f.count - 1) / rpb * spb + f.first, f.wideAddr);
  }

 private:
  void BuildVolume(const Volume& v) {
    uint8_t* vl = At(v, 3);
    std::memset(vl, 0x40, 256);
    PutE(vl, "VOL1");
    PutE(vl + 12, Digits(v.slots, 3));
    PutE(vl + 85, Digits(v.idxSize, 4));
    uint8_t* tbl = At(v, 416);
    tbl[0] = uint8_t(v.files.size() >> 8);
    tbl[1] = uint8_t(v.files.size());
    uint8_t* bm = At(v, 480);
    std::memset(At(v, 481), 0xFF, 4864);
    for (size_t i = 0; i < v.files.size(); ++i) {
      const File& f = v.files[i];
      uint8_t* e = tbl + 16 + i * 16;
      std::memset(e, 0x40, 16);
      std::string nm = f.name;
      nm.resize(8, ' ');
      PutE(e, nm);
      e[9] = uint8_t(f.drive);
      e[13] = uint8_t((f.slot + 13) >> 8);
      e[14] = uint8_t(f.slot + 13);
      e[15] = E(f.org);
      bm[f.slot / 8] |= uint8_t(0x80 >> (f.slot % 8));
      int l = f.slot + 13;
      Label(At(v, (l - 1) / 2) + ((l % 2) ? 0 : 128), f);
    }
    uint8_t* ft = At(v, 481);
    for (size_t i = 0; i < v.freeAreas.size(); ++i) {
      uint8_t* x = ft + i * 6;
      uint32_t a = uint32_t(v.freeAreas[i].first), n = uint32_t(v.freeAreas[i].length);
      x[0] = uint8_t(a >> 16); x[1] = uint8_t(a >> 8); x[2] = uint8_t(a);
      x[3] = uint8_t(n >> 16); x[4] = uint8_t(n >> 8); x[5] = uint8_t(n);
    }
  }

  Disk d_;
  std::vector<uint8_t> bytes_;
};

// The driver binding as the native build sets it up, but in both builds over the rawfdd
// entry points linked into the test program.
using LinkedHost = rawfddio::LinkedHost;

// Writes the images and the driver's settings file into dir; hd<i> is images[i].
inline void UseImages(const testsupport::TempDir& dir, const std::vector<std::string>& sections) {
  static LinkedHost host;
  rawfdd::Reset();
  std::string ini = dir.file("rawfdd.ini");
  std::string text;
  for (const std::string& s : sections) text += s;
  testsupport::WriteFileBytes(ini, text);
  rawfdd::SetSettingsFile(ini);
  rawfddio::SetHost(&host);
}

inline std::string HardDisk(int unit, const std::string& path) {
  return "[hd" + std::to_string(unit) + "]\nimage=" + path + "\nformat=hdd\n";
}

}  // namespace ptosimg
