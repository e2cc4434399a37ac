// Ichitaro block documents: writing lines into the streams and reading them back.
#include "engine/document/ichitaro/ichidoc.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cp932.h"
#include "engine/document/docfile.h"

namespace {

// Marks the last block of a chain and a missing section link. Tables with two-byte entries hold it
// as 0xFFFF, and LoadTable widens it back, so the rest of the code compares against one value.
constexpr uint32_t kEnd = 0xFFFFFFFFu;
// One below 0xFFFF, so that no block number can be mistaken for the end mark in a table of
// two-byte entries.
constexpr int32_t kMaxBlocks = 65534;

// Byte 0 is the block code and bytes 2 and 3 its length, 7, which GetLine uses to step over the
// prefix. PutLine writes it through ruledPrefix at the head of a ruled line.
const uint8_t kJbwPrefix[7] = {0x1F, 0x00, 0x07, 0x00, 0x01, 0x01, 0x01};
const uint8_t kJswPrefix[7] = {0x1F, 0x00, 0x07, 0x00, 0x00, 0x01, 0x01};

// The three formats in the order of IchiFormat's fields.
const IchiFormat kFormats[3] = {
    {kIchiJbw, "JBW", 3, 512, 4, 56, 256, 2, 248, 0, true, true, false, true, 5, 5, 4, 1843,
     0x600, 0, 0, 0, 0, 0, 0, 0, 0, kJbwPrefix},
    {kIchiJaw, "JAW", 2, 512, 2, 120, 256, 2, 504, 0xFDFF, true, true, false, false, 5, 5, 2, 879,
     0x600, 84, 86, 88, 0, 106, 118, 122, 657, kJbwPrefix},
    {kIchiJsw, "JSW", 1, 1024, 2, 376, 768, 1, 504, 0xFEFF, false, false, true, false, 3, 3, 2,
     1107, 0x400, 38, 42, 44, 52, 60, 62, 80, 406, kJswPrefix}};

// The scrambling's feedback values per stream mode (the third is 0x0B71).
constexpr uint16_t kFeedback[3] = {0x7956, 0x4703, 0x0B71};
// Must equal the sum of bytes 54 to 59 of a JSW directory entry, because OpenStreams derives the
// reader's parameter from them. Header's ts2 puts 92 03 17 16 10 14 there in hex:
// 146+3+23+22+16+20 = 230. Changing ts2 means changing this value too.
constexpr uint16_t kWriteParam = 230;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Bytes written as hexadecimal pairs.
void Poke(uint8_t* at, const char* hex) {
  // Blanks may stand between pairs but not inside one: the loop takes two digits at a time and
  // would step over the terminator on an odd count.
  for (const char* s = hex; *s;) {
    if (*s == ' ') {
      ++s;
      continue;
    }
    // Setting bit 0x20 folds capitals to small letters, so "1c" and "1C" both give 0x1C. Other
    // characters are not checked for.
    auto nib = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    *at++ = uint8_t(nib(s[0]) << 4 | nib(s[1]));
    s += 2;
  }
}

// A run of hex bytes and where it goes, counted from the start of the record's data, or of the
// whole stream in JswStream. The text is borrowed, so it has to outlive the entry.
struct Poke1 {
  int at;
  const char* hex;
};
// One tagged piece of the format stream. len counts the six header bytes as well, so a record of
// 10 carries 4 data bytes.
struct Record {
  uint16_t tag;
  uint16_t len;
  std::vector<Poke1> data;
};

// Builds n hex bytes that start at from and rise by 8, cut to eight bits. For 8 and 31 they run
// from 08 to f8.
std::string Rising8(int from, int n) {
  std::string s;
  char b[4];
  for (int k = 0; k < n; ++k) {
    std::snprintf(b, sizeof b, "%02x ", (from + 8 * k) & 0xFF);
    s += b;
  }
  return s;
}

// Format records shared by JBW and JAW from 0x30C1 on.
void CommonTail(std::vector<Record>* r) {
  // Static because the record keeps a bare pointer into it that is read after this function has
  // returned. The 31 rising bytes are followed by 00 08 08, which puts 08 at data offset 33, where
  // ReadFormat finds the tab width.
  static const std::string tabs = Rising8(8, 31) + "00 08 08";
  r->push_back({0x30C1, 40, {{0, tabs.c_str()}}});
  r->push_back({0x30C2, 19, {{0, "08 10 18 20 28 30 38 40 48 50 58 60 08"}}});
  // Seven cells of 22 bytes each. RecordStream later puts a six-byte name at offset 2 of each,
  // between the two bytes set here.
  std::vector<Poke1> cells;
  for (int k = 0; k < 7; ++k) {
    cells.push_back({22 * k + 1, "08"});
    cells.push_back({22 * k + 18, "01"});
  }
  cells.push_back({156, "07"});
  r->push_back({0x3131, 170, cells});
  r->push_back({0x3141, 32, {}});
}

// The record lengths plus the leading size word must add up to the table's formatSize: 4 + 1839 =
// 1843. FormatStream also writes into these records at fixed offsets, so a record added, removed
// or resized ahead of 0x3062 moves its fields.
std::vector<Record> JbwRecords() {
  std::vector<Record> r = {
      {0x3001, 10, {{0, "06"}}},
      {0x3002, 8, {{0, "02"}}},
      {0x3011, 12, {{0, "02"}, {4, "1c"}}},
      {0x3021, 12, {{0, "04 00 0f"}}},
      {0x3031, 10, {{0, "01"}}},
      {0x3041, 8, {}},
      {0x3051, 14, {{0, "21 44 07"}}},
      {0x3056, 32, {{0, "6d 3b 04 02 20 03 20 03 9a 35 02 0c 04 04 01 01 ad 05 92 35 04 01 02 01 2f 07"}}},
      {0x305B, 664, {{0, "02"}, {4, "03 00 01"}, {10, "01 01 01"}, {22, "02"}, {32, "ff ff ff 00 63"}}},
      {0x305D, 22, {{0, "0c"}}},
      {0x3061, 22, {{2, "68 2e d0 20 e8 03 e8 03 38 04 00 05"}}},
      {0x3062, 70, {{0, "48 00 58 00 22 00 58 00 16 00 57 00 1e 00 be"}, {18, "98"},
                    {24, "90 01 40 01 08 00 08 00 08 00 08 00 ff ff 03 00 03 00 03 00 01"}}},
      {0x3069, 22, {{0, "01 00 01 00 10 27 01"}}},
      {0x306A, 22, {{2, "2d 20 3f 20 2d"}}},
      {0x306B, 22, {{0, "01 00 90 01"}, {8, "52"}}},
      {0x306C, 22, {{0, "90 01 e8 03"}}},
      {0x3071, 16, {{0, "20 03 0b 00 0b 00 0b 00 0b"}}},
      {0x3073, 16, {{0, "e8 03 0b 00 0b 00 0b 00 0b"}}},
  };
  // The first head differs from the eight after it, which follow every 24 bytes from offset 26 to
  // 194 and so stay within the record's 240 data bytes.
  std::vector<Poke1> heads = {{2, "98 00 08 00 08 00 08 00 08 00 02 00 02 00 02 00 02 00 82"}};
  for (int k = 0; k < 8; ++k)
    heads.push_back({26 + 24 * k, "98 00 08 00 08 00 08 00 08 00 02 00 02 00 02 00 02 00 58 00 75"});
  r.push_back({0x3079, 246, heads});
  r.push_back({0x3081, 130, {{122, "02"}}});
  r.push_back({0x3091, 74, {}});
  r.push_back({0x30A1, 70, {{0, "4e 0e 08"}, {7, "04 01 05 05 01"},
                            {18, "1e b2 12 80 01 00 cf 39 f0 00 3c b2 f1 00"}}});
  r.push_back({0x30B1, 10, {{0, "08 00 08"}}});
  r.push_back({0x30B2, 22, {{0, "88 04 89 04 8a 04"}}});
  r.push_back({0x30B9, 22, {{0, "98 00 66 00 a9"}}});
  CommonTail(&r);
  return r;
}

// As with JBW the lengths must add up to formatSize, here 4 + 875 = 879. The reader depends on the
// layout too: it takes JAW's fields from the fixed offsets in kFormats and does not look at the
// tags.
std::vector<Record> JawRecords() {
  std::vector<Record> r = {
      {0x3001, 10, {{0, "14"}}},
      {0x3002, 8, {{0, "01"}}},
      {0x3011, 12, {{0, "01"}, {4, "31"}}},
      {0x3021, 12, {{0, "04 00 0f"}}},
      {0x3031, 10, {}},
      {0x3041, 8, {}},
      {0x3051, 14, {{0, "01 06 07 01"}}},
      {0x3061, 22, {{2, "68 2e d0 20 be 02 f7 01 cb 02 5b 04"}}},
      {0x3062, 70, {{0, "5a 00 4f 00 22 00 64 00 16 00 63 00 32 00 c9"}, {18, "87"},
                    {24, "90 01 40 01 08 00 08 00 08 00 08 00 ff ff 03 00 03 00 03 00 01"}}},
      {0x3069, 22, {{0, "01 00 01 00 10 27 01"}}},
      {0x306A, 22, {{0, "04 00 2d 20 3f 20 2d"}}},
      {0x306B, 22, {{0, "01 00 90 01"}, {8, "12"}}},
      {0x306C, 22, {{0, "90 01 20 03"}}},
      {0x3071, 16, {{0, "29 02 0b 00 0b 00 0b 00 0b"}}},
      {0x3073, 16, {{0, "b9 03 0b 00 0b 00 0b 00 0b"}}},
      {0x3081, 130, {{42, "00 04 91 30 86 cd ea 16 69 02 b5 00 66 cd e9 0d 7e 04"},
                     {86, "00 02 fc cc 7a 4d 80 23 e9 0d 00 00 36"}, {100, "4a 00 10 00 03"},
                     {110, "57 00 44 05 1a 00 07 00 e9 0d be cc"}, {122, "02"}}},
      {0x3091, 74, {}},
      {0x30A1, 70, {{0, "a8 cc 08"},
                    {7, "04 01 05 05 01 f0 02 f3 01 76 00 98 03 59 02 a8 cc fe 00 12 00 10 00 ff ff"},
                    {40, "00 07 69 02 01 00 ff ff e9 0d 00 00 7e 04 b0 cc 98 40 11 08 ff ff 10"}}},
      {0x30B1, 10, {{0, "08 00 08"}}},
      {0x30B2, 22, {{0, "e8 03 e9 03 ea 03"}}},
      {0x30B9, 22, {{0, "87 00 65 00 a9"}}},
  };
  CommonTail(&r);
  return r;
}

// The format stream of the record formats; the texts that are characters are put here.
std::vector<uint8_t> RecordStream(const std::vector<Record>& recs, int32_t size, bool jaw) {
  // Starting from zeros lets the records list just the bytes that differ from zero.
  std::vector<uint8_t> s(size_t(size), 0);
  Put32(s.data(), uint32_t(size));
  size_t at = 4;
  for (const Record& r : recs) {
    uint8_t* p = s.data() + at;
    Put16(p, r.tag);
    // Written as four bytes though ReadFormat takes the low two. The longest record is 664, so the
    // upper half stays zero.
    Put32(p + 2, r.len);
    uint8_t* d = p + 6;
    // The hex goes in before the character texts below. In 0x3081 the first text fills bytes 0 to
    // 41, and JAW's own hex continues at 42.
    for (const Poke1& k : r.data) Poke(d + k.at, k.hex);
    if (r.tag == 0x3081) {
      static const char kNoStart[] = "、。，．？！）〕］｝〉》」』】､｡,.?!)]}｣ﾞﾟ";
      static const char kNoEnd[] = "（〔［｛〈《「『【([{｢";
      std::memcpy(d, kNoStart, std::strlen(kNoStart));
      Poke(d + 60, "02 00");
      std::memcpy(d + 62, kNoEnd, std::strlen(kNoEnd));
    } else if (r.tag == 0x30A1) {
      // The copy lengths count on the literals being held in CP932: four half-width and two
      // double-byte characters make 8 bytes here, and each cell name below is three double-byte
      // characters, 6 bytes.
      std::memcpy(d + (jaw ? 32 : 32), "ｼｽﾃﾑ明朝", 8);
    } else if (r.tag == 0x3131) {
      static const char* const kCells[7] = {"セル１", "セル２", "セル３", "セル４",
                                            "セル５", "セル６", "セル７"};
      for (int k = 0; k < 7; ++k) std::memcpy(d + 22 * k + 2, kCells[k], 6);
    }
    at += r.len;
  }
  return s;
}

std::vector<uint8_t> JswStream() {
  // JSW has no tagged records, so the offsets count from the start of the stream. Its 1107 bytes
  // take one whole 1024-byte block and 83 bytes of a second. FormatStream then overwrites the
  // fields that depend on the document.
  std::vector<uint8_t> s(1107, 0);
  uint8_t* b = s.data();
  static const Poke1 kFixed[] = {
      {2, "39 04"}, {10, "04"}, {12, "0f"}, {46, "01"}, {48, "01"}, {50, "e7 03"}, {64, "01"},
      {68, "01"}, {70, "01"}, {74, "ff ff"}, {76, "01"}, {78, "02"}, {81, "20 2d 20 3f 20 2d"},
      {366, "52"}, {368, "aa"}, {370, "58 02"}, {372, "2a"}, {374, "1c"}, {376, "54"},
      {378, "52"}, {380, "50 01"}, {382, "fc"}, {384, "c8"}, {386, "70 03"}, {388, "58 02"},
      {396, "88"}, {398, "52"}, {400, "aa"}, {402, "08"}, {406, "08"},
      {407, "08 10 18 20 28 30 38 40"}, {439, "08"}, {441, "08 10 18 20 28 30 38 40"},
      {597, "91 e6 1b 32 82 50 8f cd"}, {647, "91 e6 1b 32 82 50 90 df"},
      {697, "91 e6 1b 32 82 50 8d 80"}, {747, "1b 32 82 50"},
      {797, "25 34 1b 32 82 50 81 7c 1b 32 82 50"}, {847, "90 7d 1b 38 87 40"},
      {897, "95 5c 1b 37 87 54"}, {947, "07"}, {951, "01"}, {953, "07"}, {955, "03"},
      {957, "07"}, {959, "07"}, {961, "2a 1b 31 31"}, {1023, "01"},
      // The second block.
      {1024 + 1, "02"}, {1024 + 3, "03"}, {1024 + 5, "04"}, {1024 + 7, "08"}, {1024 + 9, "08"},
      {1024 + 11, "08"}, {1024 + 13, "08"}, {1024 + 59, "06"}, {1024 + 63, "02"},
      {1024 + 65, "08"}, {1024 + 71, "03"}, {1024 + 73, "06"}, {1024 + 77, "04"},
      {1024 + 79, "06"}};
  for (const Poke1& k : kFixed) Poke(b + k.at, k.hex);
  for (int k = 342; k <= 352; k += 2) b[k] = 0x03;
  for (int k = 354; k <= 364; k += 2) b[k] = 0x02;
  for (int k = 41; k <= 57; k += 2) b[1024 + k] = 0x01;
  return s;
}

}  // namespace

// The id is used directly as the index, so the rows of kFormats must stay in the order of the
// enum's values.
const IchiFormat& IchiFormatOf(IchiFormatId id) { return kFormats[id]; }

// XORs the data with a 16-bit shift register's output, low byte first, so the same call scrambles
// and restores. The register starts afresh on each call, which lets every block be read by itself.
// With p = 230 it starts at 0x62A9 ^ 0x00E6 = 0x624F, so the first two bytes are XORed with 4F and
// 62, and the next state is 0xC49E.
void IchiScramble(uint8_t* data, int32_t n, uint16_t p, int mode) {
  uint16_t reg = uint16_t(0x62A9 ^ p);
  // A mode outside 0 to 2 uses the first feedback value. The parameter is mixed in here as well as
  // into the start value, so both sides need the same one.
  const uint16_t fb = uint16_t(kFeedback[mode < 0 || mode > 2 ? 0 : mode] ^ p);
  // Works in whole pairs: the last byte of an odd length is left as it was, which is why
  // WriteBlock rounds its length up.
  for (int32_t i = 0; i + 1 < n; i += 2) {
    data[i] ^= uint8_t(reg);
    data[i + 1] ^= uint8_t(reg >> 8);
    // The bit about to be shifted out decides on the feedback, so it has to be taken before the
    // shift. 0xC49E has it set: it becomes 0x893C, then 0x893C ^ 0x79B0 = 0xF08C in mode 0 with p
    // = 230.
    const bool out = (reg & 0x8000) != 0;
    reg = uint16_t(reg << 1);
    if (out) reg ^= fb;
  }
}

// Turns an attribute byte into the file's four-byte word. For a ruled piece the byte holds four
// two-bit arm styles, the first arm in the top bits, and each arm gets a byte of its own. 0x55
// gives 01 81 01 01. Otherwise the byte is a set of flags spread over the word.
void IchiAttrWord(uint8_t a, bool ruled, uint8_t* w) {
  std::memset(w, 0, 4);
  if (ruled) {
    int arms = 0;
    for (int i = 0; i < 4; ++i) {
      int style = (a >> (6 - 2 * i)) & 3;
      if (style) ++arms;
      w[i] = uint8_t(style == 3 ? 4 : style);
    }
    w[1] |= 0x80;
    // A piece with a single arm carries a further mark: 0x40 gives 81 80 00 00. The reader masks
    // both marks away.
    if (arms == 1) w[0] |= 0x80;
    return;
  }
  if (a & 0x01) w[3] |= 0x01;
  if (a & 0x02) w[2] |= 0x40;
  if (a & 0x04) w[2] |= 0x80;
  if (a & 0x08) w[3] |= 0x30;
  if (a & 0x10) w[3] |= 0x10;
  if (a & 0x20) w[0] |= 0x40;
  if (a & 0x40) w[0] |= 0x80;
  if (a & 0x80) w[0] |= 0x10;
}

uint8_t IchiAttrFromWord(const uint8_t* w, bool ruled) {
  uint8_t a = 0;
  if (ruled) {
    for (int i = 0; i < 4; ++i) {
      // The low nibble holds the style, which drops the 0x80 marks that IchiAttrWord adds. Its 1,
      // 2 and 4 come back as styles 1, 2 and 3; unlisted values become style 1.
      const int v = w[i] & 0x0F;
      // Styles 2 and 3 alike are the double line: the writer puts 2 as 2.
      const int style = v == 0 ? 0 : (v == 2 || v == 3) ? 2 : (v == 4 || v == 6) ? 3 : 1;
      a = uint8_t(a | style << (6 - 2 * i));
    }
    return a;
  }
  if (w[3] & 0x0F) a |= 0x01;
  // Read on their own, so an underlined 0x06 comes back whole.
  if (w[2] & 0x40) a |= 0x02;
  if (w[2] & 0x80) a |= 0x04;
  if ((w[3] & 0x70) == 0x10) a |= 0x08;
  else if (w[3] & 0x70) a |= 0x10;
  if (w[0] & 0x40) a |= 0x20;
  if (w[0] & 0x80) a |= 0x40;
  if (w[0] & 0x10) a |= 0x80;
  return a;
}

uint16_t IchiShapeChar(int s) {
  // Indexed by a four-bit shape. Shape 0 is the full-width blank, and several shapes share a
  // character (1, 2 and 3, for example), so the character does not tell the arms. GetLine hands
  // those over in the attribute bytes.
  static const uint16_t kChar[16] = {0x8140, 0x86A4, 0x86A4, 0x86A4, 0x86A2, 0x86AE,
                                     0x86B6, 0x86BE, 0x86A2, 0x86B2, 0x86BA, 0x86C6,
                                     0x86A2, 0x86CE, 0x86D6, 0x86DE};
  return kChar[s & 0x0F];
}

// ---- Writer ----

void IchiDoc::Header(uint8_t* h, const IchiDocInfo& info) const {
  // Fills the 2048 bytes ahead of block 1, with the stream directory at dirAt. The streams' sizes
  // are not known yet; Finish puts them into the directory later. The range from 0x100 up is left
  // to WriteTable.
  const bool jsw = f_.id == kIchiJsw, jaw = f_.id == kIchiJaw;
  std::memset(h, 0, 2048);
  std::memcpy(h, "DOC", 3);
  std::memset(h + 8, ' ', 8);
  Put16(h + 0x12, f_.version);
  Poke(h + 0x14, jsw ? "01 92 03 17" : jaw ? "01 93 11 06" : "01 95 06 29");
  h[0x1F] = 0x02;
  const char* ts1 = jsw ? "01 00 07 04 92 03 17 16 10 15"
                        : jaw ? "01 10 00 05 93 11 06 17 34 50" : "01 10 00 16 95 06 29 17 21 54";
  const char* ts2 = jsw ? "01 00 07 04 92 03 17 16 10 14"
                        : jaw ? "01 10 00 05 93 11 06 17 34 50" : "01 10 00 16 95 06 29 17 21 53";
  Poke(h + 0x28, ts1);
  Poke(h + 0x32, ts2);
  Poke(h + 0x3C, "19 89 02 22");
  // Copies a fixed 60 bytes, whatever they hold, and ReadHeader takes the same 60 back. No
  // terminator is added on either side.
  std::memcpy(h + 0x40, info.title, 60);
  std::memcpy(h + 0x80, "JXW.JEX", 8);
  uint8_t* d = h + f_.dirAt;
  if (jsw) {
    std::memcpy(h + 0x90, "JDASH.JEX", 10);
    Poke(h + 0xE1, "01 00 04 10 00 00 08 00 04 ff ff 01");
    std::memset(d, 0xFF, 1024);
    // Entry order is stream order: text, attribute runs, format. OpenStreams relies on that order
    // for JSW and does not read the kinds.
    static const uint8_t kKinds[3] = {2, 3, 0};
    for (int k = 0; k < 3; ++k) {
      uint8_t* e = d + 64 * k;
      std::memset(e, 0, 64);
      e[0] = 1;
      e[2] = kKinds[k];
      Put16(e + 8, uint32_t(k + 1));
      Poke(e + 10, "ff ff");
      Poke(e + 40, ts1);
      Poke(e + 50, ts2);
      if (k) Poke(e + 60, "ff ff ff ff");
    }
    return;
  }
  Poke(h + 0xE0, "00 01 00 06 08 00 00 08 00 02 ff ff 03 00");
  // Replaces the 03 just poked at 0xEC, so that JAW gets its own version 2.
  Put16(h + 0xEC, f_.version);
  Poke(h + 0xFA, "ff ff ff ff");
  // Eight entries fit and five are used. The 0xFF left at the start of the sixth is what stops the
  // directory scan in OpenStreams.
  std::memset(d, 0xFF, 512);
  // Text, attribute words, run lengths, line records and format, in the order of the streams in
  // st_. Finish fills entry k from stream k.
  static const uint8_t kKinds[5] = {2, 3, 15, 14, 0};
  for (int k = 0; k < 5; ++k) {
    uint8_t* e = d + 64 * k;
    std::memset(e, 0, 64);
    e[0] = 1;
    e[2] = kKinds[k];
    e[6] = (kKinds[k] == 2 || kKinds[k] == 0) ? 2 : 1;
    // Lies just behind the size field, which is at 12 in JAW and at 16 in JBW, so Finish does not
    // overwrite it.
    Put32(e + (jaw ? 16 : 20), 1);
    const char* ts = jaw ? ts1 : k == 4 ? ts1 : ts2;
    Poke(e + 40, ts);
    Poke(e + 50, ts);
  }
}

// Starts a new document: resets the writer's state, gives stream k the block k + 1 and writes the
// header and a first table. PutLine follows once for each line, and Finish completes the file.
int16_t IchiDoc::Create(CBufFile** h, const IchiDocInfo& info) {
  uint8_t hdr[2048];
  Header(hdr, info);
  for (Stream& s : st_) s = Stream();
  // Blocks are numbered from 1, so entry 0 stands unused. A zero entry means a free block.
  next_.assign(size_t(f_.sec0Entries) + 1, 0);
  sections_.clear();
  // The highest block number that the table sections written so far have an entry for. Allocate
  // adds a section when no free block is left up to here.
  lastCovered_ = f_.sec0Entries;
  pendLen_ = 0;
  std::memset(pendWord_, 0, 4);
  pendRuled_ = false;
  records_ = 0;
  pageState_ = 0;
  // Neither 0 nor 1, so no line matches them before a first line has been put.
  prevRuled_ = prevDouble_ = -1;
  const int text = f_.sizeWords ? 4 : 0;
  for (int k = 0; k < f_.streams; ++k) {
    Stream& s = st_[k];
    s.first = s.cur = k + 1;
    s.buf.assign(size_t(f_.block), 0);
    // Leaves room at the head of each stream for the size word that Finish fills in, and for the
    // record count too in the line records. The format stream is built whole in Finish and does
    // not use its buffer.
    s.fill = (k == f_.streams - 1) ? 0 : text;
    if (k == 3 && f_.lineRecords) s.fill = 6;
  }
  // Blocks before the format are single-block streams; the format's blocks one chain.
  for (int k = 1; k < f_.formatFirst; ++k) next_[size_t(k)] = kEnd;
  for (int k = 0; k < f_.formatBlocks; ++k) {
    const int b = f_.formatFirst + k;
    next_[size_t(b)] = k + 1 < f_.formatBlocks ? uint32_t(b + 1) : kEnd;
  }
  // The header goes first: it covers the table's place at 0x100 with zeros, and Finish reads the
  // directory back from the file.
  if (DocFileWriteAt(h, 0, hdr, 2048) != 2048) return -1;
  return WriteTable(h);
}

int16_t IchiDoc::WriteBlock(CBufFile** h, int32_t block, const uint8_t* p, int32_t n, int mode) {
  // A whole block is written even when few bytes are filled, since ReadChain treats a block that
  // the file does not hold in full as missing.
  std::vector<uint8_t> b(size_t(f_.block), 0);
  std::memcpy(b.data(), p, size_t(std::min(n, f_.block)));
  // Scrambles the filled bytes, rounded up to a pair: 5 bytes scramble 6. The zeros behind them
  // stay plain, which does no harm because the reader drops what lies past the stream's size.
  if (f_.scrambled) IchiScramble(b.data(), (n + 1) & ~1, kWriteParam, mode);
  // Block 1 follows the 2048-byte header, so with blocks of 512, block 3 starts at 3072.
  const int32_t at = 2048 + f_.block * (block - 1);
  return DocFileWriteAt(h, at, b.data(), f_.block) == f_.block ? 0 : -1;
}

// Links a free block behind the given one and returns it, or -1 when the file would pass
// kMaxBlocks. The lowest free number is taken, so the chains of the streams interleave.
int32_t IchiDoc::Allocate(int32_t after) {
  int32_t b = 0;
  for (int32_t k = 1; k <= lastCovered_; ++k) {
    // The blocks of a table section have a zero entry as well, as no chain runs through them. The
    // check below keeps them from being handed out.
    if (k < int32_t(next_.size()) && next_[size_t(k)] == 0) {
      // Table sections are no stream's blocks.
      bool isSection = false;
      for (int32_t s : sections_)
        if (k >= s && k < s + f_.secBlocks) isSection = true;
      if (!isSection) {
        b = k;
        break;
      }
    }
  }
  if (b == 0) {
    // The new section takes the blocks right after the covered range and describes those behind
    // itself. In JBW the first one sits in blocks 57 and 58, covers 59 to 306, and 59 is returned.
    const int32_t s = lastCovered_ + 1;
    if (s + f_.secBlocks + f_.secEntries > kMaxBlocks) return -1;
    sections_.push_back(s);
    lastCovered_ = s + f_.secBlocks + f_.secEntries - 1;
    next_.resize(size_t(lastCovered_) + 1, 0);
    b = s + f_.secBlocks;
  }
  next_[size_t(after)] = uint32_t(b);
  next_[size_t(b)] = kEnd;
  return b;
}

// Writes the buffer but neither clears it nor moves on; PutBytes does that. The text is scrambled
// in mode 0 and the attribute runs in mode 1.
int16_t IchiDoc::FlushBlock(CBufFile** h, int s) {
  Stream& st = st_[s];
  return WriteBlock(h, st.cur, st.buf.data(), st.fill, s == 0 ? 0 : 1);
}

int16_t IchiDoc::PutBytes(CBufFile** h, int s, const uint8_t* p, int32_t n) {
  Stream& st = st_[s];
  for (int32_t i = 0; i < n; ++i) {
    // A full block waits until one more byte comes, so a stream that ends exactly on a block's
    // edge gets no empty block after it. JBW text fills its first block with 508 bytes behind the
    // size word, and the 509th moves on.
    if (st.fill == f_.block) {
      if (FlushBlock(h, s) != 0) return -1;
      const int32_t b = Allocate(st.cur);
      if (b < 0) return -1;
      st.cur = b;
      std::fill(st.buf.begin(), st.buf.end(), 0);
      st.fill = 0;
    }
    st.buf[size_t(st.fill++)] = p[i];
    // Counts the stream's own bytes without the size word; Finish adds that.
    ++st.bytes;
  }
  return 0;
}

int16_t IchiDoc::AppendRun(CBufFile** h) {
  // JSW keeps word and length together in six bytes of one stream. The 16-bit length is enough
  // because PutRun keeps a merged run below 32768.
  if (f_.id == kIchiJsw) {
    uint8_t rec[6];
    std::memcpy(rec, pendWord_, 4);
    Put16(rec + 4, pendLen_);
    return PutBytes(h, 1, rec, 6);
  }
  uint8_t len[4];
  Put32(len, pendLen_);
  // The two run streams fill in step: a full pair is written before either moves on.
  if (PutBytes(h, 1, pendWord_, 4) != 0) return -1;
  return PutBytes(h, 2, len, 4);
}

// Collects neighbouring pieces with the same word into one pending run and writes it when the word
// changes. The last run is still pending when the lines are done, so Finish has to append it.
int16_t IchiDoc::PutRun(CBufFile** h, uint8_t attr, int32_t n, bool ruled) {
  uint8_t w[4];
  IchiAttrWord(attr, ruled, w);
  // Zero length with a zero word is the state Create leaves: nothing is pending, so there is
  // nothing to write before taking the first run.
  if (pendLen_ == 0 && std::memcmp(pendWord_, "\0\0\0\0", 4) == 0) {
    std::memcpy(pendWord_, w, 4);
    pendLen_ = uint32_t(n);
    pendRuled_ = ruled;
    return 0;
  }
  // A run stops at 32767 bytes; the next byte with the same word opens a new one.
  if (ruled == pendRuled_ && std::memcmp(w, pendWord_, 4) == 0 && pendLen_ + uint32_t(n) < 32768) {
    pendLen_ += uint32_t(n);
    return 0;
  }
  if (AppendRun(h) != 0) return -1;
  std::memcpy(pendWord_, w, 4);
  pendLen_ = uint32_t(n);
  pendRuled_ = ruled;
  return 0;
}

// Writes one line to the text, the runs and, where the format has them, the line records. It
// returns n, or a negative code that tells which kind of item failed and whether its text or its
// run did. Each item takes the attribute of its first byte.
int32_t IchiDoc::PutLine(CBufFile** h, const uint8_t* t, const uint8_t* a, int32_t n, bool ruled,
                         uint16_t cpl, uint16_t lpp, int32_t lineNumber) {
  uint32_t count = 0;
  bool ended = false, dbl = false;
  if (ruled) {
    if (PutBytes(h, 0, f_.ruledPrefix, 7) != 0) return -1;
    // The prefix needs a run of its own, as the reader lays the run lengths end to end over the
    // text. Seven uncounted bytes would shift every later attribute.
    if (PutRun(h, 0, 7, false) != 0) return -2;
    count = 7;
  }
  for (int32_t i = 0; i < n;) {
    const uint8_t c = t[i];
    int32_t len = 1;
    bool ruledRun = false;
    int16_t base = -12;
    if (c == 0xFE || c == 0x1D) {
      len = 2;
      base = c == 0xFE ? -3 : -6;
      if (c == 0xFE && i + 1 < n) {
        // The letter after 0xFE says what the code does: A and H mark the line as ended, and B is
        // a page break that concerns the next line as well.
        if (t[i + 1] == 'A' || t[i + 1] == 'H') ended = true;
        if (t[i + 1] == 'B') pageState_ = 1;
      }
    } else if (c == 0xFD) {
      len = 2;
      ruledRun = true;
      base = -9;
    } else if (c == 0x12 && f_.id != kIchiJsw) {
      len = 3;
      base = -9;
      if (i + 1 < n && (t[i + 1] & 0x20)) dbl = true;
    } else if (cp932::IsLead(c)) {
      len = 2;
      base = -14;
    }
    // A code or double-byte character cut off by the end of the line is written as far as it goes,
    // without reading past n.
    len = std::min(len, n - i);
    if (PutBytes(h, 0, t + i, len) != 0) return base;
    if (PutRun(h, a[i], len, ruledRun) != 0) return base == -12 ? -13 : base - 2;
    count += uint32_t(len);
    i += len;
  }
  if (!f_.lineRecords) return n;
  if (lineNumber != 1 && lpp != 0 && (lineNumber - 1) % lpp == 0) pageState_ = 2;
  uint8_t rec[22] = {};
  rec[0] = uint8_t(count);
  if (ended) rec[2] |= 0x01;
  if (ruled) rec[2] |= 0x05;
  // State 2 marks this line as the first of a page. State 1 marks it as holding the page break and
  // passes state 2 on, so the following line gets the 0x40.
  if (pageState_ == 2) {
    rec[2] |= 0x40;
    pageState_ = 0;
  } else if (pageState_ == 1) {
    rec[2] |= 0x02;
    pageState_ = 2;
  }
  if (ruled) rec[5] |= 0x10;
  if (dbl) rec[5] |= 0x01;
  rec[10] = 201;
  rec[12] = 135;
  Put16(rec + 20, cpl);
  int32_t len = 22;
  if (lineNumber != 1 && prevRuled_ == int(ruled) && prevDouble_ == int(dbl)) {
    rec[1] |= 0x80;
    len = 4;
  }
  prevRuled_ = ruled;
  prevDouble_ = dbl;
  if (PutBytes(h, 3, rec, len) != 0) return -1;
  ++records_;
  return n;
}

// Builds the format stream from the fixed template and then puts the document's values in. Finish
// calls it after the last run and record are in, because it stores the text's size and the record
// count.
void IchiDoc::FormatStream(std::vector<uint8_t>* out, const IchiDocInfo& info) const {
  // JBW and JAW share one byte between paper and direction: paper 4 in landscape gives 0x14. JSW
  // keeps them in two bytes.
  const uint8_t paper = uint8_t((info.paper & 0x0F) | (info.landscape ? 0x10 : 0));
  if (f_.id == kIchiJsw) {
    *out = JswStream();
    uint8_t* b = out->data();
    Put32(b + 6, st_[0].bytes);
    b[38] = uint8_t(info.paper);
    b[40] = uint8_t(info.landscape);
    Put16(b + 42, info.height);
    Put16(b + 44, info.width);
    for (int k = 0; k < 4; ++k) Put16(b + 52 + 2 * k, info.margins[k]);
    Put16(b + 60, info.charsPerLine);
    Put16(b + 62, info.linesPerPage);
    b[80] = uint8_t(info.vertical);
    return;
  }
  const bool jaw = f_.id == kIchiJaw;
  *out = RecordStream(jaw ? JawRecords() : JbwRecords(), f_.formatSize, jaw);
  uint8_t* b = out->data();
  Put32(b + 10, st_[0].bytes);
  Put16(b + 20, uint16_t(records_ - 1));
  // The data of record 0x3061: 796 + 6 in JBW and 78 + 6 in JAW. Characters and lines further down
  // lie in 0x3062, at its data offsets 0 and 12.
  const int p = jaw ? 84 : 802;
  b[p] = paper;
  Put16(b + p + 2, info.height);
  Put16(b + p + 4, info.width);
  std::memset(b + p + 6, 0, 8);
  Put16(b + (jaw ? 106 : 824), info.charsPerLine);
  Put16(b + (jaw ? 118 : 836), info.linesPerPage);
}

// Writes the first section into the header at 0x100 and the others into their own blocks. Create
// calls it for an empty document, and Finish again once all chains are known.
int16_t IchiDoc::WriteTable(CBufFile** h) {
  const bool wide = f_.entryBytes == 4;
  auto word = [&](uint8_t* p, uint32_t v) {
    if (wide) Put32(p, v);
    else Put16(p, v == kEnd ? 0xFFFF : v);
  };
  // A section is eight head words and then one entry for each block: first and last block covered,
  // next and previous section, and four words of end marks. JBW's first section takes 8 * 4 + 56 *
  // 4 = 256 bytes.
  auto section = [&](uint8_t* p, int32_t first, int32_t count, uint32_t nextSec, uint32_t prevSec,
                     uint16_t w7) {
    const int wb = f_.entryBytes;
    word(p, uint32_t(first));
    word(p + wb, uint32_t(first + count - 1));
    word(p + 2 * wb, nextSec);
    word(p + 3 * wb, prevSec);
    for (int k = 4; k < 8; ++k) word(p + k * wb, kEnd);
    // Overwrites two bytes of the last head word; zero leaves the end mark in place.
    if (w7) Put16(p + 7 * wb, w7);
    for (int32_t k = 0; k < count; ++k) {
      const size_t b = size_t(first + k);
      word(p + 8 * wb + k * wb, b < next_.size() ? next_[b] : 0);
    }
  };
  std::vector<uint8_t> s0(size_t(f_.sec0Bytes), 0);
  section(s0.data(), 1, f_.sec0Entries, sections_.empty() ? kEnd : uint32_t(sections_[0]), kEnd,
          f_.sec0Word7);
  if (f_.id == kIchiJbw) s0[0x1F] = 0;  // head word [7] reads 0x00FFFFFF
  if (DocFileWriteAt(h, 0x100, s0.data(), f_.sec0Bytes) != f_.sec0Bytes) return -1;
  for (size_t k = 0; k < sections_.size(); ++k) {
    const int32_t s = sections_[k];
    std::vector<uint8_t> b(size_t(f_.block * f_.secBlocks), 0);
    section(b.data(), s + f_.secBlocks, f_.secEntries,
            k + 1 < sections_.size() ? uint32_t(sections_[k + 1]) : kEnd,
            k == 0 ? 0 : uint32_t(sections_[k - 1]), 0);
    const int32_t at = 2048 + f_.block * (s - 1);
    if (DocFileWriteAt(h, at, b.data(), int32_t(b.size())) != int32_t(b.size())) return -1;
  }
  return 0;
}

// Completes the file, and the order matters. Pending runs and closing records may still allocate
// blocks, so the table comes after them. The size words come last, since flushing a first block
// writes zeros in their place.
int16_t IchiDoc::Finish(CBufFile** h, const IchiDocInfo& info) {
  if (pendLen_ != 0 && AppendRun(h) != 0) return -1;
  if (f_.lineRecords && records_ > 0) {
    // Two closing records end the line records, the first with a 1 in byte 6 and the line width,
    // the second with both cleared. They are included in the record count.
    uint8_t r[22] = {};
    r[6] = 1, r[10] = 201, r[12] = 135;
    Put16(r + 20, info.charsPerLine);
    if (PutBytes(h, 3, r, 22) != 0) return -1;
    r[6] = 0;
    Put16(r + 20, 0);
    if (PutBytes(h, 3, r, 22) != 0) return -1;
    records_ = uint16_t(records_ + 2);
  }
  // Every stream's last block is written, an empty one too: a reader finds its size there.
  for (int k = 0; k < f_.streams - 1; ++k)
    if (FlushBlock(h, k) != 0) return -1;
  std::vector<uint8_t> fmt;
  FormatStream(&fmt, info);
  for (int k = 0; k < f_.formatBlocks; ++k) {
    const int32_t from = k * f_.block;
    // The last piece is shorter: for JBW, 1843 - 3 * 512 = 307 bytes. WriteBlock fills up the rest
    // with zeros.
    const int32_t n = std::min<int32_t>(f_.block, int32_t(fmt.size()) - from);
    if (WriteBlock(h, f_.formatFirst + k, fmt.data() + from, n, 2) != 0) return -1;
  }
  if (WriteTable(h) != 0) return -1;
  uint8_t dir[1024];
  const int32_t dirLen = f_.id == kIchiJsw ? 1024 : 512;
  // Read back so that the kinds and other bytes from Header survive when the sizes are put in.
  if (DocFileReadAt(h, f_.dirAt, dir, dirLen) != dirLen) return -1;
  const int head = f_.sizeWords ? 4 : 0;
  uint32_t sizes[5] = {st_[0].bytes + head, st_[1].bytes + head, st_[2].bytes + head,
                       st_[3].bytes + 6, uint32_t(f_.formatSize)};
  // JSW has three streams, so its third directory entry is the format and not the run lengths.
  if (f_.id == kIchiJsw) sizes[2] = uint32_t(f_.formatSize);
  for (int k = 0; k < f_.streams; ++k) {
    uint8_t* e = dir + 64 * k;
    if (f_.entryBytes == 4) {
      Put32(e + 8, uint32_t(k + 1));
      Put32(e + 16, sizes[k]);
    } else {
      Put16(e + 8, uint32_t(k + 1));
      if (f_.id != kIchiJsw) Put16(e + 10, 0);
      Put32(e + 12, sizes[k]);
    }
  }
  if (DocFileWriteAt(h, f_.dirAt, dir, dirLen) != dirLen) return -1;
  if (!f_.sizeWords) return 0;
  // Written straight into the file over each stream's first block, which is block k + 1. This
  // works because the formats with size words are not scrambled.
  for (int k = 0; k < f_.streams - 1; ++k) {
    uint8_t w[6];
    Put32(w, sizes[k]);
    Put16(w + 4, records_);
    // The line records carry their count right behind the size.
    const int32_t n = k == 3 ? 6 : 4;
    if (DocFileWriteAt(h, 2048 + f_.block * k, w, n) != n) return -1;
  }
  return 0;
}

// ---- Reader ----

namespace {
// Whether the last read of the file failed (not a file too short for it).
bool ReadFailed(CBufFile** h) { return *h && (*h)->m_dwLastError == BF_ERR_PAGELOAD; }
}  // namespace

// Returns -1 when the 2048 bytes cannot be had and -2 when the signature does not match. The
// version is not looked at here.
int16_t IchiDoc::ReadHeader(CBufFile** h, IchiDocInfo* info) {
  uint8_t hdr[2048];
  if (DocFileReadAt(h, 0, hdr, 2048) != 2048) return -1;
  if (std::memcmp(hdr, "DOC", 3) != 0) return -2;
  std::memcpy(info->title, hdr + 0x40, 60);
  return 0;
}

// Gathers the entries of all table sections into next_, which ReadChain then follows. The first
// section lies in the header, and each names the next in its third word.
int16_t IchiDoc::LoadTable(CBufFile** h) {
  next_.assign(1, 0);
  const bool wide = f_.entryBytes == 4;
  const int wb = f_.entryBytes;
  auto val = [&](const uint8_t* p) -> uint32_t {
    if (wide) return Le32(p);
    const uint16_t v = Le16(p);
    return v == 0xFFFF ? kEnd : v;
  };
  auto take = [&](const uint8_t* p, int32_t first, int count) {
    // Entries outside the possible block numbers are ignored, so a damaged section cannot make
    // next_ grow without limit.
    if (first < 1 || first > kMaxBlocks) return;
    const int32_t last = std::min<int32_t>(first + count - 1, kMaxBlocks);
    if (int32_t(next_.size()) <= last) next_.resize(size_t(last) + 1, 0);
    for (int32_t b = first; b <= last; ++b) next_[size_t(b)] = val(p + 8 * wb + (b - first) * wb);
  };
  std::vector<uint8_t> s(size_t(f_.sec0Bytes));
  if (DocFileReadAt(h, 0x100, s.data(), f_.sec0Bytes) != f_.sec0Bytes) return -1;
  take(s.data(), 1, f_.sec0Entries);
  uint32_t sec = val(s.data() + 2 * wb);
  std::vector<uint32_t> seen;
  const int32_t secLen = f_.block * f_.secBlocks;
  std::vector<uint8_t> b(static_cast<size_t>(secLen));
  // Further sections, each once, as long as the file holds them.
  while (sec != kEnd && sec >= 1 && sec <= uint32_t(kMaxBlocks) &&
         std::find(seen.begin(), seen.end(), sec) == seen.end() && seen.size() < 300) {
    seen.push_back(sec);
    if (DocFileReadAt(h, 2048 + f_.block * int32_t(sec - 1), b.data(), secLen) != secLen) {
      if (ReadFailed(h)) return -1;  // the file holds the section, but it cannot be read
      break;
    }
    // The range covered follows from the section's own block number; the first and last block in
    // its head are not consulted.
    take(b.data(), int32_t(sec) + f_.secBlocks, f_.secEntries);
    sec = val(b.data() + 2 * wb);
  }
  return 0;
}

// Follows a chain and gathers up to size bytes. A chain that ends early still returns 0 with what
// it gave. -1 means nothing was read though something was expected, and kChainReadFailed that the
// file could not be read.
int16_t IchiDoc::ReadChain(CBufFile** h, int32_t first, uint32_t size, int mode,
                           std::vector<uint8_t>* out) {
  out->clear();
  // Marks the blocks already visited, so a chain that loops back on itself ends there.
  std::vector<uint8_t> seen(size_t(kMaxBlocks) + 1, 0);
  std::vector<uint8_t> b(size_t(f_.block));
  int32_t cur = first;
  while (out->size() < size && cur >= 1 && cur <= kMaxBlocks && !seen[size_t(cur)]) {
    seen[size_t(cur)] = 1;
    if (DocFileReadAt(h, 2048 + f_.block * (cur - 1), b.data(), f_.block) != f_.block) {
      if (ReadFailed(h)) {
        out->clear();
        return kChainReadFailed;
      }
      break;
    }
    if (f_.scrambled) IchiScramble(b.data(), f_.block, params_[mode], mode);
    const size_t n = std::min<size_t>(size_t(f_.block), size - out->size());
    out->insert(out->end(), b.begin(), b.begin() + long(n));
    // A block the table does not cover counts as free, which ends the chain.
    const uint32_t nx = size_t(cur) < next_.size() ? next_[size_t(cur)] : 0;
    if (nx == kEnd || nx < 1) break;
    cur = int32_t(nx);
  }
  return out->empty() && size > 0 ? -1 : 0;
}

// Loads the table, finds the streams and reads them into memory, leaving one attribute word for
// each byte of text. GetLine works from text_ and words_ alone, so this must have succeeded first.
int16_t IchiDoc::OpenStreams(CBufFile** h) {
  text_.clear();
  words_.clear();
  pos_ = 0;
  if (LoadTable(h) != 0) return -1;
  uint8_t dir[1024];
  const int32_t dirLen = f_.id == kIchiJsw ? 1024 : 512;
  if (DocFileReadAt(h, f_.dirAt, dir, dirLen) != dirLen) return -1;
  // Stream order here: text, attribute words (runs), run lengths, line records, format.
  int idx[5] = {-1, -1, -1, -1, -1};
  if (f_.id == kIchiJsw) {
    for (int k = 0; k < 3; ++k) {
      const uint8_t* e = dir + 64 * k;
      firstBlock_[k] = k + 1;
      sizes_[k] = Le32(e + 12);
      uint16_t p = 0;
      // The scrambling parameter is the sum of these six bytes of the entry, taken separately for
      // each stream.
      for (int i = 54; i < 60; ++i) p = uint16_t(p + e[i]);
      params_[k] = p;
    }
    idx[0] = 0, idx[1] = 1, idx[4] = 2;
    // The format is JSW's third stream, but the code below looks for it in slot 4 for all formats.
    firstBlock_[4] = 3;
    sizes_[4] = sizes_[2];
  } else {
    for (int k = 0; k < 8 && dir[64 * k] != 0xFF; ++k) {
      const uint8_t* e = dir + 64 * k;
      const uint16_t kind = Le16(e + 2);
      // Goes by kind and not by place, so the entries may stand in another order. Unknown kinds
      // are passed over, while a missing one fails the opening below.
      const int slot = kind == 2 ? 0 : kind == 3 ? 1 : kind == 15 ? 2 : kind == 14 ? 3 : kind == 0 ? 4 : -1;
      if (slot < 0) continue;
      idx[slot] = k;
      firstBlock_[slot] = f_.entryBytes == 4 ? int32_t(std::min<uint32_t>(Le32(e + 8), kMaxBlocks))
                                             : Le16(e + 8);
      sizes_[slot] = Le32(e + (f_.entryBytes == 4 ? 16 : 12));
    }
    for (int k = 0; k < 5; ++k)
      if (idx[k] < 0) return -1;
  }
  // No stream is longer than the blocks a file can have.
  const uint32_t cap = uint32_t(kMaxBlocks) * uint32_t(f_.block);
  for (uint32_t& s : sizes_) s = std::min(s, cap);
  const int16_t text = ReadChain(h, firstBlock_[0], sizes_[0], 0, &text_);
  if (text == kChainReadFailed || (text != 0 && sizes_[0] > 0)) return -1;
  if (ReadChain(h, firstBlock_[4], uint32_t(f_.block * f_.formatBlocks), 2, &format_) != 0)
    return -1;
  const size_t head = f_.sizeWords ? 4 : 0;
  if (f_.sizeWords) {
    // The size word must agree with the directory. It is then removed, so that offset 0 of text_
    // is the byte where the first run begins.
    if (text_.size() < 4 || Le32(text_.data()) != sizes_[0]) return -1;
    text_.erase(text_.begin(), text_.begin() + 4);
  }
  textSize_ = uint32_t(text_.size());
  words_.assign(text_.size(), 0);
  std::vector<uint8_t> a, l;
  // Attribute streams that are missing leave the text plain; one that cannot be read fails.
  const int16_t runs = ReadChain(h, firstBlock_[1], sizes_[1], 1, &a);
  if (runs == kChainReadFailed) return -1;
  if (runs != 0 && sizes_[1] > 0) a.clear();
  if (f_.id != kIchiJsw) {
    const int16_t lengths = ReadChain(h, firstBlock_[2], sizes_[2], 1, &l);
    if (lengths == kChainReadFailed) return -1;
    if (lengths != 0) l.clear();
  }
  size_t at = 0;
  auto cover = [&](const uint8_t* w, uint32_t n) {
    // Runs flagged in byte 3 bit 0x80 are plain text.
    const uint32_t word = (w[3] & 0x80) ? 0 : Le32(w);
    // A run that reaches past the text is cut off. Text that no run reaches keeps the zero word,
    // which is plain.
    const size_t end = std::min(text_.size(), at + size_t(n));
    for (size_t i = at; i < end; ++i) words_[i] = word;
    // A short dot-leader run: its trailing half-width middle dots are blanks.
    if (n < 512 && (w[1] & 0x04) && word) {
      size_t i = at, dots = end;
      while (i < end) {
        // Double-byte characters are stepped over whole, so a trail byte of 0xA5 is not taken for
        // a middle dot. dots holds the start of the dots at the run's end, and any other character
        // resets it to the end.
        if (cp932::IsLead(text_[i]) && i + 1 < end) {
          i += 2;
          dots = end;
        } else {
          if (text_[i] == 0xA5) {
            if (dots == end) dots = i;
          } else {
            dots = end;
          }
          ++i;
        }
      }
      for (size_t k = dots; k < end; ++k) text_[k] = ' ';
    }
    at = end;
  };
  if (f_.id == kIchiJsw) {
    for (size_t i = 0; i + 6 <= a.size() && at < text_.size(); i += 6) cover(&a[i], Le16(&a[i + 4]));
  } else {
    // Starts behind the size words in both streams and stops with the shorter one, since a word
    // without its length cannot be placed.
    for (size_t i = head; i + 4 <= a.size() && i + 4 <= l.size() && at < text_.size(); i += 4)
      cover(&a[i], Le32(&l[i]));
  }
  return 0;
}

int16_t IchiDoc::ReadFormat(IchiDocInfo* info) {
  const std::vector<uint8_t>& b = format_;
  // Fields past the end of the stream read as 0, so a short format needs no further checks.
  auto u16 = [&](int32_t at) -> uint16_t {
    return at >= 0 && size_t(at) + 2 <= b.size() ? Le16(&b[size_t(at)]) : 0;
  };
  auto u8 = [&](int32_t at) -> uint8_t { return at >= 0 && size_t(at) < b.size() ? b[size_t(at)] : 0; };
  if (!f_.taggedFormat) {
    const uint8_t p = u8(f_.paperAt);
    if (f_.id == kIchiJsw) {
      info->paper = p;
      info->landscape = u8(40);
      for (int k = 0; k < 4; ++k) info->margins[k] = u16(f_.marginsAt + 2 * k);
    } else {
      info->paper = p & 0x0F;
      info->landscape = p & 0x10;
    }
    info->height = u16(f_.heightAt);
    info->width = u16(f_.widthAt);
    info->charsPerLine = u16(f_.cplAt);
    info->linesPerPage = u16(f_.lppAt);
    info->vertical = f_.id == kIchiJsw ? u8(f_.vertAt) : u16(f_.vertAt);
    info->tabWidth = u8(f_.tabAt);
    return 0;
  }
  if (b.size() < 4) return -1;
  // Trusting the stored size alone could run past the buffer, so the smaller of the two counts.
  // The buffer itself holds whole blocks and is usually longer than the stream.
  const size_t end = std::min<size_t>(b.size(), Le32(b.data()));
  for (size_t at = 4; at + 6 <= end;) {
    const uint16_t tag = Le16(&b[at]);
    const uint16_t len = Le16(&b[at + 2]);
    // A record holds at least its six header bytes. Stopping here also keeps a length of zero from
    // repeating the loop for good.
    if (len < 6) break;
    const int32_t d = int32_t(at + 6);
    if (tag == 0x3061) {
      info->paper = u8(d) & 0x0F;
      info->landscape = u8(d) & 0x10;
      info->width = u16(d + 4);
      info->height = u16(d + 2);
    } else if (tag == 0x3062) {
      info->charsPerLine = u16(d);
      info->linesPerPage = u16(d + 12);
      info->vertical = u16(d + 16);
    } else if (tag == 0x30C1) {
      // The same byte that CommonTail sets to 08.
      info->tabWidth = u8(d + 33);
    }
    at += len;
  }
  return 0;
}

uint16_t IchiDoc::Le16Safe(size_t i) const {
  const size_t n = text_.size();
  return uint16_t((i < n ? text_[i] : 0) | (i + 1 < n ? text_[i + 1] : 0) << 8);
}

uint8_t IchiDoc::AttrAt(size_t i, bool ruled) const {
  uint8_t w[4];
  // Puts the word back into the byte order in which it was loaded. Past the text the attribute is
  // plain.
  Put32(w, i < words_.size() ? words_[i] : 0);
  return IchiAttrFromWord(w, ruled);
}

// An embedded block: a text frame of types 4 and 5 shows its items over its blanks; items
// past the blanks and every other block are skipped.
void IchiDoc::Embedded(size_t i, std::vector<uint8_t>* text, std::vector<uint8_t>* attrs,
                       int32_t* cols) {
  const size_t n = text_.size();
  auto at = [&](size_t k) -> uint8_t { return k < n ? text_[k] : 0; };
  if (f_.id == kIchiJsw) {
    // JSW blocks are skipped without showing anything. The length is the difference of two stored
    // words, and the minimum of 10 makes sure the position moves on.
    const int32_t len = int32_t(Le16Safe(i + 2)) - int32_t(Le16Safe(i + 8));
    pos_ = i + size_t(std::max(len, 10));
    return;
  }
  const uint8_t type = at(i + 1), l1 = at(i + 2), l2 = at(i + 3);
  // At least the four header bytes are skipped, so a length of zero cannot hold GetLine in place.
  const size_t end = i + std::max<size_t>(l1, 4);
  pos_ = end;
  if ((type != 4 && type != 5) || l2 == 0) return;
  const size_t base = text->size();
  // The frame takes l2 columns whatever it holds. The items then overwrite these blanks, and cols
  // need not change again.
  for (int k = 0; k < l2; ++k) {
    text->push_back(' ');
    attrs->push_back(0);
  }
  *cols += l2;
  size_t p = i + 4;
  if (type == 4) {
    if (at(p) != 5) return;
    p += 10;
  } else {
    p += 22;
    p += 2 + Le16Safe(p) + 4;
  }
  const uint16_t count = Le16Safe(p);
  p += 8;
  size_t w = base;
  const size_t limit = base + l2;
  for (uint16_t k = 0; k < count && p < end; ++k) {
    const uint8_t c = at(p);
    uint8_t bytes[2];
    int len = 0;
    const uint8_t a = AttrAt(p, false);
    if (c == 0x1C) {
      if (at(p + 1) == 0x22) bytes[0] = ' ', len = 1;
      else bytes[0] = 0x81, bytes[1] = 0x40, len = 2;
      p += 3;
    } else if (c == 0x1D || c == 0xFE) {
      p += 2;  // the blanks hold the width: size switches stay out
    } else if (c == 0x12 || c == 0x11) {
      p += 3;
    } else if (cp932::IsLead(c)) {
      bytes[0] = c, bytes[1] = at(p + 1), len = 2;
      p += 2;
    } else {
      bytes[0] = c, len = 1;
      ++p;
    }
    // An item that no longer fits is dropped whole, so a double-byte character is not split. A
    // narrower one after it may still take the room.
    if (len && w + size_t(len) <= limit) {
      for (int b = 0; b < len; ++b) {
        (*text)[w] = bytes[b];
        (*attrs)[w++] = a;
      }
    }
  }
}

// Reads the next line from pos_ until the width is filled or a line code ends it, with one
// attribute byte for each text byte. It returns the number of bytes, which is 0 at the end of the
// text. ruled tells that the line holds ruled pieces.
int32_t IchiDoc::GetLine(const IchiDocInfo& info, std::vector<uint8_t>* text,
                         std::vector<uint8_t>* attrs, int32_t width, int* kind, bool* ruled) {
  const bool jsw = f_.id == kIchiJsw;
  text->clear();
  attrs->clear();
  *kind = 0;
  *ruled = false;
  uint8_t store1f[7] = {};
  bool ended = false, fEnd = false, dblLine = false;
  int32_t cols = 0;
  const std::vector<uint8_t>& t = text_;
  const size_t n = t.size();
  auto at = [&](size_t i) -> uint8_t { return i < n ? t[i] : 0; };
  auto attrOf = [&](size_t i, bool r) { return AttrAt(i, r); };
  auto put = [&](uint8_t b, uint8_t a) {
    text->push_back(b);
    attrs->push_back(a);
  };
  auto full = [&](uint8_t a) {
    put(0x81, a);
    put(0x40, a);
    cols += 2;
  };
  // Turns the two bytes behind 0x12 into the flags of a 0x1D switch: 0x02 widens and 0x08 makes
  // the line double, so 22 00 gives both, 0x0A. 0x05 asks for half width. Unlisted pairs give no
  // switch.
  auto sizeFlags = [&](uint8_t a, uint8_t b) -> uint8_t {
    if (a == 0x02 && b == 0) return 0x02;
    if (a == 0x20 && b == 0) return 0x08;
    if (a == 0x22 && b == 0) return 0x0A;
    if (a == 0x11 && b == 0) return 0x05;
    if (a == 0x00 && b == 0x02) return 0x20;
    if (a == 0x11 && b == 0x01) return 0x15;
    return 0;
  };
  // A size switch and the character it applies to.
  auto sized = [&](uint8_t flags, uint8_t a) {
    const uint8_t c = at(pos_);
    // With no printable character next, the switch is dropped and the position stays, so the main
    // loop handles what follows.
    if (pos_ >= n || c < 0x20 || c == 0xFE || c == 0xFD) return;
    const bool two = cp932::IsLead(c) && pos_ + 1 < n;
    uint16_t lead = c, trail = two ? at(pos_ + 1) : 0;
    const uint8_t ca = attrOf(pos_, false);
    pos_ += two ? 2 : 1;
    if (flags == 0x05) {
      // Half width is shown by converting the character and not by a switch. If no trail byte
      // remains, the result takes one column.
      if (two) DocZenToHan(&lead, &trail);
      put(uint8_t(lead), ca);
      ++cols;
      if (trail) {
        put(uint8_t(trail), ca);
        ++cols;
      }
      return;
    }
    flags &= uint8_t(~0x20);
    // Single-byte characters do not take the widening or the double height, so the switch may
    // vanish altogether.
    if (!two) flags &= uint8_t(~0x0A);
    // The two extra columns of a widened character: with its own two below it takes four. The
    // switch bytes themselves take none.
    if (flags & 0x02) cols += 2;
    if (flags & 0x08) dblLine = true;
    if (flags) {
      put(0x1D, a);
      put(flags, a);
    }
    put(uint8_t(lead), ca);
    ++cols;
    if (two) {
      put(uint8_t(trail), ca);
      ++cols;
    }
  };
  auto lineCode = [&](uint8_t c) {
    // The position is already past the code, so the attribute is that of its letter.
    const uint8_t a = attrOf(pos_ - 1, false);
    if (jsw) {
      if (c == 'A' || c == 'C' || c == 'H' || c == 'J' || c == 'K' || c == 'I') {
        put(0x0A, 0);
        ended = true;
        fEnd = c == 'I';
      } else if (c == 'B') {
        put(0x0C, 0);
        ended = true;
      } else if (c == 'P') {
        full(a);
      }
      return;
    }
    // Within a ruled line the other letters are ignored, and the line goes on until E, F or the
    // width ends it.
    if (*ruled && c != 'E' && c != 'F') return;
    if (c == 'A' || c == 'C' || c == 'E' || c == 'J' || c == 'K' || c == 'F') {
      put(0x0A, 0);
      ended = true;
      fEnd = c == 'F';
    } else if (c == 'B') {
      put(0x0C, 0);
      ended = true;
    } else if (c == 'P') {
      full(a);
    }
  };
  // The width is tested before an item and not after it, so a double-byte character at column 79
  // of 80 leaves cols at 81.
  while (cols < width && !ended && pos_ < n) {
    const size_t i = pos_;
    const uint8_t c = t[i];
    const uint8_t a = attrOf(i, false);
    if (c == 0xFD && i + 1 < n) {
      const uint8_t s = t[i + 1];
      pos_ += 2;
      // Bit 0x20 stands for a single half-width blank and does not make the line a ruled one.
      if (s & 0x20) {
        put(' ', 0);
        ++cols;
      } else {
        const uint16_t ch = IchiShapeChar(s & 0x0F);
        // The same word is read here as arm styles instead of flags. A blank piece has no arms, so
        // its word is not used.
        const uint8_t arms = (s & 0x0F) ? attrOf(i, true) : 0;
        put(uint8_t(ch >> 8), arms);
        put(uint8_t(ch), arms);
        cols += 2;
        *ruled = true;
      }
    } else if (c == 0x09) {
      ++pos_;
      // JSW follows a tab with 0x06 bytes, one for each column it fills. Those past the width are
      // skipped as well, or they would turn up on the next line.
      if (jsw && at(pos_) == 0x06) {
        while (pos_ < n && t[pos_] == 0x06 && cols < width) {
          put(' ', 0);
          ++cols;
          ++pos_;
        }
        while (pos_ < n && t[pos_] == 0x06) ++pos_;
      } else if (info.tabWidth) {
        // Up to the next stop, never past the width.
        int32_t to = (cols / info.tabWidth + 1) * info.tabWidth;
        to = std::min(to, width);
        // From column 10 with tabs of 8 the stop is (10 / 8 + 1) * 8 = 16, which gives six blanks.
        while (cols < to) {
          put(' ', a);
          ++cols;
        }
      }
    } else if (c == 0x1C) {
      pos_ += 3;
      if (at(i + 1) == 0x22) {
        put(' ', a);
        ++cols;
      } else {
        full(a);
      }
    } else if (c == 0x1D && i + 1 < n) {
      pos_ += 2;
      sized(t[i + 1], a);
    } else if (c == 0x12 && !jsw) {
      pos_ += 3;
      sized(sizeFlags(at(i + 1), at(i + 2)), a);
    } else if (c == 0x11 && !jsw) {
      pos_ += 3;
    } else if (c == 0x1F) {
      const uint16_t len = std::max<uint16_t>(Le16Safe(i + 2), 4);
      // Keeps the head of the latest 0x1F block, which is compared when the line has ended.
      for (int k = 0; k < 7; ++k) store1f[k] = at(i + size_t(k));
      pos_ = i + len;
    } else if (c == 0x1E) {
      Embedded(i, text, attrs, &cols);
    } else if (c == 0xFE && i + 1 < n) {
      pos_ += 2;
      lineCode(t[i + 1]);
    } else if (cp932::IsLead(c) && i + 1 < n) {
      pos_ += 2;
      put(c, a);
      put(t[i + 1], a);
      cols += 2;
    } else {
      ++pos_;
      put(c, a);
      ++cols;
    }
  }
  // The width was reached just before a line code. Taking the code now keeps it from giving the
  // next call an empty line.
  if (!ended && pos_ + 1 < n && t[pos_] == 0xFE) {
    pos_ += 2;
    lineCode(t[pos_ - 1]);
  }
  // These differ from the prefixes PutLine writes, in byte 4 for JBW and JAW and in byte 6 for
  // JSW, so a ruled line of our own is not reported as kind 1.
  static const uint8_t kSkipJbw[6] = {0x1F, 0x00, 0x07, 0x00, 0x00, 0x01};
  static const uint8_t kSkipJsw[7] = {0x1F, 0x00, 0x07, 0x00, 0x00, 0x01, 0x02};
  if (fEnd && (jsw ? std::memcmp(store1f, kSkipJsw, 7) == 0 : std::memcmp(store1f, kSkipJbw, 6) == 0))
    *kind = 1;
  else if (dblLine)
    *kind = 2;
  return int32_t(text->size());
}
