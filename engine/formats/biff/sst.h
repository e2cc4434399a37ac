// Shared strings of BIFF8 workbooks: SstTable collects cell texts and writes the SST and
// CONTINUE records; SstReader takes them apart into Shift-JIS texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SstTable {
 public:
  static constexpr uint32_t kRecordSize = 8224;  // largest record data
  static constexpr uint32_t kBudget = 8192;      // a text goes whole into a record within this

  SstTable() = default;
  // -1 for a null or empty text; else the text's index (an equal text keeps its first index).
  int32_t Add(const char* text);
  int32_t Add(const char* text, size_t n);  // n bytes (no NUL inside)
  // The same with the text's HashOf given.
  int32_t Add(const char* text, size_t n, uint32_t hash);
  static uint32_t HashOf(const char* text, size_t n);
  // The hash of the text's bytes up to a NUL or max bytes, their count in *n (one pass).
  static uint32_t HashToNul(const char* text, size_t max, size_t* n);
  // Asks for the table's place of a hash ahead of its Add, so that the look-ups of several
  // texts wait on memory together (the table is larger than the caches).
  void Prefetch(uint32_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(slots_.data() + (hash & (slots_.size() - 1)));
  }
  int32_t Find(const char* text) const;
  // Fills the record buffer with the next record: 1 when more follow, 0 for the last.
  int NextRecord(int continuing, uint16_t* type, uint16_t* length);
  const uint8_t* Record() const { return buf_; }
  uint32_t UniqueCount() const { return static_cast<uint32_t>(Count()); }
  uint32_t TotalCount() const { return total_; }

 private:
  void Prepare(size_t index);
  size_t Slot(const char* text, size_t n, uint32_t hash) const;
  void Grow();
  size_t Count() const { return offsets_.size() - 1; }
  // The texts one after another in one area; text i is [offsets_[i], offsets_[i + 1]).
  std::string arena_;
  std::vector<uint32_t> offsets_ = {0};
  // Open addressing: the text's hash in the high half, its index + 1 in the low half, 0 for
  // a free slot; a power of two in size.
  std::vector<uint64_t> slots_;
  uint32_t total_ = 0;
  size_t cursor_ = 0;
  // The text being written: its prepared characters and how many bytes of them are out.
  // Single-byte texts are written from the text area (at charsAt_), others from chars_.
  static constexpr size_t kInChars = ~size_t{0};
  const uint8_t* Chars() const {
    return charsAt_ == kInChars ? chars_.data() : reinterpret_cast<const uint8_t*>(arena_.data()) + charsAt_;
  }
  std::vector<uint8_t> chars_;
  size_t charsAt_ = kInChars, charsLen_ = 0;
  uint8_t option_ = 0;
  uint32_t units_ = 0;
  size_t charsDone_ = 0;
  bool split_ = false;  // the cursor's text is part-way out
  uint8_t buf_[kRecordSize] = {};
  uint32_t len_ = 0;
};

class SstReader {
 public:
  struct Entry {
    std::string header;   // count, option byte, run count, phonetic size as stored
    std::string text;     // Shift-JIS, all parts joined
    std::string trailing; // formatting runs and phonetic block
    bool hasHeader = false, hasTrailing = false;
  };
  SstReader() = default;
  // The SST record first, then each CONTINUE record that follows it.
  void Feed(const uint8_t* data, uint32_t length);
  // Length of the entry's text, copied NUL-ended to dest when not null; 0 and an empty
  // text for an index beyond the strings read.
  int32_t GetText(uint32_t index, char* dest) const;
  const std::string* Text(uint32_t index) const;
  int32_t GetHeader(uint32_t index, uint8_t* dest) const;
  int32_t GetTextLimited(uint32_t index, char* dest, int32_t size) const;
  int32_t GetTrailing(uint32_t index, uint8_t* dest) const;
  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }
  void Reset();

 private:
  void AppendChars(const uint8_t* p, uint32_t n);
  std::vector<Entry> entries_;
  uint32_t unique_ = 0;
  bool started_ = false;
  int state_ = 0;          // 0 header, 1 characters, 2 trailing bytes
  std::string gather_;     // header or trailing bytes gathered so far
  uint32_t headerLen_ = 0, charsLeft_ = 0, trailLen_ = 0;
  uint32_t bpc_ = 1;
  bool recordStart_ = false;
};

// BIFF8 characters (8-bit ones are the low bytes of UTF-16 units) into Shift-JIS.
std::string Biff8Chars(const uint8_t* p, uint32_t count, bool wide);
// Control bytes and broken double-byte characters become blanks.
void CleanSjis(std::string* text);
