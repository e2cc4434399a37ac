// CBufFile under arbitrary seeks, writes and reads, through an in-memory stream and then
// through a file, against a plain model of the file (a byte vector and a position): every
// read gives the model's bytes (what the page cache holds, written or loaded, and zeros a gap
// leaves), and after the close the stream or the file holds the model's bytes. Writes in
// order go through the page loaded last; the others through the page look-up and loads; over
// a file, long reads of bytes no slot holds come straight from it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/buffile.h"

namespace {
class MemStream : public CBufStream {
 public:
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;
  int32_t Read(void* buf, uint32_t n, uint32_t* got) override {
    uint64_t avail = pos < bytes.size() ? bytes.size() - pos : 0;
    uint32_t k = static_cast<uint32_t>(n < avail ? n : avail);
    if (k) std::memcpy(buf, bytes.data() + pos, k);
    pos += k;
    *got = k;
    return k == n ? 0 : 1;
  }
  int32_t Write(const void* buf, uint32_t n, uint32_t* put) override {
    if (pos + n > bytes.size()) bytes.resize(pos + n);
    if (n) std::memcpy(bytes.data() + pos, buf, n);
    pos += n;
    *put = n;
    return 0;
  }
  int32_t Seek(int64_t off, uint32_t origin, uint64_t* newPos) override {
    int64_t base = origin == 1 ? static_cast<int64_t>(pos)
                   : origin == 2 ? static_cast<int64_t>(bytes.size())
                                 : 0;
    if (base + off < 0) return -1;
    pos = static_cast<uint64_t>(base + off);
    *newPos = pos;
    return 0;
  }
  int32_t Stat(uint64_t* size) override {
    *size = bytes.size();
    return 0;
  }
};

constexpr uint32_t kSpan = 6 * CBufFile::kPageSize;  // more pages than the four slots

struct Input {
  const uint8_t* p;
  size_t n;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v = v << 8 | (n ? *p : 0);
      if (n) ++p, --n;
    }
    return v;
  }
};

// The operations of the input on f, whose bytes are the model's at the start.
void RunOps(CBufFile& f, Input in, std::vector<uint8_t>& model) {
  uint32_t pos = 0;
  std::vector<uint8_t> buf;
  for (int op = 0; op < 64 && in.n; ++op) {
    const uint32_t code = in.Take(1);
    // Lengths mostly small (cell records), sometimes across pages.
    const uint32_t len = code & 0x80 ? in.Take(3) % (CBufFile::kPageSize + 4096) : in.Take(1);
    switch (code % 4) {
      case 0: {  // seek from the start
        pos = in.Take(3) % kSpan;
        if (f.Seek(static_cast<int32_t>(pos), 0) != pos) __builtin_trap();
        break;
      }
      case 1: {  // seek back from the end
        const uint32_t size = static_cast<uint32_t>(model.size());
        const uint32_t back = size ? in.Take(3) % (size + 1) : 0;
        pos = size - back;
        if (f.Seek(static_cast<int32_t>(back), 2) != pos) __builtin_trap();
        break;
      }
      case 2: {  // write
        buf.resize(len);
        const uint8_t salt = static_cast<uint8_t>(in.Take(1));
        for (uint32_t i = 0; i < len; ++i) buf[i] = static_cast<uint8_t>(salt + i);
        if (len == 0) break;  // 0xFFFFFFFF aside, a length of 0 writes nothing
        if (f.Write(buf.data(), len) != len) __builtin_trap();
        if (model.size() < pos + len) model.resize(pos + len, 0);
        std::memcpy(model.data() + pos, buf.data(), len);
        pos += len;
        break;
      }
      default: {  // read
        buf.assign(len, 0xEE);
        const uint32_t size = static_cast<uint32_t>(model.size());
        const uint32_t want = pos < size ? std::min<uint32_t>(len, size - pos) : 0;
        const uint32_t got = f.Read(buf.data(), len);
        if (got != want) __builtin_trap();
        if (got && std::memcmp(buf.data(), model.data() + pos, got) != 0) __builtin_trap();
        pos += got;
        break;
      }
    }
    if (f.GetPos() != pos || f.GetSize() != model.size()) __builtin_trap();
  }
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  // The file as it was: up to about five pages of a pattern.
  std::vector<uint8_t> start(in.Take(3) % (5 * CBufFile::kPageSize));
  for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint8_t>(i * 7 + i / 251);
  {
    MemStream s;
    s.bytes = start;
    std::vector<uint8_t> model = start;
    {
      CBufFile f(&s);
      RunOps(f, in, model);
    }
    if (s.bytes != model) __builtin_trap();
  }
  static const std::string path = "/tmp/fuzz_buffile_ops." + std::to_string(getpid());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  const bool written = std::fwrite(start.data(), 1, start.size(), out) == start.size();
  if (std::fclose(out) != 0 || !written) __builtin_trap();
  std::vector<uint8_t> model = start;
  {
    CBufFile f(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead | osfile::kGenericWrite);
    if (!f.IsOpen()) __builtin_trap();
    RunOps(f, in, model);
  }
  if (FileBytes(path) != model) __builtin_trap();
  std::remove(path.c_str());
  return 0;
}
