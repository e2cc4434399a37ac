#include "engine/formats/biff/sst.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "common/byteorder.h"
#include "common/cp932.h"
#include "engine/formats/biff/olestr.h"

namespace {

const uint8_t kPhonetic[16] = {0x01, 0x00, 0x0C, 0x00, 0x05, 0x00, 0x35, 0x00,
                               0, 0, 0, 0, 0, 0, 0, 0};


bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

std::string Biff8Chars(const uint8_t* p, uint32_t count, bool wide) {
  std::u16string w(count, u'\0');
  for (uint32_t i = 0; i < count; ++i)
    w[i] = wide ? static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8) : static_cast<char16_t>(p[i]);
  if (w.empty()) return std::string();
  std::string out(2 * w.size(), '\0');
  int n = OleStr::WideToAnsi(out.data(), w.data(), static_cast<int>(w.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

void CleanSjis(std::string* text) {
  std::string& s = *text;
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (cp932::IsLead(b)) {
      if (i + 1 < s.size() && IsTrail(static_cast<uint8_t>(s[i + 1]))) {
        ++i;
      } else {
        s[i] = ' ';
      }
    } else if (b < 0x20 || b > 0xDF) {
      s[i] = ' ';
    }
  }
}

// ---------------------------------------------------------------------------------------

namespace {
// The hash of the texts: eight bytes a step (the bytes of a word in little-endian order, the
// last word's missing bytes zero), the count mixed in at the end. Only the look-up table
// depends on it, never the records written.
constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
inline uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}
inline uint32_t Final(uint64_t h, size_t n) {
  h ^= static_cast<uint64_t>(n);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}
constexpr uint64_t kSeed = 0x243F6A8885A308D3ull;

// The last r (1-7) bytes of the n bytes at p as a word, without reading past them: a word
// that ends with them when there is one, else pieces of 4, 2 and 1 bytes.
inline uint64_t Tail(const char* p, size_t n, size_t r) {
  if (n >= 8) return Word(p + n - 8) >> (64 - 8 * r);
  p += n - r;
  uint64_t t = 0;
  unsigned at = 0;
  if (r & 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    t = v;
    p += 4;
    at = 32;
  }
  if (r & 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    t |= static_cast<uint64_t>(v) << at;
    p += 2;
    at += 16;
  }
  if (r & 1) t |= static_cast<uint64_t>(static_cast<uint8_t>(*p)) << at;
  return t;
}

uint32_t Hash(const char* p, size_t n) {
  uint64_t h = kSeed;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) h = Mix(h, Word(p + i));
  if (i < n) h = Mix(h, Tail(p, n, n - i));
  return Final(h, n);
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Any byte of the text at or above 0x80.
bool AnyHigh(const uint8_t* p, size_t n) {
  const char* c = reinterpret_cast<const char*>(p);
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) any |= Word(c + i);
  if (i < n) any |= Tail(c, n, n - i);
  return (any & kHighs) != 0;
}
}  // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the text hash reads words in little-endian order");

SstTable::SstTable() = default;

SstTable::~SstTable() { std::free(slots_); }

const uint8_t* SstTable::TextAt(const uint8_t* p, size_t* n) {
  const uint32_t short_ = static_cast<uint32_t>(p[0] | p[1] << 8);
  if (short_ != 0xFFFF) {
    *n = short_;
    return p + 2;
  }
  *n = Load32(p + 2);
  return p + 6;
}

[[gnu::always_inline]] inline uint32_t* SstTable::Slot(const char* text, size_t n, uint32_t hash) const {
  const uint32_t tag = Tag(hash);
  for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
    uint32_t* s = slots_ + i;
    const uint32_t v = *s;
    if (v == 0) return s;
    if ((v ^ tag) >> kIndexBits) continue;
    const uint32_t k = (v & ((1u << kIndexBits) - 1)) - 1;
    const Known& known = KnownAt(k);
    if (known.hash != hash) continue;
    size_t len = 0;
    const uint8_t* t = TextAt(At(known.place), &len);
    if (len == n && std::memcmp(t, text, n) == 0) return s;
  }
}

void SstTable::Grow() {
  // Built again from the texts' hashes in index order.
  const uint32_t size = slots_ ? mask_ + 1 : 0;
  const uint32_t grown = size ? 2 * size : 1024;
  // realloc: a large table keeps the pages it has (the allocator moves them instead of
  // copying them), so only the new half is fresh memory.
  void* grownSlots = std::realloc(slots_, static_cast<size_t>(grown) * sizeof *slots_);
  if (!grownSlots) throw std::bad_alloc();
  slots_ = static_cast<uint32_t*>(grownSlots);
  std::memset(slots_, 0, static_cast<size_t>(grown) * sizeof *slots_);
  mask_ = grown - 1;
  for (uint32_t k = 0; k < count_; ++k) {
    const uint32_t h = KnownAt(k).hash;
    uint32_t i = h & mask_;
    while (slots_[i]) i = (i + 1) & mask_;
    slots_[i] = Tag(h) | (k + 1);
  }
}

bool SstTable::NewBlock(size_t need) {
  // A full block is followed by a new one; a text longer than a block has one of its own
  // (so every text starts within the first kBlock bytes of its block).
  if (need > (1u << 30) || blocks_.size() >= (1u << (32 - kBlockShift))) return false;
  Block b;
  b.size = static_cast<uint32_t>(std::max<size_t>(kBlock, need));
  b.bytes.reset(new uint8_t[b.size]);
  blocks_.push_back(std::move(b));
  fill_ = blocks_.back().bytes.get();
  limit_ = fill_ + blocks_.back().size;
  return true;
}

inline uint8_t* SstTable::Room(size_t n, uint32_t* place) {
  const size_t need = (n < 0xFFFF ? 2 : 6) + n;
  if (static_cast<size_t>(limit_ - fill_) < need && !NewBlock(need)) return nullptr;
  uint8_t* e = fill_;
  Block& b = blocks_.back();
  *place = static_cast<uint32_t>((blocks_.size() - 1) << kBlockShift | b.used);
  if (n < 0xFFFF) {
    e[0] = static_cast<uint8_t>(n);
    e[1] = static_cast<uint8_t>(n >> 8);
    e += 2;
  } else {
    e[0] = e[1] = 0xFF;
    const uint32_t len = static_cast<uint32_t>(n);
    std::memcpy(e + 2, &len, 4);
    e += 6;
  }
  fill_ += need;
  b.used += static_cast<uint32_t>(need);
  return e;
}

int32_t SstTable::Add(const char* text) { return text ? Add(text, std::strlen(text)) : -1; }

uint32_t SstTable::HashOf(const char* text, size_t n) { return Hash(text, n); }

uint32_t SstTable::HashToNul(const char* text, size_t max, size_t* n) {
  // As Hash over the bytes before the first NUL: a word with a zero byte is the last one,
  // cut before that byte.
  uint64_t h = kSeed;
  size_t i = 0;
  for (; i + 8 <= max; i += 8) {
    const uint64_t w = Word(text + i);
    const uint64_t zero = (w - kOnes) & ~w & kHighs;
    if (zero) {
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(zero)) >> 3;
      if (k) h = Mix(h, w & ((1ull << (8 * k)) - 1));
      *n = i + k;
      return Final(h, i + k);
    }
    h = Mix(h, w);
  }
  if (i == max) {
    *n = i;
    return Final(h, i);
  }
  const size_t r = max - i;
  uint64_t t = Tail(text, max, r);
  const uint64_t zero = (t - kOnes) & ~t & kHighs & (~0ull >> (64 - 8 * r));
  size_t k = r;
  if (zero) {
    k = static_cast<unsigned>(__builtin_ctzll(zero)) >> 3;
    t &= k ? ~0ull >> (64 - 8 * k) : 0;
  }
  if (k) h = Mix(h, t);
  *n = i + k;
  return Final(h, i + k);
}

int32_t SstTable::Add(const char* text, size_t n) { return text ? Add(text, n, Hash(text, n)) : -1; }

int32_t SstTable::Add(const char* text, size_t n, uint32_t h) {
  if (!text || n == 0) return -1;
  const uint32_t count = count_;
  if ((count + 1) * 2 > (slots_ ? mask_ + 1 : 0)) Grow();
  uint32_t* s = Slot(text, n, h);
  if (*s) {
    ++total_;
    return static_cast<int32_t>((*s & ((1u << kIndexBits) - 1)) - 1);
  }
  uint32_t place = 0;
  uint8_t* to = count < kMaxTexts ? Room(n, &place) : nullptr;
  if (!to) return -1;
  std::memcpy(to, text, n);
  if ((count & (kPage - 1)) == 0) known_.emplace_back(new Known[kPage]);
  known_.back()[count & (kPage - 1)] = {h, place};
  ++count_;
  *s = Tag(h) | (count + 1);
  ++total_;
  return static_cast<int32_t>(count);
}

int32_t SstTable::Find(const char* text) const {
  if (!text || !slots_) return -1;
  size_t n = std::strlen(text);
  const uint32_t* s = Slot(text, n, Hash(text, n));
  return *s ? static_cast<int32_t>((*s & ((1u << kIndexBits) - 1)) - 1) : -1;
}

void SstTable::Prepare() {
  size_t n = 0;
  const uint8_t* t = TextAt(At(KnownAt(cursor_).place), &n);
  if (AnyHigh(t, n)) {
    std::vector<char16_t> w(n);
    int units = OleStr::AnsiToWide(w.data(), reinterpret_cast<const char*>(t), static_cast<int>(n));
    units_ = static_cast<uint32_t>(units);
    chars_.resize(2 * units_);
    for (uint32_t i = 0; i < units_; ++i) byteorder::PutLe16(chars_.data() + 2 * i, w[i]);
    option_ = 0x05;
    charsAt_ = nullptr;
    charsLen_ = chars_.size();
  } else {
    // Single-byte characters go out from their block as they stand.
    units_ = static_cast<uint32_t>(n);
    option_ = 0x04;
    charsAt_ = t;
    charsLen_ = n;
  }
  charsDone_ = 0;
}

int SstTable::NextRecord(int continuing, uint16_t* type, uint16_t* length) {
  // Every byte of the record up to len_ is set below.
  if (!continuing || cursor_ >= count_) {
    cursor_ = 0;
    split_ = false;
    *type = 0x00FC;
    byteorder::PutLe32(buf_, total_);
    byteorder::PutLe32(buf_ + 4, UniqueCount());
    len_ = 8;
  } else {
    *type = 0x003C;
    len_ = 0;
  }
  while (cursor_ < count_) {
    if (split_) {
      // The rest of a text too long for one record: an option byte, then characters.
      uint32_t bpc = option_ & 1 ? 2 : 1;
      buf_[len_++] = option_ & 1;
      size_t left = charsLen_ - charsDone_;
      uint32_t room = kBudget - len_;
      if (left + 16 <= room) {
        std::memcpy(buf_ + len_, Chars() + charsDone_, left);
        len_ += static_cast<uint32_t>(left);
        std::memcpy(buf_ + len_, kPhonetic, 16);
        len_ += 16;
        split_ = false;
        ++cursor_;
        continue;
      }
      size_t take = std::min<size_t>(left - bpc, room / bpc * bpc);  // one character moves on
      std::memcpy(buf_ + len_, Chars() + charsDone_, take);
      len_ += static_cast<uint32_t>(take);
      charsDone_ += take;
      *length = static_cast<uint16_t>(len_);
      return 1;
    }
    Prepare();
    uint32_t bytes = static_cast<uint32_t>(charsLen_);
    if (len_ + bytes + 20 > kBudget) {
      if (bytes + 20 <= kBudget || len_ + 7 + 2 > kBudget) {
        // It fits a record of its own, or there is no room for its header: next record.
        *length = static_cast<uint16_t>(len_);
        return 1;
      }
      // Longer than any record: header and first characters here, the rest continued.
      uint32_t bpc = option_ & 1 ? 2 : 1;
      byteorder::PutLe16(buf_ + len_, units_);
      buf_[len_ + 2] = option_;
      byteorder::PutLe32(buf_ + len_ + 3, 16);
      len_ += 7;
      size_t take = (kBudget - len_) / bpc * bpc;
      std::memcpy(buf_ + len_, Chars(), take);
      len_ += static_cast<uint32_t>(take);
      charsDone_ = take;
      split_ = true;
      *length = static_cast<uint16_t>(len_);
      return 1;
    }
    byteorder::PutLe16(buf_ + len_, units_);
    buf_[len_ + 2] = option_;
    byteorder::PutLe32(buf_ + len_ + 3, 16);
    len_ += 7;
    std::memcpy(buf_ + len_, Chars(), bytes);
    len_ += bytes;
    std::memcpy(buf_ + len_, kPhonetic, 16);
    len_ += 16;
    ++cursor_;
  }
  *length = static_cast<uint16_t>(len_);
  return 0;
}

// ---------------------------------------------------------------------------------------

void SstReader::Reset() {
  entries_.clear();
  unique_ = 0;
  started_ = false;
  state_ = 0;
  gather_.clear();
}

void SstReader::AppendChars(const uint8_t* p, uint32_t n) {
  std::string part = Biff8Chars(p, n, bpc_ == 2);
  CleanSjis(&part);
  entries_.back().text += part;
}

void SstReader::Feed(const uint8_t* data, uint32_t length) {
  uint32_t pos = 0;
  if (!started_) {
    Reset();
    started_ = true;
    if (length < 8) {
      unique_ = 0;
      return;
    }
    unique_ = data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24;
    // Room for the strings the data can hold; more grows as they are read.
    entries_.reserve(std::min<uint32_t>(unique_, length / 3 + 1));
    pos = 8;
    recordStart_ = false;
  } else {
    recordStart_ = true;
  }
  while (pos < length) {
    if (state_ == 0) {
      if (entries_.size() >= unique_ && gather_.empty()) return;
      if (gather_.empty()) entries_.emplace_back();
      // The header: 3 bytes, then the run count and the phonetic size when flagged.
      while (pos < length && gather_.size() < 3) gather_.push_back(static_cast<char>(data[pos++]));
      if (gather_.size() < 3) return;
      uint8_t opt = static_cast<uint8_t>(gather_[2]);
      headerLen_ = 3 + (opt & 8 ? 2 : 0) + (opt & 4 ? 4 : 0);
      while (pos < length && gather_.size() < headerLen_) gather_.push_back(static_cast<char>(data[pos++]));
      if (gather_.size() < headerLen_) return;
      const uint8_t* h = reinterpret_cast<const uint8_t*>(gather_.data());
      charsLeft_ = h[0] | h[1] << 8;
      bpc_ = opt & 1 ? 2 : 1;
      uint32_t runs = opt & 8 ? (h[3] | h[4] << 8) : 0;
      uint32_t ext = 0;
      if (opt & 4) {
        const uint8_t* e = h + (opt & 8 ? 5 : 3);
        ext = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
      }
      trailLen_ = 4 * runs + ext;
      Entry& en = entries_.back();
      if (!en.hasHeader) {
        en.header = gather_;
        en.hasHeader = true;
      }
      gather_.clear();
      state_ = 1;
      recordStart_ = false;
      continue;
    }
    if (state_ == 1) {
      if (charsLeft_ > 0 && recordStart_) {
        // Characters go on in a new record: its option byte gives their width.
        uint8_t opt = data[pos++];
        bpc_ = opt & 1 ? 2 : 1;
        uint32_t skip = (opt & 8 ? 2 : 0) + (opt & 4 ? 4 : 0);
        pos = std::min(length, pos + skip);
        recordStart_ = false;
        continue;
      }
      uint32_t avail = (length - pos) / bpc_;
      uint32_t take = std::min(avail, charsLeft_);
      if (take) AppendChars(data + pos, take);
      pos += take * bpc_;
      charsLeft_ -= take;
      if (charsLeft_ > 0) {
        // A half character at the end of a record is passed over.
        pos = length;
        return;
      }
      state_ = 2;
      continue;
    }
    // Trailing bytes, gathered across records when needed (a gap of 4 GB is bounded by
    // what the records hold).
    if (trailLen_ > 0) {
      uint32_t want = trailLen_ - static_cast<uint32_t>(gather_.size());
      uint32_t take = std::min(want, length - pos);
      if (gather_.size() < 65536) gather_.append(reinterpret_cast<const char*>(data + pos),
                                                 std::min<uint32_t>(take, 65536));
      pos += take;
      trailLen_ -= take;
      if (trailLen_ > 0) return;
      Entry& en = entries_.back();
      if (!en.hasTrailing) {
        en.trailing = gather_;
        en.hasTrailing = true;
      }
      gather_.clear();
    }
    state_ = 0;
  }
  recordStart_ = false;
}

const std::string* SstReader::Text(uint32_t index) const {
  if (index >= entries_.size()) return nullptr;
  return &entries_[index].text;
}

int32_t SstReader::GetText(uint32_t index, char* dest) const {
  const std::string* t = Text(index);
  if (!t) {
    if (dest) *dest = 0;
    return 0;
  }
  if (dest) std::memcpy(dest, t->c_str(), t->size() + 1);
  return static_cast<int32_t>(t->size());
}

int32_t SstReader::GetHeader(uint32_t index, uint8_t* dest) const {
  if (index >= entries_.size()) return 0;
  const std::string& h = entries_[index].header;
  if (dest) std::memcpy(dest, h.data(), h.size());
  return static_cast<int32_t>(h.size());
}

int32_t SstReader::GetTextLimited(uint32_t index, char* dest, int32_t size) const {
  if (!dest || size <= 0) return 0;
  const std::string* t = Text(index);
  if (!t) {
    *dest = 0;
    return 0;
  }
  int32_t n = 0, limit = size - 1;
  while (n < static_cast<int32_t>(t->size())) {
    int32_t step = cp932::IsLead((*t)[n]) && n + 1 < static_cast<int32_t>(t->size()) ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  std::memcpy(dest, t->data(), static_cast<size_t>(n));
  dest[n] = 0;
  return n;
}

int32_t SstReader::GetTrailing(uint32_t index, uint8_t* dest) const {
  if (index >= entries_.size()) return 0;
  const std::string& t = entries_[index].trailing;
  if (dest) std::memcpy(dest, t.data(), t.size());
  return static_cast<int32_t>(t.size());
}
