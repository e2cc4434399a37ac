// The type view's rows: 80-byte steps, a double-byte character at the boundary kept whole,
// member lines and the GRID's last row.
#include "app/tools/core/typeview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace typeview;

std::vector<size_t> Sizes(const std::vector<std::string>& rows) {
  std::vector<size_t> s;
  for (const auto& r : rows) s.push_back(r.size());
  return s;
}

TEST(TypeView, RecordRows) {
  std::string kanji = "\x88\x9F";  // one double-byte character
  struct Case { std::string text; std::vector<size_t> sizes; } cases[] = {
      {std::string(200, 'A'), {80, 80, 40}},
      {std::string(79, 'A') + kanji + std::string(10, 'B'), {81, 10}},
      {std::string(78, 'A') + kanji + std::string(10, 'B'), {80, 10}},
      {std::string(79, 'A') + "\x88", {80}},  // a lead byte ending the text stays with it
      {std::string(80, 'A'), {80}},
      {std::string(95, 'A') + "\x88", {80, 16}},  // found by the fuzz target
      {"", {1}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    EXPECT_TRUE(AddRecord(c.text.data(), c.text.size(), rows));
    EXPECT_EQ(Sizes(rows), c.sizes) << c.text.size();
  }
  std::vector<std::string> rows;
  std::string k2 = std::string(79, 'A') + kanji;
  AddRecord(k2.data(), k2.size(), rows);
  EXPECT_EQ(rows[0].substr(79), kanji);
  // the limit stops the rows at the GRID's end
  rows.assign(kMaxRows - 1, "x");
  std::string big(200, 'C');
  EXPECT_FALSE(AddRecord(big.data(), big.size(), rows));
  EXPECT_EQ(rows.size(), kMaxRows);
  EXPECT_FALSE(AddRecord("", 0, rows));
  EXPECT_EQ(rows.size(), kMaxRows);
}

TEST(TypeView, MemberLines) {
  std::string block = std::string("10 PRINT") + '\0' + '\0' + std::string(100, 'Z') + '\0' + "END" + '\0';
  std::vector<std::string> rows;
  EXPECT_TRUE(AddMemberLines(block.data(), block.size(), rows));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "10 PRINT");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2].size(), 80u);
  EXPECT_EQ(rows[3].size(), 20u);
  EXPECT_EQ(rows[4], "END");
  rows.clear();
  EXPECT_FALSE(AddMemberLines(block.data(), block.size(), rows, 2));
  EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
