// Where the message dialog puts its text and buttons, from the font's full-width
// character width and line height. Client coordinates; the frame is added by the caller.
#pragma once
#include <vector>

#include "app/shell/catalogue/msgcat.h"

struct MsgRect {
  int left, top, right, bottom;
};

struct MsgLayout {
  int lines = 0;          // lines of the text
  int longestLine = 0;    // bytes
  MsgRect text{};
  std::vector<MsgRect> buttons;
  int width = 0, height = 0;  // client size
};

MsgLayout LayoutMessage(const MsgView& msg, int charWidth, int lineHeight);
