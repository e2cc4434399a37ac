// The portable rules of the GRID's child controls: the spin editor's value, setup and
// press-and-hold repeat, and the drop-down list's selection under the pointer and its
// placement on the screen. The windows (grid_win.cpp) only feed them input.
#pragma once

#include <cstdint>
#include <string>

#include "app/tools/grid/gridstore.h"

// SPM_SETUP and its tag words
constexpr uint32_t SPM_SETUP = 0x840;
enum SpinSetupTag : uint32_t {
  SPT_END = 0, SPT_NOP = 1, SPT_BUTTONWIDTH = 2, SPT_INSET = 3, SPT_BKCOLOR = 4,
  SPT_RESERVED = 5, SPT_DIGITS = 6, SPT_FONT = 7, SPT_STEP = 8, SPT_RANGE = 9,
  SPT_NAVIGATE = 10, SPT_OWNERDRAW = 11,
};
// Spin editor notifications
enum SpinNotify : uint16_t { SPN_UPDATE = 0x67, SPN_UP = 0x69, SPN_DOWN = 0x6A, SPN_END = 0x6B };

// The spin editor's value and settings.
struct SpinModel {
  int32_t buttonWidth = -1, inset = 4, digits = 5, step = 1;
  int32_t minimum = INT32_MIN, maximum = INT32_MAX;
  bool navigate = false, ownerDraw = false, bkColorSet = false;
  GridColor bkColor = 0xFFFFFF;
  GridTag font = 0;

  // Reads a zero-ended tag list over the defaults; the starting value's text.
  std::string Setup(const GridTag* tags);
  // Text as a number (leading blanks and sign; no number reads 0), kept in range.
  int32_t Read(const char* text) const;
  // A value right-aligned in a field of `digits` characters.
  std::string Format(int32_t value) const;
  // One step up (or down) from value, stopping at the end of the range.
  int32_t Step(int32_t value, bool up) const;
};

// The timing of a held spin button: the first pass steps at once, then every 300 ms, after
// 3 steps every 150, after 9 more every 75 and after 27 more every 50. Passes are polled
// with a millisecond tick (the clock's TickMs in the window).
class SpinRepeat {
 public:
  // True when this pass steps.
  bool Due(uint64_t now);
  // The pointer slid off the button or came back onto it in the pass at `now`: that pass
  // steps (when a button is pressed) and the repeat goes on every 150 ms from it, so a
  // return is one step, not two in a row.
  void ButtonChanged(uint64_t now) { last_ = now; interval_ = 150; started_ = true; }
  uint32_t Interval() const { return interval_; }

 private:
  uint32_t count_ = 0, divisor_ = 3, interval_ = 0;
  uint64_t last_ = 0;
  bool started_ = false;  // the "last" tick of 0 means "never"
};

// The list item under a pointer at y (list client pixels), or -1 when the selection stays:
// outside the visible items it steps one item toward the pointer.
int32_t ListIndexUnderPointer(int32_t y, int32_t top, int32_t itemHeight, int32_t current,
                              int32_t count, int32_t clientHeight);

// Where the drop-down popup opens: below the cell (screen pixels), above it when it would
// pass the screen's bottom, moved left when it would pass the right edge.
struct ListPlacement {
  int32_t shown = 0;  // items visible
  GridRect rect;
};
ListPlacement PlaceList(const GridRect& cellOnScreen, int32_t items, int32_t longestItem,
                        int32_t listRows, int32_t charWidth, int32_t itemHeight,
                        int32_t thumbWidth, int32_t screenWidth, int32_t screenHeight);
