/*
 * Computes the message dialog's geometry: text and icon margin give a first size, the buttons may
 * widen it, and their row is centred below.
 */
#include "app/shell/catalogue/msglayout.h"

#include <algorithm>
#include <cstring>

MsgLayout LayoutMessage(const MsgView& msg, int cw, int lh) {
  MsgLayout l;
  bool icon = (msg.style & 0x70) != 0;
  int w = icon ? 64 : 16, h = icon ? 56 : 16;
  // Lines are split at "\n"; their length is counted in bytes, half a full width each.
  int n = 1, cur = 0, longest = 0;
  for (const char* p = msg.text; *p; ++p) {
    if (*p == '\n') {
      ++n;
      cur = 0;
    } else {
      longest = std::max(longest, ++cur);
    }
  }
  l.lines = n;
  l.longestLine = longest;
  l.text = {w, 16, 1000, lh * n + 16};
  h = std::max(h, lh * n + 32);
  w = w + (cw / 2) * longest + 32;
  int k = static_cast<int>(msg.buttons.size()), b = 0;
  for (const MsgButtonDef& btn : msg.buttons) b = std::max(b, static_cast<int>(std::strlen(btn.label)));
  int bw = (cw / 2) * (b + 3);
  // With cw and lh 16, no icon, "Hello" and one "OK", w is max(88, 72) = 88 and the 40-pixel
  // button starts at x = 24.
  w = std::max(w, (bw + 8) * k + 24);
  int row = bw * k + 8 * (k - 1);
  int x = (w - row) / 2;
  for (int i = 0; i < k; ++i) {
    l.buttons.push_back({x, h, x + bw, h + lh + 10});
    x += bw + 8;
  }
  l.width = w;
  l.height = h + lh + 16;
  return l;
}
