#include "platform/cfb/cfb.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "common/osfile.h"

namespace cfb {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kHeaderDifat = 109;
constexpr uint32_t kMiniShift = 6;
constexpr uint32_t kEntrySize = 128;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

char16_t Upper(char16_t c) {
  // The directory orders names by their upper-case form; letters outside ASCII and Latin-1
  // compare as they are, which is what the tree order needs to be consistent.
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

// Directory order: shorter names first, then by upper-case code units.
int CompareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ClsidFromString(const char* text, Clsid* out) {
  // {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}; the first three parts are stored little-endian.
  if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') return false;
  uint8_t raw[16];
  int n = 0;
  for (int i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    raw[n++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  if (n != 16) return false;
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out->bytes[i] = raw[order[i]];
  return true;
}

// ---------------------------------------------------------------------------------------
// Stream

int32_t Stream::Read(void* buf, uint32_t n, uint32_t* got) {
  if (got) *got = 0;
  if (!file_ || !file_->open_) return kErrInvalidFunction;
  if (pos_ >= size_ || n == 0) return kOk;
  uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, size_ - pos_));
  int32_t r = ReadAt(pos_, static_cast<uint8_t*>(buf), take);
  if (r != kOk) return r;
  pos_ += take;
  if (got) *got = take;
  return kOk;
}

int32_t Stream::Write(const void* buf, uint32_t n, uint32_t* put) {
  if (put) *put = 0;
  if (!file_ || !file_->open_) return kErrInvalidFunction;
  if (!file_->writing_) return kErrAccessDenied;
  if (n == 0) return kOk;
  uint64_t end = pos_ + n;
  if (end > 0xFFFFFFFFull) return kErrInvalidParameter;  // version 3 keeps 32-bit sizes
  int32_t r = WriteAt(pos_, static_cast<const uint8_t*>(buf), n);
  if (r != kOk) return r;
  pos_ = end;
  if (put) *put = n;
  return kOk;
}

int32_t Stream::WriteBlock(std::unique_ptr<uint8_t[]>* block, uint32_t n, uint32_t* put) {
  if (put) *put = 0;
  if (!file_ || !file_->open_) return kErrInvalidFunction;
  if (!file_->writing_) return kErrAccessDenied;
  File& f = *file_;
  const uint64_t end = pos_ + n;
  if (n != kWriteBlock || !f.behind_ || !spilled_ || pos_ > size_ || end > 0xFFFFFFFFull)
    return Write(block->get(), n, put);
  // The sectors up to the end, as WriteAt takes them; the buffer is taken over only when
  // its bytes go to consecutive ones.
  const uint64_t need = (end + 511) / 512;
  while (sectors_.size() < need) sectors_.push_back(f.nextSector_++);
  const uint64_t first = pos_ >> 9, last = (end - 1) >> 9;
  for (uint64_t i = first + 1; i <= last; ++i)
    if (sectors_[i] != sectors_[i - 1] + 1) return Write(block->get(), n, put);
  int32_t r = f.WriteBlockRaw(f.SectorOffset(sectors_[first]) + (pos_ & 511), block);
  if (r != kOk) return r;
  pos_ = end;
  size_ = std::max(size_, end);
  if (put) *put = n;
  return kOk;
}

int32_t Stream::Seek(int64_t offset, uint32_t origin, uint64_t* newPos) {
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(pos_); break;
    case 2: base = static_cast<int64_t>(size_); break;
    default: return kErrInvalidFunction;
  }
  int64_t target = base + offset;
  if (target < 0) return kErrInvalidFunction;
  pos_ = static_cast<uint64_t>(target);
  if (newPos) *newPos = pos_;
  return kOk;
}

int32_t Stream::Stat(uint64_t* size) {
  if (size) *size = size_;
  return kOk;
}

int32_t Stream::ReadAt(uint64_t pos, uint8_t* out, uint32_t n) {
  File& f = *file_;
  if (f.writing_) {
    if (!spilled_) {
      std::memcpy(out, small_.data() + pos, n);
      return kOk;
    }
  } else if (mini_) {
    while (n) {
      uint64_t idx = pos >> kMiniShift;
      uint32_t off = static_cast<uint32_t>(pos & 63);
      uint32_t chunk = std::min<uint32_t>(64 - off, n);
      if (idx >= sectors_.size()) return kErrCorrupt;
      uint64_t inMini = (static_cast<uint64_t>(sectors_[idx]) << kMiniShift) + off;
      uint64_t sec = inMini >> f.shift_;
      if (sec >= f.miniChain_.size()) return kErrCorrupt;
      uint64_t abs = f.SectorOffset(f.miniChain_[sec]) + (inMini & ((1u << f.shift_) - 1));
      int32_t r = f.ReadRaw(abs, out, chunk);
      if (r != kOk) return r;
      out += chunk;
      pos += chunk;
      n -= chunk;
    }
    return kOk;
  }
  uint32_t ssz = 1u << f.shift_;
  while (n) {
    uint64_t idx = pos >> f.shift_;
    uint32_t off = static_cast<uint32_t>(pos & (ssz - 1));
    uint32_t chunk = std::min<uint32_t>(ssz - off, n);
    if (idx >= sectors_.size()) return kErrCorrupt;
    // Consecutive sectors are read in one go.
    uint64_t run = idx + 1;
    while (chunk < n && run < sectors_.size() && sectors_[run] == sectors_[run - 1] + 1) {
      chunk = static_cast<uint32_t>(std::min<uint64_t>(n, chunk + static_cast<uint64_t>(ssz)));
      ++run;
    }
    int32_t r = f.ReadRaw(f.SectorOffset(sectors_[idx]) + off, out, chunk);
    if (r != kOk) return r;
    out += chunk;
    pos += chunk;
    n -= chunk;
  }
  return kOk;
}

int32_t Stream::Spill() {
  File& f = *file_;
  spilled_ = true;
  uint32_t count = static_cast<uint32_t>((small_.size() + 511) / 512);
  for (uint32_t i = 0; i < count; ++i) sectors_.push_back(f.nextSector_++);
  std::vector<uint8_t> data;
  data.swap(small_);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(512, data.size() - i * 512u));
    int32_t r = f.WriteRaw(f.SectorOffset(sectors_[i]), data.data() + i * 512u, chunk);
    if (r != kOk) return r;
  }
  return kOk;
}

int32_t Stream::WriteAt(uint64_t pos, const uint8_t* in, uint32_t n) {
  File& f = *file_;
  uint64_t end = pos + n;
  if (!spilled_ && end < kMiniCutoff) {
    if (small_.size() < end) small_.resize(end, 0);
    std::memcpy(small_.data() + pos, in, n);
    size_ = std::max(size_, end);
    return kOk;
  }
  if (!spilled_) {
    small_.resize(size_);
    int32_t r = Spill();
    if (r != kOk) return r;
  }
  // Sectors for everything up to the end; a gap between the old end and pos reads as zeros.
  uint64_t need = (end + 511) / 512;
  uint64_t oldEnd = size_;
  while (sectors_.size() < need) sectors_.push_back(f.nextSector_++);
  if (pos > oldEnd) {
    std::vector<uint8_t> zeros(static_cast<size_t>(pos - oldEnd), 0);
    size_ = pos;
    int32_t r = WriteAt(oldEnd, zeros.data(), static_cast<uint32_t>(zeros.size()));
    if (r != kOk) return r;
  }
  while (n) {
    uint64_t idx = pos >> 9;
    uint32_t off = static_cast<uint32_t>(pos & 511);
    uint32_t chunk = std::min<uint32_t>(512 - off, n);
    uint64_t run = idx + 1;
    while (chunk < n && run < sectors_.size() && sectors_[run] == sectors_[run - 1] + 1) {
      chunk = static_cast<uint32_t>(std::min<uint64_t>(n, chunk + 512ull));
      ++run;
    }
    int32_t r = f.WriteRaw(f.SectorOffset(sectors_[idx]) + off, in, chunk);
    if (r != kOk) return r;
    in += chunk;
    pos += chunk;
    n -= chunk;
  }
  size_ = std::max(size_, end);
  return kOk;
}

// ---------------------------------------------------------------------------------------
// File

// Writing behind the caller: contiguous writes are gathered into a block; a full block goes
// to the writer thread, which writes it while the caller fills the next. The thread is
// started by the first full block: a small file is written by the caller at the close, as
// before. The blocks are written in the order they were handed over, so a later write over
// an earlier one (a patch) lands after it. At most kQueued blocks wait, which bounds the
// memory. The disk makes the writes lasting only at a flush (starting their write-out early,
// as sync_file_range does, saved nothing measurable), so every kSyncEvery bytes written a
// second thread flushes what is in the file so far, and the close's flush is left with the
// last part (the rule stays: the whole file is flushed after its last write, before it is
// renamed into place). The number of flushes follows from the bytes written alone, and the
// close waits for those due (running beside its own), so a run makes the same calls every
// time.
struct File::Behind {
  static constexpr uint32_t kBlock = kWriteBlock;
  static constexpr size_t kQueued = 2;
  static constexpr uint64_t kSyncEvery = 2u << 20;
  struct Block {
    uint64_t off = 0;
    std::unique_ptr<uint8_t[]> bytes;  // kBlock bytes, or none yet
    uint32_t size = 0;                 // of them in use
  };

  explicit Behind(osfile::Handle h) : handle(h) {}
  ~Behind() { Stop(); }

  // Writes one block; false with the error on failure. Called by one thread at a time.
  bool Write(const Block& b, uint32_t* error) {
    uint32_t put = 0;
    const uint32_t n = b.size;
    if (!osfile::WriteAt(handle, b.off, b.bytes.get(), n, &put) || put != n) {
      *error = osfile::LastError();
      return false;
    }
    return true;
  }
  void Run() {
    std::unique_lock<std::mutex> lock(m);
    while (true) {
      work.wait(lock, [&] { return stop || !queue.empty(); });
      if (queue.empty()) return;
      Block b = std::move(queue.front());
      queue.pop_front();
      busy = true;
      const bool skip = failed;
      lock.unlock();
      uint32_t error = 0;
      const bool ok = skip || Write(b, &error);
      lock.lock();
      if (!ok && !failed) {
        failed = true;
        this->error = error;
      }
      written += b.size;
      if (written / kSyncEvery > syncsDue) {
        syncsDue = written / kSyncEvery;
        syncWork.notify_one();
      }
      busy = false;
      spare.push_back(std::move(b.bytes));
      done.notify_all();
    }
  }
  void Sync() {
    std::unique_lock<std::mutex> lock(m);
    while (true) {
      syncWork.wait(lock, [&] { return stop || syncsDone < syncsDue; });
      if (syncsDone >= syncsDue) return;
      const bool skip = failed;
      lock.unlock();
      uint32_t error = 0;
      const bool ok = skip || osfile::Flush(handle);
      if (!ok) error = osfile::LastError();
      lock.lock();
      if (!ok && !failed) {
        failed = true;
        this->error = error;
      }
      ++syncsDone;
      done.notify_all();
    }
  }
  // The block being filled to the writer (or written here while there is no writer);
  // false once a write has failed.
  bool Hand() {
    if (pending.size == 0) return !Failed();
    if (!thread.joinable() && pending.size < kBlock) {
      uint32_t error = 0;
      bool ok = !Failed() && Write(pending, &error);
      pending.size = 0;
      if (!ok && !Failed()) {
        std::lock_guard<std::mutex> lock(m);
        failed = true;
        this->error = error;
      }
      return ok;
    }
    std::unique_lock<std::mutex> lock(m);
    if (!thread.joinable()) {
      thread = std::thread([this] { Run(); });
      syncer = std::thread([this] { Sync(); });
    }
    done.wait(lock, [&] { return queue.size() < kQueued || failed; });
    if (failed) {
      pending.size = 0;
      return false;
    }
    queue.push_back(std::move(pending));
    work.notify_one();
    pending = Block();
    if (!spare.empty()) {
      pending.bytes = std::move(spare.back());
      spare.pop_back();
    }
    return true;
  }
  // Everything handed over is written; false when a write failed.
  bool Drain() {
    bool ok = Hand();
    std::unique_lock<std::mutex> lock(m);
    done.wait(lock, [&] { return (queue.empty() && !busy && syncsDone == syncsDue) || failed; });
    return ok && !failed;
  }
  // The close's end: everything handed over is written, then the file is flushed here
  // while the flushes still due run on their thread (they find the disk's work done, so the
  // close waits about one flush instead of each in turn: the same calls, every byte flushed
  // after the last write); false when a write or any flush failed.
  bool Finish() {
    bool ok = Hand();
    std::unique_lock<std::mutex> lock(m);
    done.wait(lock, [&] { return (queue.empty() && !busy) || failed; });
    if (!failed) {
      lock.unlock();
      const bool flushed = osfile::Flush(handle);
      const uint32_t error = flushed ? 0 : osfile::LastError();
      lock.lock();
      if (!flushed && !failed) {
        failed = true;
        this->error = error;
      }
    }
    done.wait(lock, [&] { return syncsDone == syncsDue || failed; });
    return ok && !failed;
  }
  // Ends the threads; what they had not written or flushed yet is dropped (after a Drain:
  // nothing).
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m);
      stop = true;
      failed = true;
      queue.clear();
    }
    work.notify_one();
    syncWork.notify_one();
    if (thread.joinable()) thread.join();
    if (syncer.joinable()) syncer.join();
  }
  bool Failed() {
    std::lock_guard<std::mutex> lock(m);
    return failed;
  }
  uint32_t Error() {
    std::lock_guard<std::mutex> lock(m);
    return error;
  }

  osfile::Handle handle;
  Block pending;  // the caller's; contiguous bytes from pending.off
  std::mutex m;
  std::condition_variable work, done, syncWork;
  std::deque<Block> queue;
  std::vector<std::unique_ptr<uint8_t[]>> spare;
  bool busy = false, stop = false, failed = false;
  uint32_t error = 0;  // of the first failed write or flush
  uint64_t written = 0;                  // bytes the writer has written
  uint64_t syncsDue = 0, syncsDone = 0;  // flushes of the file so far
  std::thread thread, syncer;
};

File::File() = default;
File::~File() { Close(); }

int32_t File::Drain() {
  if (writeError_ != kOk || !behind_) return writeError_;
  if (!behind_->Drain()) writeError_ = behind_->Error() == osfile::kErrDiskFull ? kErrMediumFull : kErrWriteFault;
  return writeError_;
}

int32_t File::ReadRaw(uint64_t off, void* buf, uint32_t n) {
  if (off > fileSize_ || n > fileSize_ - off) return kErrCorrupt;
  if (writing_ && Drain() != kOk) return writeError_;  // what is read back must be in the file
  if (mem_) {
    std::memcpy(buf, mem_ + off, n);
    return kOk;
  }
  uint32_t got = 0;
  if (!osfile::ReadAt(handle_, off, buf, n, &got) || got != n) return kErrReadFault;
  return kOk;
}

int32_t File::WriteRaw(uint64_t off, const void* buf, uint32_t n) {
  if (writeError_ != kOk) return writeError_;  // nothing more after the first failure
  if (behind_) {
    Behind& b = *behind_;
    const uint8_t* in = static_cast<const uint8_t*>(buf);
    const uint64_t end = off + n;
    while (n) {
      if (b.pending.size && off != b.pending.off + b.pending.size && !b.Hand()) return Drain();
      if (b.pending.size == 0) {
        b.pending.off = off;
        if (!b.pending.bytes) b.pending.bytes.reset(new uint8_t[Behind::kBlock]);
      }
      const uint32_t chunk = std::min<uint32_t>(n, Behind::kBlock - b.pending.size);
      std::memcpy(b.pending.bytes.get() + b.pending.size, in, chunk);
      b.pending.size += chunk;
      off += chunk;
      in += chunk;
      n -= chunk;
      if (b.pending.size == Behind::kBlock && !b.Hand()) return Drain();
    }
    fileSize_ = std::max(fileSize_, end);
    return kOk;
  }
  uint32_t put = 0;
  if (!osfile::WriteAt(handle_, off, buf, n, &put) || put != n) return writeError_ = WriteFailure();
  fileSize_ = std::max<uint64_t>(fileSize_, off + n);
  return kOk;
}

int32_t File::WriteBlockRaw(uint64_t off, std::unique_ptr<uint8_t[]>* block) {
  if (writeError_ != kOk) return writeError_;
  if (!behind_) return WriteRaw(off, block->get(), kWriteBlock);
  Behind& b = *behind_;
  // What was gathered goes first, as a block of its own; then the buffer as the next one.
  if (b.pending.size && !b.Hand()) return Drain();
  std::unique_ptr<uint8_t[]> next = std::move(b.pending.bytes);
  b.pending.off = off;
  b.pending.bytes = std::move(*block);
  b.pending.size = kWriteBlock;
  const bool ok = b.Hand();
  // The caller's next buffer: the one the writer had given back, a spare, or a new one.
  if (!next) next = std::move(b.pending.bytes);
  if (!next) next.reset(new uint8_t[kWriteBlock]);
  *block = std::move(next);
  if (!ok) return Drain();
  fileSize_ = std::max<uint64_t>(fileSize_, off + kWriteBlock);
  return kOk;
}

int32_t File::WriteFailure() {
  return osfile::LastError() == osfile::kErrDiskFull ? kErrMediumFull : kErrWriteFault;
}

int32_t File::OpenRead(const char* path) {
  if (open_) return kErrInvalidFunction;
  handle_ = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!handle_) {
    uint32_t e = osfile::LastError();
    return (e == osfile::kErrFileNotFound || e == osfile::kErrPathNotFound) ? kErrFileNotFound
                                                                            : kErrAccessDenied;
  }
  uint64_t end = 0;
  fileSize_ = osfile::Seek64(handle_, 0, osfile::kFileEnd, &end) ? end : 0;
  int32_t r = Load();
  if (r != kOk) {
    osfile::Close(handle_);
    handle_ = nullptr;
    return r;
  }
  open_ = true;
  writing_ = false;
  return kOk;
}

int32_t File::OpenMemory(const uint8_t* data, size_t size) {
  if (open_) return kErrInvalidFunction;
  mem_ = data;
  fileSize_ = size;
  int32_t r = Load();
  if (r != kOk) {
    mem_ = nullptr;
    return r;
  }
  open_ = true;
  writing_ = false;
  return kOk;
}

int32_t File::Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t want,
                    std::vector<uint32_t>* out) const {
  // Follows a chain through a sector table for at most `want` links; a loop or a link out
  // of the table is damage.
  out->clear();
  std::vector<bool> seen(table.size(), false);
  uint32_t s = start;
  while (s != kEndOfChain && out->size() < want) {
    if (s >= table.size() || seen[s]) return kErrCorrupt;
    seen[s] = true;
    out->push_back(s);
    s = table[s];
  }
  return kOk;
}

int32_t File::Load() {
  uint8_t h[512];
  if (fileSize_ < 512) return kErrInvalidHeader;
  int32_t r = ReadRaw(0, h, 512);
  if (r != kOk) return r;
  if (std::memcmp(h, kSignature, 8) != 0 || U16(h + 28) != 0xFFFE) return kErrInvalidHeader;
  uint16_t major = U16(h + 26);
  shift_ = U16(h + 30);
  if ((major != 3 && major != 4) || (shift_ != 9 && shift_ != 12) || U16(h + 32) != kMiniShift)
    return kErrInvalidHeader;
  const uint32_t ssz = 1u << shift_;
  const uint64_t sectorsInFile = fileSize_ > ssz ? (fileSize_ - ssz + ssz - 1) / ssz : 0;
  const uint32_t perSector = ssz / 4;
  uint32_t fatCount = U32(h + 44);
  uint32_t dirStart = U32(h + 48);
  uint32_t miniStart = U32(h + 60), miniCount = U32(h + 64);
  uint32_t difStart = U32(h + 68), difCount = U32(h + 72);
  if (fatCount > sectorsInFile || difCount > sectorsInFile || miniCount > sectorsInFile)
    return kErrCorrupt;

  // FAT sector numbers: 109 in the header, then the DIFAT chain.
  std::vector<uint32_t> fatSectors;
  for (uint32_t i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i)
    fatSectors.push_back(U32(h + 76 + 4 * i));
  std::vector<uint8_t> sec(ssz);
  uint32_t d = difStart;
  for (uint32_t n = 0; fatSectors.size() < fatCount; ++n) {
    if (n >= difCount || d >= sectorsInFile) return kErrCorrupt;
    r = ReadRaw(SectorOffset(d), sec.data(), ssz);
    if (r != kOk) return r;
    for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
      fatSectors.push_back(U32(sec.data() + 4 * i));
    d = U32(sec.data() + ssz - 4);
  }
  fat_.assign(static_cast<size_t>(fatCount) * perSector, kFreeSect);
  for (uint32_t i = 0; i < fatCount; ++i) {
    if (fatSectors[i] >= sectorsInFile) return kErrCorrupt;
    r = ReadRaw(SectorOffset(fatSectors[i]), sec.data(), ssz);
    if (r != kOk) return r;
    for (uint32_t j = 0; j < perSector; ++j) fat_[i * perSector + j] = U32(sec.data() + 4 * j);
  }
  // The table may describe more sectors than the file holds (a cut file); links beyond the
  // file are caught when a sector is read.
  constexpr uint64_t kAll = ~0ull;
  std::vector<uint32_t> chain;
  r = Chain(fat_, dirStart, kAll, &chain);
  if (r != kOk) return r;
  if (chain.empty()) return kErrCorrupt;
  dir_.clear();
  const uint32_t perDir = ssz / kEntrySize;
  for (uint32_t s : chain) {
    r = ReadRaw(SectorOffset(s), sec.data(), ssz);
    if (r != kOk) return r;
    for (uint32_t i = 0; i < perDir; ++i) {
      const uint8_t* e = sec.data() + i * kEntrySize;
      Entry en;
      uint16_t nameBytes = U16(e + 64);
      uint32_t units = nameBytes >= 2 && nameBytes <= 64 ? nameBytes / 2 - 1 : 0;
      for (uint32_t k = 0; k < units; ++k) en.name.push_back(static_cast<char16_t>(U16(e + 2 * k)));
      en.type = e[66];
      en.left = U32(e + 68);
      en.right = U32(e + 72);
      en.child = U32(e + 76);
      std::memcpy(en.clsid.bytes, e + 80, 16);
      en.start = U32(e + 116);
      en.size = U32(e + 120);
      if (major == 4) en.size |= static_cast<uint64_t>(U32(e + 124)) << 32;
      dir_.push_back(std::move(en));
    }
  }
  if (dir_[0].type != 5) return kErrCorrupt;
  // Mini FAT and the mini stream (the root entry's data).
  std::vector<uint32_t> mfChain;
  r = Chain(fat_, miniStart, kAll, &mfChain);
  if (r != kOk) return r;
  minifat_.clear();
  for (uint32_t s : mfChain) {
    r = ReadRaw(SectorOffset(s), sec.data(), ssz);
    if (r != kOk) return r;
    for (uint32_t j = 0; j < perSector; ++j) minifat_.push_back(U32(sec.data() + 4 * j));
  }
  miniChain_.clear();
  if (dir_[0].start != kEndOfChain && dir_[0].size > 0) {
    uint64_t need = (dir_[0].size + ssz - 1) / ssz;
    r = Chain(fat_, dir_[0].start, need, &miniChain_);
    if (r != kOk) return r;
    if (miniChain_.size() < need) return kErrCorrupt;
  }
  return kOk;
}

void File::CollectChildren(uint32_t root, std::vector<uint32_t>* out) const {
  // In-order walk of a storage's tree; every entry is visited at most once, so a damaged
  // tree (loops, shared nodes) ends.
  std::vector<bool> seen(dir_.size(), false);
  std::vector<uint32_t> stack;
  uint32_t cur = root < dir_.size() ? dir_[root].child : kNoStream;
  while (true) {
    while (cur < dir_.size() && !seen[cur]) {
      seen[cur] = true;
      stack.push_back(cur);
      cur = dir_[cur].left;
    }
    if (stack.empty()) break;
    uint32_t node = stack.back();
    stack.pop_back();
    if (dir_[node].type == 1 || dir_[node].type == 2) out->push_back(node);
    cur = dir_[node].right;
  }
}

std::vector<std::u16string> File::List() const {
  std::vector<std::u16string> names;
  if (!open_) return names;
  std::vector<uint32_t> ids;
  CollectChildren(0, &ids);
  for (uint32_t id : ids) names.push_back(dir_[id].name);
  return names;
}

Clsid File::GetClass() const { return dir_.empty() ? Clsid{} : dir_[0].clsid; }

int32_t File::SetClass(const Clsid& clsid) {
  if (!open_) return kErrInvalidFunction;
  if (!writing_) return kErrAccessDenied;
  dir_[0].clsid = clsid;
  return kOk;
}

int32_t File::OpenStream(const std::u16string& name, Stream** out) {
  *out = nullptr;
  if (!open_) return kErrInvalidFunction;
  if (name.empty() || name.size() > 31) return kErrInvalidName;
  if (writing_) {
    for (auto& s : streams_)
      if (CompareNames(dir_[s->entry_].name, name) == 0) {
        s->pos_ = 0;
        *out = s.get();
        return kOk;
      }
    return kErrFileNotFound;
  }
  std::vector<uint32_t> ids;
  CollectChildren(0, &ids);
  for (uint32_t id : ids) {
    const Entry& e = dir_[id];
    if (e.type != 2 || CompareNames(e.name, name) != 0) continue;
    std::unique_ptr<Stream> s(new Stream(this, id));
    s->size_ = e.size;
    s->mini_ = e.size < kMiniCutoff;
    const uint32_t ssz = 1u << shift_;
    if (s->mini_) {
      uint64_t need = (e.size + 63) / 64;
      int32_t r = Chain(minifat_, e.start, need, &s->sectors_);
      if (r != kOk || s->sectors_.size() < need) return kErrCorrupt;
      uint64_t miniSize = dir_[0].size;
      for (uint32_t m : s->sectors_)
        if ((static_cast<uint64_t>(m) + 1) * 64 > miniSize) return kErrCorrupt;
    } else {
      uint64_t need = (e.size + ssz - 1) / ssz;
      if (need > fat_.size()) return kErrCorrupt;
      int32_t r = Chain(fat_, e.start, need, &s->sectors_);
      if (r != kOk || s->sectors_.size() < need) return kErrCorrupt;
    }
    *out = s.get();
    streams_.push_back(std::move(s));
    return kOk;
  }
  return kErrFileNotFound;
}

int32_t File::Create(const char* path) {
  if (open_) return kErrInvalidFunction;
  if (!path) return kErrInvalidParameter;
  // Written beside the file and renamed over it at a successful close: a failure leaves
  // the file of that name (or its absence) as it was.
  target_ = path;
  work_ = target_ + ".~cf";
  handle_ = osfile::Open(work_.c_str(), osfile::kCreateAlways, osfile::kGenericRead | osfile::kGenericWrite);
  if (!handle_) {
    uint32_t e = osfile::LastError();
    work_.clear();
    target_.clear();
    return e == osfile::kErrPathNotFound ? kErrFileNotFound : kErrAccessDenied;
  }
  open_ = true;
  writing_ = true;
  behind_ = std::make_unique<Behind>(handle_);
  shift_ = 9;
  fileSize_ = 0;
  nextSector_ = 0;
  writeError_ = kOk;
  dir_.clear();
  Entry root;
  root.name = u"Root Entry";
  root.type = 5;
  dir_.push_back(root);
  // The header is written at close; until then the first sector stays zero.
  std::vector<uint8_t> zero(512, 0);
  return WriteRaw(0, zero.data(), 512);
}

int32_t File::CreateStream(const std::u16string& name, Stream** out) {
  *out = nullptr;
  if (!open_) return kErrInvalidFunction;
  if (!writing_) return kErrAccessDenied;
  if (name.empty() || name.size() > 31) return kErrInvalidName;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return kErrInvalidName;
  for (auto& s : streams_)
    if (CompareNames(dir_[s->entry_].name, name) == 0) return kErrFileExists;
  Entry e;
  e.name = name;
  e.type = 2;
  dir_.push_back(e);
  std::unique_ptr<Stream> s(new Stream(this, static_cast<uint32_t>(dir_.size() - 1)));
  *out = s.get();
  streams_.push_back(std::move(s));
  return kOk;
}

namespace {

// A balanced tree over sorted entries: nodes on the deepest level are red when that level
// is not full, every other node black, so every path holds the same number of black nodes.
struct TreeBuilder {
  std::vector<uint32_t> ids;  // sorted
  std::vector<uint32_t> left, right;
  std::vector<uint8_t> red;
  int depthMax = 0;
  void Depth(int lo, int hi, int d) {
    if (lo > hi) return;
    depthMax = std::max(depthMax, d);
    int mid = (lo + hi) / 2;
    Depth(lo, mid - 1, d + 1);
    Depth(mid + 1, hi, d + 1);
  }
  uint32_t Build(int lo, int hi, int d, bool full) {
    if (lo > hi) return kNoStream;
    int mid = (lo + hi) / 2;
    uint32_t l = Build(lo, mid - 1, d + 1, full);
    uint32_t r = Build(mid + 1, hi, d + 1, full);
    left[mid] = l;
    right[mid] = r;
    red[mid] = (!full && d == depthMax) ? 1 : 0;
    return static_cast<uint32_t>(mid);
  }
};

}  // namespace

int32_t File::Commit() {
  const uint32_t ssz = 512;
  // Small streams into the mini stream.
  std::vector<uint8_t> mini;
  std::vector<uint32_t> miniFat;
  for (auto& s : streams_) {
    Entry& e = dir_[s->entry_];
    e.size = s->size_;
    if (s->spilled_) continue;
    if (s->size_ == 0) {
      e.start = kEndOfChain;
      continue;
    }
    uint32_t first = static_cast<uint32_t>(mini.size() / 64);
    uint32_t count = static_cast<uint32_t>((s->size_ + 63) / 64);
    mini.insert(mini.end(), s->small_.begin(), s->small_.begin() + s->size_);
    mini.resize(static_cast<size_t>(first + count) * 64, 0);
    for (uint32_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? first + i + 1 : kEndOfChain);
    e.start = first;
  }
  // Pad the last sector of every spilled stream, so the file is whole sectors.
  std::vector<uint8_t> zero(ssz, 0);
  for (auto& s : streams_) {
    if (!s->spilled_) continue;
    dir_[s->entry_].start = s->sectors_.empty() ? kEndOfChain : s->sectors_[0];
    uint32_t tail = static_cast<uint32_t>(s->size_ % ssz);
    uint64_t need = (s->size_ + ssz - 1) / ssz;
    if (tail && need > 0) {
      int32_t r = WriteRaw(SectorOffset(s->sectors_[need - 1]) + tail, zero.data(), ssz - tail);
      if (r != kOk) return r;
    }
  }
  // Sectors from here on, in file order: mini stream, mini FAT, directory, FAT, DIFAT.
  auto place = [&](const std::vector<uint8_t>& data, uint32_t* first) -> int32_t {
    uint32_t count = static_cast<uint32_t>((data.size() + ssz - 1) / ssz);
    *first = count ? nextSector_ : kEndOfChain;
    std::vector<uint8_t> padded(data);
    padded.resize(static_cast<size_t>(count) * ssz, 0);
    if (count) {
      int32_t r = WriteRaw(SectorOffset(nextSector_), padded.data(), static_cast<uint32_t>(padded.size()));
      if (r != kOk) return r;
    }
    nextSector_ += count;
    return kOk;
  };
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // (first, count) of contiguous chains
  uint32_t miniStart = kEndOfChain, miniFatStart = kEndOfChain, dirStart = kEndOfChain;
  int32_t r = place(mini, &miniStart);
  if (r != kOk) return r;
  runs.push_back({miniStart, static_cast<uint32_t>((mini.size() + ssz - 1) / ssz)});
  dir_[0].start = mini.empty() ? kEndOfChain : miniStart;
  dir_[0].size = mini.size();
  std::vector<uint8_t> mf(miniFat.size() * 4);
  for (size_t i = 0; i < miniFat.size(); ++i) Put32(mf.data() + 4 * i, miniFat[i]);
  if (!mf.empty()) mf.resize((mf.size() + ssz - 1) / ssz * ssz, 0xFF);
  r = place(mf, &miniFatStart);
  if (r != kOk) return r;
  uint32_t miniFatCount = static_cast<uint32_t>(mf.size() / ssz);
  runs.push_back({miniFatStart, miniFatCount});

  // Directory: the root's children as a red-black tree.
  TreeBuilder tb;
  for (uint32_t i = 1; i < dir_.size(); ++i) tb.ids.push_back(i);
  std::sort(tb.ids.begin(), tb.ids.end(),
            [&](uint32_t a, uint32_t b) { return CompareNames(dir_[a].name, dir_[b].name) < 0; });
  size_t n = tb.ids.size();
  tb.left.assign(n, kNoStream);
  tb.right.assign(n, kNoStream);
  tb.red.assign(n, 0);
  tb.Depth(0, static_cast<int>(n) - 1, 0);
  bool full = ((n + 1) & n) == 0;
  uint32_t top = tb.Build(0, static_cast<int>(n) - 1, 0, full);
  std::vector<uint8_t> dir(((dir_.size() + 3) / 4) * 4 * kEntrySize, 0);
  for (size_t i = 0; i < dir.size() / kEntrySize; ++i) {
    uint8_t* p = dir.data() + i * kEntrySize;
    Put32(p + 68, kNoStream);
    Put32(p + 72, kNoStream);
    Put32(p + 76, kNoStream);
    if (i >= dir_.size()) continue;
    const Entry& e = dir_[i];
    for (size_t k = 0; k < e.name.size(); ++k) Put16(p + 2 * k, e.name[k]);
    Put16(p + 64, static_cast<uint16_t>((e.name.size() + 1) * 2));
    p[66] = e.type;
    p[67] = 1;  // black
    if (i == 0) {
      Put32(p + 76, top == kNoStream ? kNoStream : tb.ids[top]);
    }
    std::memcpy(p + 80, e.clsid.bytes, 16);
    Put32(p + 116, e.type == 2 || e.type == 5 ? e.start : 0);
    Put32(p + 120, static_cast<uint32_t>(e.size));
  }
  for (size_t k = 0; k < n; ++k) {
    uint8_t* p = dir.data() + tb.ids[k] * kEntrySize;
    p[67] = tb.red[k] ? 0 : 1;
    Put32(p + 68, tb.left[k] == kNoStream ? kNoStream : tb.ids[tb.left[k]]);
    Put32(p + 72, tb.right[k] == kNoStream ? kNoStream : tb.ids[tb.right[k]]);
  }
  r = place(dir, &dirStart);
  if (r != kOk) return r;
  runs.push_back({dirStart, static_cast<uint32_t>(dir.size() / ssz)});

  // FAT and DIFAT sizes cover every sector, themselves included.
  uint32_t data = nextSector_;
  uint32_t fatCount = 0, difCount = 0;
  while (true) {
    uint32_t total = data + fatCount + difCount;
    uint32_t f = (total + 127) / 128;
    uint32_t d = f > kHeaderDifat ? (f - kHeaderDifat + 126) / 127 : 0;
    if (f == fatCount && d == difCount) break;
    fatCount = f;
    difCount = d;
  }
  uint32_t fatFirst = data, difFirst = data + fatCount;
  std::vector<uint32_t> fat(static_cast<size_t>(fatCount) * 128, kFreeSect);
  for (auto& s : streams_) {
    if (!s->spilled_) continue;
    uint64_t need = (s->size_ + ssz - 1) / ssz;
    for (uint64_t i = 0; i < need; ++i)
      fat[s->sectors_[i]] = i + 1 < need ? s->sectors_[i + 1] : kEndOfChain;
    // Sectors taken beyond the end (none in practice) stay free.
  }
  for (auto [first, count] : runs)
    for (uint32_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
  for (uint32_t i = 0; i < fatCount; ++i) fat[fatFirst + i] = kFatSect;
  for (uint32_t i = 0; i < difCount; ++i) fat[difFirst + i] = kDifSect;
  std::vector<uint8_t> fb(fat.size() * 4);
  for (size_t i = 0; i < fat.size(); ++i) Put32(fb.data() + 4 * i, fat[i]);
  if (fatCount) {
    r = WriteRaw(SectorOffset(fatFirst), fb.data(), static_cast<uint32_t>(fb.size()));
    if (r != kOk) return r;
  }
  std::vector<uint8_t> db(static_cast<size_t>(difCount) * ssz, 0xFF);
  for (uint32_t i = kHeaderDifat; i < fatCount; ++i) {
    uint32_t k = i - kHeaderDifat;
    Put32(db.data() + (k / 127) * ssz + (k % 127) * 4, fatFirst + i);
  }
  for (uint32_t i = 0; i < difCount; ++i)
    Put32(db.data() + i * ssz + 508, i + 1 < difCount ? difFirst + i + 1 : kEndOfChain);
  if (difCount) {
    r = WriteRaw(SectorOffset(difFirst), db.data(), static_cast<uint32_t>(db.size()));
    if (r != kOk) return r;
  }

  uint8_t h[512];
  std::memset(h, 0, sizeof h);
  std::memcpy(h, kSignature, 8);
  Put16(h + 24, 0x003E);
  Put16(h + 26, 3);
  Put16(h + 28, 0xFFFE);
  Put16(h + 30, 9);
  Put16(h + 32, kMiniShift);
  Put32(h + 44, fatCount);
  Put32(h + 48, dirStart);
  Put32(h + 56, kMiniCutoff);
  Put32(h + 60, miniFatCount ? miniFatStart : kEndOfChain);
  Put32(h + 64, miniFatCount);
  Put32(h + 68, difCount ? difFirst : kEndOfChain);
  Put32(h + 72, difCount);
  for (uint32_t i = 0; i < kHeaderDifat; ++i)
    Put32(h + 76 + 4 * i, i < fatCount ? fatFirst + i : kFreeSect);
  return WriteRaw(0, h, 512);
}

int32_t File::Close() {
  if (!open_) return kOk;
  int32_t r = kOk;
  if (writing_) {
    r = writeError_ != kOk ? writeError_ : Commit();
    if (r == kOk && behind_ && !behind_->Finish())
      r = writeError_ = behind_->Error() == osfile::kErrDiskFull ? kErrMediumFull : kErrWriteFault;
    const bool flushed = behind_ != nullptr;
    behind_.reset();  // the writer ends before the handle closes
    if (r == kOk && !flushed && !osfile::Flush(handle_)) r = WriteFailure();
  }
  streams_.clear();
  if (handle_ && !osfile::Close(handle_) && r == kOk && writing_) r = WriteFailure();
  handle_ = nullptr;
  if (writing_) {
    if (r == kOk && !osfile::MoveOver(work_.c_str(), target_.c_str())) r = kErrAccessDenied;
    if (r != kOk) osfile::Remove(work_.c_str());
  }
  Reset();
  return r;
}

void File::Abandon() {
  if (!open_) return;
  if (!writing_) {
    Close();
    return;
  }
  streams_.clear();
  behind_.reset();  // what had not been written yet is dropped
  if (handle_) osfile::Close(handle_);
  handle_ = nullptr;
  osfile::Remove(work_.c_str());
  Reset();
}

void File::Reset() {
  behind_.reset();
  mem_ = nullptr;
  open_ = false;
  writing_ = false;
  fat_.clear();
  minifat_.clear();
  miniChain_.clear();
  dir_.clear();
  work_.clear();
  target_.clear();
}

}  // namespace cfb
