// Shared strings of BIFF8 workbooks: SstTable collects cell texts and writes the SST and
// CONTINUE records; SstReader takes them apart into Shift-JIS texts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SstTable {
 public:
  static constexpr uint32_t kRecordSize = 8224;  // largest record data
  static constexpr uint32_t kBudget = 8192;      // a text goes whole into a record within this

  SstTable();
  ~SstTable();
  SstTable(const SstTable&) = delete;
  SstTable& operator=(const SstTable&) = delete;
  // -1 for a null or empty text (or when the table is out of room); else the text's index
  // (an equal text keeps its first index).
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
    if (slots_) __builtin_prefetch(slots_ + (hash & mask_));
  }
  int32_t Find(const char* text) const;
  // Fills the record buffer with the next record: 1 when more follow, 0 for the last.
  int NextRecord(int continuing, uint16_t* type, uint16_t* length);
  const uint8_t* Record() const { return buf_; }
  uint32_t UniqueCount() const { return count_; }
  uint32_t TotalCount() const { return total_; }

 private:
  // The texts lie one after another in blocks that are never moved (a full block is
  // followed by a new one), each as its byte count (2 bytes, or 0xFFFF and 4 bytes) and its
  // bytes. A text's place is its block number times kBlockSpan plus its offset there.
  static constexpr uint32_t kBlock = 256 * 1024;
  static constexpr uint32_t kBlockShift = 18;  // kBlockSpan = 1 << kBlockShift >= kBlock
  struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t used = 0, size = 0;
  };
  // The look-up table: open addressing, a power of two in size, at most half full. A slot
  // holds the text's index + 1 in its low kIndexBits and the top bits of the text's hash
  // above them, 0 when free. The hashes and places of the texts by index beside it, in pages
  // that are never moved either.
  static constexpr uint32_t kIndexBits = 26;
  static constexpr uint32_t kMaxTexts = (1u << kIndexBits) - 2;
  static uint32_t Tag(uint32_t hash) { return hash >> kIndexBits << kIndexBits; }
  const uint8_t* At(uint32_t place) const {
    return blocks_[place >> kBlockShift].bytes.get() + (place & ((1u << kBlockShift) - 1));
  }
  // The text at p: its bytes and their count.
  static const uint8_t* TextAt(const uint8_t* p, size_t* n);
  // The slot of the text, or of the free slot where it would go.
  uint32_t* Slot(const char* text, size_t n, uint32_t hash) const;
  void Grow();
  // Room for a text of n bytes at the end of the blocks, its count written: where its bytes
  // go (and its place), or null.
  uint8_t* Room(size_t n, uint32_t* place);
  [[gnu::noinline]] bool NewBlock(size_t need);
  // The cursor's text to its characters.
  void Prepare();
  std::vector<Block> blocks_;
  uint8_t *fill_ = nullptr, *limit_ = nullptr;  // the free end of the last block
  uint32_t* slots_ = nullptr;
  uint32_t mask_ = 0;
  struct Known {
    uint32_t hash, place;
  };
  static constexpr uint32_t kPage = 8192;
  const Known& KnownAt(uint32_t k) const { return known_[k / kPage][k % kPage]; }
  std::vector<std::unique_ptr<Known[]>> known_;
  uint32_t count_ = 0;
  uint32_t total_ = 0;
  // The walk of the texts in index order: the cursor's text index.
  uint32_t cursor_ = 0;
  // The text being written: its prepared characters and how many bytes of them are out.
  // Single-byte texts are written from their block (at charsAt_), others from chars_.
  const uint8_t* charsAt_ = nullptr;
  const uint8_t* Chars() const { return charsAt_ ? charsAt_ : chars_.data(); }
  std::vector<uint8_t> chars_;
  size_t charsLen_ = 0;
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
