// D88 images: a 0x2B0-byte header with a table of 164 track offsets, then per track the
// sectors, each a 16-byte header and its data. Several disks may follow one another.
#include <algorithm>
#include <cstring>

#include "platform/media/bytes.h"
#include "platform/media/formats.h"

namespace media {
namespace {

using detail::Fits;
using detail::Get16;
using detail::Get32;
using detail::Put16;
using detail::Put32;

// Converts between D88 files and lists of Disk objects. ReadD88 steps through the file by the size
// field of each disk and hands the bounded piece to ReadOne, which finds the real length of the
// track table, reads the sectors, checks that tracks do not overlap and derives the medium.
// WriteD88 goes the other way, appending to one buffer and filling in offsets and sizes once they
// are known. Both build their result locally and assign the output only on success; on failure
// they return a code and, if why is not null, a message.
constexpr size_t kTableStart = 0x20;
constexpr size_t kTableEntries = 164;
constexpr size_t kHeaderBytes = kTableStart + kTableEntries * 4;  // 0x2B0
// Lowest offset accepted for a first track; a smaller one would point into a table of 160 entries.
constexpr size_t kShortHeaderBytes = kTableStart + 160 * 4;  // 0x2A0
constexpr size_t kSectorHeader = 16;

// Files holding a few disks exist; thousands are garbage, not a medium.
constexpr size_t kMaxDisks = 256;

constexpr uint8_t kFmDensity = 0x40;
constexpr uint8_t kDeletedMark = 0x10;
// Values of the status byte at offset 8 of a sector header. Reading maps them to Sector flags and
// writing picks one from those flags.
constexpr uint8_t kStDeleted = 0x10, kStIdCrc = 0xA0, kStDataCrc = 0xB0, kStNoAm = 0xE0,
                  kStNoData = 0xF0;

ImageError Fail(std::string* why, ImageError e, const std::string& text) {
  if (why) *why = text;
  return e;
}

// Half-open span of bytes one track occupies, counted from the start of its disk. The index is the
// table slot, kept for the overlap message after sorting.
struct Range {
  size_t begin, end;
  size_t index;
};

// One disk starting at base, of diskSize bytes (already bounded by the file).
ImageError ReadOne(const uint8_t* img, size_t diskSize, Disk* out, std::string* why) {
  Disk d;
  // One byte more than the field, so a name that fills all 16 bytes is still terminated.
  char name[17] = {};
  std::memcpy(name, img, 16);
  d.name = name;
  d.writeProtected = img[0x1A] != 0;
  d.d88Type = img[0x1B];

  // The table ends where the first track begins: some writers keep 160 entries, not 164.
  size_t tableEnd = std::min(kHeaderBytes, diskSize);
  // tableEnd shrinks while the loop runs, which also shortens the loop. With a first track at
  // 0x2A0 it drops from 0x2B0 to 0x2A0, the scan stops after entry 159, and 160 entries remain.
  // Without this, track data would be taken for offsets. A zero entry means no track.
  for (size_t i = 0; kTableStart + i * 4 + 4 <= tableEnd; ++i) {
    const uint32_t off = Get32(img + kTableStart + i * 4);
    if (off == 0 || off >= tableEnd) continue;
    if (off < kShortHeaderBytes)
      return Fail(why, ImageError::kBadOffset,
                  "D88 track " + std::to_string(i) + " offset lies inside the header");
    tableEnd = off;
  }
  const size_t entries = std::min(kTableEntries, (tableEnd - kTableStart) / 4);

  std::vector<Range> ranges;
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t off = Get32(img + kTableStart + i * 4);
    if (off == 0) continue;
    const std::string where = "D88 track " + std::to_string(i);
    if (off < tableEnd || off >= diskSize)
      return Fail(why, ImageError::kBadOffset, where + " offset lies outside the disk");
    Track t;
    // Slots alternate between the heads: slot 5 is cylinder 2, head 1.
    t.cyl = static_cast<uint16_t>(i / 2);
    t.head = static_cast<uint8_t>(i % 2);
    size_t p = off;
    if (!Fits(diskSize, p, kSectorHeader))
      return Fail(why, ImageError::kTruncated, where + " ends inside a sector header");
    // The sector count is repeated in each header, so the first one tells how many to read. It
    // must be in bounds even for a track with no sectors.
    const uint16_t count = Get16(img + p + 4);
    for (uint16_t k = 0; k < count; ++k) {
      if (!Fits(diskSize, p, kSectorHeader))
        return Fail(why, ImageError::kTruncated, where + " ends inside a sector header");
      const uint8_t* h = img + p;
      // A differing count means the walk has lost its place or the track is damaged, so nothing
      // after it can be relied on.
      if (Get16(h + 4) != count)
        return Fail(why, ImageError::kBadCount, where + " sectors disagree on their count");
      // The stored length decides how far to step, not the size code in the ID; the two may
      // differ, and FloppyDrive::Read copes with short data.
      const uint16_t size = Get16(h + 14);
      if (!Fits(diskSize, p + kSectorHeader, size))
        return Fail(why, ImageError::kTruncated, where + " ends inside sector data");
      Sector s;
      s.id = SectorId{h[0], h[1], h[2], h[3]};
      s.encoding = (h[6] & kFmDensity) ? Encoding::FM : Encoding::MFM;
      // Either the mark byte or the status byte can flag deleted data. Looking at both keeps the
      // mark when the status byte is taken up by an error code.
      s.deleted = h[7] == kDeletedMark || h[8] == kStDeleted;
      switch (h[8]) {
        case kStIdCrc:
        case kStNoAm: s.idCrcError = true; break;
        case kStDataCrc: s.dataCrcError = true; break;
        case kStNoData: s.noData = true; break;
        default: break;
      }
      s.data.assign(h + kSectorHeader, h + kSectorHeader + size);
      t.sectors.push_back(std::move(s));
      p += kSectorHeader + size;
    }
    // An empty track still has its one header.
    ranges.push_back({off, count ? p : off + kSectorHeader, i});
    // The first sector speaks for the track, but each sector keeps its own encoding, so mixed
    // tracks survive.
    if (!t.sectors.empty()) t.encoding = t.sectors.front().encoding;
    d.tracks.push_back(std::move(t));
  }
  // Once sorted by start, comparing neighbours is enough to find any overlap. Tracks may touch,
  // with one beginning exactly where the last ends, but two slots sharing an offset are rejected.
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].begin < ranges[i - 1].end)
      return Fail(why, ImageError::kOverlap,
                  "D88 tracks " + std::to_string(ranges[i - 1].index) + " and " +
                      std::to_string(ranges[i].index) + " overlap");

  // Medium from the media byte; a 2HD disk whose tracks hold more than a 360 rpm track can
  // is a 1.44 MB one.
  uint16_t maxCyl = 0;
  // One past the highest cylinder that has sectors. It can only raise the medium's usual count
  // further down: data on cylinder 81 turns 80 into 82.
  for (const auto& t : d.tracks)
    if (!t.sectors.empty()) maxCyl = std::max<uint16_t>(maxCyl, t.cyl + 1);
  switch (d.d88Type) {
    case 0x00:
    case 0x30:
      d.kind = MediaKind::k2D;
      d.rate = DataRate::k250;
      d.rpm = 300;
      d.cylinders = 40;
      if (d.d88Type == 0x30) d.heads = 1;
      break;
    case 0x10:
    case 0x40:
      d.kind = MediaKind::k2DD;
      d.rate = DataRate::k250;
      d.rpm = 300;
      d.cylinders = 80;
      if (d.d88Type == 0x40) d.heads = 1;
      break;
    // Media bytes not listed above are taken as high density. At 500 kbit/s an MFM turn holds
    // about 10416 bytes at 360 rpm and 12500 at 300 rpm, so a single track that does not fit the
    // faster turn settles the speed for the whole disk.
    default: {
      d.kind = MediaKind::k2HD;
      d.rate = DataRate::k500;
      d.rpm = 360;
      d.cylinders = 80;
      for (const auto& t : d.tracks) {
        std::vector<SectorId> ids;
        for (const auto& s : t.sectors) ids.push_back(s.id);
        if (!SectorsFit(t.encoding, DataRate::k500, 360, ids)) {
          d.kind = MediaKind::k2HD144;
          d.rpm = 300;
          break;
        }
      }
      break;
    }
  }
  d.cylinders = std::max(d.cylinders, maxCyl);
  // Done after the switch because the rate comes from the medium; the tracks carry none of their
  // own in this format.
  for (auto& t : d.tracks) t.rate = d.rate;
  *out = std::move(d);
  return ImageError::kOk;
}

}  // namespace

ImageError ReadD88(const uint8_t* data, size_t size, std::vector<Disk>* disks,
                   std::string* why) {
  std::vector<Disk> list;
  size_t pos = 0;
  while (pos < size) {
    const std::string where = "D88 disk " + std::to_string(list.size());
    if (list.size() == kMaxDisks)
      return Fail(why, ImageError::kBadCount, "D88 file holds more than " +
                                                  std::to_string(kMaxDisks) + " disks");
    // The size field at 0x1C must be readable before it can be checked.
    if (!Fits(size, pos, kTableStart))
      return Fail(why, ImageError::kTruncated, where + " ends inside its header");
    const uint32_t diskSize = Get32(data + pos + 0x1C);
    // Requires room for one table entry. It also gives ReadOne its fixed header fields and
    // guarantees that pos moves forward, so the loop ends.
    if (diskSize < kTableStart + 4)
      return Fail(why, ImageError::kBadHeader, where + " has an impossible size");
    if (!Fits(size, pos, diskSize))
      return Fail(why, ImageError::kTruncated, where + " is larger than the file");
    Disk d;
    ImageError e = ReadOne(data + pos, diskSize, &d, why);
    if (e != ImageError::kOk) {
      // Only the second and later disks are named, so errors in a single-disk file keep the plain
      // message.
      if (why && list.size()) *why = where + ": " + *why;
      return e;
    }
    list.push_back(std::move(d));
    pos += diskSize;
  }
  if (list.empty()) return Fail(why, ImageError::kTruncated, "D88 file is empty");
  *disks = std::move(list);
  return ImageError::kOk;
}

ImageError WriteD88(const std::vector<Disk>& disks, std::vector<uint8_t>* out,
                    std::string* why) {
  std::vector<uint8_t> file;
  for (const Disk& disk : disks) {
    const size_t base = file.size();
    // The zero fill matters: untouched table slots then mean no track, and a short name is padded.
    file.resize(base + kHeaderBytes, 0);
    std::memcpy(file.data() + base, disk.name.data(), std::min<size_t>(disk.name.size(), 16));
    file[base + 0x1A] = disk.writeProtected ? 0x10 : 0x00;
    file[base + 0x1B] = disk.d88Type;
    // Sorts tracks into table slots so the file follows slot order whatever the order in
    // disk.tracks. If two tracks share a cylinder and head, the later one is written.
    std::vector<const Track*> order(kTableEntries, nullptr);
    for (const auto& t : disk.tracks) {
      if (t.sectors.empty()) continue;
      const size_t index = static_cast<size_t>(t.cyl) * 2 + t.head;
      // The head needs its own test, since cylinder 0 head 2 would otherwise land in slot 2, which
      // belongs to cylinder 1 head 0. The last slot, 163, is cylinder 81 head 1.
      if (t.head > 1 || index >= kTableEntries)
        return Fail(why, ImageError::kUnsupported,
                    "track " + std::to_string(t.cyl) + "/" + std::to_string(t.head) +
                        " does not fit a D88 track table");
      if (t.sectors.size() > 0xFFFF)
        return Fail(why, ImageError::kUnsupported, "too many sectors on a track for D88");
      order[index] = &t;
    }
    for (size_t i = 0; i < kTableEntries; ++i) {
      const Track* t = order[i];
      if (!t) continue;
      // Offsets count from this disk's own header, not from the file, so disks can simply follow
      // one another.
      const size_t off = file.size() - base;
      if (off > 0xFFFFFFFFu) return Fail(why, ImageError::kUnsupported, "D88 disk too large");
      // The address is taken afresh from file.data() because the inserts below may move the
      // buffer.
      Put32(file.data() + base + kTableStart + i * 4, static_cast<uint32_t>(off));
      for (const auto& s : t->sectors) {
        if (s.data.size() > 0xFFFF)
          return Fail(why, ImageError::kUnsupported, "sector too large for D88");
        uint8_t h[kSectorHeader] = {s.id.c, s.id.h, s.id.r, s.id.n};
        Put16(h + 4, static_cast<uint16_t>(t->sectors.size()));
        h[6] = s.encoding == Encoding::FM ? kFmDensity : 0;
        h[7] = s.deleted ? kDeletedMark : 0;
        // Only one status fits, so the gravest flag wins. A deleted sector with a data CRC error
        // gets 0xB0 here, while byte 7 still records the deletion.
        h[8] = s.noData         ? kStNoData
               : s.idCrcError   ? kStIdCrc
               : s.dataCrcError ? kStDataCrc
               : s.deleted      ? kStDeleted
                                : 0;
        Put16(h + 14, static_cast<uint16_t>(s.data.size()));
        file.insert(file.end(), h, h + kSectorHeader);
        file.insert(file.end(), s.data.begin(), s.data.end());
      }
    }
    const size_t diskSize = file.size() - base;
    if (diskSize > 0xFFFFFFFFu) return Fail(why, ImageError::kUnsupported, "D88 disk too large");
    // Filled in last, when all tracks are appended; ReadD88 uses it to find the next disk.
    Put32(file.data() + base + 0x1C, static_cast<uint32_t>(diskSize));
  }
  *out = std::move(file);
  return ImageError::kOk;
}

}  // namespace media
