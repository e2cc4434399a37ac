// Opening and saving floppy image files.
#include "platform/media/image.h"

#include <algorithm>

#include "common/osfile.h"

namespace media {

// Moves floppy images between disk files and FloppyImage objects. Opening reads the whole file
// into memory, settles its format and hands the bytes to the matching reader; saving runs the
// other way, encoding in memory first and then replacing the file by way of a temporary one.
// Results are built in locals and moved to the caller's object at the end, so a failed load leaves
// that object as it was. The format and raw geometry settled at load time stay in the image,
// because the later encode depends on them.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, size_t maxBytes) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  const uint32_t size = osfile::Seek(h, 0, osfile::kFileEnd);
  // The limit is checked before the buffer is sized, so an oversized file costs no memory. An
  // empty file passes and gives an empty vector.
  bool ok = size != osfile::kInvalid && size <= maxBytes &&
            osfile::Seek(h, 0, osfile::kFileBegin) == 0;
  std::vector<uint8_t> data;
  if (ok) {
    data.resize(size);
    uint32_t pos = 0;
    while (ok && pos < size) {
      uint32_t done = 0;
      // A read may return less than asked, so the loop goes on from pos. A read of zero bytes
      // counts as failure, otherwise a file that shrank meanwhile would loop forever.
      ok = osfile::Read(h, data.data() + pos, size - pos, &done) && done > 0;
      pos += done;
    }
    // The size comes from a 32-bit seek: a longer file would show here.
    uint8_t more = 0;
    uint32_t extra = 0;
    if (ok && osfile::Read(h, &more, 1, &extra) && extra != 0) ok = false;
  }
  osfile::Close(h);
  if (ok) *out = std::move(data);
  return ok;
}

bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return false;
  const std::string temp = path + ".new";
  osfile::Handle h = osfile::Open(temp.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return false;
  bool ok = true;
  size_t pos = 0;
  while (ok && pos < size) {
    uint32_t done = 0;
    // Pieces are at most 16 MB: 40 MB goes out as 16, 16 and 8.
    const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(size - pos, 1u << 24));
    ok = osfile::Write(h, data + pos, piece, &done) && done == piece;
    pos += done;
  }
  // The handle is closed before the rename, since Windows can refuse to rename a file that is
  // still open.
  osfile::Close(h);
  if (ok) ok = RenameOver(temp, path);
  if (!ok) DeleteImageFile(temp);
  return ok;
}

ImageError LoadFloppyImage(const std::vector<uint8_t>& bytes, const std::string& path,
                           const OpenOptions& options, FloppyImage* image, std::string* why) {
  FloppyImage img;
  img.path = path;
  img.readOnly = options.readOnly;
  // A format told by the caller wins, then a raw geometry implies kRaw, and detection is the last
  // resort.
  img.format = options.format != ImageFormat::kUnknown ? options.format
               : options.raw                            ? ImageFormat::kRaw
                   : DetectFormat(bytes.data(), bytes.size(), path);
  ImageError e = ImageError::kOk;
  switch (img.format) {
    case ImageFormat::kD88:
      e = ReadD88(bytes.data(), bytes.size(), &img.disks, why);
      // FloppyImage::disk() indexes without a check, so the index is settled here. With two disks,
      // 0 and 1 pass and 2 is refused.
      if (e == ImageError::kOk && options.d88Index >= img.disks.size()) {
        if (why) *why = "D88 file holds " + std::to_string(img.disks.size()) + " disks";
        e = ImageError::kBadCount;
      }
      img.current = options.d88Index;
      break;
    case ImageFormat::kImd:
      img.disks.resize(1);
      e = ReadImd(bytes.data(), bytes.size(), &img.disks[0], why);
      break;
    case ImageFormat::kRaw: {
      const RawGeometry* g = options.raw ? options.raw : RawGeometryBySize(bytes.size());
      if (!g) {
        if (why) *why = "no raw geometry of " + std::to_string(bytes.size()) + " bytes";
        return ImageError::kBadGeometry;
      }
      // The geometry is copied because EncodeFloppyImage needs it again at save time, when the
      // options are gone.
      img.raw = *g;
      img.disks.resize(1);
      e = ReadRaw(bytes.data(), bytes.size(), *g, &img.disks[0], why);
      break;
    }
    case ImageFormat::kHdd:
      if (why) *why = "a hard-disk image is opened with HardDiskImage";
      return ImageError::kUnsupported;
    case ImageFormat::kUnknown:
      if (why) *why = "the image format cannot be told";
      return ImageError::kUnknownFormat;
  }
  if (e != ImageError::kOk) return e;
  *image = std::move(img);
  return ImageError::kOk;
}

ImageError OpenFloppyImage(const std::string& path, const OpenOptions& options,
                           FloppyImage* image, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    if (why) *why = "cannot read " + path;
    return ImageError::kIo;
  }
  return LoadFloppyImage(bytes, path, options, image, why);
}

ImageError EncodeFloppyImage(const FloppyImage& image, std::vector<uint8_t>* out,
                             std::string* why) {
  switch (image.format) {
    case ImageFormat::kD88: return WriteD88(image.disks, out, why);
    case ImageFormat::kImd:
      // These formats hold a single disk; another count breaks out to the kUnsupported answer
      // below.
      if (image.disks.size() != 1) break;
      return WriteImd(image.disks[0], out, why);
    case ImageFormat::kRaw:
      if (image.disks.size() != 1) break;
      return WriteRaw(image.disks[0], image.raw, out, why);
    default: break;
  }
  if (why) *why = "the image has no format it can be written in";
  return ImageError::kUnsupported;
}

ImageError SaveFloppyImage(FloppyImage& image, const std::string& path, std::string* why) {
  const std::string& target = path.empty() ? image.path : path;
  // Read-only guards the image's own path; saving a copy under a different path goes through.
  if (image.readOnly && target == image.path) {
    if (why) *why = "the image was opened read-only";
    return ImageError::kIo;
  }
  std::vector<uint8_t> bytes;
  // Encoding comes before any file access, so a disk its format cannot hold leaves the target
  // untouched.
  ImageError e = EncodeFloppyImage(image, &bytes, why);
  if (e != ImageError::kOk) return e;
  if (!WriteFileAtomic(target, bytes.data(), bytes.size())) {
    if (why) *why = "cannot write " + target;
    return ImageError::kIo;
  }
  // A copy saved elsewhere leaves dirty set, because the image's own file still lacks the changes.
  if (target == image.path) image.dirty = false;
  return ImageError::kOk;
}

// The path stays empty, so the first save has to name one.
FloppyImage NewFloppyImage(ImageFormat fmt, const RawGeometry& g, uint8_t fill) {
  FloppyImage img;
  img.format = fmt;
  img.raw = g;
  img.disks.push_back(MakeBlankDisk(g, fill));
  return img;
}

}  // namespace media
