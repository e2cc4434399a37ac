/*
 * Serves byte streams by path from either stdio or vectors held in memory, behind one interface.
 * Callers take the active backend from CurrentFileSystem, open a stream on it and finish with
 * Close, which also deletes the stream. The active backend is a borrowed global pointer, so
 * whoever installs one must keep it alive until it is replaced. Memory streams likewise point into
 * the map of their file system and must not outlive the entry.
 */
#include "figwright/ldfs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace figwright {
namespace {

class StdioStream : public LdStream {
 public:
  explicit StdioStream(FILE* f) : f_(f) {}
  size_t Read(void* p, size_t n) override { return std::fread(p, 1, n, f_); }
  size_t Write(const void* p, size_t n) override { return std::fwrite(p, 1, n, f_); }
  bool Seek(uint64_t pos) override {
    // fseek takes a long, which has 32 bits on Windows, so a larger position is refused instead of
    // being cut by the cast.
    if (pos > 0x7FFFFFFFull) return false;
    return std::fseek(f_, static_cast<long>(pos), SEEK_SET) == 0;
  }
  uint64_t Size() override {
    long here = std::ftell(f_);
    if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(f_);
    std::fseek(f_, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
  }
  bool Error() override { return std::ferror(f_) != 0; }
  bool Close() override {
    bool ok = std::fclose(f_) == 0;
    delete this;
    return ok;
  }

 private:
  FILE* f_;
};

class StdioFs : public LdFileSystem {
 public:
  LdStream* Open(const char* path, const char* mode) override {
    FILE* f = std::fopen(path, mode);
    return f ? new StdioStream(f) : nullptr;
  }
  void Remove(const char* path) override { std::remove(path); }
};

class MemStream : public LdStream {
 public:
  MemStream(MemoryFileSystem* fs, std::vector<uint8_t>* data) : fs_(fs), d_(data) {}
  size_t Read(void* p, size_t n) override {
    if (pos_ >= d_->size()) return 0;
    size_t k = std::min(n, d_->size() - static_cast<size_t>(pos_));
    std::memcpy(p, d_->data() + pos_, k);
    pos_ += k;
    return k;
  }
  size_t Write(const void* p, size_t n) override {
    size_t k = n;
    // A negative budget means no limit. With 10 left, a write of 16 stores 10 bytes, returns 10
    // and leaves 0.
    if (fs_->writeBudget >= 0) {
      k = std::min<size_t>(n, static_cast<size_t>(fs_->writeBudget));
      fs_->writeBudget -= static_cast<int64_t>(k);
    }
    d_->insert(d_->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + k);
    return k;
  }
  bool Seek(uint64_t pos) override {
    pos_ = pos;
    return true;
  }
  uint64_t Size() override { return d_->size(); }
  bool Error() override { return false; }
  bool Close() override {
    delete this;
    return true;
  }

 private:
  MemoryFileSystem* fs_;
  std::vector<uint8_t>* d_;
  uint64_t pos_ = 0;
};

LdFileSystem* g_fs = nullptr;

}  // namespace

LdStream* MemoryFileSystem::Open(const char* path, const char* mode) {
  if (!refuseOpen.empty() && refuseOpen == path) return nullptr;
  if (mode[0] == 'r') {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return new MemStream(this, &it->second);
  }
  // A missing entry is created and an existing one emptied, as "wb" does; map nodes stay put when
  // other files are added.
  auto& d = files[path];
  d.clear();
  return new MemStream(this, &d);
}

LdFileSystem& StdioFileSystem() {
  static StdioFs fs;
  return fs;
}
LdFileSystem& CurrentFileSystem() { return g_fs ? *g_fs : StdioFileSystem(); }
void SetFileSystem(LdFileSystem* fs) { g_fs = fs; }

}  // namespace figwright
