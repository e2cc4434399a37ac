#include "engine/formats/biff/sst.h"

#include <algorithm>
#include <cstring>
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
uint32_t Hash(const char* p, size_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 16777619u;
  return h;
}

// Any byte of the text at or above 0x80.
bool AnyHigh(const uint8_t* p, size_t n) {
  uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    any |= w;
  }
  while (n--) any |= *p++;
  return (any & 0x8080808080808080ull) != 0;
}
}  // namespace

size_t SstTable::Slot(const char* text, size_t n, uint32_t hash) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t v = slots_[i];
    if (v == 0) return i;
    if (static_cast<uint32_t>(v >> 32) != hash) continue;
    uint32_t k = static_cast<uint32_t>(v) - 1;
    if (offsets_[k + 1] - offsets_[k] == n && std::memcmp(arena_.data() + offsets_[k], text, n) == 0)
      return i;
  }
}

void SstTable::Grow() {
  std::vector<uint64_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  size_t mask = slots_.size() - 1;
  for (uint64_t v : old) {
    if (!v) continue;
    size_t i = static_cast<uint32_t>(v >> 32) & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = v;
  }
}

int32_t SstTable::Add(const char* text) { return text ? Add(text, std::strlen(text)) : -1; }

uint32_t SstTable::HashOf(const char* text, size_t n) { return Hash(text, n); }

uint32_t SstTable::HashToNul(const char* text, size_t max, size_t* n) {
  uint32_t h = 2166136261u;  // as Hash
  size_t i = 0;
  for (; i < max && text[i]; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * 16777619u;
  *n = i;
  return h;
}

int32_t SstTable::Add(const char* text, size_t n) { return text ? Add(text, n, Hash(text, n)) : -1; }

int32_t SstTable::Add(const char* text, size_t n, uint32_t h) {
  if (!text || n == 0) return -1;
  ++total_;
  if ((Count() + 1) * 2 > slots_.size()) Grow();
  size_t i = Slot(text, n, h);
  if (slots_[i]) return static_cast<int32_t>(static_cast<uint32_t>(slots_[i]) - 1);
  arena_.append(text, n);
  offsets_.push_back(static_cast<uint32_t>(arena_.size()));
  slots_[i] = static_cast<uint64_t>(h) << 32 | static_cast<uint32_t>(Count());
  return static_cast<int32_t>(Count() - 1);
}

int32_t SstTable::Find(const char* text) const {
  if (!text || slots_.empty()) return -1;
  size_t n = std::strlen(text);
  size_t i = Slot(text, n, Hash(text, n));
  return slots_[i] ? static_cast<int32_t>(static_cast<uint32_t>(slots_[i]) - 1) : -1;
}

void SstTable::Prepare(size_t index) {
  const uint8_t* t = reinterpret_cast<const uint8_t*>(arena_.data()) + offsets_[index];
  const size_t n = offsets_[index + 1] - offsets_[index];
  if (AnyHigh(t, n)) {
    std::vector<char16_t> w(n);
    int units = OleStr::AnsiToWide(w.data(), reinterpret_cast<const char*>(t), static_cast<int>(n));
    units_ = static_cast<uint32_t>(units);
    chars_.resize(2 * units_);
    for (uint32_t i = 0; i < units_; ++i) byteorder::PutLe16(chars_.data() + 2 * i, w[i]);
    option_ = 0x05;
    charsAt_ = kInChars;
    charsLen_ = chars_.size();
  } else {
    // Single-byte characters go out from the text area as they stand.
    units_ = static_cast<uint32_t>(n);
    option_ = 0x04;
    charsAt_ = offsets_[index];
    charsLen_ = n;
  }
  charsDone_ = 0;
}

int SstTable::NextRecord(int continuing, uint16_t* type, uint16_t* length) {
  std::memset(buf_, 0, sizeof buf_);
  if (!continuing || cursor_ >= Count()) {
    cursor_ = 0;
    split_ = false;
    *type = 0x00FC;
    byteorder::PutLe32(buf_, total_);
    byteorder::PutLe32(buf_ + 4, static_cast<uint32_t>(Count()));
    len_ = 8;
  } else {
    *type = 0x003C;
    len_ = 0;
  }
  while (cursor_ < Count()) {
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
    Prepare(cursor_);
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
