/*
 * Carries out the raw file calls on POSIX descriptors and reports as Win32 does, with errno
 * translated into a per-thread last error. Open turns a disposition into flags, takes a lock on
 * the file and only then truncates. The read and write calls first ask InjectFault, then loop
 * until the count is met, an error stops them or, for reads, the file ends.
 */
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/osfile.h"

namespace osfile {
namespace {
thread_local uint32_t t_lastError = 0;

// Several errno values share one code and unlisted ones become the general failure, so callers
// can't get the errno back from the result.
uint32_t FromErrno(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EROFS: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case EEXIST: return kErrFileExists;
    case EINVAL: return kErrInvalidParameter;
    case ENOSPC: return kErrDiskFull;
    case ENAMETOOLONG: return 206;
    case EWOULDBLOCK: return kErrSharingViolation;
    default: return kErrGenFailure;
  }
}

// Descriptor 0 is valid while a null handle means none, so a handle holds the descriptor plus one:
// 0 travels as 1, and null turns back into -1.
int Fd(Handle h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)) - 1; }
Handle FromFd(int fd) { return reinterpret_cast<Handle>(static_cast<intptr_t>(fd) + 1); }
}  // namespace

uint32_t LastError() { return t_lastError; }
void SetLastError(uint32_t err) { t_lastError = err; }

Handle Open(const char* name, uint32_t disposition, uint32_t access) {
  int flags = O_CLOEXEC;
  bool rd = access & kGenericRead, wr = access & kGenericWrite;
  // Access with neither bit set opens for reading.
  flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  struct stat st;
  // Asked before the open, because O_CREAT would make the file and hide whether it had been there.
  bool existed = ::stat(name, &st) == 0;
  switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: break;
    default: t_lastError = kErrInvalidParameter; return nullptr;
  }
  // POSIX lets a directory be opened read-only, so it is refused here explicitly.
  if (existed && S_ISDIR(st.st_mode)) {
    t_lastError = kErrAccessDenied;
    return nullptr;
  }
  int fd = ::open(name, flags, 0666);
  if (fd < 0) {
    t_lastError = FromErrno(errno);
    return nullptr;
  }
  // No sharing, except that readers share with readers (as FILE_SHARE_READ on a read-only
  // open): a conflicting second open fails as a sharing violation.
  if (::flock(fd, (wr ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    t_lastError = kErrSharingViolation;
    return nullptr;
  }
  // Truncate only once the file is ours: a refused open must not cut another holder's file.
  bool truncate = disposition == kCreateAlways || disposition == kTruncateExisting;
  if (truncate && ::ftruncate(fd, 0) != 0) {
    t_lastError = FromErrno(errno);
    ::close(fd);
    return nullptr;
  }
  t_lastError = (existed && (disposition == kCreateAlways || disposition == kOpenAlways))
                    ? kErrAlreadyExists : 0;
  return FromFd(fd);
}

// The highest position this can report is 0xFFFFFFFE, because 0xFFFFFFFF is the failure value.
uint32_t Seek(Handle h, int32_t offset, uint32_t moveMethod) {
  int whence = moveMethod == kFileCurrent ? SEEK_CUR : moveMethod == kFileEnd ? SEEK_END : SEEK_SET;
  // Kept so that a move beyond the limit can be undone.
  const off_t was = ::lseek(Fd(h), 0, SEEK_CUR);
  off_t r = ::lseek(Fd(h), static_cast<off_t>(offset), whence);
  if (r < 0) {
    t_lastError = FromErrno(errno);
    return kInvalid;
  }
  // As Win32 without a high part: a position that does not fit fails, and the position stays.
  if (static_cast<uint64_t>(r) >= kInvalid) {
    ::lseek(Fd(h), was, SEEK_SET);
    t_lastError = kErrInvalidParameter;
    return kInvalid;
  }
  t_lastError = 0;
  return static_cast<uint32_t>(r);
}

bool Seek64(Handle h, int64_t offset, uint32_t moveMethod, uint64_t* pos) {
  static_assert(sizeof(off_t) == 8, "64-bit file offsets");
  int whence = moveMethod == kFileCurrent ? SEEK_CUR : moveMethod == kFileEnd ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(Fd(h), static_cast<off_t>(offset), whence);
  if (r < 0) {
    t_lastError = FromErrno(errno);
    return false;
  }
  if (pos) *pos = static_cast<uint64_t>(r);
  t_lastError = 0;
  return true;
}

// pread leaves the descriptor's own position alone. The end of the file is no error: the result is
// true with *done below n. After an error *done tells how many bytes arrived before it.
bool ReadAt(Handle h, uint64_t offset, void* buf, uint32_t n, uint32_t* done) {
  uint32_t got = 0;
  // InjectFault has already set the last error, so only the count needs filling in.
  if (InjectFault(kOpRead)) {
    *done = 0;
    return false;
  }
  while (got < n) {
    ssize_t r = ::pread(Fd(h), static_cast<char*>(buf) + got, n - got,
                        static_cast<off_t>(offset + got));
    if (r < 0) {
      // A signal came before any byte was moved, so the same request is made again.
      if (errno == EINTR) continue;
      t_lastError = FromErrno(errno);
      *done = got;
      return false;
    }
    // Zero bytes means the end of the file; without this break the loop would not finish.
    if (r == 0) break;
    got += static_cast<uint32_t>(r);
  }
  *done = got;
  t_lastError = 0;
  return true;
}

// pwrite may take fewer bytes than it was given, so the rest is sent again: if 60 of 100 are
// taken, the next call writes 40 bytes at offset + 60.
bool WriteAt(Handle h, uint64_t offset, const void* buf, uint32_t n, uint32_t* done) {
  uint32_t put = 0;
  if (InjectFault(kOpWrite)) {
    *done = 0;
    return false;
  }
  while (put < n) {
    ssize_t r = ::pwrite(Fd(h), static_cast<const char*>(buf) + put, n - put,
                         static_cast<off_t>(offset + put));
    if (r < 0) {
      if (errno == EINTR) continue;
      t_lastError = FromErrno(errno);
      *done = put;
      return false;
    }
    put += static_cast<uint32_t>(r);
  }
  *done = put;
  t_lastError = 0;
  return true;
}

// Starts at the descriptor's position and moves it on by the bytes read, also when an error cuts
// the read short.
bool Read(Handle h, void* buf, uint32_t n, uint32_t* done) {
  uint32_t got = 0;
  if (InjectFault(kOpRead)) {
    *done = 0;
    return false;
  }
  while (got < n) {
    ssize_t r = ::read(Fd(h), static_cast<char*>(buf) + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      t_lastError = FromErrno(errno);
      *done = got;
      return false;
    }
    if (r == 0) break;
    got += static_cast<uint32_t>(r);
  }
  *done = got;
  t_lastError = 0;
  return true;
}

// Like WriteAt, but at the descriptor's position, which moves on by *done even on failure.
bool Write(Handle h, const void* buf, uint32_t n, uint32_t* done) {
  uint32_t put = 0;
  if (InjectFault(kOpWrite)) {
    *done = 0;
    return false;
  }
  while (put < n) {
    ssize_t r = ::write(Fd(h), static_cast<const char*>(buf) + put, n - put);
    if (r < 0) {
      if (errno == EINTR) continue;
      t_lastError = FromErrno(errno);
      *done = put;
      return false;
    }
    put += static_cast<uint32_t>(r);
  }
  *done = put;
  t_lastError = 0;
  return true;
}

bool Flush(Handle h) {
  if (InjectFault(kOpFlush)) return false;
  // EINVAL and EROFS come from descriptors that can't be synchronised, and count as success.
  if (::fdatasync(Fd(h)) != 0 && errno != EINVAL && errno != EROFS) {
    t_lastError = FromErrno(errno);
    return false;
  }
  t_lastError = 0;
  return true;
}

bool Close(Handle h) {
  if (!h) return true;
  // Even an injected failure closes the descriptor, which also gives up the lock taken in Open.
  if (InjectFault(kOpClose)) {
    ::close(Fd(h));
    return false;
  }
  // The descriptor is released even when close reports an error: never close it twice.
  if (::close(Fd(h)) != 0 && errno != EINTR) {
    t_lastError = FromErrno(errno);
    return false;
  }
  // A successful close leaves the last error as it was, so an earlier failure can still be read
  // afterwards.
  return true;
}

// rename can't cross file systems; such a move ends as the general failure with both files
// untouched.
bool MoveOver(const char* from, const char* to) {
  if (InjectFault(kOpRename)) return false;
  if (::rename(from, to) != 0) {
    t_lastError = FromErrno(errno);
    return false;
  }
  t_lastError = 0;
  return true;
}

bool Remove(const char* name) {
  if (::unlink(name) != 0) {
    t_lastError = FromErrno(errno);
    return false;
  }
  t_lastError = 0;
  return true;
}

}  // namespace osfile
