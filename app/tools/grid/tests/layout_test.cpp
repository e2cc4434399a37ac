/*
 * These tests check the arithmetic of CGridStore with no window: which scroll bars a layout needs,
 * where cells and areas lie, which cell a point hits, and which cell a key leads to. Each test
 * builds a fresh grid through Define, so no state passes between tests or table rows. The layout
 * tests then call Layout or Relayout before reading results, while the walk tests need only the
 * definition. The last test subclasses the store to observe and interrupt a key walk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/tools/grid/gridstore.h"

namespace {

using Tags = std::vector<GridTag>;

// Character 8 x 16 pixels: a 5-character column is 50 pixels, a row 22 pixels.
void Define(CGridStore& g, int cols, int rows, Tags tags) {
  // The list is a by-value copy, so the terminator never reaches the caller's vector, and the
  // array lives only until this helper returns.
  tags.push_back(GT_END);
  g.SetFontMetrics(8, 16);
  // Columns go in the low 16 bits and rows in the high 16, so 3 x 4 becomes 0x00040003. A failed
  // ASSERT here leaves only this helper; the calling test runs on.
  ASSERT_EQ(g.Define(GridDefinition{static_cast<uint32_t>(cols) | (static_cast<uint32_t>(rows) << 16), tags.data()}), 1);
}

// State 2 is expected for a needed bar and 0 otherwise. In the third case 20 rows take 440 of 300
// pixels, so a 16-pixel vertical bar appears; the 144 pixels left are less than the 150 of three
// columns, which forces the horizontal bar too.
TEST(GridLayout, BarStates) {
  struct {
    int cols, rows, width, height;
    uint8_t h, v;
  } cases[] = {
      {3, 3, 300, 300, 0, 0},  // fits
      {3, 3, 160, 300, 0, 0},  // fits only without a vertical bar, and none is needed
      {3, 20, 160, 300, 2, 2}, // the vertical bar makes the horizontal one needed
      {3, 20, 200, 300, 0, 2},
      {8, 3, 300, 300, 2, 0},
      {3, 3, 150, 66, 0, 0},   // both exactly fit
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << " in " << c.width << "x" << c.height);
    CGridStore g;
    Define(g, c.cols, c.rows, {});
    g.Layout(c.width, c.height, 16);
    EXPECT_EQ(g.HBarState(), c.h);
    EXPECT_EQ(g.VBarState(), c.v);
  }
}

TEST(GridLayout, BarsAndAreasWithFixedRowsAndColumns) {
  CGridStore g;
  Define(g, 8, 40, {GT_FIXED, 1, 1});
  g.Layout(300, 200, 16);
  // Both bars must be present, as all the numbers below subtract their 16 pixels from the 300 x
  // 200 window.
  ASSERT_EQ(g.HBarState(), 2);
  ASSERT_EQ(g.VBarState(), 2);
  EXPECT_EQ(g.FixedWidth(), 50);
  EXPECT_EQ(g.FixedHeight(), 22);
  EXPECT_EQ(g.HBarRect(), (GridRect{50, 184, 284, 200}));
  // Each bar starts after the fixed part, and the 16 x 16 corner where they would meet belongs to
  // neither.
  EXPECT_EQ(g.VBarRect(), (GridRect{284, 22, 300, 184}));
  EXPECT_EQ(g.CellArea(), (GridRect{0, 0, 284, 184}));
  // Pixel 50 is still the line of the fixed column, so scrolling starts one pixel later; likewise
  // 22 and 23 for the row.
  EXPECT_EQ(g.HScrollArea().left, 51);
  EXPECT_EQ(g.VScrollArea().top, 23);
  // A scroll step is 10 pixels. The hidden 116 pixels need 12 steps, since 11 would stop at 110;
  // the added 1 covers that remainder.
  EXPECT_EQ(g.HBarMax(), (350 - 234) / 10 + 1);
  EXPECT_EQ(g.VBarMax(), (39 * 22 - 162) / 10 + 1);
  EXPECT_EQ(g.PageRows(), (184 - 23) / 22);
}

TEST(GridLayout, FixedRowStaysWhenScrolled) {
  CGridStore g;
  Define(g, 3, 40, {GT_FIXED, 0, 1});
  g.Layout(200, 200, 16);
  g.SetScroll(0, 11);  // 110 pixels: five rows and 0 pixels
  g.Relayout();
  EXPECT_EQ(g.CellRect(0, 0), (GridRect{0, 0, 50, 22}));
  // Row 6 lands at 22, directly under the fixed row, because rows 1 to 5 are scrolled out.
  EXPECT_EQ(g.CellRect(0, 6).top, 6 * 22 - 110);
  EXPECT_EQ(g.HitTest(5, 5), (GridCell{0, 0}));
  EXPECT_EQ(g.HitTest(5, 21), (GridCell{0, 0}));
  EXPECT_EQ(g.HitTest(5, 23), (GridCell{0, 6}));
  EXPECT_EQ(g.HitTest(55, 23 + 22), (GridCell{1, 7}));
}

// A line pixel belongs to the cell on its left or above it, so column 0 covers x from 0 to 50 and
// column 1 starts at 51. GridCell{} is the answer outside the cells.
TEST(GridLayout, HitTestEdges) {
  CGridStore g;
  Define(g, 3, 3, {});
  g.Layout(400, 400, 16);
  struct { int x, y; GridCell cell; } cases[] = {
      {0, 0, {0, 0}},
      {50, 10, {0, 0}},   // on the line between columns 0 and 1: the left one
      {51, 10, {1, 0}},
      {10, 22, {0, 0}},
      {10, 23, {0, 1}},
      {150, 66, {2, 2}},  // the last pixel of the cell area
      {151, 10, {}},
      {10, 67, {}},
      {-1, 0, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(g.HitTest(c.x, c.y), c.cell);
  }
  // Variable heights give the same answers through the walk.
  g.SetRowHeight(1, 22);
  // The height set is the same 22 pixels as before, so the table's expectations still hold.
  for (auto& c : cases) EXPECT_EQ(g.HitTest(c.x, c.y), c.cell);
}

TEST(GridLayout, CellRectWithWidthsHeightsAndMerges) {
  CGridStore g;
  Define(g, 3, 3, {GT_WIDTHS, 2, 3, 4, 0});
  g.SetColWidth(1, 100);
  g.SetRowHeight(1, 40);
  g.Merge(1, 1, 2, 2);
  g.Layout(500, 500, 16);
  // Widths are characters times 8 plus 10: 2 gives 26 and 4 gives 42. The merged cell spans
  // columns 1 and 2 and rows 1 and 2, so its rectangle covers both.
  EXPECT_EQ(g.CellRect(1, 1), (GridRect{26, 22, 26 + 100 + 42, 22 + 40 + 22}));
  EXPECT_EQ(g.CellRect(3, 0), GridRect{});
  // The pixel width of 100 leaves the length in characters at the defined 3.
  EXPECT_EQ(g.GetLength(1, 1), 3);
}

TEST(GridLayout, ScrollPositionIsCutToTheRange) {
  CGridStore g;
  Define(g, 3, 40, {});
  g.Layout(200, 200, 16);
  g.SetScroll(0, 1000);
  g.Relayout();
  EXPECT_EQ(g.VPos(), g.VBarMax());
  g.Layout(200, 2000, 16);  // the bar goes away
  EXPECT_EQ(g.VPos(), 0);
}

// The walk a key makes, with no notifications.
TEST(GridWalk, EnterModesAndWrap) {
  struct {
    int32_t mode, key;
    GridCell from, to;
  } cases[] = {
      {0, kKeyTab, {2, 0}, {0, 1}},
      {0, kKeyEnter, {0, 0}, {1, 0}},
      {0, kKeyBackTab, {0, 1}, {2, 0}},
      {0, kKeyTab, {2, 3}, {}},       // past the last row
      {0, kKeyRight, {2, 1}, {}},     // arrows do not wrap in mode 0
      {0, kKeyDown, {1, 3}, {}},
      {kEnterRows, kKeyEnter, {0, 3}, {1, 0}},
      {kEnterRows, kKeyDown, {0, 3}, {1, 0}},
      {kEnterRows, kKeyUp, {1, 0}, {0, 3}},
      {kEnterRows, kKeyBackTab, {0, 0}, {}},
      {kEnterRows, kKeyRight, {0, 1}, {1, 1}},
      {kEnterWrapAll, kKeyRight, {2, 1}, {0, 2}},
      {kEnterWrapAll, kKeyLeft, {0, 1}, {2, 0}},
      {kEnterWrapAll, kKeyLeft, {0, 0}, {}},
      {0, kKeyPageDown, {1, 0}, {1, 1}},
      {0, 0x41, {1, 1}, {}},  // not a navigation key
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " key " << c.key << " from " << c.from.col << "," << c.from.row);
    CGridStore g;
    Define(g, 3, 4, {});
    // The second argument is the page size in rows, so Page Down moves one row here.
    EXPECT_EQ(g.FindNextCell(c.from, 1, c.mode, c.key), c.to);
  }
}

TEST(GridWalk, SkipsLabelsMergesAndCountsPages) {
  CGridStore g;
  Define(g, 5, 30, {});
  // Attribute 0x40 marks a label, which the walk steps over by default.
  g.PutAttr(2, 0, 0x40);
  EXPECT_EQ(g.FindNextCell({1, 0}, 1, 0, kKeyRight), (GridCell{3, 0}));
  g.PutAttr(3, 0, 0x40);
  g.PutAttr(4, 0, 0x40);
  EXPECT_EQ(g.FindNextCell({1, 0}, 1, 0, kKeyRight), GridCell{});
  // Right finds only labels and gives up, while Tab goes on to the next row.
  EXPECT_EQ(g.FindNextCell({1, 0}, 1, 0, kKeyTab), (GridCell{0, 1}));

  g.Merge(1, 2, 3, 1);  // columns 1-3 of row 2
  // Columns 2 and 3 belong to the range the walk starts in, so they are passed over.
  EXPECT_EQ(g.FindNextCell({1, 2}, 1, 0, kKeyRight), (GridCell{4, 2}));
  EXPECT_EQ(g.FindNextCell({0, 2}, 1, 0, kKeyRight), (GridCell{1, 2}));
  // Entering a range from outside yields the cell reached, not the range's top left cell.
  EXPECT_EQ(g.FindNextCell({2, 1}, 1, 0, kKeyDown), (GridCell{2, 2}));  // into another range

  EXPECT_EQ(g.FindNextCell({0, 3}, 8, 0, kKeyPageDown), (GridCell{0, 11}));
  EXPECT_EQ(g.FindNextCell({0, 25}, 8, 0, kKeyPageDown), (GridCell{0, 29}));
  EXPECT_EQ(g.FindNextCell({0, 5}, 8, 0, kKeyPageUp), (GridCell{0, 0}));
  g.PutAttr(0, 6, 0x40);
  // Labels do not count towards the page: rows 4, 5 and 7 to 12 make up the eight.
  EXPECT_EQ(g.FindNextCell({0, 3}, 8, 0, kKeyPageDown), (GridCell{0, 12}));
  // Without skip labels a label can be current.
  CGridStore h;
  Define(h, 3, 2, {GT_SKIPLABELS, 0});
  h.PutAttr(1, 0, 0x40);
  EXPECT_EQ(h.FindNextCell({0, 0}, 1, 0, kKeyRight), (GridCell{1, 0}));
}

class Overflowing : public CGridStore {
 public:
  std::vector<GridNotify> sent;
  bool parentMoves = false;

 protected:
  // Returning true ends the walk; false lets it go on, as in the table below.
  bool Overflow(GridNotify code) override {
    sent.push_back(code);
    if (parentMoves) SetCurrent(GridCell{0, 0});
    return parentMoves;
  }
};

TEST(GridWalk, OverflowNotifications) {
  struct {
    int32_t mode, key;
    GridCell from;
    std::vector<GridNotify> sent;
    GridCell to;
  } cases[] = {
      {0, kKeyTab, {2, 3}, {GRN_ROWOVERFLOW}, {}},
      {0, kKeyRight, {2, 1}, {GRN_COLOVERFLOW}, {}},
      {0, kKeyTab, {2, 1}, {GRN_COLOVERFLOW}, {0, 2}},
      {0, kKeyDown, {0, 3}, {GRN_ROWOVERFLOW}, {}},
      {0, kKeyUp, {0, 0}, {GRN_ROWOVERFLOW}, {}},
      {kEnterRows, kKeyEnter, {2, 3}, {GRN_ROWOVERFLOW}, {}},
      {kEnterRows, kKeyRight, {2, 3}, {GRN_COLOVERFLOW}, {}},
      {0, kKeyRight, {0, 0}, {}, {1, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " key " << c.key << " from " << c.from.col << "," << c.from.row);
    Overflowing g;
    Define(g, 3, 4, {});
    // Tab from {2, 1} reports the column overflow and still wraps to {0, 2}, but from the last
    // cell only the row overflow is sent.
    auto w = g.WalkKey(c.from, 1, c.mode, c.key, true);
    EXPECT_EQ(g.sent, c.sent);
    EXPECT_EQ(w.candidate, c.to);
    EXPECT_FALSE(w.stopped);
  }
  Overflowing g;
  Define(g, 3, 4, {});
  g.parentMoves = true;
  auto w = g.WalkKey({2, 1}, 1, 0, kKeyTab, true);
  EXPECT_TRUE(w.stopped);
  // The same Tab that gave {0, 2} above now yields no candidate, because the handler has already
  // chosen the current cell.
  EXPECT_EQ(w.candidate, GridCell{});
}

}  // namespace
