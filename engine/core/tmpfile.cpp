// The temporary-file layer: one file of tagged records at a time per run, in the run's own
// temporary folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/jobrun.h"
#include "engine/core/strutil.h"
#include "engine/core/xfm.h"
#include "platterlib/pcfile/msfile.h"
#include "engine/core/pcline.h"

namespace {
// One per run. A null file means nothing is open, and the functions that need an open file test
// for that first; path is kept so that closing can delete the file.
struct TmpState {
  CBufFile* file = nullptr;
  std::string path;
  // Where the caller stands: the file's own position runs ahead of it by what its
  // line buffer has read but not yet handed out.
  uint32_t pos = 0;
  unsigned next = 0;  // of the numbered names
};
TmpState& T() { return xfm::JobRun::Current().Part<TmpState>(); }

// Characters a file name cannot hold become their full-width forms.
std::string FileNameOf(const char* name) {
  // The two tables run in parallel: the character at index i of kFrom becomes the Shift-JIS code
  // at index i of kTo. An entry added to one needs its partner in the other.
  static const char kFrom[] = "\"*,/:;<>?\\|";
  static const uint16_t kTo[] = {0x8168, 0x8196, 0x8143, 0x815E, 0x8146, 0x8147,
                                 0x8183, 0x8184, 0x8148, 0x818F, 0x8162};
  std::string out;
  for (const char* p = name ? name : ""; *p;) {
    // Two-byte characters are stepped over whole, because their second byte can look like a
    // forbidden one: 表 is 0x95 0x5C, and 0x5C is the backslash. A lead byte at the very end of the
    // name counts as one byte.
    size_t len = (static_cast<uint8_t>(*p) >= 0x81 && static_cast<uint8_t>(*p) <= 0x9F) ||
                         (static_cast<uint8_t>(*p) >= 0xE0 && static_cast<uint8_t>(*p) <= 0xFC)
                     ? (p[1] ? 2 : 1)
                     : 1;
    const char* hit = len == 1 ? std::strchr(kFrom, *p) : nullptr;
    if (hit && *p) {
      uint16_t w = kTo[hit - kFrom];
      // Shift-JIS puts the lead byte first, the reverse of the low-byte-first order used for the
      // records.
      out.push_back(char(w >> 8));
      out.push_back(char(w & 0xFF));
    } else {
      out.append(p, len);
    }
    p += len;
  }
  return out;
}

std::string NamedPath(const char* name) { return xfm::TmpNamedPath(name); }

}  // namespace

std::string xfm::TmpNamedPath(const char* name) {
  return xfm::JobRun::Current().TempFile("$$$" + FileNameOf(name) + ".TMP");
}

namespace {
// Starts the caller's position at 0. Mode 1 is used for creating and mode 0 for opening what
// exists; on failure the path is emptied again so that the state reads as nothing open.
int16_t OpenAs(const std::string& path, int16_t mode) {
  TmpState& t = T();
  t.path = path;
  t.pos = 0;
  t.file = xfm::PcOpen(path.c_str(), mode);
  if (!t.file) {
    t.path.clear();
    return -1;
  }
  return 0;
}

// Goes through here so that pos follows the bytes really handed out. A short read moves it too, an
// error or the end does not.
int16_t Read(void* buf, int16_t n) {
  int16_t got = xfm::PcRead(T().file, buf, n);
  if (got > 0) T().pos += uint32_t(got);
  return got;
}
int16_t Write(const void* buf, int16_t n) {
  int16_t put = xfm::PcWrite(T().file, buf, n);
  if (put > 0) T().pos += uint32_t(put);
  return put;
}

// PcRead and PcWrite move at most 32,767 bytes a call.
bool ReadAll(void* buf, uint32_t n) {
  uint8_t* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    // A record can be longer than one call moves: 40,000 bytes go as 32,767 and then 7,233.
    int16_t chunk = int16_t(n > 32767 ? 32767 : n);
    int16_t got = Read(p, chunk);
    if (got != chunk) return false;
    p += chunk;
    n -= uint32_t(chunk);
  }
  return true;
}
bool WriteAll(const void* buf, uint32_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    int16_t chunk = int16_t(n > 32767 ? 32767 : n);
    if (Write(p, chunk) != chunk) return false;
    p += chunk;
    n -= uint32_t(chunk);
  }
  return true;
}
// Low byte first, whatever the machine: 0x0102 is written as 02 01, and the read functions put it
// together the same way.
bool WriteU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return WriteAll(b, 2);
}
}  // namespace

extern "C" {

// Tries numbered names until one is free, the first being $$$0001.TMP. The counter goes on from
// the last name used in the run and wraps after FFFF. A failed open is returned at once, without
// trying the next number.
int16_t TmpCreate() {
  TmpState& t = T();
  std::string folder = xfm::JobRun::Current().TempFolder();
  for (int tries = 0; tries < 65535; ++tries) {
    char name[32];
    std::snprintf(name, sizeof name, "$$$%04X.TMP", (++t.next) & 0xFFFF);
    std::string path = xfm::InFolder(folder, name);
    if (xfm::Sys().FileExists(path)) continue;
    return OpenAs(path, 1);
  }
  t.path.clear();
  return -1;
}

// Closes and deletes the file in any case; -1 reports a failed close, and calling it with nothing
// open gives 0.
int16_t TmpClose() {
  TmpState& t = T();
  if (!t.file) return 0;
  int16_t r = xfm::PcClose(t.file, 1);
  t.file = nullptr;
  xfm::Sys().RemoveFile(t.path);
  t.path.clear();
  return r == 0 ? 0 : -1;
}

int16_t TmpCreate2(const char* name) { return OpenAs(NamedPath(name), 1); }
int16_t TmpOpen2(const char* name) { return OpenAs(NamedPath(name), 0); }

// With deleteFile 0 the file stays on disk, and TmpOpen2 with the same name can read it back. The
// file is closed before it is removed, since Windows normally refuses to delete an open one.
int16_t TmpClose2(int16_t deleteFile) {
  TmpState& t = T();
  if (!t.file) return 0;
  int16_t r = xfm::PcClose(t.file, 0);
  t.file = nullptr;
  if (deleteFile) xfm::Sys().RemoveFile(t.path);
  t.path.clear();
  return r == 0 ? 0 : -1;
}

int32_t TmpLseek(int32_t offset, int16_t origin) {
  TmpState& t = T();
  if (!t.file) return -1;
  // A move from the current position counts from where the caller stands, not from the
  // file's position, which the read buffer has taken further.
  if (origin == 1) {
    // Added in 64 bits so that a move before the start shows as negative: from 12,024, an offset
    // of -20,000 gives -7,976 and is refused with the position unchanged.
    int64_t to = int64_t(t.pos) + offset;
    if (to < 0) return -1;
    offset = int32_t(to);
    origin = 0;
  }
  if (xfm::PcFlush(t.file) != 0) return -1;  // what is buffered belongs before the move
  t.pos = t.file->Seek(offset, origin);
  return static_cast<int32_t>(t.pos);
}

int16_t Tmp_Fput() { return T().file ? xfm::PcFlush(T().file) : -1; }

// A record is tag, length and data: tag 7 with "abc" becomes 07 00 03 00 61 62 63. With length 0
// the data pointer is not used and may be null.
int16_t Tmp_Write(uint16_t tag, uint16_t length, const void* data) {
  if (!T().file) return -1;
  if (!WriteU16(tag) || !WriteU16(length)) return -1;
  return length == 0 || WriteAll(data, length) ? 0 : -1;
}

// The header is written just for tags 1 to 32,767; tag 0 or uint16_t(-1) adds bare data. The
// length in the header and the count n are not compared, so a long record can be written in
// pieces.
int16_t Tmp_Write2(uint16_t tag, uint16_t length, const void* data, int16_t n) {
  if (!T().file) return -1;
  if (int16_t(tag) > 0 && (!WriteU16(tag) || !WriteU16(length))) return -1;
  if (n >= 1 && !WriteAll(data, uint32_t(n))) return -1;
  return 0;
}

// Returns 0 for a record, 1 at a clean end, and -1, -2 or -3 when the tag, the length or the data
// is cut off. The buffer must have room for the longest record, as its size is not passed.
int16_t Tmp_Read(uint16_t* tag, uint16_t* length, void* buffer) {
  if (!T().file) return -1;
  uint8_t b[2];
  int16_t got = Read(b, 2);
  if (got == 0) return 1;
  if (got != 2) return -1;
  *tag = uint16_t(b[0] | b[1] << 8);
  if (Read(b, 2) != 2) return -2;
  *length = uint16_t(b[0] | b[1] << 8);
  if (*length > 0 && !ReadAll(buffer, *length)) return -3;
  return 0;
}

// Takes four bytes as two numbers. On a record header these are tag and length, and the data is
// left for Tmp_Read3.
int16_t Tmp_Read2(uint16_t* a, uint16_t* b) {
  if (!T().file) return -1;
  uint8_t x[4];
  int16_t got = Read(x, 4);
  if (got == 0) return 1;
  if (got != 4) return -1;
  *a = uint16_t(x[0] | x[1] << 8);
  *b = uint16_t(x[2] | x[3] << 8);
  return 0;
}

int16_t Tmp_Read3(void* buffer, int16_t n) {
  if (!T().file) return -1;
  if (n <= 0) return 0;
  return Read(buffer, n) == n ? 0 : -1;
}

}  // extern "C"
