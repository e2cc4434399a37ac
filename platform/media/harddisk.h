// Hard-disk images: a flat run of 256- or 512-byte sectors, either bare (sector size and
// geometry told by the caller) or behind a small header of our own that records them:
//   bytes 0-7   "VLMHDD1\0"
//   bytes 8-9   sector size (256 or 512), little-endian
//   bytes 10-11 cylinders; 12-13 heads; 14-15 sectors per track
//   bytes 16-19 offset of sector 0 (512)
//   the rest of the 512-byte header is zero.
// Sectors are read and written in place (a disk does not rewrite itself whole). Reads that
// go on where the last one ended are served from a view of the file where the system gives
// one (one copy of each byte, however small the driver's pieces), else from a read-ahead
// window, as a disk's own cache would; writes go through to the file at once (the view
// shows them, the window is kept current).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/osfile.h"
#include "platform/media/formats.h"
#include "platform/media/status.h"

namespace media {

struct HddGeometry {
  uint16_t sectorSize = 512;
  uint16_t cylinders = 0;
  uint16_t heads = 0;
  uint16_t sectors = 0;  // per track, counted from 0 in CHS addresses
  uint64_t TotalSectors() const {
    return static_cast<uint64_t>(cylinders) * heads * sectors;
  }
};

constexpr uint32_t kHddHeaderBytes = 512;

struct HddOpenOptions {
  // A bare image: sectorSize nonzero and heads, sectors given; cylinders 0 = from the size.
  // With sectorSize 0 the file must carry our header. A file with our header is read by it
  // whatever is told (a told sector size must then agree).
  HddGeometry told{0, 0, 0, 0};
  bool readOnly = false;
};

class HardDiskImage {
 public:
  HardDiskImage() = default;
  ~HardDiskImage();
  HardDiskImage(const HardDiskImage&) = delete;
  HardDiskImage& operator=(const HardDiskImage&) = delete;

  ImageError Open(const std::string& path, const HddOpenOptions& options = HddOpenOptions(),
                  std::string* why = nullptr);
  // A new zero-filled image (with our header unless bare), written beside and renamed.
  static ImageError Create(const std::string& path, const HddGeometry& g, bool bare = false);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  const HddGeometry& geometry() const { return geo_; }
  const std::string& path() const { return path_; }

  void SetWriteProtect(bool on) { protect_ = on; }
  bool WriteProtected() const { return protect_ || readOnly_; }
  // Tests set "no medium": every call is then not ready.
  void SetMediumPresent(bool present) { present_ = present; }

  // count sectors from logical sector lba (0-based); sectors past the disk: kBadRequest.
  Status Read(uint64_t lba, uint32_t count, uint8_t* buf);
  Status Write(uint64_t lba, uint32_t count, const uint8_t* buf);
  // CHS with sectors counted from 0, as hard disks number them; a run goes on across
  // tracks and cylinders.
  Status ReadChs(uint16_t cyl, uint16_t head, uint16_t sector, uint32_t count, uint8_t* buf);
  Status WriteChs(uint16_t cyl, uint16_t head, uint16_t sector, uint32_t count,
                  const uint8_t* buf);
  // Logical sector of a CHS address, or -1 when outside the geometry.
  int64_t ChsToLba(uint16_t cyl, uint16_t head, uint16_t sector) const;

 private:
  Status CheckRun(uint64_t lba, uint32_t count) const;
  bool ReadFile(uint64_t lba, uint32_t count, uint8_t* buf);

  // Read-ahead window: sectors aheadLba_ .. aheadLba_ + aheadCount_ - 1 as in the file.
  std::vector<uint8_t> ahead_;
  uint64_t aheadLba_ = 0;
  uint32_t aheadCount_ = 0;
  uint64_t nextLba_ = UINT64_MAX;  // where the last read ended
  // A view of the whole file, where the system gives one: pieces that go on where the last
  // read ended are copied from it once (the window would copy them twice).
  const uint8_t* view_ = nullptr;
  uint64_t viewBytes_ = 0;
  uint64_t viewKept_ = 0;  // bytes of the view before this are given back (the memory stays flat)

  osfile::Handle file_ = nullptr;
  std::string path_;
  HddGeometry geo_;
  uint64_t dataOffset_ = 0;
  bool readOnly_ = false;
  bool protect_ = false;
  bool present_ = true;
};

}  // namespace media
