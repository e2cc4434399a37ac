#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/biff/sst.h"

namespace {

struct Rec {
  uint16_t type;
  std::vector<uint8_t> data;
};

std::vector<Rec> WriteAll(SstTable& t) {
  std::vector<Rec> out;
  uint16_t type = 0, len = 0;
  int more = 0;
  do {
    more = t.NextRecord(more, &type, &len);
    out.push_back({type, std::vector<uint8_t>(t.Record(), t.Record() + len)});
    if (out.size() > 1000) break;  // a writer that never ends
  } while (more);
  return out;
}

SstReader ReadAll(const std::vector<Rec>& recs) {
  SstReader r;
  for (const auto& rec : recs) r.Feed(rec.data.data(), static_cast<uint32_t>(rec.data.size()));
  return r;
}

std::string Text(const SstReader& r, uint32_t i) {
  std::vector<char> buf(r.GetText(i, nullptr) + 1);
  r.GetText(i, buf.data());
  return buf.data();
}

const uint8_t kPhonetic[16] = {0x01, 0x00, 0x0C, 0x00, 0x05, 0x00, 0x35, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(SstTable, RepeatsShareAnIndexAndKanjiIsStoredAsUtf16) {
  SstTable t;
  EXPECT_EQ(t.Add("ABC"), 0);
  EXPECT_EQ(t.Add("漢字"), 1);
  EXPECT_EQ(t.Add("ABC"), 0);
  EXPECT_EQ(t.Add(""), -1);
  EXPECT_EQ(t.Add(nullptr), -1);
  EXPECT_EQ(t.Find("漢字"), 1);
  EXPECT_EQ(t.Find("AB"), -1);
  auto recs = WriteAll(t);
  ASSERT_EQ(recs.size(), 1u);
  ASSERT_EQ(recs[0].type, 0x00FC);
  std::vector<uint8_t> want = {3, 0, 0, 0, 2, 0, 0, 0,            // references, unique
                               3, 0, 0x04, 16, 0, 0, 0, 'A', 'B', 'C'};
  want.insert(want.end(), kPhonetic, kPhonetic + 16);
  std::vector<uint8_t> kanji = {2, 0, 0x05, 16, 0, 0, 0, 0x22, 0x6F, 0x57, 0x5B};  // U+6F22 U+5B57
  want.insert(want.end(), kanji.begin(), kanji.end());
  want.insert(want.end(), kPhonetic, kPhonetic + 16);
  EXPECT_EQ(recs[0].data, want);
  SstReader r = ReadAll(recs);
  EXPECT_EQ(Text(r, 0), "ABC");
  EXPECT_EQ(Text(r, 1), "漢字");
  EXPECT_EQ(r.GetTrailing(1, nullptr), 16);
}

TEST(SstTable, HalfWidthKatakanaIsUtf16) {
  SstTable t;
  t.Add("\xB6\xC5");  // ｶﾅ
  auto recs = WriteAll(t);
  ASSERT_GE(recs[0].data.size(), 11u);
  EXPECT_EQ(recs[0].data[10], 0x05);
  EXPECT_EQ(recs[0].data[15], 0x76);  // U+FF76
  EXPECT_EQ(recs[0].data[16], 0xFF);
}

TEST(SstTable, HundredByteTextsFillRecordsOf66) {
  SstTable t;
  for (int i = 0; i < 200; ++i) {
    char text[101];
    std::snprintf(text, sizeof text, "%03d%097d", i, 0);
    t.Add(text);
  }
  auto recs = WriteAll(t);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].type, 0x00FC);
  EXPECT_EQ(recs[0].data.size(), 8u + 66 * 123);
  EXPECT_EQ(recs[1].type, 0x003C);
  EXPECT_EQ(recs[1].data.size(), 66u * 123);
  EXPECT_EQ(recs[3].data.size(), 2u * 123);
  SstReader r = ReadAll(recs);
  EXPECT_EQ(r.Count(), 200u);
  EXPECT_EQ(Text(r, 199).substr(0, 3), "199");
}

// Texts longer than a record are split with a fresh option byte in each CONTINUE record
// (they used to be moved on to the next record for ever).
TEST(SstTable, TextsLongerThanARecordAreSplit) {
  std::string kanji;
  for (int i = 0; i < 10000; ++i) kanji += "漢";
  struct Case {
    const char* what;
    std::string text;
    int before;  // 100-byte texts ahead of it, so it starts part-way into a CONTINUE record
  } cases[] = {
      {"8-bit, 9000 bytes", std::string(9000, 'x'), 1},
      {"8-bit, exactly one record", std::string(8172, 'y'), 1},
      {"8-bit, one byte more", std::string(8173, 'y'), 1},
      {"UTF-16, 20000 bytes", kanji, 1},
      {"UTF-16 after 80 texts", kanji, 80},
      {"8-bit after 131 texts", std::string(30000, 'z'), 131},
  };
  for (const auto& c : cases) {
    SstTable t;
    for (int i = 0; i < c.before; ++i) t.Add((std::to_string(i) + std::string(97, '-')).c_str());
    t.Add(c.text.c_str());
    t.Add("after");
    auto recs = WriteAll(t);
    ASSERT_LT(recs.size(), 12u) << c.what;
    for (const auto& rec : recs) EXPECT_LE(rec.data.size(), SstTable::kRecordSize) << c.what;
    SstReader r = ReadAll(recs);
    ASSERT_EQ(r.Count(), static_cast<uint32_t>(c.before + 2)) << c.what;
    EXPECT_EQ(Text(r, 0).substr(0, 1), "0") << c.what;
    EXPECT_EQ(Text(r, c.before), c.text) << c.what;
    EXPECT_EQ(Text(r, c.before + 1), "after") << c.what;
  }
}

// The one-pass length and hash of a cell's text equal the hash of its bytes before the first
// NUL, at every length and NUL place around the 8-byte steps; equal texts are found again
// and different ones are not, through the table's growth.
TEST(SstTable, NulScanHashIsThePlainHashOfTheBytesBeforeIt) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += static_cast<char>(i % 3 ? 'a' + i : 0x81 + i);
  for (size_t max = 0; max <= text.size(); ++max) {
    for (size_t nul = 0; nul <= max; ++nul) {
      std::string t = text.substr(0, max);
      if (nul < max) t[nul] = '\0';
      size_t n = 99;
      const uint32_t h = SstTable::HashToNul(t.data(), max, &n);
      ASSERT_EQ(n, nul) << max << " " << nul;
      ASSERT_EQ(h, SstTable::HashOf(t.data(), n)) << max << " " << nul;
    }
  }
  SstTable t;
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(t.Add(("text" + std::to_string(i)).c_str()), i);
  for (int i = 0; i < 5000; i += 7) ASSERT_EQ(t.Add(("text" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(t.Find("text4999"), 4999);
  EXPECT_EQ(t.Find("text5000"), -1);
  EXPECT_EQ(t.UniqueCount(), 5000u);
  EXPECT_EQ(t.TotalCount(), 5000u + 715u);
}

TEST(SstReader, CharactersSplitAcrossAContinueRecord) {
  // "アイウ" in UTF-16: one character in the SST record, two in the CONTINUE record, which
  // starts with its option byte 1.
  std::vector<uint8_t> sst = {1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0x01, 0xA2, 0x30};
  std::vector<uint8_t> cont = {0x01, 0xA4, 0x30, 0xA6, 0x30};
  SstReader r;
  r.Feed(sst.data(), static_cast<uint32_t>(sst.size()));
  r.Feed(cont.data(), static_cast<uint32_t>(cont.size()));
  EXPECT_EQ(Text(r, 0), "アイウ");
  // The same with the rest in 8-bit form and a header split across the records.
  std::vector<uint8_t> sst2 = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0x00, 'a', 'b', 3};
  std::vector<uint8_t> cont2 = {0, 0x00, 'c', 'd', 'e'};
  SstReader r2;
  r2.Feed(sst2.data(), static_cast<uint32_t>(sst2.size()));
  r2.Feed(cont2.data(), static_cast<uint32_t>(cont2.size()));
  EXPECT_EQ(Text(r2, 0), "ab");
  EXPECT_EQ(Text(r2, 1), "cde");
}

TEST(SstReader, ControlCharactersAndLatin1) {
  std::vector<uint8_t> sst = {2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0x00, 'a', 0x09, 'b',
                              1, 0, 0x00, 0xE9};  // U+00E9 has no Shift-JIS code
  SstReader r;
  r.Feed(sst.data(), static_cast<uint32_t>(sst.size()));
  EXPECT_EQ(Text(r, 0), "a b");
  EXPECT_EQ(Text(r, 1), "?");
}

TEST(SstReader, CountsFromTheFileDoNotSizeAllocations) {
  // A unique count of 0xFFFFFFFF (count + 1 wraps) with two strings present.
  std::vector<uint8_t> sst = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 'a', 1, 0, 0, 'b'};
  SstReader r;
  r.Feed(sst.data(), static_cast<uint32_t>(sst.size()));
  EXPECT_EQ(r.Count(), 2u);
  EXPECT_EQ(Text(r, 1), "b");
  char buf[8] = "zz";
  EXPECT_EQ(r.GetText(5, buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(r.GetText(0xFFFFFFFFu, nullptr), 0);
  // A string that claims more characters and trailing bytes than exist.
  std::vector<uint8_t> bad = {1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0x0C, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'q'};
  SstReader r2;
  r2.Feed(bad.data(), static_cast<uint32_t>(bad.size()));
  EXPECT_EQ(Text(r2, 0), "q");
}

TEST(SstReader, TextLimitedNeverEndsOnALeadByte) {
  SstTable t;
  t.Add("a漢字");
  SstReader r = ReadAll(WriteAll(t));
  char buf[8];
  EXPECT_EQ(r.GetTextLimited(0, buf, 5), 3);  // "a" and one kanji; the second would end at 5
  EXPECT_EQ(std::string(buf), "a漢");
}

}  // namespace
