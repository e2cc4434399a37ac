// The files of a layout-data set are reached through this small interface, so that tests and
// fuzz targets can serve them from memory. The default serves real files through stdio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace figwright {

class LdStream {
 public:
  virtual ~LdStream() = default;
  virtual size_t Read(void* p, size_t n) = 0;
  virtual size_t Write(const void* p, size_t n) = 0;
  virtual bool Seek(uint64_t pos) = 0;
  virtual uint64_t Size() = 0;
  virtual bool Error() = 0;
  // Closes and deletes the stream; false when the close failed.
  virtual bool Close() = 0;
};

class LdFileSystem {
 public:
  virtual ~LdFileSystem() = default;
  // mode "rb" or "wb"; nullptr when the file cannot be opened.
  virtual LdStream* Open(const char* path, const char* mode) = 0;
  virtual void Remove(const char* path) = 0;
};

LdFileSystem& StdioFileSystem();
LdFileSystem& CurrentFileSystem();
// nullptr puts the stdio one back.
void SetFileSystem(LdFileSystem* fs);

// Files kept in memory by path.
class MemoryFileSystem : public LdFileSystem {
 public:
  LdStream* Open(const char* path, const char* mode) override;
  void Remove(const char* path) override { files.erase(path); }
  std::map<std::string, std::vector<uint8_t>> files;
  // Test hooks: a path that refuses to open, and a write budget after which writes fall short.
  std::string refuseOpen;
  int64_t writeBudget = -1;
};

}  // namespace figwright
