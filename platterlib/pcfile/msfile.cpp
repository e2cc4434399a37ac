#include "platterlib/pcfile/msfile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

namespace {

constexpr int32_t kDefaultLineBuffer = 8192;
constexpr int32_t kBlBufferSize = 8192;
// A file opened for reading refills its line buffer this many bytes at a time (or the
// buffer size when that is larger): whole pages of the file, read by the file object
// straight into the buffer. The buffer starts on a cache line, like the page cache's bytes,
// so the system copies them at full speed.
constexpr int32_t kReadAhead = int32_t{CBufFile::kPageSize};
constexpr std::align_val_t kLineAlign{64};

// One line buffer and its cursor. `size` is the buffer size of the layer (the blocks that
// writes hand to the file); a refill reads `capacity` bytes.
struct Line {
  uint8_t* buf = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;
  int32_t index = 0;
  int32_t fill = 0;
  int16_t mode = 0;  // the file's open mode: decides whether ms_bufput writes
  bool failed = false;  // a read of the file failed: nothing more is read from it

  Line() = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() { Free(); }
  void Free() {
    if (buf) ::operator delete[](buf, kLineAlign);
    buf = nullptr;
    size = capacity = 0;
    index = fill = 0;
  }
  // A buffer of `bytes`, refilled `readAhead` bytes at a time when that is more. Its bytes
  // are not cleared: none is handed out or written before a read or a write stores it.
  bool Alloc(int32_t bytes, int32_t readAhead = 0) {
    Free();
    const int32_t cap = readAhead > bytes ? readAhead : bytes;
    buf = new (kLineAlign, std::nothrow) uint8_t[static_cast<size_t>(cap)];
    if (!buf) return false;
    size = bytes;
    capacity = cap;
    return true;
  }
  void Clear() {
    if (buf) std::memset(buf, 0, static_cast<size_t>(capacity));
    index = fill = 0;
  }
  // The next bytes of the file into the empty buffer; false at the end of the file, or
  // once a read has failed (`failed`; the bytes read before the failure come first).
  bool Refill(CBufFile* f) {
    index = 0;
    fill = 0;
    if (failed) return false;
    fill = static_cast<int32_t>(f->Read(buf, static_cast<uint32_t>(capacity)));
    if (f->m_dwLastError == BF_ERR_PAGELOAD) failed = true;
    if (fill > 0) return true;
    fill = 0;
    return false;
  }
};

// A file this layer opened, with a line buffer of its own: two files open at once (a run's
// PC file and its work file, or the files of two runs taken in turn) never hand each other
// their bytes, and closing one leaves the other's buffer alone.
class MsFile final : public CBufFile {
 public:
  Line line;
};

struct BlState {
  uint8_t* buf = nullptr;
  int16_t count = 0;
};

// The layer's settings: the size of the next line buffers (ms_bufsiz; 0 for the default),
// the file last opened (which ms_bufsiz and ms_bufclr reach, as the one buffer of the
// documented layer would be that file's), and one buffer for files the layer did not open:
// the bytes and the failure of one open of one file, told by its address and its open serial
// (a file freed without ms_close may leave its address to the next one, and a file closed
// and opened again is another file).
struct Settings {
  int32_t size = 0;
  int16_t lastMode = 0;
  MsFile* current = nullptr;
  CBufFile* looseFile = nullptr;
  uint32_t looseSerial = 0;
  Line loose;
};

Settings g;
BlState gBl;

int32_t NewSize() { return g.size > 0 ? g.size : kDefaultLineBuffer; }

// Whether the loose buffer holds what this open of f left there.
bool HoldsLoose(const CBufFile* f) { return g.looseFile == f && g.looseSerial == f->m_dwOpenSerial; }

// The line buffer of a file, allocated when it has none; nullptr when that fails. A file
// this layer did not open takes the one loose buffer, emptied when another such file (or
// another open of it) comes.
Line* LineOf(CBufFile* f) {
  Line* l;
  // MsFile is final: its files are told by their exact type, without a cast's search.
  if (typeid(*f) == typeid(MsFile)) {
    l = &static_cast<MsFile*>(f)->line;
  } else {
    l = &g.loose;
    if (!HoldsLoose(f)) {
      g.looseFile = f;
      g.looseSerial = f->m_dwOpenSerial;
      l->index = l->fill = 0;
      l->failed = false;
    }
    l->mode = g.lastMode;
  }
  if (!l->buf && !l->Alloc(NewSize())) return nullptr;
  return l;
}

// Eight bytes of a line buffer at a time (little-endian words): a flag in the high bit of
// each byte that matches. Borrows run only from a matching byte upwards, so the lowest flag
// is always a true one; those above it may not be.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte flags read from the low end");
constexpr uint64_t kOnes = ~uint64_t{0} / 255, kHighs = kOnes * 0x80;
// Bytes below 0x20 (control bytes).
inline uint64_t BytesBelowBlank(uint64_t w) { return (w - kOnes * 0x20) & ~w & kHighs; }
// LF and 0x1A bytes: they alone become 0x1A with bit 4 set.
inline uint64_t LineEnds(uint64_t w) {
  const uint64_t x = (w | kOnes * 0x10) ^ (kOnes * 0x1A);
  return (x - kOnes) & ~x & kHighs;
}
// The byte of the lowest flag.
inline int32_t FirstFlagged(uint64_t m) { return int32_t(__builtin_ctzll(m) >> 3); }

// The first LF or 0x1A of p[0, k), or k.
int32_t FindLineEnd(const uint8_t* p, int32_t k) {
  int32_t j = 0;
  for (; k - j >= 8; j += 8) {
    uint64_t w;
    std::memcpy(&w, p + j, 8);
    if (const uint64_t m = LineEnds(w)) return j + FirstFlagged(m);
  }
  while (j < k && p[j] != '\n' && p[j] != 0x1A) ++j;
  return j;
}

// The rest of a line too long for the caller, stepped over to its end (an LF or 0x1A, or
// the end of the file): MS_LINE_TOO_LONG, or MS_READ_ERROR when the file cannot be read.
int16_t SkipLine(CBufFile* f, Line& l) {
  for (;;) {
    if (l.index >= l.fill && !l.Refill(f)) return l.failed ? MS_READ_ERROR : MS_LINE_TOO_LONG;
    const int32_t k = l.fill - l.index;
    const int32_t e = FindLineEnd(l.buf + l.index, k);
    if (e < k) {
      l.index += e + 1;
      return MS_LINE_TOO_LONG;
    }
    l.index = l.fill;
  }
}

// Before a file's buffer is replaced: what was written goes to the file, and bytes read
// ahead are given back to it (the next read takes them again). false when the write fails.
bool Settle(CBufFile* f, Line& l) {
  bool ok = true;
  if (l.mode != 0 && l.buf && l.index > 0 && l.fill == 0) {
    ok = f->Write(l.buf, static_cast<uint32_t>(l.index)) == static_cast<uint32_t>(l.index);
  } else if (l.fill > l.index) {
    f->Seek(static_cast<int32_t>(f->GetPos() - static_cast<uint32_t>(l.fill - l.index)), 0);
  }
  l.index = l.fill = 0;
  return ok;
}

// n bytes through the line buffer: whenever it is full, it goes to the file and is emptied.
// Whole blocks with nothing waiting are handed over as they are, the same blocks the buffer
// would have made, without copying them there first: one block a transfer, or with
// `together` all of them in one. The bytes taken; a failed transfer stops the call, and the
// bytes it carried are not counted.
int32_t PutBytes(CBufFile* f, Line& l, const uint8_t* in, int32_t n, bool together) {
  int32_t taken = 0;
  while (taken < n) {
    if (l.index == 0 && n - taken >= l.size) {
      const int32_t whole = together ? (n - taken) / l.size * l.size : l.size;
      if (f->Write(in + taken, static_cast<uint32_t>(whole)) < static_cast<uint32_t>(whole)) return taken;
      taken += whole;
      continue;
    }
    int32_t chunk = l.size - l.index;
    if (chunk > n - taken) chunk = n - taken;
    std::memcpy(l.buf + l.index, in + taken, static_cast<size_t>(chunk));
    l.index += chunk;
    taken += chunk;
    if (l.index == l.size) {
      const uint32_t put = f->Write(l.buf, static_cast<uint32_t>(l.size));
      l.index = 0;
      if (put < static_cast<uint32_t>(l.size)) return taken - chunk;
    }
  }
  return taken;
}

}  // namespace

namespace platter {

void ResetPcFileState() {
  g.size = 0;
  g.lastMode = 0;
  g.current = nullptr;
  g.looseFile = nullptr;
  g.looseSerial = 0;
  g.loose.Free();
  g.loose.failed = false;
  delete[] gBl.buf;
  gBl = BlState{};
}

int32_t PcLineBufferSize() { return g.size; }

bool PcFileHasOwnBuffer(const CBufFile* file) { return file && typeid(*file) == typeid(MsFile); }

}  // namespace platter

extern "C" {

CBufFile* ms_open(const char* name, int16_t mode) {
  uint32_t disposition, access = osfile::kGenericRead | osfile::kGenericWrite;
  switch (mode) {
    case 0: disposition = osfile::kOpenExisting; access = osfile::kGenericRead; break;
    case 1: disposition = osfile::kCreateAlways; break;
    case 2:
    case 3: disposition = osfile::kOpenAlways; break;
    default: return nullptr;
  }
  if (!name) return nullptr;
  MsFile* f = new (std::nothrow) MsFile();
  if (!f) return nullptr;
  if (!f->line.Alloc(NewSize(), mode == 0 ? kReadAhead : 0)) {
    delete f;
    return nullptr;
  }
  f->line.mode = mode;
  if (!f->Open(name, disposition, access)) {
    delete f;
    return nullptr;
  }
  if (mode == 2 && f->Seek(0, 2) != 0) {
    f->Seek(1, 2);
    uint8_t last = 0;
    if (f->Read(&last, 1) != 1) {
      f->Close();
      delete f;
      return nullptr;
    }
    // The next write replaces the MS-DOS end-of-file mark.
    if (last == 0x1A) f->Seek(1, 2);
  }
  g.size = f->line.size;
  g.lastMode = mode;
  g.current = f;
  return f;
}

int16_t ms_fgets(CBufFile* file, char* buffer, int16_t n) {
  if (!file || n <= 0) return 0;
  Line* l = LineOf(file);
  if (!l) return -1;
  int32_t i = 0;
  for (;;) {
    if (l->index >= l->fill && !l->Refill(file)) return l->failed ? MS_READ_ERROR : int16_t(i);
    if (i == n) {
      // The line fits exactly when its end comes next; otherwise it is too long for the
      // caller, and handing its rest back as the next line would split one record in two.
      const uint8_t c = l->buf[l->index];
      if (c == '\n' || c == 0x1A) {
        ++l->index;
        return n;
      }
      return SkipLine(file, *l);
    }
    // The bytes of the buffer the line has room for: eight a step while none is a control
    // byte, one by one from the first that is. Nothing is stored past the line's NUL.
    const uint8_t* p = l->buf + l->index;
    char* o = buffer + i;
    const int32_t k = std::min(l->fill - l->index, n - i);
    int32_t j = 0;
    while (j < k) {
      if (k - j >= 8) {
        uint64_t w;
        std::memcpy(&w, p + j, 8);
        const uint64_t m = BytesBelowBlank(w);
        if (m == 0) {
          std::memcpy(o + j, &w, 8);
          j += 8;
          continue;
        }
        const int32_t z = FirstFlagged(m);
        std::memcpy(o + j, &w, size_t(z));
        j += z;
      }
      const uint8_t c = p[j];
      if (c >= 0x20) {
        o[j++] = char(c);
      } else if (c == '\n' || c == 0x1A) {
        o[j] = 0;
        l->index += j + 1;
        return int16_t(i + j);
      } else {
        // A CR is kept as a NUL that counts in the line; other control bytes but a tab are
        // blanks.
        o[j++] = c == '\r' ? 0 : c == '\t' ? '\t' : ' ';
      }
    }
    i += k;
    l->index += k;
  }
}

int16_t ms_fgets2(CBufFile* file, char* buffer, int16_t n) {
  if (!file || n <= 0) return 0;
  Line* l = LineOf(file);
  if (!l) return -1;
  int32_t i = 0;
  while (i < n) {
    if (l->index >= l->fill && !l->Refill(file)) return l->failed ? MS_READ_ERROR : int16_t(i);
    // The bytes as they are up to the first LF or 0x1A the line has room for.
    const uint8_t* p = l->buf + l->index;
    const int32_t k = std::min(l->fill - l->index, n - i);
    const int32_t e = FindLineEnd(p, k);
    const int32_t took = e < k ? e + 1 : k;
    std::memcpy(buffer + i, p, size_t(took));
    i += took;
    l->index += took;
    if (e == k) continue;
    // A line ends at CR LF (both kept in the buffer, not counted) or at 0x1A; a lone LF is
    // one of its bytes.
    if (p[e] == 0x1A) return int16_t(i - 1);
    if (i >= 2 && uint8_t(buffer[i - 2]) == '\r') return int16_t(i - 2);
  }
  return n;
}

int16_t ms_read(CBufFile* file, void* buffer, int16_t n) {
  if (!file || n <= 0) return 0;
  Line* l = LineOf(file);
  if (!l) return -1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int32_t got = 0;
  while (got < n) {
    if (l->index >= l->fill && !l->Refill(file)) break;
    int32_t chunk = l->fill - l->index;
    if (chunk > n - got) chunk = n - got;
    std::memcpy(out + got, l->buf + l->index, static_cast<size_t>(chunk));
    l->index += chunk;
    got += chunk;
  }
  // A record cut by a failed read is not a short last record.
  if (got < n && l->failed) return MS_READ_ERROR;
  return static_cast<int16_t>(got);
}

int16_t ms_write(CBufFile* file, const void* data, int16_t n) {
  if (!file || n <= 0) return 0;
  Line* l = LineOf(file);
  if (!l) return -1;
  return static_cast<int16_t>(PutBytes(file, *l, static_cast<const uint8_t*>(data), n, false));
}

int32_t ms_write_run(CBufFile* file, const void* data, int32_t n) {
  if (!file || n <= 0) return 0;
  Line* l = LineOf(file);
  if (!l) return -1;
  return PutBytes(file, *l, static_cast<const uint8_t*>(data), n, true);
}

int16_t ms_bufput(CBufFile* file) {
  if (!file) return 0;
  Line* l = dynamic_cast<MsFile*>(file) ? &static_cast<MsFile*>(file)->line
                                         : (HoldsLoose(file) ? &g.loose : nullptr);
  if (!l) return 0;
  if (l->mode != 0 && l->buf && l->index > 0) {
    uint32_t put = file->Write(l->buf, static_cast<uint32_t>(l->index));
    if (put < static_cast<uint32_t>(l->index)) return -1;
  }
  l->index = l->fill = 0;
  return 0;
}

int16_t ms_close(CBufFile* file, int16_t flag) {
  if (!file) return -1;
  if (g.current == file) g.current = nullptr;
  const bool loose = g.looseFile == file;  // this open's buffer or one an earlier left
  if (flag == 0 && ms_bufput(file) != 0) {
    file->Close();
    delete file;
    if (loose) g.looseFile = nullptr;
    return -1;
  }
  file->Close();
  int16_t result = file->m_dwLastError != 0 ? -1 : 0;
  delete file;
  if (loose) {
    g.looseFile = nullptr;
    g.loose.Free();
  }
  // The size asked for holds until a file is closed.
  g.size = 0;
  return result;
}

// A size applies to the file opened last (its buffer is replaced, with nothing of it lost)
// and to the files opened after it.
int16_t ms_bufsiz(int16_t kilobytes) {
  g.size = 0;
  int16_t result = 0;
  if (MsFile* f = g.current) {
    if (!Settle(f, f->line)) result = -1;
    f->line.Free();
  }
  if (kilobytes <= 0 || kilobytes >= 32) return -1;
  const int32_t bytes = int32_t{kilobytes} * 1024;
  if (g.current && !g.current->line.Alloc(bytes, g.current->line.mode == 0 ? kReadAhead : 0)) return -1;
  g.size = bytes;
  return result;
}

int16_t get_ms_bufsiz() { return static_cast<int16_t>(g.size / 1024); }

// Open files keep their buffers (freeing one would lose what it holds).
int16_t ms_buf_free() {
  g.size = 0;
  if (!g.looseFile) g.loose.Free();
  return 0;
}

void ms_bufclr() {
  if (g.current) g.current->line.Clear();
  g.loose.Clear();
}

CBufFile* Blcreat(const char* name) {
  if (!gBl.buf) {
    gBl.buf = new (std::nothrow) uint8_t[kBlBufferSize]();
    if (!gBl.buf) return nullptr;
  }
  if (!name) return nullptr;
  CBufFile* f = new (std::nothrow) CBufFile();
  if (!f) return nullptr;
  if (!f->Open(name, osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite)) {
    delete f;
    return nullptr;
  }
  gBl.count = 0;
  return f;
}

int16_t Blwrite(CBufFile* file, const void* data, int16_t n) {
  if (!file || !gBl.buf || n <= 0) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int32_t blockStart = 0;  // first byte of this call in the current block
  for (int32_t i = 0; i < n; ++i) {
    gBl.buf[gBl.count++] = in[i];
    if (gBl.count == kBlBufferSize) {
      uint32_t put = file->Write(gBl.buf, kBlBufferSize);
      gBl.count = 0;
      if (put < static_cast<uint32_t>(kBlBufferSize)) return static_cast<int16_t>(blockStart);
      std::memset(gBl.buf, 0, kBlBufferSize);
      blockStart = i + 1;
    }
  }
  return n;
}

int16_t Blclose(CBufFile* file) {
  if (!file) return -1;
  int16_t result = 0;
  if (gBl.buf && gBl.count > 0) {
    uint32_t put = file->Write(gBl.buf, static_cast<uint32_t>(gBl.count));
    if (put < static_cast<uint32_t>(gBl.count)) result = -1;
  }
  file->Close();
  if (file->m_dwLastError != 0) result = -1;
  delete file;
  delete[] gBl.buf;
  gBl = BlState{};
  return result;
}

}  // extern "C"
