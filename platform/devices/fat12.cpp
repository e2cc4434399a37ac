/*
 * Reads and replaces single files in the root folder of a FAT12 volume, reaching the medium only
 * through the caller's VolumeIo. Both file calls turn the name into directory form, then mount a
 * Volume, which checks the boot sector and loads the first FAT and the root folder into memory. A
 * read follows the cluster chain through that FAT. A write edits the copies in memory, stores the
 * data clusters, and puts the FATs and root folder on the volume last, so an earlier error leaves
 * those tables there unchanged.
 */
#include "platform/devices/fat12.h"

#include <algorithm>
#include <cstring>

#include "platform/devices/devices.h"

namespace devices {
namespace {

// Built byte by byte because boot-sector fields such as the one at offset 11 are not aligned.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

constexpr uint8_t kAttrVolume = 0x08, kAttrDir = 0x10, kAttrArchive = 0x20, kLongName = 0x0F;

// One mounted volume: its layout, the first FAT and the root folder in memory.
struct Volume {
  // Only a reference: the callable must outlive the Volume.
  const VolumeIo& io;
  Fat12Layout l;
  std::vector<uint8_t> fat, root;

  explicit Volume(const VolumeIo& v) : io(v) {}

  uint32_t Mount() {
    std::vector<uint8_t> boot(512);
    if (uint32_t e = io(false, 0, boot.data(), 512)) return e;
    if (!ParseFat12Layout(boot.data(), 512, &l)) return kErrUnrecognizedVolume;
    fat.resize(size_t{l.sectorsPerFat} * l.bytesPerSector);
    root.resize(size_t{l.rootSectors} * l.bytesPerSector);
    if (uint32_t e = io(false, uint64_t{l.reservedSectors} * l.bytesPerSector, fat.data(),
                        static_cast<uint32_t>(fat.size())))
      return e;
    return io(false, uint64_t{l.rootStart} * l.bytesPerSector, root.data(),
              static_cast<uint32_t>(root.size()));
  }

  // Two 12-bit entries share three bytes. Cluster 2 starts at byte 3 and is the low 12 bits of
  // that word; cluster 3 starts at byte 4 and is the high 12 bits.
  uint32_t Entry(uint32_t c) const {
    size_t at = size_t{c} * 3 / 2;
    uint32_t v = Le16(&fat[at]);
    return c & 1 ? v >> 4 : v & 0xFFF;
  }
  void SetEntry(uint32_t c, uint32_t v) {
    size_t at = size_t{c} * 3 / 2;
    uint32_t old = Le16(&fat[at]);
    // The four bits kept from the old word belong to the neighbouring entry.
    old = c & 1 ? (old & 0x000F) | (v << 4) : (old & 0xF000) | (v & 0xFFF);
    Put16(&fat[at], old);
  }
  // Data clusters are numbered from 2. With at most 4084 clusters the highest number is 0xFF5, so
  // free (0), bad (0xFF7) and end-of-chain marks all fail here and end a walk.
  bool Valid(uint32_t c) const { return c >= 2 && c < l.clusters + 2; }
  uint32_t ClusterBytes() const { return l.sectorsPerCluster * l.bytesPerSector; }
  // Needs c >= 2, since c - 2 is unsigned. With dataStart 33, one sector per cluster and 512-byte
  // sectors, cluster 5 lies at (33 + 3) * 512 = 18432.
  uint64_t ClusterOffset(uint32_t c) const {
    return (uint64_t{l.dataStart} + uint64_t{c - 2} * l.sectorsPerCluster) * l.bytesPerSector;
  }

  // The entry of a plain file with this name, or -1; *freeSlot the first free one (or -1).
  int Find(const char name[11], int* freeSlot, bool* isDir) const {
    *freeSlot = -1;
    *isDir = false;
    for (uint32_t i = 0; i < l.rootEntries; ++i) {
      const uint8_t* e = &root[size_t{i} * 32];
      // 0xE5 marks a deleted entry, and the search goes on behind it. 0 marks the end of the used
      // entries, so nothing later can match.
      if (e[0] == 0 || e[0] == 0xE5) {
        if (*freeSlot < 0) *freeSlot = static_cast<int>(i);
        if (e[0] == 0) break;
        continue;
      }
      // Long-name pieces and the volume label are passed over, so a label with the same 11 bytes
      // is not taken for the file.
      if (e[11] == kLongName || (e[11] & kAttrVolume)) continue;
      // A folder of this name is returned too, with *isDir set; callers must test it.
      if (std::memcmp(e, name, 11) == 0) {
        *isDir = (e[11] & kAttrDir) != 0;
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // Every FAT on the volume receives the copy loaded from the first one, which keeps them
  // identical.
  uint32_t WriteBack() {
    for (uint32_t f = 0; f < l.fats; ++f) {
      uint64_t at = (uint64_t{l.reservedSectors} + uint64_t{f} * l.sectorsPerFat) * l.bytesPerSector;
      if (uint32_t e = io(true, at, fat.data(), static_cast<uint32_t>(fat.size()))) return e;
    }
    return io(true, uint64_t{l.rootStart} * l.bytesPerSector, root.data(),
              static_cast<uint32_t>(root.size()));
  }
};

}  // namespace

bool ParseFat12Layout(const uint8_t* s, uint32_t n, Fat12Layout* out) {
  if (n < 512) return false;
  Fat12Layout l;
  l.bytesPerSector = Le16(s + 11);
  l.sectorsPerCluster = s[13];
  l.reservedSectors = Le16(s + 14);
  l.fats = s[16];
  l.rootEntries = Le16(s + 17);
  l.totalSectors = Le16(s + 19);
  // A zero 16-bit count means the total is in the 32-bit field.
  if (l.totalSectors == 0) l.totalSectors = Le32(s + 32);
  l.sectorsPerFat = Le16(s + 22);
  if (!PowerOfTwo(l.bytesPerSector) || l.bytesPerSector < 128 || l.bytesPerSector > 4096)
    return false;
  if (!PowerOfTwo(l.sectorsPerCluster) || l.reservedSectors == 0 || l.fats == 0 || l.fats > 2)
    return false;
  if (l.rootEntries == 0 || l.sectorsPerFat == 0 || s[21] < 0xF0) return false;
  l.rootStart = l.reservedSectors + l.fats * l.sectorsPerFat;
  // Rounded up to whole sectors: 224 entries * 32 bytes = 7168, or 14 sectors of 512. With 1
  // reserved sector and 2 FATs of 9, rootStart is 19 and dataStart 33.
  l.rootSectors = (l.rootEntries * 32 + l.bytesPerSector - 1) / l.bytesPerSector;
  l.dataStart = l.rootStart + l.rootSectors;
  // Must come before the subtraction below, which is unsigned and would wrap.
  if (l.totalSectors <= l.dataStart) return false;
  l.clusters = (l.totalSectors - l.dataStart) / l.sectorsPerCluster;
  // FAT12 only, and a FAT that holds an entry for every cluster.
  if (l.clusters == 0 || l.clusters >= 4085) return false;
  // A byte holds two thirds of an entry: 9 sectors of 512 give 3072 entries, enough for 2847
  // clusters + 2. Entry and SetEntry rely on this to stay inside the FAT for every valid cluster.
  if (uint64_t{l.sectorsPerFat} * l.bytesPerSector * 2 / 3 < uint64_t{l.clusters} + 2) return false;
  *out = l;
  return true;
}

bool Fat12DirName(const std::string& name, char out[11]) {
  std::memset(out, ' ', 11);
  // The first dot splits the name, so a second one lands in the extension and is refused. "IPL"
  // and "IPL." give the same result.
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot), ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
    return false;
  auto put = [](const std::string& part, char* to) {
    for (size_t i = 0; i < part.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(part[i]);
      // The control-character test runs first because strchr would also find a zero byte, at the
      // list's terminator.
      if (c <= 0x20 || std::strchr("\"*+,/:;<=>?[\\]|", c) || c >= 0x80) return false;
      to[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return true;
  };
  return put(base, out) && put(ext, out + 8);
}

uint32_t Fat12ReadRootFile(const VolumeIo& io, const std::string& name,
                           std::vector<uint8_t>* data) {
  data->clear();
  char dn[11];
  if (!Fat12DirName(name, dn)) return kErrInvalidName;
  Volume v(io);
  if (uint32_t e = v.Mount()) return e;
  int freeSlot;
  bool isDir;
  int at = v.Find(dn, &freeSlot, &isDir);
  if (at < 0 || isDir) return kErrFileNotFound;
  const uint8_t* e = &v.root[size_t(at) * 32];
  uint32_t size = Le32(e + 28), c = Le16(e + 26);
  const uint32_t cb = v.ClusterBytes();
  // Checked before the resize, so a damaged size field cannot ask for more memory than the volume
  // could fill.
  if (size > uint64_t{v.l.clusters} * cb) return kErrFileCorrupt;
  data->resize(size);
  std::vector<uint8_t> buf(cb);
  for (uint32_t done = 0, steps = 0; done < size; done += cb) {
    // The chain must last as long as the size says; ending early is corruption. An empty file
    // never gets here, so its start cluster is not examined.
    if (!v.Valid(c) || ++steps > v.l.clusters) return kErrFileCorrupt;
    if (uint32_t err = io(false, v.ClusterOffset(c), buf.data(), cb)) return err;
    // The last cluster is cut to size: 700 bytes in 512-byte clusters copy 512, then 188.
    std::memcpy(data->data() + done, buf.data(), std::min(cb, size - done));
    c = v.Entry(c);
  }
  return 0;
}

uint32_t Fat12WriteRootFile(const VolumeIo& io, const std::string& name,
                            const std::vector<uint8_t>& data, Fat12Stamp stamp) {
  char dn[11];
  if (!Fat12DirName(name, dn)) return kErrInvalidName;
  Volume v(io);
  if (uint32_t e = v.Mount()) return e;
  int freeSlot;
  bool isDir;
  int at = v.Find(dn, &freeSlot, &isDir);
  if (isDir) return kErrAccessDenied;
  if (at >= 0) {
    // Free the old chain; a broken one is left as it is beyond the break.
    uint32_t c = Le16(&v.root[size_t(at) * 32 + 26]);
    for (uint32_t steps = 0; v.Valid(c) && steps < v.l.clusters; ++steps) {
      // Read before the entry is zeroed. In a chain that loops back, the revisited entry reads 0
      // and the walk stops.
      uint32_t next = v.Entry(c);
      v.SetEntry(c, 0);
      c = next;
    }
  } else if (freeSlot < 0) {
    return kErrDiskFull;
  } else {
    at = freeSlot;
  }
  const uint32_t cb = v.ClusterBytes();
  // Rounded up: 700 bytes need two 512-byte clusters, and empty data needs none.
  const uint64_t need = (uint64_t{data.size()} + cb - 1) / cb;
  std::vector<uint32_t> chain;
  // Clusters just freed from the old file count as free here, so a replacement can fit on a full
  // diskette.
  for (uint32_t c = 2; c < v.l.clusters + 2 && chain.size() < need; ++c)
    if (v.Entry(c) == 0) chain.push_back(c);
  // Nothing has been written yet, so a full disk leaves the volume untouched, old file included.
  if (chain.size() < need) return kErrDiskFull;
  std::vector<uint8_t> buf(cb);
  for (size_t i = 0; i < chain.size(); ++i) {
    size_t from = i * cb, n = std::min<size_t>(cb, data.size() - from);
    // Clears the rest of a partly filled last cluster, which would otherwise carry bytes of the
    // previous one.
    std::memset(buf.data(), 0, cb);
    std::memcpy(buf.data(), data.data() + from, n);
    if (uint32_t e = io(true, v.ClusterOffset(chain[i]), buf.data(), cb)) return e;
    v.SetEntry(chain[i], i + 1 < chain.size() ? chain[i + 1] : 0xFFF);
  }
  uint8_t* e = &v.root[size_t(at) * 32];
  // The entry is rebuilt whole: a replaced file keeps neither its attributes nor its creation
  // time.
  std::memset(e, 0, 32);
  std::memcpy(e, dn, 11);
  e[11] = kAttrArchive;
  Put16(e + 14, stamp.time);
  Put16(e + 16, stamp.date);
  Put16(e + 18, stamp.date);
  Put16(e + 22, stamp.time);
  Put16(e + 24, stamp.date);
  // An empty file has start cluster 0, which Valid refuses, so replacing it later frees nothing.
  Put16(e + 26, chain.empty() ? 0 : chain[0]);
  Put32(e + 28, static_cast<uint32_t>(data.size()));
  return v.WriteBack();
}

}  // namespace devices
