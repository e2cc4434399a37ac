#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/tools/grid/gridstore.h"

namespace {

using namespace gridattr;

// A store whose parent answers GRN_DRAGSTART through a callback.
class DragGrid : public CGridStore {
 public:
  std::function<void(DragGrid&)> onDragStart;
  std::vector<GridCell> reported;

 protected:
  void DragStarted() override {
    reported.push_back(ReportedDragCell());
    if (onDragStart) onDragStart(*this);
  }
};

// 4 columns x 5 rows of drag-select cells; character 8 x 16, cells 50 x 22 pixels.
void Define(DragGrid& g, int32_t shape) {
  std::vector<GridTag> tags = {GT_ATTR, kDragSelect | 1, GT_DRAGSHAPE, static_cast<GridTag>(shape), GT_END};
  g.SetFontMetrics(8, 16);
  ASSERT_EQ(g.Define(GridDefinition{GridCellWord(4, 5), tags.data()}), 1);
  g.Layout(400, 400, 16);
}

// The highlighted cells as rows of '#' and '.'.
std::string Picture(const CGridStore& g) {
  std::string s;
  for (int32_t r = 0; r < g.Rows(); ++r) {
    for (int32_t c = 0; c < g.Columns(); ++c) s += Highlighted(g.GetAttr(c, r)) ? '#' : '.';
    s += '/';
  }
  return s;
}

TEST(GridDrag, ShapesSelectOnRelease) {
  struct {
    int32_t shape;
    GridCell anchor, end;
    const char* picture;
  } cases[] = {
      {0, {1, 1}, {2, 3}, "..../.##./.##./.##./..../"},
      {0, {2, 3}, {1, 1}, "..../.##./.##./.##./..../"},
      {0x1000, {1, 3}, {2, 1}, "..#./..#./..../.#../.#../"},  // column after column
      {0x2000, {2, 1}, {1, 3}, "..../..##/####/##../..../"},  // row after row
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.picture);
    DragGrid g;
    Define(g, c.shape);
    g.DragBegin(c.anchor);
    // Walk the end one cell at a time, as the loop does.
    GridCell at = c.anchor;
    while (at != c.end) {
      at.col += (c.end.col > at.col) - (c.end.col < at.col);
      at.row += (c.end.row > at.row) - (c.end.row < at.row);
      ASSERT_TRUE(g.DragTo(at));
    }
    EXPECT_EQ(Picture(g), c.picture);  // shown while running
    g.DragEnd();
    EXPECT_EQ(Picture(g), c.picture);
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t col = 0; col < 4; ++col) {
        GridCellAttr a = g.GetAttr(col, r);
        EXPECT_EQ(a & (kDragChosen | kDragUnder | kDragShown), 0u);
        EXPECT_EQ((a & kSelected) != 0, c.picture[static_cast<size_t>(r * 5 + col)] == '#');
      }
  }
}

TEST(GridDrag, PassedCellsKeepTheirOldSelection) {
  DragGrid g;
  Define(g, 0);
  g.Select(3, 0, true);  // selected before the drag
  g.DragBegin({0, 0});
  ASSERT_TRUE(g.DragTo({1, 0}));
  ASSERT_TRUE(g.DragTo({2, 0}));
  ASSERT_TRUE(g.DragTo({3, 0}));
  EXPECT_EQ(Picture(g).substr(0, 5), "####/");
  ASSERT_TRUE(g.DragTo({2, 0}));
  ASSERT_TRUE(g.DragTo({1, 0}));
  EXPECT_FALSE(g.DragTo({1, 0}));  // an unchanged end
  EXPECT_EQ(Picture(g).substr(0, 5), "##.#/");
  g.DragEnd();
  EXPECT_EQ(Picture(g), "##.#/..../..../..../..../");
  EXPECT_EQ(g.reported.size(), 4u);  // the anchor and each drag-select cell entered once
}

TEST(GridDrag, ParentMarksTheAnchorRowOrUnselects) {
  // Marking the anchor's whole row makes the drag select whole rows.
  DragGrid rows;
  Define(rows, 0);
  rows.onDragStart = [](DragGrid& g) {
    if (g.InAnchorNotification())
      for (int32_t c = 0; c < 4; ++c) g.Select(c, g.DragAnchor().row, true);
  };
  rows.DragBegin({1, 1});
  EXPECT_EQ(rows.DragExtension(), 0x2000u);
  rows.DragTo({1, 2});
  rows.DragTo({1, 3});
  rows.DragEnd();
  EXPECT_EQ(Picture(rows), "..../####/####/####/..../");

  // Clearing every reported cell turns the drag into one that unselects.
  DragGrid clear;
  Define(clear, 0);
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 4; ++c) clear.Select(c, r, true);
  clear.onDragStart = [](DragGrid& g) { g.Select(g.ReportedDragCell().col, g.ReportedDragCell().row, false); };
  clear.DragBegin({0, 0});
  clear.DragTo({1, 1});
  clear.DragEnd();
  EXPECT_EQ(Picture(clear), "..##/..##/####/####/####/");
}

TEST(GridDrag, AnchorNotificationAndMessages) {
  DragGrid g;
  Define(g, 0);
  std::vector<intptr_t> during;
  g.onDragStart = [&](DragGrid& d) {
    intptr_t r = 0;
    d.Dispatch(GRM_ISDRAGANCHOR, 0, 0, r);
    during.push_back(r);
  };
  g.DragBegin({0, 0});
  g.DragTo({0, 1});
  intptr_t r = 0;
  ASSERT_TRUE(g.Dispatch(GRM_ISDRAGANCHOR, 0, 0, r));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(during, (std::vector<intptr_t>{1, 0}));  // the press, then a cell entered
  g.DragEnd();
  ASSERT_TRUE(g.Dispatch(GRM_ISSELECTED, 0, GridCellWord(0, 1), r));
  EXPECT_EQ(r, 1);
}

TEST(GridDrag, EndFollowsThePointerOneCellAPass) {
  DragGrid g;
  std::vector<GridTag> tags = {GT_ATTR, kDragSelect | 1, GT_FIXED, 0, 1, GT_END};
  g.SetFontMetrics(8, 16);
  ASSERT_EQ(g.Define(GridDefinition{GridCellWord(4, 40), tags.data()}), 1);
  g.Layout(400, 200, 16);  // rows scroll under one fixed row
  g.DragBegin({1, 2});
  const GridRect a = g.CellArea();
  struct {
    int32_t x, y;
    GridCell want;
  } cases[] = {
      {a.left - 1, 50, {0, 2}},         // left of the area: one column a pass
      {a.right + 2, 50, {2, 2}},        // more than one pixel right
      {a.right + 1, 50, {1, 2}},        // one pixel right is still on the area's edge
      {175, 50, {2, 2}},                // a scrolling column two away: one step toward it
      {60, a.bottom + 2, {1, 3}},       // below: one row a pass
      {60, a.top - 1, {1, 1}},          // above
      {60, 10, {1, 0}},                 // the fixed row is taken at once
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(g.DragNextEnd(c.x, c.y), c.want);
  }
  g.DragTo({0, 0});
  EXPECT_EQ(g.DragNextEnd(a.left - 5, a.top - 5), (GridCell{0, 0}));  // kept in the grid
  g.DragEnd();
}

}  // namespace
