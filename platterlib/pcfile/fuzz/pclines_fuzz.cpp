// ms_fgets, ms_fgets2 and ms_read, whose line buffer is scanned eight bytes a step, held
// against reading the same bytes one at a time (pcfiletest::PlainLines) over arbitrary
// files: every result and every byte of the caller's buffer must agree.
//
// Input: byte 0 the file's buffer (bits 0-1: 0 a file ms_open opened, with its 64 KB
// read-ahead; 1 another's with 1 KB; 2 with 8 KB; 3 with 1-31 KB from bits 2-6), byte 1 the
// read of the file that fails (bits 0-1, 0 none) and how many times the text is repeated
// (bits 2-7, plus one), byte 2 the script's length (1-8 calls), then the script (a byte a
// call: ms_fgets, or with both high bits set ms_fgets2 or ms_read; the size from a table
// of sizes around words and buffers, or 1-32), then the text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/pcfile/tests/plain_lines.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int16_t kSizes[32] = {1,   2,   7,    8,    9,    15,   16,   17,   24,   31,   32,
                                33,  63,  64,   65,   100,  127,  128,  255,  256,  511,  512,
                                1000, 1023, 1024, 1025, 2047, 4096, 8191, 8192, 16384, 32767};
constexpr size_t kMostBytes = size_t(256) << 10;

pcfiletest::Call CallOf(uint8_t d) {
  if (d >> 6 == 3) return {uint8_t(1 + ((d >> 5) & 1)), kSizes[d & 0x1F]};
  return {0, d & 0x20 ? int16_t((d & 0x1F) + 1) : kSizes[d & 0x1F]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static testsupport::TempDir tmp;
  static const std::string path = tmp.file("lines.txt");
  const int kind = data[0] & 3;
  const int16_t kb = int16_t(kind == 1 ? 1 : kind == 2 ? 0 : 1 + (data[0] >> 2) % 31);
  const uint32_t failAt = data[1] & 3;
  const size_t repeat = 1 + (data[1] >> 2);
  const size_t calls = 1 + data[2] % 8;
  if (size < 3 + calls) return 0;
  std::vector<pcfiletest::Call> script;
  for (size_t i = 0; i < calls; ++i) script.push_back(CallOf(data[3 + i]));
  std::vector<uint8_t> text;
  const uint8_t* t = data + 3 + calls;
  const size_t n = size - 3 - calls;
  for (size_t r = 0; r < repeat && text.size() + n <= kMostBytes; ++r) text.insert(text.end(), t, t + n);
  if (!testsupport::WriteFileBytes(path, text)) return 0;

  platter::ResetPcFileState();
  CBufFile own;
  CBufFile* f;
  if (kind == 0) {
    f = ms_open(path.c_str(), 0);
    if (!f) return 0;
  } else {
    if (!own.Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead)) return 0;
    if (kb) ms_bufsiz(kb);
    f = &own;
  }
  const size_t good = failAt ? pcfiletest::GoodBytesBeforeRead(text.size(), failAt) : text.size();
  pcfiletest::PlainLines plain(text.data(), good, good < text.size());
  long differs;
  {
    std::unique_ptr<osfile::fault::Scope> fault;
    if (failAt) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpRead, failAt, osfile::kErrGenFailure);
    differs = pcfiletest::FirstDifferentCall(f, plain, script);
  }
  if (kind == 0) {
    ms_close(f, 1);
  } else {
    own.Close();
  }
  platter::ResetPcFileState();
  if (differs != -1) __builtin_trap();
  return 0;
}
