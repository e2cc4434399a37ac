// IMD images: an ASCII header ending in 0x1A, then per track a mode byte (encoding and
// rate), cylinder, head with map flags, sector count, size code, the sector numbering map,
// optional cylinder and head maps, and one record per sector.
#include <algorithm>
#include <cstring>

#include "platform/media/bytes.h"
#include "platform/media/formats.h"

namespace media {
namespace {

using detail::Fits;
using detail::Get16;

// Converts between IMD bytes and the Disk track model. The reader walks the file with one offset,
// checking that the bytes are there before it takes them, and collects per-track facts on the way;
// from these it works out the medium, which the format does not state. The writer first checks
// that a track can be expressed at all, then emits its header, numbering maps and sector records
// in the order the reader expects. Both sides share the mode table and the map flags, so a change
// to either affects reading and writing together.
constexpr uint8_t kCylMap = 0x80, kHeadMap = 0x40, kSizeTable = 0xFF;

// Returns the code it is given, so a caller can set the text and leave in one statement. A null
// why drops the text.
ImageError Fail(std::string* why, ImageError e, const std::string& text) {
  if (why) *why = text;
  return e;
}

struct ModeInfo {
  Encoding enc;
  DataRate rate;
};
// The index is the mode byte in the file, so the order is part of the format: mode 3 is MFM at
// 500. ModeOf searches the same table for writing.
constexpr ModeInfo kModes[6] = {
    {Encoding::FM, DataRate::k500},  {Encoding::FM, DataRate::k300},
    {Encoding::FM, DataRate::k250},  {Encoding::MFM, DataRate::k500},
    {Encoding::MFM, DataRate::k300}, {Encoding::MFM, DataRate::k250},
};

// Gives -1 when no entry matches, which includes kDrive; WriteImd replaces that rate before it
// calls.
int ModeOf(Encoding enc, DataRate rate) {
  for (int i = 0; i < 6; ++i)
    if (kModes[i].enc == enc && kModes[i].rate == rate) return i;
  return -1;
}

}  // namespace

// Parses into a local Disk that is moved to the caller after the last check, so a bad file changes
// nothing there.
ImageError ReadImd(const uint8_t* data, size_t size, Disk* disk, std::string* why) {
  if (size < 4 || std::memcmp(data, "IMD ", 4) != 0)
    return Fail(why, ImageError::kBadHeader, "IMD signature missing");
  // The first 0x1A ends the header, so the comment text cannot contain one; WriteImd strips them
  // for this reason.
  const uint8_t* eof = static_cast<const uint8_t*>(std::memchr(data, 0x1A, size));
  if (!eof) return Fail(why, ImageError::kTruncated, "IMD header has no end mark");
  const size_t headerEnd = static_cast<size_t>(eof - data);
  Disk d;
  {
    std::string text(reinterpret_cast<const char*>(data), headerEnd);
    size_t nl = text.find('\n');
    std::string first = text.substr(0, nl == std::string::npos ? text.size() : nl);
    // The line ending is dropped whole, because WriteImd puts its own CR LF after the signature
    // and would otherwise double the CR.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    d.imdSignature = first;
    d.comment = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  }
  size_t p = headerEnd + 1;
  uint16_t maxCyl = 0;
  bool fm = false;
  int rates[3] = {0, 0, 0};  // tracks at 250, 300, 500
  // A turn consumes at least the five header bytes, so the loop ends. A file with nothing after
  // the header is accepted as a disk without tracks.
  while (p < size) {
    const std::string where = "IMD track at byte " + std::to_string(p);
    if (!Fits(size, p, 5)) return Fail(why, ImageError::kTruncated, where + " header cut short");
    const uint8_t mode = data[p], cyl = data[p + 1], headByte = data[p + 2],
                  count = data[p + 3], sizeCode = data[p + 4];
    p += 5;
    if (mode > 5) return Fail(why, ImageError::kBadHeader, where + " has mode " +
                                                               std::to_string(mode));
    const uint8_t head = headByte & 0x3F;
    if (head > 1 || (headByte & 0x30))
      return Fail(why, ImageError::kBadHeader, where + " has head byte " +
                                                   std::to_string(headByte));
    if (sizeCode > 6 && sizeCode != kSizeTable)
      return Fail(why, ImageError::kBadHeader, where + " has size code " +
                                                   std::to_string(sizeCode));
    // A Disk is searched by cylinder and head, so a second track at the same place could not be
    // told from the first.
    if (d.FindTrack(cyl, head))
      return Fail(why, ImageError::kOverlap,
                  "IMD track " + std::to_string(cyl) + "/" + std::to_string(head) + " twice");
    // Bytes of all maps together. Eight sectors with both flags set take 8 * 3 = 24 bytes, and
    // with a size table 8 * 5 = 40, since its entries are 16 bits wide.
    const size_t maps = count * (1u + ((headByte & kCylMap) ? 1 : 0) +
                                 ((headByte & kHeadMap) ? 1 : 0) +
                                 (sizeCode == kSizeTable ? 2 : 0));
    if (!Fits(size, p, maps)) return Fail(why, ImageError::kTruncated, where + " maps cut short");
    const uint8_t* numMap = data + p;
    const uint8_t* cylMap = (headByte & kCylMap) ? numMap + count : nullptr;
    const uint8_t* headMap =
        (headByte & kHeadMap) ? numMap + count * (cylMap ? 2 : 1) : nullptr;
    // The size table comes last, so it is found by counting back from the end of the maps,
    // whichever optional maps precede it.
    const uint8_t* sizeMap = sizeCode == kSizeTable ? data + p + maps - 2u * count : nullptr;
    p += maps;

    Track t;
    t.cyl = cyl;
    t.head = head;
    t.encoding = kModes[mode].enc;
    t.rate = kModes[mode].rate;
    for (uint8_t k = 0; k < count; ++k) {
      uint32_t bytes = 0;
      uint8_t n = sizeCode;
      if (sizeMap) {
        // A table entry is a length in bytes and has to match a size code exactly: 1024 gives n =
        // 3, while 1000 stops at the same n and is refused.
        bytes = Get16(sizeMap + 2 * k);
        n = 0;
        while (n < 7 && SectorBytes(n) < bytes) ++n;
        if (SectorBytes(n) != bytes)
          return Fail(why, ImageError::kBadCount, where + " has a sector of " +
                                                      std::to_string(bytes) + " bytes");
      } else {
        bytes = SectorBytes(sizeCode);
      }
      Sector s;
      // Without a map, the ID takes the physical cylinder or head of the track.
      s.id = SectorId{cylMap ? cylMap[k] : cyl, headMap ? headMap[k] : head, numMap[k], n};
      s.encoding = t.encoding;
      if (!Fits(size, p, 1))
        return Fail(why, ImageError::kTruncated, where + " ends before a sector record");
      const uint8_t type = data[p++];
      if (type > 8)
        return Fail(why, ImageError::kBadHeader, where + " has sector record type " +
                                                     std::to_string(type));
      // The sector keeps its ID but has no data bytes in the file, so the offset does not move.
      if (type == 0) {
        s.noData = true;
      } else {
        // Even types store one byte that fills the sector. Type 3 is deleted data in full, type 6
        // is one repeated byte with a data error, and type 8 is all three at once.
        const bool compressed = (type % 2) == 0;
        s.deleted = type == 3 || type == 4 || type == 7 || type == 8;
        s.dataCrcError = type >= 5;
        if (compressed) {
          if (!Fits(size, p, 1))
            return Fail(why, ImageError::kTruncated, where + " ends inside a sector");
          s.data.assign(bytes, data[p]);
          p += 1;
        } else {
          if (!Fits(size, p, bytes))
            return Fail(why, ImageError::kTruncated, where + " ends inside a sector");
          s.data.assign(data + p, data + p + bytes);
          p += bytes;
        }
      }
      t.sectors.push_back(std::move(s));
    }
    // A track without sectors stays in the list but has no say in the medium: its cylinder,
    // encoding and rate are not counted.
    if (!t.sectors.empty()) {
      maxCyl = std::max<uint16_t>(maxCyl, cyl + 1);
      if (t.encoding == Encoding::FM) fm = true;
      rates[t.rate == DataRate::k250 ? 0 : t.rate == DataRate::k300 ? 1 : 2]++;
    }
    d.tracks.push_back(std::move(t));
  }
  // Medium from the tracks: the most common rate, the cylinder count, whether the sectors
  // fit a 360 rpm track.
  const int best = rates[2] >= rates[1] && rates[2] >= rates[0] ? 2 : rates[1] >= rates[0] ? 1 : 0;
  // A second head is counted when side 1 holds at least one sector; empty tracks there do not make
  // the disk double-sided.
  d.heads = 1;
  for (const auto& t : d.tracks)
    if (t.head == 1 && !t.sectors.empty()) d.heads = 2;
  // Ties go to the higher rate, so an image without any sectors also lands here and becomes a 2HD
  // medium of 80 cylinders.
  if (best == 2) {
    d.rate = DataRate::k500;
    d.rpm = 360;
    d.kind = fm && maxCyl <= 77 ? MediaKind::k8Inch : MediaKind::k2HD;
    for (const auto& t : d.tracks) {
      std::vector<SectorId> ids;
      for (const auto& s : t.sectors) ids.push_back(s.id);
      // At 500 kbit/s a turn holds about 10416 bytes at 360 rpm and 12500 at 300. One track too
      // long for the faster spindle therefore settles the medium as the 300 rpm kind.
      if (!SectorsFit(t.encoding, t.rate, 360, ids)) {
        d.kind = MediaKind::k2HD144;
        d.rpm = 300;
        break;
      }
    }
    d.cylinders = d.kind == MediaKind::k8Inch ? 77 : 80;
  } else {
    d.rate = best == 1 ? DataRate::k300 : DataRate::k250;
    d.rpm = best == 1 ? 360 : 300;
    // The limit leaves room for a few extra cylinders on a 40-cylinder disk: 42 is still k2D.
    d.kind = maxCyl > 45 ? MediaKind::k2DD : MediaKind::k2D;
    d.cylinders = d.kind == MediaKind::k2DD ? 80 : 40;
  }
  // Tracks beyond the nominal count widen the disk, so those 42 cylinders give 42 and not 40.
  d.cylinders = std::max(d.cylinders, maxCyl);
  d.d88Type = d.kind == MediaKind::k2D ? 0x00 : d.kind == MediaKind::k2DD ? 0x10 : 0x20;
  *disk = std::move(d);
  return ImageError::kOk;
}

ImageError WriteImd(const Disk& disk, std::vector<uint8_t>* out, std::string* why) {
  std::vector<uint8_t> file;
  std::string sig = disk.imdSignature.empty() ? "IMD 1.18: 01/01/2000 00:00:00"
                                              : disk.imdSignature;
  std::string header = sig + "\r\n" + disk.comment;
  // Runs over signature and comment together, before the real end mark is added. A stray 0x1A
  // would end the header early on reading.
  header.erase(std::remove(header.begin(), header.end(), '\x1A'), header.end());
  file.assign(header.begin(), header.end());
  file.push_back(0x1A);

  // Holds pointers into disk.tracks, so the sort moves no track data and the caller's disk keeps
  // its order. Empty tracks are left out.
  std::vector<const Track*> order;
  for (const auto& t : disk.tracks)
    if (!t.sectors.empty()) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const Track* a, const Track* b) {
    return a->cyl != b->cyl ? a->cyl < b->cyl : a->head < b->head;
  });
  for (const Track* t : order) {
    const std::string where = "track " + std::to_string(t->cyl) + "/" + std::to_string(t->head);
    // A track may defer to the disk's rate, but the file needs a definite mode.
    const DataRate rate = t->rate == DataRate::kDrive ? disk.rate : t->rate;
    const int mode = ModeOf(t->encoding, rate);
    if (mode < 0) return Fail(why, ImageError::kUnsupported, where + ": no IMD mode for its rate");
    // Cylinder and sector count are single bytes in the track header.
    if (t->cyl > 255 || t->head > 1 || t->sectors.size() > 255)
      return Fail(why, ImageError::kUnsupported, where + " does not fit IMD");
    const uint8_t n = t->sectors.front().id.n;
    bool cylMap = false, headMap = false;
    for (const auto& s : t->sectors) {
      // One size code is written for the whole track. A size table is read but not written, so a
      // track with mixed sizes is refused.
      if (s.id.n != n || n > 6)
        return Fail(why, ImageError::kUnsupported, where + " mixes sector sizes");
      if (s.encoding != t->encoding)
        return Fail(why, ImageError::kUnsupported, where + " mixes FM and MFM");
      // This check also guarantees at least one data byte, which the front() calls below rely on.
      if (!s.noData && s.data.size() != SectorBytes(n))
        return Fail(why, ImageError::kUnsupported, where + " has a sector of another length");
      // A map is written when at least one ID differs from its physical place, and then has an
      // entry for all sectors. One foreign cylinder among eight sectors costs eight bytes.
      cylMap |= s.id.c != t->cyl;
      headMap |= s.id.h != t->head;
    }
    file.push_back(static_cast<uint8_t>(mode));
    file.push_back(static_cast<uint8_t>(t->cyl));
    file.push_back(static_cast<uint8_t>(t->head | (cylMap ? kCylMap : 0) |
                                        (headMap ? kHeadMap : 0)));
    file.push_back(static_cast<uint8_t>(t->sectors.size()));
    file.push_back(n);
    for (const auto& s : t->sectors) file.push_back(s.id.r);
    if (cylMap)
      for (const auto& s : t->sectors) file.push_back(s.id.c);
    if (headMap)
      for (const auto& s : t->sectors) file.push_back(s.id.h);
    for (const auto& s : t->sectors) {
      if (s.noData) {
        file.push_back(0);
        continue;
      }
      // IMD has no mark for a bad ID: such a sector is kept as a data error.
      const bool err = s.dataCrcError || s.idCrcError;
      const bool same = std::all_of(s.data.begin(), s.data.end(),
                                    [&](uint8_t b) { return b == s.data.front(); });
      // Inverse of the decoding in ReadImd: a deleted sector of one repeated byte with an error
      // gives 1 + 1 + 2 + 4 = 8.
      uint8_t type = static_cast<uint8_t>(1 + (same ? 1 : 0) + (s.deleted ? 2 : 0) +
                                          (err ? 4 : 0));
      file.push_back(type);
      if (same)
        file.push_back(s.data.front());
      else
        file.insert(file.end(), s.data.begin(), s.data.end());
    }
  }
  *out = std::move(file);
  return ImageError::kOk;
}

}  // namespace media
