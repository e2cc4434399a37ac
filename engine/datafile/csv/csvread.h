// CSV records out of a PC file's bytes: a record is a line, or several lines where a quoted
// field holds line breaks. Read in large blocks and scanned in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace datafile {

class CsvRecordReader {
 public:
  // Fills `buf` with at most `size` bytes of the file; 0 at its end, kReadFailed when the
  // file could not be read (the bytes read before the failure are handed out first).
  using ReadFn = uint32_t (*)(void* ctx, char* buf, uint32_t size);
  static constexpr uint32_t kReadFailed = ~uint32_t{0};
  CsvRecordReader() = default;
  void Start(size_t block, ReadFn read, void* ctx);
  // The next record into `line` (at most `cap` bytes, a NUL after them, its CR LF or LF
  // left out): 1 a record, 0 the end (or a record starting with 0x1A), 2 a record longer
  // than `cap` (stepped over), 3 the file could not be read (the records before the failure
  // came as read; from then on every call gives 3). `mode` is the quoting mode (2: a blank does not end a
  // field's start), `sep` the separator.
  int Next(int mode, char sep, char* line, size_t cap, int* outLen);

 private:
  bool Refill();
  std::vector<char> in_;
  size_t pos_ = 0, len_ = 0;
  bool end_ = false;
  bool failed_ = false;
  ReadFn read_ = nullptr;
  void* ctx_ = nullptr;
};

// The same split a byte at a time over bytes held in memory, from *pos on (the plain form
// the block reader is checked against).
int CsvRecordByteWise(const char* data, size_t n, size_t* pos, int mode, char sep, char* line,
                      size_t cap, int* outLen);

}  // namespace datafile
