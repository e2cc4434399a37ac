// Format detection and the names of results.
#include <cctype>
#include <cstring>

#include "platform/media/bytes.h"
#include "platform/media/formats.h"
#include "platform/media/harddisk.h"
#include "platform/media/status.h"

namespace media {

// Gives results fixed texts and tells an image's format from its bytes, path and size. Detection
// goes from the strongest evidence to the weakest, and the first match wins: signatures, then
// plausible header fields, then the lowercased extension, then a size match alone. Nothing here
// keeps state, and the names are string literals that callers must not free.
const char* ImageErrorName(ImageError e) {
  switch (e) {
    case ImageError::kOk: return "ok";
    case ImageError::kIo: return "file error";
    case ImageError::kUnknownFormat: return "unknown image format";
    case ImageError::kTruncated: return "truncated image";
    case ImageError::kBadHeader: return "bad header";
    case ImageError::kBadOffset: return "offset out of range";
    case ImageError::kBadCount: return "bad sector count or size";
    case ImageError::kOverlap: return "overlapping tracks";
    case ImageError::kBadGeometry: return "geometry mismatch";
    case ImageError::kUnsupported: return "not representable in this format";
  }
  return "?";
}

const char* StatusName(Status s) {
  switch (s) {
    case Status::kOk: return "ok";
    case Status::kNotReady: return "not ready";
    case Status::kWriteProtected: return "write protected";
    case Status::kNoAddressMark: return "no address mark";
    case Status::kWrongDensity: return "wrong density";
    case Status::kSectorNotFound: return "sector not found";
    case Status::kWrongCylinder: return "wrong cylinder";
    case Status::kIdCrcError: return "ID CRC error";
    case Status::kDataCrcError: return "data CRC error";
    case Status::kNoDataMark: return "no data mark";
    case Status::kDeletedData: return "deleted data";
    case Status::kBadRequest: return "bad request";
    case Status::kIoError: return "image I/O error";
  }
  // Reached only by a value outside the enum; with no default label, compilers can warn when a new
  // status lacks a case.
  return "?";
}

namespace {

std::string LowerExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t sep = path.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: "a.d88/disk" has no extension.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  std::string ext;
  for (size_t i = dot + 1; i < path.size(); ++i)
    ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(path[i]))));
  return ext;
}

// A D88 header whose fields all hold values a writer produces.
bool LooksLikeD88(const uint8_t* data, size_t size) {
  // Must come first: the fixed offsets read below all lie under 0x2A0.
  if (size < 0x2A0) return false;
  const uint8_t protect = data[0x1A], type = data[0x1B];
  if (protect != 0x00 && protect != 0x10) return false;
  if (type != 0x00 && type != 0x10 && type != 0x20 && type != 0x30 && type != 0x40)
    return false;
  const uint32_t diskSize = detail::Get32(data + 0x1C);
  // Smaller than the file is fine, since more disks may follow the first. An all-zero raw image
  // stops here, its size field being 0.
  if (diskSize < 0x2A0 || diskSize > size) return false;
  const uint32_t first = detail::Get32(data + 0x20);
  // The first track's offset: 0 means no such track, otherwise it must land past the header and
  // inside this disk.
  return first == 0 || (first >= 0x2A0 && first < diskSize);
}

}  // namespace

ImageFormat DetectFormat(const uint8_t* data, size_t size, const std::string& path) {
  if (size >= 4 && std::memcmp(data, "IMD ", 4) == 0) return ImageFormat::kImd;
  if (size >= 8 && std::memcmp(data, "VLMHDD1\0", 8) == 0) return ImageFormat::kHdd;
  if (LooksLikeD88(data, size)) return ImageFormat::kD88;
  const std::string ext = LowerExtension(path);
  // Reached when the header check failed, so a damaged .d88 still goes to the D88 reader, even if
  // its size fits a raw geometry.
  if (ext == "d88" || ext == "d77" || ext == "d98" || ext == "88d") return ImageFormat::kD88;
  if (ext == "imd") return ImageFormat::kImd;
  if (ext == "hdd") return ImageFormat::kHdd;
  if (RawGeometryBySize(size)) return ImageFormat::kRaw;
  return ImageFormat::kUnknown;
}

}  // namespace media
