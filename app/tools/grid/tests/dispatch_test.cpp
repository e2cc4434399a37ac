/*
 * Drives a CGridStore purely through Dispatch, the way a window procedure would, and checks the
 * packed results and the records behind lParam. A fixture defines a fresh grid of 3 columns by 5
 * rows before each test, so row counts and attributes carry over only within one test. Most checks
 * read a change back through a second message; a few look at the store directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/tools/grid/gridstore.h"

namespace {

// The result is seeded with -12345, so a handler that claims the message but leaves its result
// unset does not pass for one answering 0.
intptr_t Send(CGridStore& g, uint32_t msg, uintptr_t w = 0, intptr_t l = 0) {
  intptr_t result = -12345;
  EXPECT_TRUE(g.Dispatch(msg, w, l, result)) << std::hex << msg;
  return result;
}

// Packs any low/high word pair, so it also serves below for x/y, row/height and column/width.
// Going through uint32_t keeps a high word of 0x8000 or more from sign-extending where intptr_t
// has 64 bits.
intptr_t Cell(int col, int row) { return static_cast<intptr_t>(GridCellWord(col, row)); }

class GridMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    g.SetFontMetrics(8, 16);
    g.Layout(400, 300, 16);
    // The 0 after 4, 6, 4 closes the width list, not the tag list. Attribute 0x103 is kind 3 with
    // list number 1 in the kList bits.
    GridTag tags[] = {GT_WIDTHS, 4, 6, 4, 0, GT_ATTR, 0x103, GT_END};
    GridDefinition def{GridCellWord(3, 5), tags};
    ASSERT_EQ(Send(g, GRM_DEFINE, 0, reinterpret_cast<intptr_t>(&def)), 1);
  }
  CGridStore g;
};

TEST_F(GridMessages, SizesTextsAndNumbers) {
  EXPECT_EQ(Send(g, GRM_GETSIZE), Cell(3, 5));
  EXPECT_EQ(Send(g, GRM_INSERTROWS, 2, static_cast<intptr_t>(0xFFFF0000u)), 7);
  EXPECT_EQ(Send(g, GRM_INSERTROWS, 1, Cell(0, 0)), 8);
  EXPECT_EQ(Send(g, GRM_GETACTIVESIZE), Cell(3, 8));
  // A count of -1 deletes from the given row to the end: 8 rows cut at row 6 leave 6.
  EXPECT_EQ(Send(g, GRM_DELETEROWS, static_cast<uintptr_t>(-1), Cell(0, 6)), 6);

  GridNumberRecord n{GridCellWord(1, 2), 1234};
  Send(g, GRM_SETNUMBER, 0, reinterpret_cast<intptr_t>(&n));
  EXPECT_EQ(Send(g, GRM_GETNUMBER, 0, Cell(1, 2)), 1234);
  char buf[16];
  GridBufferRecord b{GridCellWord(1, 2), buf};
  // Column 1 is 6 wide, so 1234 comes back padded on the left to 6 characters.
  EXPECT_EQ(Send(g, GRM_GETTEXT, 0, reinterpret_cast<intptr_t>(&b)), 6);
  EXPECT_STREQ(buf, "  1234");
  GridBufferRecord outside{GridCellWord(3, 0), buf};
  EXPECT_EQ(Send(g, GRM_GETTEXT, 0, reinterpret_cast<intptr_t>(&outside)), 0);

  const char* row[] = {"x", "y", nullptr, nullptr};
  GridTextsRecord t{GridCellWord(0, 4), row};
  Send(g, GRM_SETTEXTS, 0, reinterpret_cast<intptr_t>(&t));
  GridBufferRecord y{GridCellWord(1, 4), buf};
  Send(g, GRM_GETTEXT, 0, reinterpret_cast<intptr_t>(&y));
  EXPECT_STREQ(buf, "y");
}

TEST_F(GridMessages, AttributesColoursAndSelection) {
  EXPECT_EQ(Send(g, GRM_GETATTR, 0, Cell(2, 4)) & 0xFFF, 0x103);
  EXPECT_EQ(Send(g, GRM_GETATTR, 0, Cell(3, 4)), 0);
  EXPECT_EQ(Send(g, GRM_GETCOLOR, 0), 0xFFFFFF);
  EXPECT_EQ(Send(g, GRM_GETCOLOR, 15), static_cast<intptr_t>(0x80000000u));
  EXPECT_EQ(Send(g, GRM_GETCOLOR, 16), 0);
  Send(g, GRM_SELECT, 1, Cell(0, 1));
  EXPECT_EQ(Send(g, GRM_ISSELECTED, 0, Cell(0, 1)), 1);
  Send(g, GRM_SELECT, 0, Cell(0, 1));
  EXPECT_EQ(Send(g, GRM_ISSELECTED, 0, Cell(0, 1)), 0);
  Send(g, GRM_SELECT, 1, Cell(9, 9));  // outside: nothing

  // GridSetColors: the selection marks stay, the colour indexes change.
  Send(g, GRM_SELECT, 1, Cell(1, 1));
  uint32_t attr = static_cast<uint32_t>(Send(g, GRM_GETATTR, 0, Cell(1, 1)));
  // The attribute word was read while the cell was selected, so it carries kSelected into the
  // record; only the colour bits are cleared.
  uint32_t rec[] = {0x2000, 1, 1, 1, attr & ~gridattr::kColours, 0x00FFFF, 0x0000FF, 0};
  Send(g, GRM_SETATTRS, 0, reinterpret_cast<intptr_t>(rec));
  uint32_t now = static_cast<uint32_t>(Send(g, GRM_GETATTR, 0, Cell(1, 1)));
  EXPECT_EQ(now & ~gridattr::kColours, attr & ~gridattr::kColours);
  EXPECT_EQ(Send(g, GRM_GETCOLOR, (now >> 12) & 0xF), 0x00FFFF);
  EXPECT_EQ(Send(g, GRM_GETCOLOR, (now >> 16) & 0xF), 0x0000FF);
}

TEST_F(GridMessages, CodesLinesLengthsAndGeometry) {
  const char* list[] = {"01", "ichi", "02", "ni", nullptr};
  Send(g, GRM_SETLIST, 0x100, reinterpret_cast<intptr_t>(list));
  GridCodeRecord c{GridCellWord(1, 0), "02"};
  Send(g, GRM_SETCODE, 0, reinterpret_cast<intptr_t>(&c));
  char buf[16];
  GridBufferRecord b{GridCellWord(1, 0), buf};
  EXPECT_EQ(Send(g, GRM_GETCODE, 0, reinterpret_cast<intptr_t>(&b)), 2);
  EXPECT_STREQ(buf, "02");

  EXPECT_EQ(Send(g, GRM_GETLINES, 0, Cell(0, 0)), 1);
  EXPECT_EQ(Send(g, GRM_GETLINES, 0, Cell(0, 9)), 0);
  // Length -1 goes back to the column's own length, 6 here.
  Send(g, GRM_SETLENGTH, static_cast<uintptr_t>(-1), Cell(1, 3));
  EXPECT_EQ(g.GetLength(1, 3), 6);

  // 22 is the character height 16 plus the vertical margin 6.
  EXPECT_EQ(Send(g, GRM_GETROWHEIGHT, 0), 22);
  Send(g, GRM_SETROWHEIGHT, 0, Cell(0, 30));
  EXPECT_EQ(Send(g, GRM_GETROWHEIGHT, 0), 30);
  Send(g, GRM_SETCOLWIDTH, 0, Cell(0, 70));
  // With column 0 set to 70 pixels, x 70 still belongs to it and 71 starts column 1.
  EXPECT_EQ(Send(g, GRM_HITTEST, 0, Cell(70, 10)), Cell(0, 0));
  EXPECT_EQ(Send(g, GRM_HITTEST, 0, Cell(71, 31)), Cell(1, 1));
  EXPECT_EQ(Send(g, GRM_HITTEST, 0, Cell(399, 10)), static_cast<intptr_t>(0xFFFFFFFFu));
  EXPECT_EQ(Send(g, GRM_ISCELLVISIBLE, 0, Cell(2, 4)), 1);
  EXPECT_EQ(Send(g, GRM_ISCELLVISIBLE, 0, Cell(3, 4)), 0);

  // The 0xFFFF columns asked for are clipped to the last column, 2.
  GridMergeRecord m{GridCellWord(0, 1), GridCellWord(0xFFFF, 2)};
  Send(g, GRM_MERGE, 0, reinterpret_cast<intptr_t>(&m));
  EXPECT_EQ(g.MergeCount(), 1);
  EXPECT_EQ(g.MergeAt(0).lastCol, 2);
  Send(g, GRM_SETACTIVESIZE, 0, Cell(2, 0xFFFF));
  EXPECT_EQ(Send(g, GRM_GETACTIVESIZE), Cell(2, 5));

  intptr_t r = 0;
  // These codes bypass Send, which expects every message to be handled: 0x808 is a gap in
  // GridMessage and 0x826 lies just past its last code.
  EXPECT_FALSE(g.Dispatch(0x808, 0, 0, r));
  EXPECT_FALSE(g.Dispatch(0x826, 0, 0, r));
}

}  // namespace
