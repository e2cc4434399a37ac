// Floppy image files: open by path (format from content, extension or size, or told) and
// save atomically (a new file beside the old one, renamed over it when complete).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/formats.h"

namespace media {

struct OpenOptions {
  ImageFormat format = ImageFormat::kUnknown;  // kUnknown: detect
  const RawGeometry* raw = nullptr;            // raw geometry told; nullptr: by size
  size_t d88Index = 0;                         // which disk of a D88 file the drive sees
  bool readOnly = false;                       // refuse writes and saves
};

struct FloppyImage {
  std::string path;
  ImageFormat format = ImageFormat::kUnknown;
  RawGeometry raw{};           // the geometry of a raw image
  std::vector<Disk> disks;     // one, or several for a D88 file holding more than one
  size_t current = 0;          // the disk a drive sees
  bool readOnly = false;       // opened read-only, or the file cannot be written
  bool dirty = false;          // changed since loaded or saved

  Disk& disk() { return disks[current]; }
  const Disk& disk() const { return disks[current]; }
};

ImageError OpenFloppyImage(const std::string& path, const OpenOptions& options,
                           FloppyImage* image, std::string* why = nullptr);
// Reads from bytes already in memory (path only guides detection).
ImageError LoadFloppyImage(const std::vector<uint8_t>& bytes, const std::string& path,
                           const OpenOptions& options, FloppyImage* image,
                           std::string* why = nullptr);
// Encodes the image in its format.
ImageError EncodeFloppyImage(const FloppyImage& image, std::vector<uint8_t>* out,
                             std::string* why = nullptr);
// Writes the image to path (its own path when empty) in its format, atomically; clears
// dirty on success. A read-only image gives kIo.
ImageError SaveFloppyImage(FloppyImage& image, const std::string& path = std::string(),
                           std::string* why = nullptr);
// A new image of format fmt holding one blank disk of geometry g (not yet written).
FloppyImage NewFloppyImage(ImageFormat fmt, const RawGeometry& g, uint8_t fill = 0xE5);

// No diskette image, even several D88 disks in one file, comes near this.
constexpr size_t kMaxImageFileBytes = 64u << 20;

// Whole-file helpers used by the images (and by the rawfdd settings if it likes).
// Fails for a file larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out,
                   size_t maxBytes = kMaxImageFileBytes);
// Writes path + ".new" beside path and renames it over path; on any failure the old file
// stays as it was and the partial new file is removed.
bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t size);
// Renames from over to, replacing to (MoveFileEx with replace on Windows, rename natively).
// (Not ReplaceFile/RemoveFile: <windows.h> makes macros of those names.)
bool RenameOver(const std::string& from, const std::string& to);
bool DeleteImageFile(const std::string& path);
// A read-only view of a whole file's bytes for serving reads by copying (null where the
// system gives none: the caller then reads the file); ended by UnmapImageFile.
const uint8_t* MapImageFile(const std::string& path, uint64_t bytes);
void UnmapImageFile(const uint8_t* view, uint64_t bytes);
// Copies bytes from offset at of a view; false, with no fault, when the pages cannot be
// read (the file shrank under the view, or the disk failed): the caller then reads the file.
bool CopyFromView(uint8_t* to, const uint8_t* view, uint64_t at, size_t bytes);
// Gives back the memory of bytes from .. to of a view (both multiples of 1 MB), read
// again from the file when next touched.
void ReleaseImageView(const uint8_t* view, uint64_t from, uint64_t to);

}  // namespace media
