// Replacing and removing files natively.
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/media/image.h"

namespace media {

bool RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteImageFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

const uint8_t* MapImageFile(const std::string& path, uint64_t bytes) {
  if (bytes == 0 || bytes > uint64_t(SIZE_MAX)) return nullptr;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* m = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);  // the view keeps the file
  if (m == MAP_FAILED) return nullptr;
  ::madvise(m, size_t(bytes), MADV_SEQUENTIAL);
  return static_cast<const uint8_t*>(m);
}

void ReleaseImageView(const uint8_t* view, uint64_t from, uint64_t to) {
  if (view && to > from)
    ::madvise(const_cast<uint8_t*>(view) + from, size_t(to - from), MADV_DONTNEED);
}

void UnmapImageFile(const uint8_t* view, uint64_t bytes) {
  if (view) ::munmap(const_cast<uint8_t*>(view), size_t(bytes));
}

}  // namespace media
