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
// New images are built in memory before they are written: below 4 GB. Existing images
// of any size are read and written in place with 64-bit positions.
constexpr uint64_t kMaxNewImageBytes = 0xFFFFFFFEull;
// Sequential reads fetch this much at once.
constexpr uint64_t kAheadBytes = 256u << 10;
// A run at least this long costs more to copy than its own call to the file: it goes
// straight into the caller's buffer, the window untouched.
constexpr uint64_t kDirectBytes = 32u << 10;
// What a sequential read through the view leaves mapped behind it, at most.
constexpr uint64_t kViewKeptBytes = 1u << 20;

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
  UnmapImageFile(view_, viewBytes_);
  view_ = nullptr;
  viewBytes_ = 0;
  viewKept_ = 0;
  ahead_.clear();
  ahead_.shrink_to_fit();
  aheadCount_ = 0;
  nextLba_ = UINT64_MAX;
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
  uint64_t size = 0;
  if (!osfile::Seek64(file_, 0, osfile::kFileEnd, &size)) {
    Close();
    return Fail(why, ImageError::kIo, "cannot size " + path);
  }
  HddGeometry g;
  uint64_t offset = 0;
  uint8_t h[20] = {};
  uint32_t done = 0;
  const bool headed = size >= kHddHeaderBytes && osfile::ReadAt(file_, 0, h, sizeof h, &done) &&
                      done == sizeof h &&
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
  view_ = MapImageFile(path, size);
  viewBytes_ = view_ ? size : 0;
  return ImageError::kOk;
}

ImageError HardDiskImage::Create(const std::string& path, const HddGeometry& g, bool bare) {
  if (!GoodSectorSize(g.sectorSize) || g.heads == 0 || g.sectors == 0 || g.cylinders == 0)
    return ImageError::kBadGeometry;
  const uint64_t data = g.TotalSectors() * g.sectorSize;
  const uint64_t total = data + (bare ? 0 : kHddHeaderBytes);
  if (total > kMaxNewImageBytes) return ImageError::kUnsupported;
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

bool HardDiskImage::ReadFile(uint64_t lba, uint32_t count, uint8_t* buf) {
  const uint64_t bytes = static_cast<uint64_t>(count) * geo_.sectorSize;
  uint32_t done = 0;
  // One positioned read: no seek call, whatever the run's length.
  return bytes == 0 || (osfile::ReadAt(file_, dataOffset_ + lba * geo_.sectorSize, buf,
                                       static_cast<uint32_t>(bytes), &done) &&
                        done == bytes);
}

Status HardDiskImage::Read(uint64_t lba, uint32_t count, uint8_t* buf) {
  Status st = CheckRun(lba, count);
  if (st != Status::kOk) return st;
  const uint64_t bytes = static_cast<uint64_t>(count) * geo_.sectorSize;
  const bool inWindow = aheadCount_ > 0 && lba >= aheadLba_ && lba + count <= aheadLba_ + aheadCount_;
  if (!inWindow) {
    if (lba == nextLba_ && view_ && dataOffset_ + (lba + count) * geo_.sectorSize <= viewBytes_) {
      const uint64_t at = dataOffset_ + lba * geo_.sectorSize, end = at + bytes;
      if (!CopyFromView(buf, view_, at, static_cast<size_t>(bytes))) {
        // The file no longer gives these pages (cut short, or a read error): stop using the
        // view and let the file say what it has.
        UnmapImageFile(view_, viewBytes_);
        view_ = nullptr;
        viewBytes_ = 0;
        nextLba_ = lba + count;
        return ReadFile(lba, count, buf) ? Status::kOk : Status::kIoError;
      }
      nextLba_ = lba + count;
      if (at < viewKept_) viewKept_ = at & ~(kViewKeptBytes - 1);  // read again from nearer the start
      if (end >= viewKept_ + 2 * kViewKeptBytes) {
        const uint64_t upTo = (end & ~(kViewKeptBytes - 1)) - kViewKeptBytes;
        ReleaseImageView(view_, viewKept_, upTo);
        viewKept_ = upTo;
      }
      return Status::kOk;
    }
    if (lba != nextLba_ || bytes >= kDirectBytes) {
      // Out of order, or long enough to read in place: no read-ahead, no copy. The window
      // stays as it is (writes keep it current).
      nextLba_ = lba + count;
      return ReadFile(lba, count, buf) ? Status::kOk : Status::kIoError;
    }
    const uint64_t room = geo_.TotalSectors() - lba;
    const uint32_t n = static_cast<uint32_t>(
        std::min<uint64_t>(room, kAheadBytes / geo_.sectorSize));
    ahead_.resize(kAheadBytes);
    aheadCount_ = 0;
    if (!ReadFile(lba, n, ahead_.data())) return Status::kIoError;
    aheadLba_ = lba;
    aheadCount_ = n;
  }
  std::memcpy(buf, ahead_.data() + (lba - aheadLba_) * geo_.sectorSize,
              static_cast<size_t>(count) * geo_.sectorSize);
  nextLba_ = lba + count;
  return Status::kOk;
}

Status HardDiskImage::Write(uint64_t lba, uint32_t count, const uint8_t* buf) {
  Status st = CheckRun(lba, count);
  if (st != Status::kOk) return st;
  if (WriteProtected()) return Status::kWriteProtected;
  const uint64_t bytes = static_cast<uint64_t>(count) * geo_.sectorSize;
  if (bytes > 0xFFFFFFFFull) return Status::kBadRequest;
  uint32_t done = 0;
  if (bytes && (!osfile::WriteAt(file_, dataOffset_ + lba * geo_.sectorSize, buf,
                                 static_cast<uint32_t>(bytes), &done) ||
                done != bytes)) {
    aheadCount_ = 0;  // the file may hold part of the write
    return Status::kIoError;
  }
  // The window keeps what the file now holds.
  const uint64_t from = std::max(lba, aheadLba_), to = std::min(lba + count, aheadLba_ + aheadCount_);
  if (aheadCount_ > 0 && from < to) {
    std::memcpy(ahead_.data() + (from - aheadLba_) * geo_.sectorSize,
                buf + (from - lba) * geo_.sectorSize,
                static_cast<size_t>(to - from) * geo_.sectorSize);
  }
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
