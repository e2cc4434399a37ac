// Raw sector images of uniform geometries, and blank disks.
#include <algorithm>
#include <cstring>

#include "platform/media/formats.h"

namespace media {
namespace {

// Turns headerless sector dumps into the Disk model and back, and makes blank and unformatted
// disks. Such a dump carries no description of itself, so everything rests on a RawGeometry,
// picked from a fixed table by size or name or given by the caller. Reader, writer and size
// calculation all take a track's layout from the same helper and go through cylinders, then heads,
// then sectors from 1 up; the three have to agree or bytes would land in the wrong sector.
void Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
}

// Geometry of the track at (cyl, head): encoding, size code and sector count.
struct TrackShape {
  Encoding enc;
  uint8_t n;
  uint8_t sectors;
};

// With fmTrack0 set, cylinder 0 head 0 is FM with 26 sectors of 128 bytes, whatever the rest of
// the disk uses.
TrackShape ShapeOf(const RawGeometry& g, uint16_t cyl, uint8_t head) {
  if (g.fmTrack0 && cyl == 0 && head == 0) return {Encoding::FM, 0, 26};
  return {g.encoding, g.n, g.sectors};
}

}  // namespace

// Summed track by track because the first may differ. For 8mfm256 that is 26 * 128 + 153 * 26 *
// 256 = 1021696 bytes.
uint32_t RawGeometry::ImageBytes() const {
  uint32_t total = 0;
  for (uint16_t c = 0; c < cylinders; ++c)
    for (uint8_t h = 0; h < heads; ++h) {
      TrackShape s = ShapeOf(*this, c, h);
      total += s.sectors * SectorBytes(s.n);
    }
  return total;
}

// Built on first use and kept for the life of the program, so the lookups below can return
// pointers into it.
const std::vector<RawGeometry>& RawGeometries() {
  static const std::vector<RawGeometry> list = {
      {"8fm128", MediaKind::k8Inch, 77, 1, 26, 0, Encoding::FM, DataRate::k500, 360, false},
      {"8mfm256", MediaKind::k8Inch, 77, 2, 26, 1, Encoding::MFM, DataRate::k500, 360, true},
      {"2hd1232", MediaKind::k2HD, 77, 2, 8, 3, Encoding::MFM, DataRate::k500, 360, false},
      {"2dd720", MediaKind::k2DD, 80, 2, 9, 2, Encoding::MFM, DataRate::k250, 300, false},
      {"2hd1200", MediaKind::k2HD, 80, 2, 15, 2, Encoding::MFM, DataRate::k500, 360, false},
      {"2hd1440", MediaKind::k2HD144, 80, 2, 18, 2, Encoding::MFM, DataRate::k500, 300, false},
  };
  return list;
}

// The sizes in the table all differ, so the first match is the sole one. A new entry of equal size
// would be hidden behind the earlier one.
const RawGeometry* RawGeometryBySize(uint64_t bytes) {
  for (const auto& g : RawGeometries())
    if (g.ImageBytes() == bytes) return &g;
  return nullptr;
}

const RawGeometry* RawGeometryByName(const std::string& name) {
  for (const auto& g : RawGeometries())
    if (name == g.name) return &g;
  return nullptr;
}

static void SetMedium(Disk* d, const RawGeometry& g) {
  d->kind = g.kind;
  d->cylinders = g.cylinders;
  d->heads = g.heads;
  d->rpm = g.rpm;
  d->rate = g.rate;
  d->d88Type = g.kind == MediaKind::k2D ? 0x00 : g.kind == MediaKind::k2DD ? 0x10 : 0x20;
}

ImageError ReadRaw(const uint8_t* data, size_t size, const RawGeometry& g, Disk* disk,
                   std::string* why) {
  // Checked before the size, so that a geometry with nothing in it cannot match an empty file.
  if (g.cylinders == 0 || g.heads == 0 || g.heads > 2 || g.sectors == 0 || g.n > 7) {
    Fail(why, "raw geometry is not usable");
    return ImageError::kBadGeometry;
  }
  // The match is exact, so the copying below needs no bounds checks of its own.
  if (size != g.ImageBytes()) {
    Fail(why, "raw image size " + std::to_string(size) + " does not match geometry " +
                  std::to_string(g.ImageBytes()));
    return ImageError::kBadGeometry;
  }
  Disk d;
  SetMedium(&d, g);
  size_t pos = 0;
  for (uint16_t c = 0; c < g.cylinders; ++c)
    for (uint8_t h = 0; h < g.heads; ++h) {
      TrackShape s = ShapeOf(g, c, h);
      Track t;
      t.cyl = c;
      t.head = h;
      t.encoding = s.enc;
      t.rate = g.rate;
      const uint32_t bytes = SectorBytes(s.n);
      // Sector numbers start at 1 and follow the order of the bytes; a raw image records no
      // interleave.
      for (uint8_t r = 1; r <= s.sectors; ++r) {
        Sector sec;
        sec.id = SectorId{static_cast<uint8_t>(c), h, r, s.n};
        sec.encoding = s.enc;
        sec.data.assign(data + pos, data + pos + bytes);
        pos += bytes;
        t.sectors.push_back(std::move(sec));
      }
      d.tracks.push_back(std::move(t));
    }
  *disk = std::move(d);
  return ImageError::kOk;
}

ImageError WriteRaw(const Disk& disk, const RawGeometry& g, std::vector<uint8_t>* out,
                    std::string* why) {
  std::vector<uint8_t> bytes;
  bytes.reserve(g.ImageBytes());
  // First pass: a formatted track outside the geometry would be lost without notice, so it fails
  // the write. Empty tracks out there do no harm.
  for (const auto& t : disk.tracks) {
    if (t.sectors.empty()) continue;
    if (t.cyl >= g.cylinders || t.head >= g.heads) {
      Fail(why, "track " + std::to_string(t.cyl) + "/" + std::to_string(t.head) +
                    " lies outside the raw geometry");
      return ImageError::kBadGeometry;
    }
  }
  for (uint16_t c = 0; c < g.cylinders; ++c)
    for (uint8_t h = 0; h < g.heads; ++h) {
      TrackShape s = ShapeOf(g, c, h);
      const std::string where = "track " + std::to_string(c) + "/" + std::to_string(h);
      const Track* t = disk.FindTrack(c, h);
      // The exact count, together with finding every number from 1 up below, rules out extra and
      // duplicate sectors.
      if (!t || t->sectors.size() != s.sectors) {
        Fail(why, where + " does not hold " + std::to_string(s.sectors) + " sectors");
        return ImageError::kBadGeometry;
      }
      const uint32_t size = SectorBytes(s.n);
      for (uint8_t r = 1; r <= s.sectors; ++r) {
        const Sector* found = nullptr;
        // Sectors may stand in any order on the track; the search by number puts them in ascending
        // order in the file.
        for (const auto& sec : t->sectors)
          if (sec.id.r == r && sec.id.n == s.n && sec.encoding == s.enc) {
            found = &sec;
            break;
          }
        if (!found) {
          Fail(why, where + " lacks sector " + std::to_string(r) + " of size code " +
                        std::to_string(s.n));
          return ImageError::kBadGeometry;
        }
        // Short data is padded with zeros to the full size and longer data is cut, so later
        // sectors keep their offsets. A sector without data becomes all zeros.
        const size_t keep = found->noData ? 0 : std::min<size_t>(found->data.size(), size);
        bytes.insert(bytes.end(), found->data.begin(), found->data.begin() + keep);
        bytes.insert(bytes.end(), size - keep, 0);
      }
    }
  *out = std::move(bytes);
  return ImageError::kOk;
}

// Goes through ReadRaw with a buffer of exactly the size it demands, so a blank disk has the same
// tracks and IDs as a loaded one.
Disk MakeBlankDisk(const RawGeometry& g, uint8_t fill) {
  std::vector<uint8_t> zero(g.ImageBytes(), fill);
  Disk d;
  ReadRaw(zero.data(), zero.size(), g, &d, nullptr);
  return d;
}

// Sets the medium's properties but adds no tracks, so there are no sectors to find until something
// formats it.
Disk MakeUnformattedDisk(MediaKind kind) {
  Disk d;
  d.kind = kind;
  switch (kind) {
    case MediaKind::k8Inch: d.cylinders = 77; d.rpm = 360; d.rate = DataRate::k500; break;
    case MediaKind::k2D: d.cylinders = 40; d.rpm = 300; d.rate = DataRate::k250; break;
    case MediaKind::k2DD: d.cylinders = 80; d.rpm = 300; d.rate = DataRate::k250; break;
    case MediaKind::k2HD144: d.cylinders = 80; d.rpm = 300; d.rate = DataRate::k500; break;
    case MediaKind::k2HD: d.cylinders = 80; d.rpm = 360; d.rate = DataRate::k500; break;
    // An unknown kind gets the 77-cylinder, 360 rpm, 500 kbit/s values of the 8-inch case.
    case MediaKind::kUnknown:
    default: d.cylinders = 77; d.rpm = 360; d.rate = DataRate::k500; break;
  }
  d.d88Type = kind == MediaKind::k2D ? 0x00 : kind == MediaKind::k2DD ? 0x10 : 0x20;
  return d;
}

}  // namespace media
