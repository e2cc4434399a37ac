// The CSV tokenizer and the writer's field quoting: lines split into fields and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/jobrun.h"
#include "engine/datafile/csv/csvtkn.h"

namespace {

struct Tok {
  int result;
  std::string text;
};

std::vector<Tok> Split(const std::string& line, int mode, int sepKind = 0) {
  xfm::JobRun::EndThreadRun();
  tkn_spa_set(int16_t(sepKind));
  csv_mod_set(int16_t(mode));
  std::vector<Tok> out;
  const char* f;
  int16_t n;
  int16_t r = tkn_get(line.c_str(), &f, &n);
  for (int guard = 0; guard < 100; ++guard) {
    out.push_back({r, f ? std::string(f, size_t(n)) : std::string("<null>")});
    if (r < 0) break;
    r = tkn_get(nullptr, &f, &n);
  }
  return out;
}

// The same through the one-pass splitter the converter uses.
std::vector<Tok> SplitOnce(const std::string& line, int mode, int sepKind = 0) {
  datafile::CsvSplitter sp;
  sp.Split(line.c_str(), int32_t(line.size()), mode, sepKind == 1 ? '\t' : ',');
  std::vector<Tok> out;
  for (const datafile::CsvSpan& s : sp.spans())
    out.push_back({s.kind, s.text ? std::string(s.text, size_t(s.length)) : std::string("<null>")});
  return out;
}

void ExpectSame(const std::vector<Tok>& a, const std::vector<Tok>& b, const std::string& line) {
  ASSERT_EQ(a.size(), b.size()) << testing::PrintToString(line);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].result, b[i].result) << testing::PrintToString(line) << " #" << i;
    EXPECT_EQ(a[i].text, b[i].text) << testing::PrintToString(line) << " #" << i;
  }
}

TEST(CsvTokenizer, SplitsLines) {
  struct Case {
    std::string line;
    int mode;
    std::vector<Tok> want;
  } cases[] = {
      {"a,,b", 1, {{0, "a"}, {0, ""}, {0, "b"}, {-2, "<null>"}}},
      {"a,", 1, {{0, "a"}, {-2, "<null>"}}},
      {"ab cd,ef", 1, {{0, "ab"}, {0, "ef"}, {-2, "<null>"}}},
      {"ab cd,ef", 2, {{0, "ab cd"}, {0, "ef"}, {-2, "<null>"}}},
      {"\"a,b\",c", 1, {{1, "a,b"}, {0, "c"}, {-2, "<null>"}}},
      // A doubled quote inside a quoted field is one quote byte.
      {"\"ab\"\"cd\",e", 1, {{1, "ab\"cd"}, {0, "e"}, {-2, "<null>"}}},
      {"\"\"\"\",x", 1, {{1, "\""}, {0, "x"}, {-2, "<null>"}}},
      {"x\"y,z\"", 1, {{1, "x\"y"}, {1, "z\""}, {-2, "<null>"}}},
      {"   ", 1, {{-3, "<null>"}}},
      {"   ", 2, {{0, "   "}, {-2, "<null>"}}},
      {"\x1A" "abc", 1, {{-2, "<null>"}}},
      // Full-width blank: ends a plain field, belongs to a quoted one.
      {"a\x81\x40" "b,c", 1, {{0, "a"}, {0, "c"}, {-2, "<null>"}}},
      {"\"a\x81\x40" "b\",c", 1, {{1, "a\x81\x40" "b"}, {0, "c"}, {-2, "<null>"}}},
      // A double-byte character whose second byte is the separator is not split.
      {"\x83\x2C" ",d", 1, {{0, "\x83\x2C"}, {0, "d"}, {-2, "<null>"}}},
      // Quoted fields may hold line breaks (a record read over several lines).
      {"\"l1\r\nl2\",z", 1, {{1, "l1\r\nl2"}, {0, "z"}, {-2, "<null>"}}},
      // In mode 2 a field starting with a quote is quoted as the writer makes it.
      {"\"a,\"\"b\",c", 2, {{1, "a,\"b"}, {0, "c"}, {-2, "<null>"}}},
  };
  for (const Case& c : cases) {
    auto got = Split(c.line, c.mode);
    ExpectSame(SplitOnce(c.line, c.mode), got, c.line);
    ASSERT_EQ(got.size(), c.want.size()) << c.line;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].result, c.want[i].result) << testing::PrintToString(c.line) << " #" << i;
      EXPECT_EQ(got[i].text, c.want[i].text) << c.line << " #" << i;
    }
  }
}

// Lines where the splitter's shortcuts (eight bytes at a time, a quote found at once) meet
// double-byte pairs, control bytes and the usable limit.
TEST(CsvTokenizer, SplitterAgreesWithTokenizer) {
  const std::string wide(40000, 'w');
  const std::string cases[] = {
      "",
      "\"0123456789\x81\x22" "abcdef\",x",     // a pair's second byte is a quote
      "\"abcdefghij\x81\",\"k\",y",         // a lead byte in front of the closing quote
      "\"abcdefghijklmnop\"\"qrstuvwxyz\",\"\x82\xA0\"\"\",z",
      "\"unterminated field of some length",
      "\"unterminated, ending in a lead byte\x81",
      "abcdefgh\x01ijklmnop,q",               // a control byte ends the usable line
      "\"abcdefgh\r\nijkl\",m\rn,o",          // line breaks only inside quotes
      "a\tb\tc\td\te\tf\tg\th\ti\tj",
      "  \x81\x40 \"q\"  ,\x86\x40x, \"a\"b\"c\",d\x81",
      "\"" + wide + "\",b",                     // beyond the usable limit
      wide + ",b",
  };
  for (const std::string& line : cases)
    for (int mode = 1; mode <= 2; ++mode)
      for (int sep = 0; sep <= 1; ++sep) ExpectSame(SplitOnce(line, mode, sep), Split(line, mode, sep), line);
}

TEST(CsvTokenizer, EmptyLineHasNoFieldsOfTheLineBefore) {
  xfm::JobRun::EndThreadRun();
  const char* f;
  int16_t n;
  ASSERT_EQ(tkn_get("a,b,c", &f, &n), 0);  // the caller takes only "a"
  EXPECT_EQ(tkn_get("", &f, &n), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tkn_get(nullptr, &f, &n), -2);
}

TEST(CsvTokenizer, TabSeparator) {
  auto got = Split("a,b\tc", 1, 1);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "a,b");
  EXPECT_EQ(got[1].text, "c");
}

TEST(CsvEdit, CutsTrailingEmptyFields) {
  struct Case {
    int mode;
    std::string line;
    int want;
  } cases[] = {
      {1, "a,\"\",\"\"", 1}, {2, "a,,", 1}, {2, "a,,b", 4}, {1, "a,\"\",b", 6},
      // Separators and doubled quotes inside quoted fields are not field ends.
      {1, "a,\"\"\"\"", 6}, {1, "a,\"x,\"\"\"", 8}, {1, "\"x,\",\"\"", 4}, {2, "abc", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(csvedit(int16_t(c.mode), c.line.c_str(), int16_t(c.line.size()), ','), c.want)
        << c.line;
}

// Whatever a field holds, the written form reads back as the same bytes.
TEST(CsvWriter, FieldsReadBackAsWritten) {
  const std::vector<std::string> fields = {
      "plain", "a,b", "q\"t", "\"", "", "in ner", "  lead", "tail  ", "l1\r\nl2",
      "\x88\x9f\x81\x40\x89\x46", "\x81\x40x", "\x83\x2C", "tab\there"};
  for (int mode : {1, 2}) {
    for (bool quote : {false, true}) {
      std::string line;
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        char buf[64];
        line.append(buf, size_t(datafile::CsvPutField(buf, fields[i].data(),
                                                      int(fields[i].size()), quote, mode, ',')));
      }
      auto got = Split(line, mode);
      ASSERT_EQ(got.size(), fields.size() + 1) << line;
      for (size_t i = 0; i < fields.size(); ++i) {
        std::string want = fields[i];
        // Blanks at the end come back as padding of the field, so they may be dropped.
        std::string have = got[i].text;
        while (mode == 1 && !want.empty() && want.back() == ' ' && have.size() < want.size())
          want.pop_back();
        EXPECT_EQ(have, want) << "mode " << mode << " quote " << quote << " #" << i << " "
                              << line;
      }
    }
  }
}

}  // namespace

#include <cstring>

#include "engine/datafile/csv/csvread.h"

namespace {

struct Bytes {
  std::string data;
  size_t pos = 0, most = 1;
};
uint32_t ReadSome(void* ctx, char* buf, uint32_t size) {
  Bytes* b = static_cast<Bytes*>(ctx);
  size_t k = b->data.size() - b->pos;
  if (k > size) k = size;
  if (k > b->most) k = b->most;
  std::memcpy(buf, b->data.data() + b->pos, k);
  b->pos += k;
  return uint32_t(k);
}

// Records as the reader splits them, whatever the size of the blocks it reads: a quoted
// field holds line breaks and separators, an unclosed quote runs to the end, 0x1A at a
// record's start ends the file, a record past the limit is stepped over (2).
TEST(CsvRecords, SplitTheSameInBlocksOfAnySize) {
  struct Case {
    std::string in;
    int mode;
    size_t cap;
    std::vector<std::string> want;  // "#2" for a record past the limit
  } cases[] = {
      {"a,b\r\nc\n", 1, 100, {"a,b", "c"}},
      {"\"x\r\ny\",1\r\nz\r\n", 1, 100, {"\"x\r\ny\",1", "z"}},
      {"\"a\"\"\nb\"\nc", 1, 100, {"\"a\"\"\nb\"", "c"}},
      {"ab\"c\nd\n", 1, 100, {"ab\"c", "d"}},          // a quote inside a plain field
      {"  \"q\nr\"\n", 1, 100, {"  \"q\nr\""}},         // blanks in front, mode 1
      {"  \"q\nr\"\n", 2, 100, {"  \"q", "r\""}},       // mode 2: the blank starts the field
      {"\"open\nstill\n", 1, 100, {"\"open\nstill\n"}},
      {"one\n\x1Atwo\n", 1, 100, {"one"}},
      {"\n\nx", 1, 100, {"", "", "x"}},
      {"0123456789\nok\n", 1, 9, {"#2", "ok"}},
      {"012345678\r\n", 1, 9, {"#2"}},                  // the CR counts toward the limit
      {"01234567\r\n", 1, 9, {"01234567"}},
  };
  for (const Case& c : cases) {
    for (size_t most : {size_t(1), size_t(2), size_t(3), size_t(1000)}) {
      SCOPED_TRACE(c.in + " by " + std::to_string(most));
      Bytes src{c.in, 0, most};
      datafile::CsvRecordReader r;
      r.Start(most < 4 ? 4 : 4096, ReadSome, &src);
      std::vector<std::string> got;
      std::vector<char> line(c.cap + 2);
      for (int guard = 0; guard < 20; ++guard) {
        int n = -1;
        int k = r.Next(c.mode, ',', line.data(), c.cap, &n);
        if (k == 0) break;
        got.push_back(k == 2 ? "#2" : std::string(line.data(), size_t(n)));
      }
      EXPECT_EQ(got, c.want);
    }
  }
}

}  // namespace
