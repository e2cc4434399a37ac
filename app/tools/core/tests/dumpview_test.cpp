// The dump view's lines and the blocks of a PC file.
#include "app/tools/core/dumpview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dumpview;

TEST(DumpView, LinesAreAlignedUnderTheHeadings) {
  EXPECT_EQ(std::string(kHeading).size(), 79u);
  EXPECT_EQ(std::string(kRule).size(), 79u);
  std::vector<uint8_t> b(40);
  for (int i = 0; i < 40; ++i) b[size_t(i)] = uint8_t(0x30 + i);
  // Columns are fixed: 8 offset digits, a 3-character bar, 47 characters of hex, another bar, 16
  // text characters and a closing " |" make 79. Eight bytes take 23 hex characters, so 24 blanks
  // fill the rest, and the text starts at column 61 whatever the length.
  std::string last = Line(0x20, b.data() + 32, 8, false);
  EXPECT_EQ(last, "00000020 | 50 51 52 53 54 55 56 57" + std::string(24, ' ') + " | PQRSTUVW" +
                      std::string(8, ' ') + " |");
  EXPECT_EQ(last.size(), 79u);
  const uint8_t mixed[] = {0x1F, 0x20, 0x7E, 0x7F, 0x80, 0x9F, 0xA0, 0xB1, 0xDF, 0xE0, 0xFF};
  // 0x20 to 0x7F and 0xA0 to 0xDF come out as themselves; bytes on the outer side of those bounds
  // become dots.
  EXPECT_EQ(Line(0x200, mixed, 11, false).substr(61, 11), std::string(". ~\x7F..\xA0\xB1\xDF..", 11));
  EXPECT_EQ(Line(0x200, mixed, 11, false).substr(0, 14), "00000200 | 1F ");
  const uint8_t ebcdic[] = {0x40, 0xC1, 0xF1, 0x00};
  EXPECT_EQ(Line(0, ebcdic, 4, true).substr(61, 4), " A1.");
  EXPECT_EQ(Line(0, nullptr, 0, false).size(), 79u);
}

TEST(DumpView, PcFileBlocks) {
  struct Case { uint64_t size; int32_t reclen, index; Block want; } cases[] = {
      {250, 100, 0, {0, 100, 0, 0}},     {250, 100, 2, {200, 50, 2, 0}},
      {250, 100, 8, {200, 50, 2, 0}},    {200, 100, 2, {200, 0, 2, 0}},
      {250, 0, 0, {0, 250, 0, 0}},       {250, 0, 5, {250, 0, 1, 250}},
      {0, 0, 0, {0, 0, 0, 0}},           {0, 16, 3, {0, 0, 0, 0}},
      {250, 100, -1, {0, 100, 0, 0}},
      // a file past the GRID's rows goes in blocks that fit, addressed by file offset
      {3u * kMaxBlockBytes + 5, 0, 1, {kMaxBlockBytes, kMaxBlockBytes, 1, kMaxBlockBytes}},
      {3u * kMaxBlockBytes + 5, 0, 9, {3 * int64_t(kMaxBlockBytes), 5, 3, 3 * int64_t(kMaxBlockBytes)}},
      {4u * kMaxBlockBytes, 32767, 0, {0, 32767, 0, 0}},
  };
  // An index past the end falls back to the last block: 250 bytes in records of 100 turn index 8
  // into 2, with 50 bytes left.
  for (const Case& c : cases) {
    Block b = PcBlock(c.size, c.reclen, c.index);
    EXPECT_EQ(b.offset, c.want.offset) << c.size << " " << c.reclen << " " << c.index;
    EXPECT_EQ(b.length, c.want.length) << c.size << " " << c.reclen << " " << c.index;
    EXPECT_EQ(b.index, c.want.index) << c.size << " " << c.reclen << " " << c.index;
    EXPECT_EQ(b.base, c.want.base) << c.size << " " << c.reclen << " " << c.index;
    // The length rounded up to 16-byte lines, plus two more rows, must fit in 65535; 32767 bytes
    // need 2048 + 2.
    EXPECT_LE((b.length + 15) / 16 + 2, 65535);
  }
}

}  // namespace
