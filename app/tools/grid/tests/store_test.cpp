/*
 * Checks the grid's cell store through its public calls and expected values worked out by hand,
 * without creating a window. The usual path is a store built from a tag list by Define, changed by
 * inserts, merges, attribute records or text calls, and then read back through Text, Area and the
 * getters. Stores are local to their test, so no state passes from one test to another. Several
 * tests do build on their own earlier steps, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/tools/grid/gridstore.h"

namespace {

using Tags = std::vector<GridTag>;

// Columns go into the low 16 bits and rows into the high 16, so 3 columns by 2 rows give
// 0x00020003. Both counts must stay within 65535, or a column count would spill into the rows.
uint32_t Size(int cols, int rows) { return static_cast<uint32_t>(cols) | (static_cast<uint32_t>(rows) << 16); }

// The list is taken by value, so the terminator goes onto a private copy and callers leave GT_END
// out. That copy is gone when the call returns.
int Define(CGridStore& g, int cols, int rows, Tags tags) {
  tags.push_back(GT_END);
  return g.Define(GridDefinition{Size(cols, rows), tags.data()});
}

std::string Text(CGridStore& g, int col, int row) {
  // Texts read this way must fit in 299 characters and a NUL. The 20-line cell further down, 5100
  // characters long, is therefore read through CellText.
  char buf[300];
  g.GetText(col, row, buf);
  return buf;
}

// The bytes of a cell's whole text area, NULs shown as '.'.
std::string Area(const CGridStore& g, int col, int row) {
  // The explicit size keeps the bytes after the first NUL, which Text would lose. The tests on
  // lines within a cell depend on seeing them.
  std::string s(g.CellText(col, row), static_cast<size_t>(g.CellTextSize(col)));
  for (char& c : s)
    if (!c) c = '.';
  return s;
}

TEST(GridDefine, WidthsLengthsAndDefaults) {
  CGridStore g;
  // Both lists end at their 0. Column 1 asks for width 8 and length 2, and its length is raised to
  // the width; columns 2 and 3 are in neither list and get 5 for both.
  ASSERT_EQ(Define(g, 4, 2, {GT_WIDTHS, 3, 8, 0, GT_LENGTHS, 6, 2, 0}), 1);
  struct { int width, length; } want[] = {{3, 6}, {8, 8}, {5, 5}, {5, 5}};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(g.Column(c).width, want[c].width);
    EXPECT_EQ(g.Column(c).textLength, want[c].length);
    // The cell's own length starts at the column width, not at the text length: column 0 gives 3
    // although its text area holds 6.
    EXPECT_EQ(g.GetLength(c, 1), want[c].width);
    EXPECT_EQ(g.GetAttr(c, 1) & 0xFFF, 1u);
  }
  EXPECT_EQ(g.RowTextSize(), 6 + 8 + 5 + 5);
  EXPECT_EQ(g.Setting().marginH, 10);
}

TEST(GridDefine, LinesMultiplyTheTextAndAreCutTo20) {
  CGridStore g;
  // Column 0 takes 10 characters times 3 lines, 30 in all. Column 1 has no length, so its width of
  // 4 counts and gives 12.
  ASSERT_EQ(Define(g, 2, 1, {GT_WIDTHS, 4, 4, 0, GT_LENGTHS, 10, 0, GT_LINES, 3}), 1);
  EXPECT_EQ(g.CellTextSize(0), 30);
  EXPECT_EQ(g.RowTextSize(), 30 + 12);
  ASSERT_EQ(Define(g, 1, 1, {GT_LINES, 25}), 1);
  EXPECT_EQ(g.Setting().linesPerCell, 20);
}

TEST(GridDefine, UnknownTagFailsAndKeepsNoCells) {
  CGridStore g;
  ASSERT_EQ(Define(g, 3, 3, {}), 1);
  // 29 stands where a tag is expected and is not one the store knows. The definition fails as a
  // whole, and the 3 by 3 grid that was there before goes too, so asking for a cell's attribute
  // then gives 0.
  EXPECT_EQ(Define(g, 3, 3, {GT_NOP, 29}), 0);
  EXPECT_EQ(g.Rows(), 0);
  EXPECT_EQ(g.Columns(), 0);
  EXPECT_EQ(g.GetAttr(0, 0), 0u);
  EXPECT_EQ(Define(g, 3, 3, {GT_LINES, 2, 0xFFFF}), 0);
}

TEST(GridDefine, Margins) {
  // -99 selects the defaults 10 and 6, and plain numbers are taken as they are. With no Layout
  // call beforehand, the fitting values -999 and -888 come out as 0.
  struct { GridTag h, v; int mh, mv; } cases[] = {
      {static_cast<GridTag>(-99), static_cast<GridTag>(-99), 10, 6},
      {4, 2, 4, 2},
      {static_cast<GridTag>(-999), static_cast<GridTag>(-888), 0, 0},
  };
  for (auto& c : cases) {
    CGridStore g;
    ASSERT_EQ(Define(g, 2, 2, {GT_MARGINS, c.h, c.v}), 1);
    EXPECT_EQ(g.MarginH(), c.mh);
    EXPECT_EQ(g.MarginV(), c.mv);
  }
  // -999 spreads the spare width at every layout, -888 the spare height once.
  CGridStore g;
  // Font size and client size have to be known before Define, because the -888 fit is worked out
  // there and not repeated. Two columns of 5 characters at 8 pixels take 80, so the width leaves
  // 200 - 16 - 80 = 104 and a margin of 52; the height leaves 100 - 16 - 32 = 52 and a margin of
  // 26.
  g.SetFontMetrics(8, 16);
  g.Layout(200, 100, 16);  // the client the definition lays out in
  ASSERT_EQ(Define(g, 2, 2, {GT_WIDTHS, 5, 5, 0, GT_MARGINS, static_cast<GridTag>(-999),
                             static_cast<GridTag>(-888)}), 1);
  EXPECT_EQ(g.MarginH(), (200 - 16 - 80) / 2);
  EXPECT_EQ(g.MarginV(), (100 - 16 - 32) / 2);
  g.Layout(300, 300, 16);
  EXPECT_EQ(g.MarginH(), (300 - 16 - 80) / 2);
  EXPECT_EQ(g.MarginV(), (100 - 16 - 32) / 2);  // the once-only fit stays as it was
}

TEST(GridDefine, FillPatternAndStartCell) {
  CGridStore g;
  const char* fill = "ab";
  // The pattern's address travels inside the tag list, so a GridTag has to be wide enough for a
  // pointer. The string must still exist while Define runs.
  ASSERT_EQ(Define(g, 2, 1, {GT_FILL, reinterpret_cast<GridTag>(fill), GT_LENGTHS, 7, 0,
                             GT_STARTCELL, 1, 0}), 1);
  // The two characters are repeated up to 255. A cell then takes as much of the pattern as it
  // needs, here 7 characters.
  EXPECT_EQ(g.FillPattern().size(), 255u);
  EXPECT_EQ(Text(g, 0, 0), "abababa");  // no width list: the text length
  EXPECT_EQ(g.Remembered(), (GridCell{1, 0}));
  ASSERT_EQ(Define(g, 1, 1, {GT_WIDTHS, 3, 0, GT_LENGTHS, 7, 0, GT_FILL, reinterpret_cast<GridTag>(fill)}), 1);
  EXPECT_EQ(Text(g, 0, 0), "aba");  // a width list: the width
}

TEST(GridColours, TableSharedAndFull) {
  CGridStore g;
  ASSERT_EQ(Define(g, 2, 2, {GT_BKCOLOR, 0x00FF00, GT_TEXTCOLOR, 0x0000FF}), 1);
  GridCellAttr a = g.GetAttr(1, 1);
  // An attribute holds colour table indexes instead of colours: bits 12 to 15 for the background,
  // bits 16 to 19 for the text.
  int bi = static_cast<int>((a >> 12) & 0xF), ti = static_cast<int>((a >> 16) & 0xF);
  EXPECT_EQ(g.GetColor(bi), 0x00FF00u);
  EXPECT_EQ(g.GetColor(ti), 0x0000FFu);
  EXPECT_EQ(g.GetColor(0), 0x00FF00u);
  // Three entries are taken, so the loop adds twelve colours, for i from 3 to 14, and they get the
  // indexes 4 to 15. The last one is 0x100 + 14 = 0x10E. A colour already in the table gives back
  // its old index, and a full table answers 0.
  int used = 3;  // highlight, background, text
  EXPECT_EQ(g.ColorIndex(0x00FF00), bi);
  for (int i = used; i < 15; ++i) EXPECT_EQ(g.ColorIndex(0x100 + static_cast<GridColor>(i)), i + 1);
  EXPECT_EQ(g.ColorIndex(0x123456), 0);  // the 16th colour
  EXPECT_EQ(g.GetColor(15), 0x10Eu);
  // A record with the 16th colour leaves the cell without a background index.
  uint32_t rec[] = {0x2000, 0, 0, 1, 1, 0x123456, 0x80000000, 0};
  g.SetAttrs(rec);
  EXPECT_EQ((g.GetAttr(0, 0) >> 12) & 0xF, 0u);
  EXPECT_EQ(static_cast<int>((g.GetAttr(0, 0) >> 16) & 0xF), ti);
}

TEST(GridTexts, RunsOfRows) {
  CGridStore g;
  ASSERT_EQ(Define(g, 3, 3, {}), 1);
  // One null ends a row and the next string starts again in the first column given, here column 1.
  // A second null straight after it ends the list, so "x" is not written.
  const char* list[] = {"a", "b", nullptr, "c", nullptr, nullptr, "x", nullptr};
  g.SetTexts(1, 0, list);
  EXPECT_EQ(Text(g, 1, 0), "a");
  EXPECT_EQ(Text(g, 2, 0), "b");
  EXPECT_EQ(Text(g, 1, 1), "c");
  EXPECT_EQ(Text(g, 1, 2), "");
  // Strings past the last column are skipped; the last row ends the run.
  const char* wide[] = {"p", "q", "r", nullptr, "s", nullptr, "t", nullptr, "u", nullptr};
  g.SetTexts(1, 1, wide);
  EXPECT_EQ(Text(g, 2, 1), "q");
  EXPECT_EQ(Text(g, 0, 2), "");
  EXPECT_EQ(Text(g, 1, 2), "s");
  // A null text empties the cell, a longer one is cut to the text length.
  g.SetText(1, 0, nullptr);
  EXPECT_EQ(Text(g, 1, 0), "");
  g.SetText(0, 0, "abcdefgh");
  EXPECT_EQ(Text(g, 0, 0), "abcde");
  // The neighbour is still empty, so the cut text did not run over into the next cell's area.
  EXPECT_EQ(Text(g, 1, 0), "");
}

TEST(GridTexts, DoubleByteCharacterIsNotSplit) {
  CGridStore g;
  // A width of 3 holds the one-byte a and one two-byte character exactly, 1 + 2 bytes, so the
  // second one is left out whole.
  ASSERT_EQ(Define(g, 2, 1, {GT_WIDTHS, 3, 3, 0}), 1);
  g.SetText(0, 0, "a\x82\xa0\x82\xa2");  // a, then two double-byte characters
  EXPECT_EQ(Text(g, 0, 0), "a\x82\xa0");
}

// Kind 3 pads with blanks, 4 with zeros, and 5 adds commas; 0x80 blanks a zero, 0x2000000 switches
// to hexadecimal and 0x800000 to capitals. When the number is too long, kind 5 keeps the right end
// (1,234,567 in 7 places gives 234,567), while kind 3 keeps the left end (12345 in 3 gives 123).
// Kind 1 is not a number, and its cell ends up empty.
TEST(GridNumbers, FormatByKindAndFlag) {
  struct {
    GridCellAttr attr;
    int length;
    int32_t value;
    const char* text;
  } cases[] = {
      {3, 6, 42, "    42"},
      {3 | 0x80, 6, 0, "      "},
      {3, 6, 0, "     0"},
      {4, 5, 42, "00042"},
      {5, 10, 1234567, " 1,234,567"},
      {5, 7, 1234567, "234,567"},
      {5, 6, -1234, "-1,234"},
      {5, 4, -123, "-123"},
      {5, 8, 999, "     999"},
      {4 | 0x2000000, 4, 255, "00ff"},
      {4 | 0x2000000 | 0x800000, 4, 255, "00FF"},
      {4 | 0x2000000, 4, -255, "ffff"},
      {3 | 0x2000000, 4, 171, "  ab"},
      {3, 3, 12345, "123"},
      {1, 5, 7, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    CGridStore g;
    ASSERT_EQ(Define(g, 1, 1, {GT_WIDTHS, 10, 0, GT_ATTR, c.attr}), 1);
    g.SetLength(0, 0, c.length);
    // The old text is longer than most results, so anything left over from it would show in the
    // comparison.
    g.SetText(0, 0, "zzzzzzzzzz");
    g.FormatNumber(0, 0, c.value);
    EXPECT_EQ(Text(g, 0, 0), c.text);
  }
}

// Reading skips leading blanks and commas and stops at the first character that is no digit, so
// "12ab" gives 12. Hexadecimal cells also accept a leading x, and an empty text counts as 0.
TEST(GridNumbers, ReadBack) {
  struct { GridCellAttr attr; const char* text; int32_t value; } cases[] = {
      {5, " 1,234,567", 1234567}, {3, "  -42", -42}, {3, "12ab", 12},
      {3 | 0x2000000, "  ff", 255}, {3 | 0x2000000, "xFF", 255}, {3, "", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    CGridStore g;
    ASSERT_EQ(Define(g, 1, 1, {GT_WIDTHS, 10, 0, GT_ATTR, c.attr}), 1);
    g.SetText(0, 0, c.text);
    EXPECT_EQ(g.GetNumber(0, 0), c.value);
  }
}

TEST(GridCodes, PrefixRules) {
  CGridStore g;
  // In 0x101 the digit 0x100 ties the cells to list 1, the list SetList fills under the same
  // number. The list itself is pairs of code and display text, ended by a null.
  ASSERT_EQ(Define(g, 3, 1, {GT_WIDTHS, 6, 6, 6, 0, GT_ATTR, 0x101}), 1);
  const char* list[] = {"A", ":x", "A1", ":y", "B", "bee-long-text", nullptr};
  g.SetList(0x100, list);
  // Pairs are tried in list order. "A" is already a prefix of "A1", so the pair for "A1" is not
  // reached, and the cell gets the pair's code followed by its text.
  g.SetCode(0, 0, "A1");
  EXPECT_EQ(Text(g, 0, 0), "A:x");  // the first pair whose code is a prefix
  g.SetCode(1, 0, "B");
  EXPECT_EQ(Text(g, 1, 0), "Bbee-l");  // cut to the text length
  g.SetText(2, 0, "before");
  g.SetCode(2, 0, "Q");
  EXPECT_EQ(Text(g, 2, 0), "before");  // no pair: unchanged

  char buf[32] = "junk";
  g.SetText(0, 0, "a1");
  // The result is the length of the code found, 0 if none fits, and -1 if the cell cannot have a
  // code. The buffer is emptied on a miss, so the old "junk" or "A" does not stay.
  EXPECT_EQ(g.GetCode(0, 0, buf), 1);  // upper-cased, the first code that is a prefix
  EXPECT_STREQ(buf, "A");
  g.SetText(0, 0, "zz");
  EXPECT_EQ(g.GetCode(0, 0, buf), 0);
  EXPECT_STREQ(buf, "");
  // A code ending in blanks matches a short text padded to the display length.
  const char* padded[] = {"C  ", "cee", nullptr};
  g.SetList(0x100, padded);
  g.SetText(0, 0, "c");
  // "c" becomes "C" and is filled with blanks to 6 characters, which begin with "C  ", a code of
  // length 3.
  EXPECT_EQ(g.GetCode(0, 0, buf), 3);

  g.PutAttr(1, 0, 1);
  EXPECT_EQ(g.GetCode(1, 0, buf), -1);  // no list
  g.PutAttr(1, 0, 0x400101);
  EXPECT_EQ(g.GetCode(1, 0, buf), -1);  // drag-select cell
  g.SetList(0x000, padded);  // list number 0 is ignored
  // The list is kept packed, each string with its NUL and one more NUL at the end: 4 + 4 + 1 = 9
  // bytes.
  EXPECT_EQ(g.List(1)->size(), std::strlen("C  ") + 1 + 4 + 1);
}

TEST(GridAttrs, RunsAlongRowAndDownColumn) {
  CGridStore g;
  ASSERT_EQ(Define(g, 3, 4, {}), 1);
  g.PutAttr(1, 0, 0x10000001);
  // 0x2000 runs along the row and 0x1000 down the column. The first run starts at column 1 with
  // count -1, meaning up to the last column; the second has count 9 but only three rows left. The
  // third starts in column 7, outside the grid, and changes nothing.
  uint32_t recs[] = {1, 0x2000, 1, 0, static_cast<uint32_t>(-1), 3, 0x80000000, 0x80000000,
                     0x1000, 0, 1, 9, 0x5, 0x80000000, 0x80000000,
                     0x2000, 7, 0, 1, 0x9, 0x80000000, 0x80000000, 0};
  g.SetAttrs(recs);
  // The top four bits hold the selection set by PutAttr above, so the mask shows that the record
  // wrote them too.
  EXPECT_EQ(g.GetAttr(1, 0) & 0xF00000FF, 3u);  // its selection replaced
  EXPECT_EQ(g.GetAttr(2, 0) & 0xFF, 3u);
  EXPECT_EQ(g.GetAttr(0, 0) & 0xFF, 1u);
  for (int r = 1; r < 4; ++r) EXPECT_EQ(g.GetAttr(0, r) & 0xFF, 5u);  // down to the last row
}

TEST(GridRows, AppendCopiesTheLastRow) {
  CGridStore g;
  const char* fill = "-";
  ASSERT_EQ(Define(g, 2, 2, {GT_FILL, reinterpret_cast<GridTag>(fill)}), 1);
  g.PutAttr(0, 1, 0x33);
  g.SetLength(1, 1, 2);
  g.SetText(0, 1, "last");
  // Row -1 means append. The new rows take attributes and lengths from the last row but not its
  // text: they start with the fill pattern, cut to the length of 2 in column 1.
  EXPECT_EQ(g.InsertRows(-1, 3), 5);
  EXPECT_EQ(g.ActiveRows(), 5);
  for (int r = 2; r < 5; ++r) {
    EXPECT_EQ(g.GetAttr(0, r), 0x33u);
    EXPECT_EQ(g.GetLength(1, r), 2);
    EXPECT_EQ(Text(g, 0, r), "-----");
    EXPECT_EQ(Text(g, 1, r), "--");
  }
  EXPECT_EQ(Text(g, 0, 1), "last");
}

TEST(GridRows, InsertInTheMiddleMovesRowsAndMerges) {
  CGridStore g;
  ASSERT_EQ(Define(g, 3, 3, {}), 1);
  g.PutAttr(0, 0, 0x21);
  g.SetText(0, 0, "row0");
  g.SetText(0, 2, "row2");
  g.Merge(1, 2, 2, 1);
  g.Merge(0, 0, 1, 1);
  // The new row takes the attributes of the row it pushes down and starts without text. Both
  // merges move down by one and keep their order in the table.
  EXPECT_EQ(g.InsertRows(0, 1), 4);
  EXPECT_EQ(g.GetAttr(0, 0), 0x21u);  // from the old row 0
  EXPECT_EQ(Text(g, 0, 0), "");
  EXPECT_EQ(Text(g, 0, 1), "row0");
  EXPECT_EQ(Text(g, 0, 3), "row2");
  ASSERT_EQ(g.MergeCount(), 2);
  EXPECT_EQ(g.MergeAt(0).firstRow, 3);
  EXPECT_EQ(g.MergeAt(1).firstRow, 1);
  // A position past the end changes nothing and returns the present row count, while a position
  // equal to the count is an append.
  EXPECT_EQ(g.InsertRows(5, 1), 4);  // beyond the end
  EXPECT_EQ(g.InsertRows(4, 1), 5);  // at the end appends
}

TEST(GridRows, RefusesToPass65535Rows) {
  CGridStore g;
  ASSERT_EQ(Define(g, 1, 65530, {GT_WIDTHS, 1, 0}), 1);
  // 65530 + 6 would be 65536, so the call is refused as a whole with -1 and adds no row. Adding 5
  // reaches the limit exactly. The single column of width 1 keeps this large grid small in memory.
  EXPECT_EQ(g.InsertRows(-1, 6), -1);
  EXPECT_EQ(g.Rows(), 65530);
  EXPECT_EQ(g.InsertRows(-1, 5), 65535);
  EXPECT_EQ(g.InsertRows(-1, 1), -1);
  EXPECT_EQ(g.Rows(), 65535);
}

TEST(GridRows, FailedGrowthLeavesTheGrid) {
  CGridStore g;
  ASSERT_EQ(Define(g, 2, 2, {}), 1);
  g.SetText(1, 1, "keep");
  // The limit is just what three rows need: 3 times 10 text bytes, plus 6 bytes for each of the
  // two cells in a row, 66 in all. The fourth row is then refused, and nothing may have moved by
  // that point.
  g.SetBlockLimit(g.RowTextSize() * 3 + 2 * 6 * 3);
  EXPECT_EQ(g.InsertRows(-1, 1), 3);
  EXPECT_EQ(g.InsertRows(0, 1), -1);
  EXPECT_EQ(g.Rows(), 3);
  EXPECT_EQ(Text(g, 1, 1), "keep");
}

TEST(GridRows, ManyAppendsKeepEveryRow) {
  CGridStore g;
  // The grid starts with no rows, so the first append has no last row to copy and falls back on
  // the column widths.
  ASSERT_EQ(Define(g, 5, 0, {GT_WIDTHS, 8, 8, 8, 8, 8, 0}), 1);
  for (int r = 0; r < 3000; ++r) {
    ASSERT_EQ(g.InsertRows(-1, 1), r + 1);
    std::string last = std::to_string(r);
    const char* row[] = {"a", "b", "c", "d", nullptr, nullptr, nullptr};
    // The pointer goes into a string that lives for one pass of the loop, so SetTexts has to take
    // the characters before the pass ends.
    row[4] = last.c_str();
    g.SetTexts(0, r, row);
  }
  EXPECT_EQ(Text(g, 4, 0), "0");
  EXPECT_EQ(Text(g, 4, 2999), "2999");
  EXPECT_EQ(g.GetLength(4, 2999), 8);
}

// Records the moves of the current cell. MoveCurrent still passes on to the store, because
// Current() would not change otherwise; CommitCurrent only counts and does not call the base.
class Tracking : public CGridStore {
 public:
  std::vector<GridCell> moves;
  int commits = 0;

 protected:
  void MoveCurrent(GridCell c) override {
    moves.push_back(c);
    CGridStore::MoveCurrent(c);
  }
  void CommitCurrent() override { ++commits; }
};

TEST(GridRows, DeleteBringsTheCurrentCellBack) {
  Tracking g;
  ASSERT_EQ(Define(g, 3, 20, {}), 1);
  g.SetText(0, 15, "fifteen");
  g.SetCurrent(GridCell{2, 16});
  // A count of -1 deletes to the end, leaving rows 0 to 12. The current cell was in row 16 and
  // lands in row 12. Both recorded moves come from the delete: first to no cell, before the rows
  // go, then to the new place.
  EXPECT_EQ(g.DeleteRows(13, -1), 13);
  EXPECT_EQ(g.Current(), (GridCell{2, 12}));
  ASSERT_EQ(g.moves.size(), 2u);
  EXPECT_EQ(g.moves[0], (GridCell{}));

  // A label cell is passed over to the left.
  g.PutAttr(2, 3, 0x40);
  g.SetCurrent(GridCell{2, 3});
  g.SetText(0, 5, "five");
  EXPECT_EQ(g.DeleteRows(4, 1), 12);
  EXPECT_EQ(g.Current(), (GridCell{1, 3}));
  EXPECT_EQ(Text(g, 0, 4), "five");
  EXPECT_EQ(g.DeleteRows(12, 1), 12);  // beyond the end
}

TEST(GridRows, DeleteDropsAndMovesMerges) {
  CGridStore g;
  ASSERT_EQ(Define(g, 3, 10, {}), 1);
  g.Merge(0, 2, 2, 1);
  g.Merge(0, 6, 2, 2);
  // Rows 1 and 2 go. The merge in row 2 goes with them, and the one over rows 6 and 7 moves up to
  // 4 and 5.
  g.DeleteRows(1, 2);
  ASSERT_EQ(g.MergeCount(), 1);
  EXPECT_EQ(g.MergeAt(0).firstRow, 4);
  EXPECT_EQ(g.MergeAt(0).lastRow, 5);
}

TEST(GridMerges, EnterableAndCut) {
  CGridStore g;
  ASSERT_EQ(Define(g, 4, 4, {GT_WIDTHS, 2, 2, 2, 2, 0, GT_LENGTHS, 3, 3, 3, 3, 0}), 1);
  // 0xFFFF columns are cut to the last one, column 3. IsEnterable tells the merge's first cell (1)
  // from one covered by it (2), and FindMerge changes its arguments to that first cell.
  g.Merge(1, 1, 0xFFFF, 2);
  ASSERT_EQ(g.MergeCount(), 1);
  EXPECT_EQ(g.MergeAt(0).lastCol, 3);
  EXPECT_EQ(g.IsEnterable(1, 1), 1);
  EXPECT_EQ(g.IsEnterable(2, 2), 2);
  int c = 3, r = 2;
  EXPECT_EQ(g.FindMerge(c, r), 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 1);
  // The merged cell's text runs on over its columns; a new overlapping merge replaces it.
  g.SetLength(1, 1, -1);
  // -1 stands for the full length, three columns of 3 characters. The 11 letters are cut to 9 and
  // lie in the three cells' areas one after the other.
  EXPECT_EQ(g.GetLength(1, 1), 9);
  g.SetText(1, 1, "abcdefghijk");
  EXPECT_EQ(Text(g, 2, 1), "def");
  EXPECT_EQ(Text(g, 3, 1), "ghi");
  g.Merge(2, 2, 1, 1);
  ASSERT_EQ(g.MergeCount(), 1);
  EXPECT_EQ(g.MergeAt(0).firstCol, 2);
  // Cut to the active size.
  g.SetActiveSize(2, 0xFFFF);
  // With two active columns, a merge four columns wide ends at column 1, although the grid itself
  // has four.
  g.Merge(0, 0, 4, 1);
  EXPECT_EQ(g.MergeAt(1).lastCol, 1);
}

TEST(GridMerges, TableHolds4000) {
  CGridStore g;
  ASSERT_EQ(Define(g, 2, 4001, {GT_WIDTHS, 1, 0}), 1);
  // The merges do not overlap, so none replaces another. The 4001st finds the table full and is
  // dropped.
  for (int r = 0; r < 4001; ++r) g.Merge(0, r, 2, 1);
  EXPECT_EQ(g.MergeCount(), 4000);
}

TEST(GridCells, LengthAndLines) {
  CGridStore g;
  g.SetFontMetrics(8, 16);
  ASSERT_EQ(Define(g, 2, 2, {GT_WIDTHS, 4, 4, 0, GT_LENGTHS, 6, 0, GT_LINES, 3}), 1);
  g.SetLength(0, 0, 100);
  EXPECT_EQ(g.GetLength(0, 0), 6);
  g.SetLength(5, 0, 1);  // outside
  g.SetLines(0, 0, 4);   // more than the lines per cell
  EXPECT_EQ(g.GetLines(0, 0), 0);
  // A count of 1 reads back as 0, the value for an ordinary single-line cell.
  g.SetLines(0, 0, 1);
  EXPECT_EQ(g.GetLines(0, 0), 0);
  // 16 for the font and the default margin of 6 give 22, and a row grows with the lines of its
  // tallest cell, here three times 22.
  EXPECT_EQ(g.RowHeight(0), 22);
  g.SetLines(0, 0, 3);
  EXPECT_EQ(g.GetLines(0, 0), 3);
  EXPECT_EQ(g.RowHeight(0), 3 * 22);
  EXPECT_EQ(g.RowHeight(1), 22);
  g.SetLineText(0, 0, 2, "xyzxyzxyz");
  g.SetLineText(0, 0, 4, "no");
  EXPECT_EQ(Area(g, 0, 0), "......xyzxyz......");
}

TEST(GridCommit, NumbersAndTextAndLines) {
  CGridStore g;
  ASSERT_EQ(Define(g, 3, 1, {GT_WIDTHS, 6, 5, 5, 0, GT_LINES, 2}), 1);
  g.PutAttr(0, 0, 3);
  // A number typed into a numeric cell is read and formatted anew, which removes the comma and
  // moves it to the right edge.
  g.CommitText(0, 0, "1,234");
  EXPECT_EQ(Text(g, 0, 0), "  1234");
  g.PutAttr(2, 0, 3 | 0x2000000);
  g.CommitText(2, 0, "1f");
  EXPECT_EQ(Text(g, 2, 0), "   1f");
  g.SetLines(1, 0, 2);
  // A text without breaks wraps at the cell length: five letters in the first line, three in the
  // second. A line break instead ends the line early, and the rest of that line stays NUL.
  g.CommitText(1, 0, "abcdefgh");
  EXPECT_EQ(Area(g, 1, 0), "abcdefgh..");
  g.CommitText(1, 0, "ab\r\ncd");
  EXPECT_EQ(Area(g, 1, 0), "ab...cd...");
  g.PutAttr(1, 0, 0x41);
  g.CommitText(1, 0, "label");  // labels are not written
  EXPECT_EQ(Area(g, 1, 0), "ab...cd...");
}

TEST(GridCommit, LongestMultiLineTextKeepsItsEnd) {
  CGridStore g;
  ASSERT_EQ(Define(g, 1, 1, {GT_WIDTHS, 255, 0, GT_LINES, 20}), 1);
  g.SetLines(0, 0, 20);
  int limit = CGridStore::EditLimit(255, 20);
  EXPECT_EQ(limit, 5138);
  std::string text;
  for (int line = 0; line < 20; ++line) {
    if (line) text += "\r\n";
    // Each line is exactly full and ends in its own letter, A to T. A break after a full line must
    // not open an extra empty one, or the last letters would be pushed out of the cell.
    text += std::string(254, 'a') + static_cast<char>('A' + line);
  }
  ASSERT_EQ(static_cast<int>(text.size()), 20 * 255 + 19 * 2);
  g.CommitText(0, 0, text.c_str());
  EXPECT_EQ(g.CellText(0, 0)[20 * 255 - 1], 'T');
  EXPECT_EQ(g.CellText(0, 0)[255 - 1], 'A');
}

TEST(GridEditors, Limits) {
  // Two lines of 5 need 12 characters, since the break between them counts as two; 0 and 1 lines
  // need none. The digit count is held between 1 and 19.
  struct { int length, lines, limit; } limits[] = {{10, 0, 10}, {5, 1, 5}, {5, 2, 12}, {255, 20, 5138}};
  for (auto& c : limits) EXPECT_EQ(CGridStore::EditLimit(c.length, c.lines), c.limit);
  struct { int length, digits; } spin[] = {{0, 1}, {1, 1}, {19, 19}, {20, 19}, {255, 19}};
  for (auto& c : spin) EXPECT_EQ(CGridStore::SpinDigits(c.length), c.digits);
}

}  // namespace
