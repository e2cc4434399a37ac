// The CSV tokenizer and the writer's field quoting: lines split into fields and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/datafile/csv/csvtkn.h"

namespace {

struct Tok {
  int result;
  std::string text;
};

std::vector<Tok> Split(const std::string& line, int mode, int sepKind = 0) {
  datafile::ResetTokenizer();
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
    ASSERT_EQ(got.size(), c.want.size()) << c.line;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].result, c.want[i].result) << testing::PrintToString(c.line) << " #" << i;
      EXPECT_EQ(got[i].text, c.want[i].text) << c.line << " #" << i;
    }
  }
}

TEST(CsvTokenizer, EmptyLineHasNoFieldsOfTheLineBefore) {
  datafile::ResetTokenizer();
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
