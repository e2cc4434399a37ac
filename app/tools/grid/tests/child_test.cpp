#include <gtest/gtest.h>

#include <vector>

#include "app/tools/grid/gridchild.h"

namespace {

using Tags = std::vector<GridTag>;

TEST(GridSpin, SetupStartValueAndDigits) {
  struct {
    Tags tags;
    const char* start;
    int32_t digits;
  } cases[] = {
      {{SPT_END}, "    0", 5},
      {{SPT_RANGE, static_cast<GridTag>(-5), 10, SPT_DIGITS, 3, SPT_END}, "  0", 3},
      {{SPT_RANGE, 7, 10, SPT_DIGITS, 3, SPT_END}, "  7", 3},
      {{SPT_RANGE, static_cast<GridTag>(-9), static_cast<GridTag>(-4), SPT_DIGITS, 2, SPT_END}, "-4", 2},
      {{SPT_DIGITS, 255, SPT_END}, "                  0", 19},  // a cell's whole display length
      {{SPT_DIGITS, 0, SPT_END}, "0", 1},
      {{99, SPT_NOP, SPT_DIGITS, 1, SPT_END}, "0", 1},  // unknown words are skipped
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.start);
    SpinModel m;
    EXPECT_EQ(m.Setup(c.tags.data()), c.start);
    EXPECT_EQ(m.digits, c.digits);
  }
  SpinModel m;
  GridTag tags[] = {SPT_NAVIGATE, 1, SPT_OWNERDRAW, 1, SPT_STEP, 3, SPT_BUTTONWIDTH, 12,
                    SPT_BKCOLOR, 0xFF, SPT_END};
  m.Setup(tags);
  EXPECT_TRUE(m.navigate && m.ownerDraw && m.bkColorSet);
  EXPECT_EQ(m.step, 3);
  EXPECT_EQ(m.buttonWidth, 12);
  m.Setup(nullptr);  // a new setup starts from the defaults
  EXPECT_FALSE(m.navigate || m.ownerDraw);
  EXPECT_EQ(m.step, 1);
}

TEST(GridSpin, ReadAndStepStayInRange) {
  SpinModel m;
  GridTag tags[] = {SPT_RANGE, 1, 10, SPT_STEP, 3, SPT_DIGITS, 4, SPT_END};
  m.Setup(tags);
  struct {
    const char* text;
    int32_t value;
  } reads[] = {{"  9", 9}, {"x", 1}, {"", 1}, {"-3", 1}, {"+4", 4}, {"99999999999999999999", 10},
               {"7abc", 7}, {nullptr, 1}};
  for (auto& r : reads) EXPECT_EQ(m.Read(r.text), r.value) << (r.text ? r.text : "null");
  EXPECT_EQ(m.Step(9, true), 10);
  EXPECT_EQ(m.Step(7, true), 10);  // reaching the maximum stops there
  EXPECT_EQ(m.Step(2, false), 1);
  EXPECT_EQ(m.Step(5, false), 2);
  EXPECT_EQ(m.Format(m.Read("no number")), "   1");
  SpinModel wide;
  wide.Setup(nullptr);
  EXPECT_EQ(wide.Step(INT32_MAX - 1, true), INT32_MAX);
  EXPECT_EQ(wide.Step(INT32_MIN + 1, false), INT32_MIN);
}

// The ticks at which a held button steps, polled every millisecond on a test clock.
std::vector<uint64_t> Steps(uint64_t from, uint64_t to, SpinRepeat& r) {
  std::vector<uint64_t> at;
  for (uint64_t t = from; t <= to; ++t)
    if (r.Due(t)) at.push_back(t);
  return at;
}

TEST(GridSpin, HeldButtonRepeatSpeedsUp) {
  SpinRepeat r;
  std::vector<uint64_t> at = Steps(1000, 1000 + 300 * 2 + 150 * 9 + 75 * 27 + 50 * 3, r);
  ASSERT_GE(at.size(), 3u + 9 + 27 + 3);
  std::vector<uint64_t> gaps;
  for (size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
  EXPECT_EQ(at[0], 1000u);  // a click steps at once
  // Steps 1-3 every 300 ms, the next 9 every 150, then 27 every 75, then 50.
  for (size_t i = 0; i < gaps.size(); ++i) {
    uint64_t want = i < 2 ? 300 : i < 2 + 9 ? 150 : i < 2 + 9 + 27 ? 75 : 50;
    EXPECT_EQ(gaps[i], want) << "gap " << i;
  }
}

TEST(GridSpin, SlidingOffAndBackStepsOnceThenEvery150) {
  SpinRepeat r;
  ASSERT_TRUE(r.Due(5000));
  ASSERT_FALSE(r.Due(5299));
  ASSERT_TRUE(r.Due(5300));
  r.ButtonChanged(5300);  // slid onto the other button: this pass does not step
  EXPECT_FALSE(r.Due(5449));
  ASSERT_TRUE(r.Due(5450));  // the pass that sees the pointer back
  r.ButtonChanged(5450);     // and steps once
  EXPECT_FALSE(r.Due(5451));
  EXPECT_FALSE(r.Due(5599));
  EXPECT_TRUE(r.Due(5600));
}

TEST(GridList, SelectionUnderThePointer) {
  // 12 items of 16 pixels, 10 visible from item 2, item 5 selected.
  struct {
    int32_t y, top, current, want;
  } cases[] = {
      {0, 2, 5, 2},    {47, 2, 5, 4},  {50, 2, 5, -1},  // on the selection: nothing
      {159, 2, 5, 11}, {160, 2, 5, 6},                  // below the visible ones: one step down
      {-1, 2, 5, 2},                                    // -1 / 16 truncates to the top item
      {-17, 2, 5, 4},                                   // above: one step up
      {400, 0, 11, -1},                                 // no item past the last
      {-40, 0, 0, -1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " top " << c.top);
    EXPECT_EQ(ListIndexUnderPointer(c.y, c.top, 16, c.current, 12, 160), c.want);
  }
  EXPECT_EQ(ListIndexUnderPointer(10, 0, 16, -1, 0, 160), -1);  // an empty list
}

TEST(GridList, Placement) {
  GridRect cell{100, 200, 180, 222};
  // 12 items shown as 10, one thumb wider; 3 items as they are.
  ListPlacement p = PlaceList(cell, 12, 9, 10, 8, 16, 17, 1024, 768);
  EXPECT_EQ(p.shown, 10);
  EXPECT_EQ(p.rect, (GridRect{100, 222, 100 + 9 * 8 + 17 + 8, 222 + 168}));
  p = PlaceList(cell, 3, 9, 10, 8, 16, 17, 1024, 768);
  EXPECT_EQ(p.shown, 3);
  EXPECT_EQ(p.rect, (GridRect{100, 222, 180, 222 + 56}));
  // Near the bottom it opens above the cell; near the right edge it moves left.
  GridRect low{1000, 700, 1080, 722};
  p = PlaceList(low, 3, 9, 10, 8, 16, 17, 1024, 768);
  EXPECT_EQ(p.rect, (GridRect{944, 644, 1024, 700}));
  p = PlaceList(GridRect{0, 712, 80, 712}, 3, 9, 10, 8, 16, 17, 1024, 768);
  EXPECT_EQ(p.rect.top, 712);  // exactly reaching the bottom still fits below
}

}  // namespace
