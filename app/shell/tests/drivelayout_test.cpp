// The drive strip: which buttons a device list gives, and how many of them show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/controls/counterfmt.h"
#include "app/shell/controls/drivelayout.h"

namespace {

std::string Letters(const DriveButtons& b) { return std::string(b.letters.begin(), b.letters.end()); }

TEST(DriveButtons, LettersAndValuesFromTheDeviceList) {
  struct Case {
    std::vector<uint16_t> codes;  // 0 added at the end
    bool noHardDisk;
    const char* letters;
    std::vector<int32_t> values;
  } cases[] = {
      {{}, false, "", {}},
      {{0x90}, false, "F", {0x90}},
      {{0x90, 0x80}, false, "FHHHH", {0x90, 0, 1, 2, 3}},
      {{0x90, 0x80, 0x181}, false, "FHHHHS", {0x90, 0, 1, 2, 3, 4}},
      {{0x90, 0x80, 0x181}, true, "F", {0x90}},
      // only four diskette units count; a third hard-disk area changes nothing
      {{0x90, 0x91, 0x92, 0x93, 0x94, 0x80, 0x81, 0x82}, false, "FFFFHHHHS", {0x90, 0x91, 0x92, 0x93, 0, 1, 2, 3, 4}},
      // scanning stops at the second hard-disk area: a diskette after it is not listed
      {{0x80, 0x81, 0x91}, false, "HHHHS", {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> list = c.codes;
    list.push_back(0);
    DriveButtons b = BuildDriveButtons(c.noHardDisk, list.data());
    EXPECT_EQ(Letters(b), c.letters);
    EXPECT_EQ(b.values, c.values) << c.letters;
  }
  EXPECT_EQ(BuildDriveButtons(false, nullptr).Count(), 0);
}

TEST(DriveButtons, DisplayNumbersAndLabels) {
  const uint16_t list[] = {0x90, 0x91, 0x80, 0x81, 0};
  DriveButtons b = BuildDriveButtons(false, list);
  std::vector<std::string> labels;
  for (int i = 0; i < b.Count(); ++i) {
    char t[16];
    DriveLabel(b.letters[i], b.numbers[i], t, sizeof t);
    labels.push_back(t);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"FDD0", "FDD1", "HDD0", "HDD1", "HDD2", "HDD3", "SELECT"}));
  char t[16];
  DriveLabel('X', 3, t, sizeof t);
  EXPECT_STREQ(t, "????");
}

TEST(DriveStrip, SlotsArrowsAndWidth) {
  struct Case {
    int count, clientWidth, selected;
    int slots, arrow, width, first, sel;
  } cases[] = {
      {0, 300, 0, 0, 0, 0, 0, 0},        // no buttons, no arrows
      {7, 300, 0, 6, 24, 288, 0, 0},     // seven: six slots and arrows
      {6, 300, 0, 6, 0, 240, 0, 0},      // exactly six: no arrows
      {6, 60, 0, 6, 0, 240, 0, 0},       // six or more always show six
      {2, 80, 1, 2, 0, 80, 0, 1},        // too narrow for one slot: as many as buttons
      {5, 200, 4, 3, 24, 168, 2, 4},     // three slots: the selection is kept in view
      {3, 1000, 2, 3, 0, 120, 0, 2},     // fewer buttons than slots
      {9, 288, 8, 6, 24, 288, 3, 8},     // a selection past the sixth: the strip starts at it - 5
      {5, 0, 0, 5, 0, 200, 0, 0},        // no width at all
  };
  for (const Case& c : cases) {
    DriveStripLayout l = LayoutDriveStrip(c.count, c.clientWidth, c.selected);
    EXPECT_EQ(l.slots, c.slots) << c.count << " " << c.clientWidth;
    EXPECT_EQ(l.arrowWidth, c.arrow) << c.count << " " << c.clientWidth;
    EXPECT_EQ(l.width, c.width) << c.count << " " << c.clientWidth;
    EXPECT_EQ(l.firstVisible, c.first) << c.count << " " << c.clientWidth;
    EXPECT_EQ(l.selected, c.sel) << c.count << " " << c.clientWidth;
  }
}

TEST(DriveStrip, SavedPositionOutsideTheButtonsIsTheFirstButton) {
  // -1 is what a page keeps after SELECT; the others are damaged parameter files.
  for (int saved : {-1, -2, 5, 6, 1000, INT32_MIN, INT32_MAX}) {
    DriveStripLayout l = LayoutDriveStrip(5, 200, saved);
    EXPECT_EQ(l.selected, 0) << saved;
    EXPECT_EQ(l.firstVisible, 0) << saved;
  }
}

TEST(DriveStrip, FirstVisibleFollowsTheSelection) {
  EXPECT_EQ(DriveFirstVisibleFor(6, 0, 6), 1);   // one right of the slots
  EXPECT_EQ(DriveFirstVisibleFor(8, 0, 6), 3);
  EXPECT_EQ(DriveFirstVisibleFor(1, 3, 6), 1);   // left of them
  EXPECT_EQ(DriveFirstVisibleFor(4, 2, 6), 2);   // inside: unchanged
}

TEST(DriveList, RowTexts) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {{0x80, "IDE  HDD #0"}, {0x181, "IDE  HDD #1-1"}, {0x0A2, "SCSI HDD #2"}, {0x3A5, "SCSI HDD #5-3"}};
  for (const Case& c : cases) {
    char t[32];
    DriveListRow(c.code, t, sizeof t);
    EXPECT_STREQ(t, c.text);
  }
}

TEST(CounterCells, RightAlignedDigitsAndBlanks) {
  struct Case {
    int32_t value;
    std::vector<int> cells;
  } cases[] = {
      {0, {10, 10, 10, 10, 10, 0}},
      {42, {10, 10, 10, 10, 4, 2}},
      {999999, {9, 9, 9, 9, 9, 9}},
      {1234567, {1, 2, 3, 4, 5, 6, 7}},  // more than six: all of them
      {-5, {10, 10, 10, 10, 10, 5}},     // the minus sign is a blank cell
      {INT32_MIN, {10, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
  };
  for (const Case& c : cases) {
    int cells[16];
    int n = CounterCells(c.value, cells, 16);
    EXPECT_EQ(std::vector<int>(cells, cells + n), c.cells) << c.value;
  }
  int few[3];
  EXPECT_EQ(CounterCells(123456, few, 3), 3);
}

}  // namespace
