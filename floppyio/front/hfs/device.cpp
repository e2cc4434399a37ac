/*
 * Serves 512-byte blocks from an image file or from memory, with the same result codes for both. A
 * file must be opened first, which fixes its block count; until then, and again after closing,
 * transfers give 3. The range is checked before write protection, so a write beyond the medium
 * gives 3 even on a read-only device.
 */
#include "floppyio/front/hfs/device.h"

#include <cstring>

namespace hfs {
namespace {

// Block media reach past 2 GB: 64-bit offsets on every platform.
int Seek(std::FILE* f, uint64_t off, int whence) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<int64_t>(off), whence);
#else
  return fseeko(f, static_cast<off_t>(off), whence);
#endif
}

int64_t Tell(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return ftello(f);
#endif
}

}  // namespace

FileDevice::~FileDevice() {
  if (f_) std::fclose(f_);
}

bool FileDevice::Open(const std::string& path, bool readOnly) {
  if (f_) Close();
  f_ = std::fopen(path.c_str(), readOnly ? "rb" : "r+b");
  if (!f_) return false;
  readOnly_ = readOnly;
  if (Seek(f_, 0, SEEK_END) != 0) return false;
  int64_t end = Tell(f_);
  // A trailing partial block is not counted: 1300 bytes give 2 blocks.
  blocks_ = end > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(end) / kBlock) : 0;
  return true;
}

int16_t FileDevice::Read(uint32_t block, uint32_t count, uint8_t* out) {
  // Subtracting from the block count, instead of adding block and count, keeps a huge count from
  // wrapping round.
  if (!f_ || block > blocks_ || count > blocks_ - block) return 3;
  if (Seek(f_, static_cast<uint64_t>(block) * kBlock, SEEK_SET) != 0) return 10;
  if (std::fread(out, kBlock, count, f_) != count) return 10;
  return 0;
}

int16_t FileDevice::Write(uint32_t block, uint32_t count, const uint8_t* in) {
  if (!f_ || block > blocks_ || count > blocks_ - block) return 3;
  if (readOnly_) return 7;
  if (Seek(f_, static_cast<uint64_t>(block) * kBlock, SEEK_SET) != 0) return 7;
  if (std::fwrite(in, kBlock, count, f_) != count) return 7;
  // Each change reaches the medium when it is made, as on a diskette.
  if (std::fflush(f_) != 0) return 7;
  return 0;
}

int16_t FileDevice::Close() {
  // A second close returns 0. The destructor drops the result of fclose, so call this to learn of
  // a failure.
  if (!f_) return 0;
  int rc = std::fclose(f_);
  f_ = nullptr;
  return rc == 0 ? 0 : 7;
}

MemoryDevice::MemoryDevice(std::vector<uint8_t> bytes, bool readOnly)
    : bytes_(std::move(bytes)), readOnly_(readOnly) {
  bytes_.resize(bytes_.size() / kBlock * kBlock);
}

int16_t MemoryDevice::Read(uint32_t block, uint32_t count, uint8_t* out) {
  uint32_t n = BlockCount();
  if (block > n || count > n - block) return 3;
  std::memcpy(out, bytes_.data() + static_cast<size_t>(block) * kBlock, static_cast<size_t>(count) * kBlock);
  return 0;
}

int16_t MemoryDevice::Write(uint32_t block, uint32_t count, const uint8_t* in) {
  uint32_t n = BlockCount();
  if (block > n || count > n - block) return 3;
  if (readOnly_) return 7;
  // Only writes that pass both checks are numbered. After three of them, FailWritesFrom(0) makes
  // number 3 the first to fail.
  int64_t ordinal = writes_++;
  if (failFrom_ >= 0 && ordinal >= failFrom_) return 7;
  std::memcpy(bytes_.data() + static_cast<size_t>(block) * kBlock, in, static_cast<size_t>(count) * kBlock);
  return 0;
}

}  // namespace hfs
