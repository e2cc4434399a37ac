// The field-information editor's row checks, by attribute and at their boundaries.
#include "app/tools/core/fldcheck.h"

#include <gtest/gtest.h>

#include "engine/datafile/fldtbl.h"

namespace {

using namespace fldcheck;

TEST(FieldChecks, DigitsAndDecimals) {
  // Each pair sits on both sides of a limit: 8192 and 8193 for AK, 3 and 4 for BD, 36 and 37 for
  // NU. A group takes exactly 0 digits, an item at least 1.
  struct D { int32_t d; int a; bool ok; } digits[] = {
      {8192, FA_AK, true}, {8193, FA_AK, false}, {0, FA_GROUP, true}, {1, FA_GROUP, false},
      {0, FA_AK, false},   {3, FA_BD, false},    {4, FA_BD, true},     {3, FA_N1, false},
      {1024, FA_N4, true}, {1026, FA_N4, false}, {36, FA_NU, true},    {37, FA_NU, false},
      {37, FA_S0, false},  {5000, FA_MV, true},  {37, FA_NK, true},    {37, FA_B2, false},
  };
  for (const D& c : digits) EXPECT_EQ(DigitsOk(c.d, c.a), c.ok) << c.d << " " << c.a;
  // Decimals must stay below the digits, so 2 of 2 fails, and B1 and groups refuse any here.
  struct P { int32_t d, p; int a; bool ok; } decimals[] = {
      {5, 0, FA_AK, true}, {5, 2, FA_NU, true}, {5, 2, FA_SP, true}, {5, 2, FA_B1, false},
      {2, 2, FA_NU, false}, {40, 37, FA_NU, false}, {5, -1, FA_NU, false}, {5, 1, FA_GROUP, false},
  };
  for (const P& c : decimals) EXPECT_EQ(DecimalsOk(c.d, c.p, c.a), c.ok) << c.d << " " << c.p;
}

TEST(FieldChecks, LevelsAndCells) {
  // Columns are the row's attribute and level, then those of the row above, with -1 for no row
  // above. An item must go deeper than a group directly above it (99) but not deeper than an item
  // above it (98).
  struct L { int a, level, b, above, msg; } levels[] = {
      {FA_AK, 2, FA_AK, 1, 98}, {FA_AK, 1, FA_GROUP, 1, 99}, {FA_AK, 2, FA_GROUP, 1, 0},
      {FA_GROUP, 1, FA_GROUP, 1, 100}, {FA_GROUP, 2, FA_AK, 1, 101}, {FA_GROUP, 1, FA_AK, 2, 0},
      {FA_AK, 1, FA_AK, 1, 0}, {FA_AK, 1, -1, 1, 0},
  };
  for (const L& c : levels) EXPECT_EQ(LevelCheck(c.a, c.level, c.b, c.above), c.msg);
  Row group{"GRP", "  ", {0, 0, 1, 1, 0, 0}}, item{"CODE", "AK", {6, 0, 2, 1, 6, 6}};
  EXPECT_EQ(CheckCell(5, 2, item, &group), 0);
  EXPECT_EQ(CheckCell(5, 1, item, nullptr), 0);
  // The same item passes in row 1; row number 257 alone brings message 94.
  EXPECT_EQ(CheckCell(3, 257, item, nullptr), 94);
  Row bad{"X", "ZZ", {-5, 0, 1, 1, 0, 0}};
  EXPECT_EQ(CheckCell(2, 1, bad, nullptr), 95);
  EXPECT_EQ(CheckCell(3, 1, Row{"X", "AK", {-5, 0, 1, 1, 0, 0}}, nullptr), 96);  // -5 as 0
  EXPECT_EQ(CheckCell(4, 1, Row{"X", "NU", {3, 3, 1, 1, 0, 0}}, nullptr), 97);
}

TEST(FieldChecks, DataAndTrim) {
  // A full-width blank is the pair 81 40, so trimming has to know where characters begin: 88 40
  // also ends in 0x40 and must survive. Leading blanks stay.
  EXPECT_EQ(Trimmed("ABC \t\x81\x40"), "ABC");
  EXPECT_EQ(Trimmed("\x88\x9F\x81\x40 "), "\x88\x9F");
  EXPECT_EQ(Trimmed("\x81\x40\x88\x40"), "\x81\x40\x88\x40");  // the trail 0x40 is no blank
  // Blanks of either width with zero figures count as an empty row; a single figure or an
  // attribute makes it data.
  EXPECT_FALSE(RowHasData(Row{" \x81\x40", "  ", {0, 0, 0, 0, 0, 0}}));
  EXPECT_TRUE(RowHasData(Row{"", "", {0, 0, 0, 0, 0, 3}}));
  EXPECT_TRUE(RowHasData(Row{"", "AK", {0, 0, 0, 0, 0, 0}}));
}

}  // namespace

#include "app/tools/core/mltcheck.h"

namespace {

TEST(LayoutChecks, CodesAndTable) {
  using namespace mltcheck;
  struct C { const char* cell; Code want; } codes[] = {
      {"1F", kHex}, {"0a", kHex}, {"1G", kBad}, {" 1", kBad}, {"", kBad}, {"Z", kPlain},
      {"Z ", kPlain}, {"\x81\x40", kBad}, {"Q 9", kPlain}, {"ab1", kHex},
  };
  // A blank may follow a plain character but not lead, and a hex first digit does not rescue "1G".
  for (const C& c : codes) EXPECT_EQ(CheckCode(c.cell), c.want) << c.cell;
  std::vector<mltcheck::Row> rows(20);
  rows[0] = {"01", "A.FLD"};
  rows[1] = {"02", "B.FLD"};
  EXPECT_EQ(ValidateTable(0, rows).message, 109);
  EXPECT_EQ(ValidateTable(8193, rows).message, 109);
  EXPECT_EQ(ValidateTable(8192, rows).message, 0);
  rows[4] = {"", "C.FLD"};  // a file name without a code is the last row, and fails
  mltcheck::Verdict v = ValidateTable(1, rows);
  EXPECT_EQ(v.message, 111);
  // The verdict counts rows from 1 and the two blank rows before it are included, so index 4 is
  // reported as 5.
  EXPECT_EQ(v.row, 5);
  EXPECT_EQ(ValidateTable(1, std::vector<mltcheck::Row>(20)).message, 92);
}

}  // namespace
