// Image formats over the track model: D88, IMD and raw sector images. These work on bytes
// in memory; image.h opens and saves files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/track.h"

namespace media {

enum class ImageFormat : uint8_t { kUnknown = 0, kD88, kImd, kRaw, kHdd };

enum class ImageError : uint8_t {
  kOk = 0,
  kIo,             // the file could not be opened, read or written
  kUnknownFormat,  // neither content nor size nor extension tell the format
  kTruncated,      // the file ends inside a header, table or sector
  kBadHeader,      // a header field has an impossible value
  kBadOffset,      // a table offset points outside the image or inside a header
  kBadCount,       // a sector count or size does not fit what follows
  kOverlap,        // two tracks claim the same bytes or the same (cylinder, head)
  kBadGeometry,    // raw: the size or the disk does not match the geometry
  kUnsupported,    // the disk cannot be written in this format (e.g. mixed sizes in raw)
};
const char* ImageErrorName(ImageError e);

// A uniform geometry of raw sector images. Sectors are stored cylinder by cylinder, head 0
// then head 1, each track's sectors by number from 1. With fmTrack0 the track at cylinder 0,
// head 0 is FM with 26 sectors of 128 bytes whatever the other tracks are.
struct RawGeometry {
  const char* name;  // short name, e.g. "2hd1232"
  MediaKind kind;
  uint16_t cylinders;
  uint8_t heads;
  uint8_t sectors;  // per track
  uint8_t n;        // size code of every (other) track
  Encoding encoding;
  DataRate rate;
  uint16_t rpm;
  bool fmTrack0;

  uint32_t ImageBytes() const;
};

// The listed geometries: 8-inch 77x1x26x128 FM, 8-inch 77x2x26x256 MFM with FM track 0,
// PC-98 77x2x8x1024, 720 KB, 1.2 MB, 1.44 MB.
const std::vector<RawGeometry>& RawGeometries();
const RawGeometry* RawGeometryBySize(uint64_t bytes);
const RawGeometry* RawGeometryByName(const std::string& name);

// D88: one file may hold several disks one after another; all are returned in order.
ImageError ReadD88(const uint8_t* data, size_t size, std::vector<Disk>* disks,
                   std::string* why = nullptr);
ImageError WriteD88(const std::vector<Disk>& disks, std::vector<uint8_t>* out,
                    std::string* why = nullptr);

ImageError ReadImd(const uint8_t* data, size_t size, Disk* disk, std::string* why = nullptr);
// Fails with kUnsupported for a track mixing sizes or encodings (IMD keeps one of each).
ImageError WriteImd(const Disk& disk, std::vector<uint8_t>* out, std::string* why = nullptr);

ImageError ReadRaw(const uint8_t* data, size_t size, const RawGeometry& g, Disk* disk,
                   std::string* why = nullptr);
// Fails with kBadGeometry unless every track of g holds exactly sectors 1..spt of its size.
ImageError WriteRaw(const Disk& disk, const RawGeometry& g, std::vector<uint8_t>* out,
                    std::string* why = nullptr);

// The format by content (the "IMD " signature, a consistent D88 header, our hard-disk
// header), then by the extension of path (".d88", ".d77", ".d98", ".88d" D88; ".imd" IMD;
// ".hdd" hard disk), then by a raw geometry of that size. kUnknown when nothing fits.
ImageFormat DetectFormat(const uint8_t* data, size_t size, const std::string& path);

// A formatted blank disk of geometry g, every sector filled with fill.
Disk MakeBlankDisk(const RawGeometry& g, uint8_t fill = 0xE5);
// A disk of this kind with no track formatted.
Disk MakeUnformattedDisk(MediaKind kind);

}  // namespace media
