// Replacing and removing files natively.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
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

namespace {

// A copy out of a view whose file shrank, or whose pages the disk cannot give, faults with
// SIGBUS. The copy runs with this thread's jump point set; the handler jumps back to it for
// a fault inside the copied range and hands every other signal to what was there before.
struct ViewCopy {
  const uint8_t* from = nullptr;
  size_t bytes = 0;
  sigjmp_buf back;
};
thread_local ViewCopy* t_copy = nullptr;
struct sigaction g_before;

void OnBusError(int sig, siginfo_t* info, void* context) {
  ViewCopy* c = t_copy;
  const uint8_t* at = static_cast<const uint8_t*>(info->si_addr);
  if (c && at >= c->from && at < c->from + c->bytes) siglongjmp(c->back, 1);
  if (g_before.sa_flags & SA_SIGINFO) {
    if (g_before.sa_sigaction) return g_before.sa_sigaction(sig, info, context);
  } else if (g_before.sa_handler != SIG_DFL && g_before.sa_handler != SIG_IGN) {
    return g_before.sa_handler(sig);
  }
  // No one else wants it: die of it as the program would have.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

bool InstallBusHandler() {
  struct sigaction a;
  std::memset(&a, 0, sizeof a);
  a.sa_sigaction = OnBusError;
  // Not blocked while handled, so the jump out leaves the mask as it was and the copy
  // need not save it (no system call a copy).
  a.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&a.sa_mask);
  return ::sigaction(SIGBUS, &a, &g_before) == 0;
}

}  // namespace

bool CopyFromView(uint8_t* to, const uint8_t* view, uint64_t at, size_t bytes) {
  static std::once_flag once;
  static bool guarded = false;
  std::call_once(once, [] { guarded = InstallBusHandler(); });
  if (!guarded) return false;  // the caller reads the file instead
  ViewCopy c;
  c.from = view + at;
  c.bytes = bytes;
  if (sigsetjmp(c.back, 0) != 0) {
    t_copy = nullptr;
    return false;
  }
  t_copy = &c;
  std::memcpy(to, c.from, bytes);
  t_copy = nullptr;
  return true;
}

void ReleaseImageView(const uint8_t* view, uint64_t from, uint64_t to) {
  if (view && to > from)
    ::madvise(const_cast<uint8_t*>(view) + from, size_t(to - from), MADV_DONTNEED);
}

void UnmapImageFile(const uint8_t* view, uint64_t bytes) {
  if (view) ::munmap(const_cast<uint8_t*>(view), size_t(bytes));
}

}  // namespace media
