// The picture formatter: the fill from the right, rounding, signs, the two flags, and a
// value that does not fit.
#include "app/tools/core/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace picture;

TEST(Picture, Examples) {
  // Status 1 goes with the picture itself as the result. The sign needs a place of its own: -123
  // fits "#,###" because the comma's place is free, -1234 does not. Halves round away from zero,
  // so 2.345 gives 2.35 and -2.345 gives -2.35.
  struct Case { const char* pic; double v; uint32_t flags; const char* out; int status; } cases[] = {
      {"####", 123, 0, " 123", 0},        {"####", 12345, 0, "####", 1},
      {"#,###", 1234, 0, "1,234", 0},     {"#,###", 123, 0, "  123", 0},
      {"#.##", 0.5, 0, "0.50", 0},        {"###", -5, 0, " -5", 0},
      {"####", 5, kZeroFill, "0005", 0},  {"####", 0, 0, "   0", 0},
      {"####", 0, kBlankWhenZero, "    ", 0},
      {"[ ### ]", 0, 0, "[   0 ]", 0},    {"##,###.#", -1234.56, 0, "-1,234.6", 0},
      {"#,###", -123, 0, " -123", 0},     {"#,###", -1234, 0, "#,###", 1},
      {"##.##", 2.345, 0, " 2.35", 0},    {"##.##", -2.345, 0, "-2.35", 0},
      {"#/##", 5, kZeroFill, "0/05", 0},  {"TEXT", 5, 0, "TEXT", 0},
      {"####", 1e300, 0, "####", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(FormatPicture(c.pic, c.v, c.flags)), c.out) << c.pic << " " << c.v;
    EXPECT_EQ(FormatPictureStatus(c.pic, c.v, c.flags), c.status) << c.pic << " " << c.v;
  }
  std::string longPic(80, '#');
  // Past 79 characters the very pointer passed in comes back, so addresses are compared here and
  // not texts.
  EXPECT_EQ(FormatPicture(longPic.c_str(), 1, 0), longPic.c_str());
  EXPECT_EQ(FormatPictureStatus(longPic.c_str(), 1, 0), 1);
  std::string most(79, '#');
  EXPECT_EQ(FormatPictureStatus(most.c_str(), 1, 0), 0);
  EXPECT_EQ(std::string(FormatPictureTrim("#,###", 123, 0)), "123");
}

TEST(Picture, ParseNumber) {
  // Commas and slashes are skipped, so "1/2" reads as 12, while a colon ends the number. The
  // literals are split before the 7 because a hexadecimal escape would otherwise swallow it.
  struct Case { const char* text; double v; } cases[] = {
      {"1,234", 1234}, {" -5", -5}, {"0.50", 0.5}, {"12:30", 12}, {"\x82\x9F" "7", 7}, {"\x82\x50" "7", 0},
      {"1/2", 12}, {"", 0}, {"A12", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParsePictureNumber(c.text), c.v) << c.text;
}

}  // namespace
