// The block interface the HFS volume engine works over: N 512-byte blocks at a block number.
// The floppy layer fills it from diskette sectors, the block media from their devices; the
// tests and the benchmark from image files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hfs {

constexpr uint32_t kBlock = 512;

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;
  // 0, or the transfer's code (3 beyond the medium, 7 write-protected, a floppy code).
  virtual int16_t Read(uint32_t block, uint32_t count, uint8_t* out) = 0;
  virtual int16_t Write(uint32_t block, uint32_t count, const uint8_t* in) = 0;
  virtual uint32_t BlockCount() const = 0;
  virtual bool ReadOnly() const = 0;
};

// An image file of 512-byte blocks (a raw floppy or block-medium image).
class FileDevice : public BlockDevice {
 public:
  ~FileDevice() override;
  // false when the file does not open; readOnly opens it for reading only.
  bool Open(const std::string& path, bool readOnly);
  int16_t Read(uint32_t block, uint32_t count, uint8_t* out) override;
  int16_t Write(uint32_t block, uint32_t count, const uint8_t* in) override;
  uint32_t BlockCount() const override { return blocks_; }
  bool ReadOnly() const override { return readOnly_; }
  // 0, or 7 when a write or the close failed.
  int16_t Close();

 private:
  std::FILE* f_ = nullptr;
  uint32_t blocks_ = 0;
  bool readOnly_ = true;
};

// Bytes in memory (fuzzing, tests that damage a volume).
class MemoryDevice : public BlockDevice {
 public:
  explicit MemoryDevice(std::vector<uint8_t> bytes, bool readOnly = false);
  int16_t Read(uint32_t block, uint32_t count, uint8_t* out) override;
  int16_t Write(uint32_t block, uint32_t count, const uint8_t* in) override;
  uint32_t BlockCount() const override { return static_cast<uint32_t>(bytes_.size() / kBlock); }
  bool ReadOnly() const override { return readOnly_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Tests: the write with this ordinal (0 = the next) and every later one fails with 7.
  void FailWritesFrom(int64_t ordinal) { failFrom_ = writes_ + ordinal; }

 private:
  std::vector<uint8_t> bytes_;
  bool readOnly_;
  int64_t writes_ = 0;
  int64_t failFrom_ = -1;
};

}  // namespace hfs
