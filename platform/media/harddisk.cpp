// Hard-disk images read and written in place.
#include "platform/media/harddisk.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/media/bytes.h"
#include "platform/media/image.h"

namespace media {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'M', 'H', 'D', 'D', '1', '\0'};
// Offsets travel through 32-bit seeks: images stay below 4 GB.
constexpr uint64_t kMaxImageBytes = 0xFFFFFFFEull;

ImageError Fail(std::string* why, ImageError e, const std::string& text) {
  if (why) *why = text;
  return e;
}

bool GoodSectorSize(uint16_t s) { return s == 256 || s == 512; }

}  // namespace

HardDiskImage::~HardDiskImage() { Close(); }

void HardDiskImage::Close() {
  if (file_) osfile::Close(file_);
  file_ = nullptr;
}

bool HardDiskImage::SeekTo(uint64_t offset) {
  if (offset > kMaxImageBytes) return false;
  if (osfile::Seek(file_, 0, osfile::kFileBegin) != 0) return false;
  uint64_t left = offset;
  uint32_t pos = 0;
  while (left > 0) {
    const int32_t step = static_cast<int32_t>(std::min<uint64_t>(left, 0x40000000u));
    pos = osfile::Seek(file_, step, osfile::kFileCurrent);
    if (pos == osfile::kInvalid) return false;
    left -= static_cast<uint64_t>(step);
  }
  return pos == static_cast<uint32_t>(offset);
}

ImageError HardDiskImage::Open(const std::string& path, const HddOpenOptions& options,
                               std::string* why) {
  Close();
  readOnly_ = options.readOnly;
  const uint32_t access =
      osfile::kGenericRead | (options.readOnly ? 0u : osfile::kGenericWrite);
  file_ = osfile::Open(path.c_str(), osfile::kOpenExisting, access);
  if (!file_ && !options.readOnly) {
    file_ = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
    readOnly_ = true;
  }
  if (!file_) return Fail(why, ImageError::kIo, "cannot open " + path);
  path_ = path;
  const uint32_t size = osfile::Seek(file_, 0, osfile::kFileEnd);
  if (size == osfile::kInvalid) {
    Close();
    return Fail(why, ImageError::kIo, "cannot size " + path);
  }
  HddGeometry g;
  uint64_t offset = 0;
  uint8_t h[20] = {};
  uint32_t done = 0;
  const bool headed = size >= kHddHeaderBytes && osfile::Seek(file_, 0, osfile::kFileBegin) == 0 &&
                      osfile::Read(file_, h, sizeof h, &done) && done == sizeof h &&
                      std::memcmp(h, kMagic, 8) == 0;
  if (headed) {
    // Our header wins over a told geometry; a told sector size must agree with it.
    g.sectorSize = detail::Get16(h + 8);
    g.cylinders = detail::Get16(h + 10);
    g.heads = detail::Get16(h + 12);
    g.sectors = detail::Get16(h + 14);
    offset = detail::Get32(h + 16);
    if (offset < kHddHeaderBytes || offset > size) {
      Close();
      return Fail(why, ImageError::kBadOffset, "hard-disk data offset out of range");
    }
    if (options.told.sectorSize != 0 && options.told.sectorSize != g.sectorSize) {
      Close();
      return Fail(why, ImageError::kBadGeometry, "told sector size differs from the header's");
    }
  } else if (options.told.sectorSize == 0) {
    Close();
    return size < kHddHeaderBytes
               ? Fail(why, ImageError::kTruncated, "hard-disk header missing")
               : Fail(why, ImageError::kBadHeader, "not a hard-disk image of ours");
  } else {
    g = options.told;
    if (g.heads != 0 && g.sectors != 0 && GoodSectorSize(g.sectorSize) && g.cylinders == 0) {
      const uint64_t perCyl = static_cast<uint64_t>(g.heads) * g.sectors * g.sectorSize;
      g.cylinders = static_cast<uint16_t>(std::min<uint64_t>(size / perCyl, 0xFFFF));
    }
  }
  if (!GoodSectorSize(g.sectorSize) || g.heads == 0 || g.sectors == 0 || g.cylinders == 0) {
    Close();
    return Fail(why, ImageError::kBadGeometry, "hard-disk geometry is not usable");
  }
  if (offset + g.TotalSectors() * g.sectorSize > size) {
    Close();
    return Fail(why, ImageError::kTruncated, "hard-disk image is shorter than its geometry");
  }
  geo_ = g;
  dataOffset_ = offset;
  return ImageError::kOk;
}

ImageError HardDiskImage::Create(const std::string& path, const HddGeometry& g, bool bare) {
  if (!GoodSectorSize(g.sectorSize) || g.heads == 0 || g.sectors == 0 || g.cylinders == 0)
    return ImageError::kBadGeometry;
  const uint64_t data = g.TotalSectors() * g.sectorSize;
  const uint64_t total = data + (bare ? 0 : kHddHeaderBytes);
  if (total > kMaxImageBytes) return ImageError::kUnsupported;
  std::vector<uint8_t> bytes(static_cast<size_t>(total), 0);
  if (!bare) {
    std::memcpy(bytes.data(), kMagic, 8);
    detail::Put16(bytes.data() + 8, g.sectorSize);
    detail::Put16(bytes.data() + 10, g.cylinders);
    detail::Put16(bytes.data() + 12, g.heads);
    detail::Put16(bytes.data() + 14, g.sectors);
    detail::Put32(bytes.data() + 16, kHddHeaderBytes);
  }
  return WriteFileAtomic(path, bytes.data(), bytes.size()) ? ImageError::kOk : ImageError::kIo;
}

Status HardDiskImage::CheckRun(uint64_t lba, uint32_t count) const {
  if (!file_ || !present_) return Status::kNotReady;
  const uint64_t total = geo_.TotalSectors();
  if (lba > total || count > total - lba) return Status::kBadRequest;
  return Status::kOk;
}

Status HardDiskImage::Read(uint64_t lba, uint32_t count, uint8_t* buf) {
  Status st = CheckRun(lba, count);
  if (st != Status::kOk) return st;
  const uint64_t bytes = static_cast<uint64_t>(count) * geo_.sectorSize;
  if (!SeekTo(dataOffset_ + lba * geo_.sectorSize)) return Status::kIoError;
  uint32_t done = 0;
  if (bytes && (!osfile::Read(file_, buf, static_cast<uint32_t>(bytes), &done) || done != bytes))
    return Status::kIoError;
  return Status::kOk;
}

Status HardDiskImage::Write(uint64_t lba, uint32_t count, const uint8_t* buf) {
  Status st = CheckRun(lba, count);
  if (st != Status::kOk) return st;
  if (WriteProtected()) return Status::kWriteProtected;
  const uint64_t bytes = static_cast<uint64_t>(count) * geo_.sectorSize;
  if (!SeekTo(dataOffset_ + lba * geo_.sectorSize)) return Status::kIoError;
  uint32_t done = 0;
  if (bytes && (!osfile::Write(file_, buf, static_cast<uint32_t>(bytes), &done) || done != bytes))
    return Status::kIoError;
  return Status::kOk;
}

int64_t HardDiskImage::ChsToLba(uint16_t cyl, uint16_t head, uint16_t sector) const {
  if (cyl >= geo_.cylinders || head >= geo_.heads || sector >= geo_.sectors) return -1;
  return (static_cast<int64_t>(cyl) * geo_.heads + head) * geo_.sectors + sector;
}

Status HardDiskImage::ReadChs(uint16_t cyl, uint16_t head, uint16_t sector, uint32_t count,
                              uint8_t* buf) {
  if (!file_ || !present_) return Status::kNotReady;
  const int64_t lba = ChsToLba(cyl, head, sector);
  if (lba < 0) return Status::kSectorNotFound;
  return Read(static_cast<uint64_t>(lba), count, buf);
}

Status HardDiskImage::WriteChs(uint16_t cyl, uint16_t head, uint16_t sector, uint32_t count,
                               const uint8_t* buf) {
  if (!file_ || !present_) return Status::kNotReady;
  const int64_t lba = ChsToLba(cyl, head, sector);
  if (lba < 0) return Status::kSectorNotFound;
  return Write(static_cast<uint64_t>(lba), count, buf);
}

}  // namespace media
