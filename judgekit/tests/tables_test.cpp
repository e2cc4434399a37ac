// The name tables row by row and count by count, and their accessors with indexes from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "judgekit/internal.h"
#include "judgekit/judgekit.h"

namespace {

using namespace judgekit;

// Gives each row its own index as its first member and zero for the other two, so a test sets only
// the sub type or medium it is about.
void FillRows(JudgeResult* r) {
  for (int i = 0; i < kJudgeRows; ++i) r[i] = {static_cast<int16_t>(i), 0, 0};
}

TEST(JudgeTables, CountsAreTheTablesConstants) {
  // The counts are one more than the last valid index: 63 goes with JudgeName(62) below, and 37
  // with name row 36.
  EXPECT_EQ(fd_type_jud_cnt(), 20);
  EXPECT_EQ(wp_type_jud_cnt(), 64);
  EXPECT_EQ(get_data_size(), 63);
  EXPECT_EQ(get_OkasiraToWpNo(), 44);
  EXPECT_EQ(get_OwpNameSize(), 37);
  // Every row of every table is filled: the last row of each is a listed one.
  EXPECT_STREQ(JudgeName(62), "カシオワード・Ｄａｒｗｉｎ");
  EXPECT_STREQ(LongNameRow(67).text, "カシオワード");
  EXPECT_EQ(LongNameRow(67).stored, 12);
  EXPECT_STREQ(MediaName(25), "CD-ROM");
  EXPECT_STREQ(FdTypeName(7), "２Ｄ");
  char out[64];
  set_OwpNameType_name(36, out);
  EXPECT_STREQ(out, "不明");
}

// The key columns as lists: word-processor type by row, medium to floppy type, head letters.
TEST(JudgeTables, ColumnsRowByRow) {
  const int16_t wpJudge[64][2] = {
      {0, 36},  {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 1},   {6, 2},   {7, 2},
      {8, 3},   {9, 3},   {10, 3},  {11, 7},  {12, 14}, {13, 8},  {14, 8},  {15, 9},
      {16, 9},  {17, 9},  {18, 9},  {19, 9},  {20, 9},  {21, 5},  {22, 5},  {23, 6},
      {24, 11}, {25, 11}, {26, 11}, {27, 11}, {28, 4},  {29, 4},  {30, 4},  {31, 4},
      {32, 4},  {33, 4},  {34, 26}, {35, 26}, {36, 25}, {37, 25}, {38, 25}, {39, 10},
      {40, 23}, {41, 24}, {42, 27}, {43, 30}, {44, 28}, {45, 31}, {46, 13}, {47, 13},
      {48, 29}, {50, 1},  {51, 34}, {52, 6},  {53, 34}, {54, 15}, {55, 15}, {30, 4},
      {57, 18}, {58, 13}, {59, 35}, {60, 17}, {61, 17}, {49, 32}, {62, 15}, {64, 36}};
  // The row number is not the judge type throughout. Row 49 holds 50, row 55 holds 30 again, type
  // 49 comes only at row 61, and row 63 holds 64. Code that needs the row of a type has to search
  // the first column.
  for (int16_t i = 0; i < 64; ++i) {
    EXPECT_EQ(get_wpTypeJug_judge(i), wpJudge[i][0]) << i;
    EXPECT_EQ(get_wpTypeJug_wpType(i), wpJudge[i][1]) << i;
  }
  const int16_t fdType[20] = {0, 6, 1, 2, 2, 7, 1, 2, 2, 1, 2, 2, 2, 1, 7, 2, 2, 1, 3, 5};
  for (int16_t i = 0; i < 20; ++i) {
    // Here the medium equals the row number, so a medium can index this table directly.
    EXPECT_EQ(MediumRows()[i].medium, i);
    EXPECT_EQ(get_fdTypeJug_fdType(i), fdType[i]) << i;
  }
  // The literal is split after some escapes because a hex escape takes in every hex digit that
  // follows: without the break, \xCB would run on into "54" and \xC9 into "C".
  const char* heads = "\xCA\xCB" "54M1DAFRT\xC9" "CSINBULPWEKQJHV!G6XY\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xBE\xB9\xC3\xB4\xCD";
  const int16_t headWp[44] = {27, 27, 27, 27, 27, 27, 27, 27, 27, 1,  2,  3,  4,  5,  6,
                              7,  8,  9,  10, 11, 12, 13, 26, 26, 27, 27, 27, 27, 14, 27,
                              34, 15, 23, 27, 27, 16, 27, 24, 27, 35, 17, 18, 28, 32};
  // Checks the length before the loop indexes the string, so a lost character fails here and
  // cannot shift the later comparisons.
  ASSERT_EQ(std::strlen(heads), 44u);
  for (int16_t i = 0; i < 44; ++i) {
    // The cast is needed because char may be signed: 0xCA would otherwise compare as -54 with an
    // unsigned byte.
    EXPECT_EQ(get_OkasiraToWpNo_kasira(i), static_cast<uint8_t>(heads[i])) << i;
    EXPECT_EQ(get_OkasiraToWpNo_wpNo(i), headWp[i]) << i;
  }
  // JudgeType to head letter: row 55 repeats 30, 56 has no row.
  const char* kasira = "00000RTT\xC9\xC9\xC9NGBBU00U00S0IPPPPCCCCC0KK000L\xB1\xB6M0\xB4"
                       "0E0MRXIXYY0\xC3" "E\xBE\xB9\xB9\xCDY";
  ASSERT_EQ(std::strlen(kasira), 63u);
  // The character '0' marks a row without a head letter; it is not a zero byte.
  for (int i = 0; i < 63; ++i) EXPECT_EQ(KasiraRows()[i].kasira, static_cast<uint8_t>(kasira[i]));
  EXPECT_EQ(KasiraRows()[55].judgeType, 30);
  EXPECT_EQ(KasiraRows()[48].judgeType, 48);
  EXPECT_EQ(KasiraRows()[49].judgeType, 50);
  EXPECT_EQ(KasiraRows()[61].judgeType, 49);
  const int16_t longSub[68] = {0, 2, 3, 4, 5, 6, 2, 3, 2, 3,  4,  5, 6, 7, 8, 9, 10,
                               11, 12, 13, 1, 1, 0, 2, 3, 4, 5, 1, 1, 0, 0, 0, 2, 3,
                               4, 1, 1, 2, 3, 3, 4, 5, 0, 2, 3, 1, 0, 0, 0, 0, 0, 0,
                               0, 0, 1, 0, 7, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int16_t i = 0; i < 68; ++i) EXPECT_EQ(get_subTypeJug_subType(i), longSub[i]) << i;
  const int16_t wrt[37] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                           1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  for (int16_t i = 0; i < 37; ++i) EXPECT_EQ(get_OwpNameType_wrt_sw(i), wrt[i]) << i;
  // One digit per row, so subtracting '0' turns the character into the flag 0 or 1.
  const std::string subFlag = "1000011000100101111111111111111111111";
  for (int16_t i = 0; i < 37; ++i) EXPECT_EQ(get_OwpNameType_subType(i), subFlag[i] - '0') << i;
}

TEST(JudgeTables, DisplayTexts) {
  JudgeResult r[kJudgeRows];
  FillRows(r);
  char out[128];
  // The first argument picks the row of r as well as the name. The sub type stored in that row
  // picks the second part, after the "\r"; with sub type 0, as in row 42, the text ends at the
  // "\r".
  r[9].subType = 3;
  getFdTypeJudge(9, r, out);
  EXPECT_STREQ(out, "ＯＡＳＹＳ\rシリーズ");
  getFdTypeJudge(42, r, out);
  EXPECT_STREQ(out, "ＭＳ－ＤＯＳ\r");
  r[15].subType = 2;
  getFdTypeJudge(15, r, out);
  EXPECT_STREQ(out, "ビジネス文豪\rＴＹＰＥ１");
  r[42].medium = 19;
  getFdBaitaiStr(42, r, out);
  EXPECT_STREQ(out, "2HD 1.44MB");
  getFdBaitaiStr(0, r, out);
  EXPECT_STREQ(out, "");
  // Type 56 has no row and falls back to '0'. Type 30 is in two rows, 30 with 'C' and 55 with '0',
  // and the answer 'C' shows that the earlier one counts.
  EXPECT_EQ(getFdBaitaiToKasira(56), '0');
  EXPECT_EQ(getFdBaitaiToKasira(0), '0');
  EXPECT_EQ(getFdBaitaiToKasira(30), 'C');
  EXPECT_EQ(get_OkasiraToWpNo_wpNo(35), 16);
  EXPECT_EQ(get_OkasiraToWpNo_wpNo(42), 28);
  EXPECT_EQ(get_wpTypeJug_judge(55), 30);
  // These comparisons return 0 for a match and 1 for a difference, so they must not be read as
  // booleans.
  EXPECT_EQ(fdBaitaiComp(42, r, 19), 0);
  EXPECT_EQ(fdBaitaiComp(42, r, 18), 1);
  EXPECT_EQ(fdTypeComp(42, r, 42), 0);
  EXPECT_EQ(fd_dataJug_wpNo_comp(42, r, 42), 0);
  EXPECT_EQ(fd_dataJug_wpNo_comp(42, r, 41), 1);
  set_bun5SubType(2, out);
  EXPECT_STREQ(out, "タイプ１");
}

// Indexes from outside callers stay inside the tables.
TEST(JudgeTables, OutsideIndexesAreBounded) {
  JudgeResult r[kJudgeRows];
  FillRows(r);
  char out[128];
  getFdTypeJudge(63, r, out);  // 63 (HFS Plus) has no name row
  EXPECT_STREQ(out, "不明\r");
  getFdTypeJudge(-1, r, out);
  EXPECT_STREQ(out, "不明\r");
  // A sub type without a text drops only the second part; the family name and its "\r" remain.
  r[8].subType = 999;
  getFdTypeJudge(8, r, out);
  EXPECT_STREQ(out, "ＯＡＳＹＳ\r");
  // One past the last medium name, which is 25.
  r[42].medium = 26;
  getFdBaitaiStr(42, r, out);
  EXPECT_STREQ(out, "");
  r[42].medium = -5;
  getFdBaitaiStr(42, r, out);
  EXPECT_STREQ(out, "");
  getFdBaitaiStr(64, r, out);
  EXPECT_STREQ(out, "");
  // One below the range, 64 and both ends of int16_t. The long-name table has 68 rows, so 64 is
  // still inside it; the 0 expected there is the value of that row.
  for (int16_t bad : {int16_t(-1), int16_t(64), int16_t(32767), int16_t(-32768)}) {
    EXPECT_EQ(get_fdTypeJug_fdType(bad), 0);
    EXPECT_EQ(get_wpTypeJug_wpType(bad), 0);
    EXPECT_EQ(get_wpTypeJug_judge(bad), 0);
    EXPECT_EQ(get_subTypeJug_subType(bad), 0);
    // The fallback is the character '0', the same mark the tables use for no letter, while the
    // numeric columns fall back to 0.
    EXPECT_EQ(get_OkasiraToWpNo_kasira(bad), '0');
    EXPECT_EQ(get_OkasiraToWpNo_wpNo(bad), 0);
    EXPECT_EQ(get_OwpNameType_wrt_sw(bad), 0);
    EXPECT_EQ(get_OwpNameType_subType(bad), 0);
    EXPECT_EQ(get_fd_data_wpsub(r, bad), 0);
    EXPECT_EQ(fdBaitaiComp(bad, r, 0), 1);
    EXPECT_EQ(fdTypeComp(42, r, bad), 1);
    // The buffer is dirtied first, so the empty text shows that the setter wrote the terminator
    // itself.
    out[0] = 'x';
    set_OwpNameType_name(bad, out);
    EXPECT_STREQ(out, "");
    set_fdType_string(bad, out);
    EXPECT_STREQ(out, "");
    set_oasysSubType(bad, out);
    EXPECT_STREQ(out, "");
    set_panaSubType(bad, out);
    EXPECT_STREQ(out, "");
  }
  set_oasysSubType(14, out);
  EXPECT_STREQ(out, "");
  set_oasysSubType(15, out);
  EXPECT_STREQ(out, "");
  set_panaSubType(4, out);
  EXPECT_STREQ(out, "");
}

TEST(JudgeTables, FdAccessBoundsTheSizeCode) {
  uint8_t sec[1024] = {};
  // Directory entries take 32 bytes, so offset 480 is the 16th and last entry of a 512-byte sector
  // and 512 is the 17th. Size code 2 means 128 << 2 = 512 bytes and code 3 means 1024, which
  // brings the 17th into the search.
  std::memcpy(sec + 480, "MINI5", 5);
  std::memcpy(sec + 512, "MINI7", 5);
  EXPECT_EQ(fd_access("MINI5", sec, 2), 0);
  EXPECT_EQ(fd_access("MINI7", sec, 2), 1);  // the 17th entry is past a 512-byte sector
  EXPECT_EQ(fd_access("MINI7", sec, 3), 0);
  // Code 4 would mean 2048 bytes, twice this buffer. It gives "not found" although the name lies
  // within the first 512 bytes, so such a code is refused and not cut down to a smaller size.
  EXPECT_EQ(fd_access("MINI5", sec, 4), 1);
  EXPECT_EQ(fd_access("MINI5", sec, -1), 1);
  EXPECT_EQ(fd_access("MINI5", sec, 0), 1);
}

}  // namespace
