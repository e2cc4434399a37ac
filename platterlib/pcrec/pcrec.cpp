// Office-computer record files kept in PC files, through CBufFile.
#include "platterlib/pcrec/pcrec.h"
#include "platterlib/filecore/position.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/buffile.h"
#include "common/osfile.h"

namespace pcrec {
State& St() {
  static State s;
  return s;
}
void ResetState() { St() = State(); }
}  // namespace pcrec

using pcrec::St;

namespace {

int16_t Fail(int16_t err) {
  St().err = err;
  return -1;
}

bool Exists(const char* name) {
  osfile::Handle h = osfile::Open(name, osfile::kOpenExisting, osfile::kGenericRead);
  if (h) {
    osfile::Close(h);
    return true;
  }
  return osfile::LastError() == osfile::kErrSharingViolation;
}

// Closes and frees what an open context holds; a replacement not yet renamed is dropped and
// the file it was to replace stays as it was.
void Forget(mibfil_s* f) {
  if (f->file) {
    f->file->Close();
    delete f->file;
  }
  f->file = nullptr;
  delete[] f->buf;
  f->buf = nullptr;
  delete[] f->ahead;
  f->ahead = nullptr;
  f->aheadBytes = 0;
  if (f->temp[0]) osfile::Remove(f->temp);
  f->temp[0] = 0;
  f->curblk = -1;
  f->used = 0;
  f->open = 0;
  f->pos = 0;
  f->dirty = 0;
}

// Bytes of block b that lie in the file as far as the context knows.
int32_t BytesInFile(const mibfil_s* f, int32_t b) {
  int64_t n = int64_t(f->flen) - int64_t(b) * f->blklen;
  if (n <= 0) return 0;
  return n < f->blklen ? int32_t(n) : f->blklen;
}

int16_t WriteBack(mibfil_s* f) {
  if (!f->dirty || f->curblk < 0) return 0;
  f->dirty = 0;
  return mib_dskwrt(f, f->curblk, f->buf, f->blklen);
}

// Block b into the buffer; blocks beyond the file read as fill.
int16_t Load(mibfil_s* f, int32_t b) {
  if (f->curblk == b) return 0;
  std::memset(f->buf, St().fill, f->blklen);
  int32_t n = BytesInFile(f, b);
  f->curblk = -1;
  f->used = uint16_t(n);
  if (n > 0 && mib_dskred(f, b, f->buf, n) != 0) return -1;
  f->curblk = b;
  return 0;
}

}  // namespace

extern "C" {

int16_t ms_ibmio_errno(void) { return St().err; }
void ms_filchr_set(int16_t c) { St().fill = uint8_t(c); }
void mib_skip_byte(int16_t n) { St().skip = n < 1 ? 0 : n; }

}  // extern "C"

namespace {

// Opens path for the context; fresh: a new empty file whatever lies there.
int16_t OpenFile(mibfil_s* f, const char* path, bool fresh) {
  uint32_t disp, access;
  if (f->mode == 0) {
    disp = osfile::kOpenExisting;
    access = osfile::kGenericRead;
  } else {
    disp = !fresh && Exists(path) ? osfile::kOpenAlways : osfile::kCreateAlways;
    access = osfile::kGenericRead | osfile::kGenericWrite;
  }
  // No exception leaves a C export: a file object that cannot be had is error 1.
  CBufFile* file = nullptr;
  try {
    file = new CBufFile();
  } catch (const std::bad_alloc&) {
    return Fail(1);
  }
  if (!file->Open(path, disp, access)) {
    delete file;
    return Fail(11);
  }
  f->file = file;
  if (f->blklen < f->reclen) f->blklen = f->reclen;
  f->rpb = int16_t(f->blklen / f->reclen);
  uint32_t size = file->GetSize();
  // The skip bytes are not records: the layout starts after them.
  int64_t data = int64_t(size) - St().skip;
  if (size > 0x7FFFFFFFu || data < 0) data = size > 0x7FFFFFFFu ? 0x7FFFFFFF : 0;
  f->flen = int32_t(data);
  f->lastblk = f->flen / f->blklen;
  f->numrec = f->rpb * f->lastblk + (f->flen - f->blklen * f->lastblk) / f->reclen;
  f->maxrec = f->numrec;
  return 0;
}

}  // namespace

extern "C" {

int16_t mifset(mibfil_s* f) { return OpenFile(f, f->name, false); }

int16_t mib_open(mibfil_s* f) {
  if (f->open) return Fail(31);
  f->name[255] = 0;
  if (f->mode < 0 || f->mode > 6 || uint8_t(f->name[0]) <= ' ') return Fail(99);
  if (f->reclen < 1) return Fail(99);
  bool exists = Exists(f->name);
  f->file = nullptr;
  f->buf = nullptr;
  f->ahead = nullptr;
  f->aheadFirst = 0;
  f->aheadBytes = 0;
  f->temp[0] = 0;
  bool replace = false;
  if (exists) {
    if (f->mode == 1) return Fail(36);
    // The user's file stays until its replacement is complete.
    if (f->mode == 2 || f->mode == 5) {
      if (std::strlen(f->name) + 5 > sizeof f->temp - 1) return Fail(99);
      std::snprintf(f->temp, sizeof f->temp, "%s.~new", f->name);
      replace = true;
      exists = false;
    }
  } else if (f->mode == 0) {
    return Fail(33);
  }
  if (OpenFile(f, replace ? f->temp : f->name, replace) != 0) {
    f->temp[0] = 0;
    return -1;
  }
  if (!(exists && f->mode == 3)) f->maxrec = 0x7FFFFFFF;
  f->buf = new (std::nothrow) uint8_t[f->blklen];
  if (!f->buf) {
    Forget(f);
    return Fail(1);
  }
  f->curblk = -1;
  f->used = 0;
  f->dirty = 0;
  f->open = 1;
  f->pos = f->mode == 4 ? f->numrec : 0;
  St().err = 0;
  return 0;
}

int16_t mib_close(mibfil_s* f) {
  if (!f->open) return Fail(31);
  if (f->mode != 0 && f->dirty && f->used != 0) {
    if (mib_dskwrt(f, f->curblk, f->buf, f->used) != 0) {
      Forget(f);
      return Fail(11);
    }
  }
  f->file->Close();
  bool failed = f->file->m_dwLastError != 0;
  if (!failed && f->temp[0]) {
    failed = !osfile::MoveOver(f->temp, f->name);
    if (!failed) f->temp[0] = 0;
  }
  Forget(f);
  St().err = failed ? 11 : 0;
  return failed ? -1 : 0;
}

int16_t mib_read(mibfil_s* f, int32_t rec, void* buffer) {
  if (!f->open) return Fail(31);
  if (rec >= f->numrec) return Fail(35);
  if (rec < 0) return Fail(32);
  int32_t b = rec / f->rpb;
  if (f->curblk != b) {
    if (WriteBack(f) != 0) return -1;
    if (Load(f, b) != 0) return -1;
  }
  std::memcpy(buffer, f->buf + (rec % f->rpb) * f->reclen, f->reclen);
  f->pos = rec;
  St().err = 0;
  return 0;
}

int16_t mib_write(mibfil_s* f, int32_t rec, const void* buffer) {
  if (!f->open || f->mode == 0) return Fail(31);
  if (rec >= f->maxrec) return Fail(35);
  if (rec < 0) return Fail(32);
  int32_t b = rec / f->rpb;
  if (f->curblk != b) {
    if (WriteBack(f) != 0) return -1;
    if (Load(f, b) != 0) return -1;
  }
  int32_t at = (rec % f->rpb) * f->reclen;
  std::memcpy(f->buf + at, buffer, f->reclen);
  // The block is written up to its highest record, whichever was written last.
  if (at + f->reclen > f->used) f->used = uint16_t(at + f->reclen);
  f->dirty = 1;
  if (b > f->lastblk) f->lastblk = b;
  if (rec + 1 > f->numrec) f->numrec = rec + 1;
  f->pos = rec;
  St().err = 0;
  return 0;
}

int16_t mib_sread(mibfil_s* f, void* buffer) {
  int16_t r = mib_read(f, f->pos, buffer);
  if (r == 0) ++f->pos;
  return r;
}

int16_t mib_sread_run(mibfil_s* f, const uint8_t** records, int32_t* count) {
  *records = nullptr;
  *count = 0;
  if (!f->open || f->mode != 0) return Fail(31);
  const int32_t rec = f->pos;
  if (rec >= f->numrec) return Fail(35);
  if (rec < 0) return Fail(32);
  const int32_t b = rec / f->rpb;
  const int32_t in = rec % f->rpb;
  int64_t n;
  if (int32_t(f->rpb) * f->reclen != f->blklen) {
    // Gaps after each block's records: the rest of this block.
    if (f->curblk != b && Load(f, b) != 0) return -1;
    *records = f->buf + in * f->reclen;
    n = f->rpb - in;
  } else {
    constexpr int32_t kAhead = 256 * 1024;
    const int64_t at = int64_t(b) * f->blklen;
    const int64_t held = int64_t(f->aheadFirst) * f->blklen;
    if (!f->ahead || at < held || at + f->reclen * int64_t(in + 1) > held + f->aheadBytes) {
      const int32_t blocks = kAhead / f->blklen > 1 ? kAhead / f->blklen : 1;
      if (!f->ahead) {
        f->ahead = new (std::nothrow) uint8_t[size_t(blocks) * f->blklen];
        if (!f->ahead) return Fail(1);
      }
      int64_t want = int64_t(f->flen) - at;
      if (want > int64_t(blocks) * f->blklen) want = int64_t(blocks) * f->blklen;
      f->aheadBytes = 0;
      // A file open for reading has no page of its own to write back: the window is read
      // straight from the file, past the file object's pages.
      const int64_t from = at + St().skip;
      if (want <= 0 || from + want > 0x7FFFFFFF || !f->file ||
          f->file->RawSeek(int32_t(from), 0) != uint32_t(from) ||
          f->file->RawRead(f->ahead, uint32_t(want)) != uint32_t(want))
        return Fail(11);
      f->aheadFirst = b;
      f->aheadBytes = int32_t(want);
    }
    const int64_t from = at - int64_t(f->aheadFirst) * f->blklen + int64_t(in) * f->reclen;
    *records = f->ahead + from;
    n = (f->aheadBytes - from) / f->reclen;
  }
  if (n > int64_t(f->numrec) - rec) n = int64_t(f->numrec) - rec;
  *count = int32_t(n);
  f->pos = int32_t(rec + n);
  St().err = 0;
  return 0;
}

int16_t mib_swrite(mibfil_s* f, const void* buffer) {
  int16_t r = mib_write(f, f->pos, buffer);
  if (r == 0) ++f->pos;
  return r;
}

// A position no record number can hold is refused (35) and the position stays.
int16_t mib_seek(mibfil_s* f, int32_t offset, int16_t origin) {
  int32_t pos = 0;
  if (!filecore::SeekPosition(f->pos, f->numrec, offset, origin, &pos)) return Fail(35);
  f->pos = pos;
  return 0;
}

int16_t mib_alloc(void) { return 0; }
int16_t mib_data_unlnk(void) { return 0; }

int16_t mib_unlnk(mibfil_s* f) {
  f->name[255] = 0;
  std::remove(f->name);
  return 0;
}

int16_t mib_dskred(mibfil_s* f, int32_t block, void* buffer, int32_t count) {
  int64_t at = int64_t(f->blklen) * block + St().skip;
  if (!f->file || block < 0 || count < 0 || at + count > 0x7FFFFFFF) return Fail(11);
  f->file->Seek(int32_t(at), 0);
  if (f->file->Read(buffer, uint32_t(count)) != uint32_t(count)) return Fail(11);
  int64_t end = int64_t(f->blklen) * block + count;
  if (end > f->flen) f->flen = int32_t(end);
  return 0;
}

int16_t mib_dskwrt(mibfil_s* f, int32_t block, const void* buffer, int32_t count) {
  int64_t at = int64_t(f->blklen) * block + St().skip;
  if (!f->file || block < 0 || count < 0 || at + count > 0x7FFFFFFF) return Fail(11);
  f->file->Seek(int32_t(at), 0);
  if (f->file->Write(buffer, uint32_t(count)) != uint32_t(count)) return Fail(11);
  // Later reads of this block find what was written.
  int64_t end = int64_t(f->blklen) * block + count;
  if (end > f->flen) f->flen = int32_t(end);
  return 0;
}

int16_t dosdrv_chk(const char* path) {
  int16_t letter = 0;
  if (path && path[0] >= 'A' && path[0] <= 'Z' && path[1] == ':') letter = path[0];
  char dir[260];
  return GetDriveCurDir(letter, dir);
}

}  // extern "C"
