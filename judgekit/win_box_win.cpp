/*
 * Records each warning text first, because the message box then blocks until it is closed.
 */
#include <windows.h>

#include "judgekit/win_box.h"

namespace judgekit {
std::vector<std::string>& WarnBoxesForTests() {
  static std::vector<std::string> v;
  return v;
}
void ShowWarnBox(const char* text, const char* title) {
  WarnBoxesForTests().push_back(text);
  MessageBoxA(nullptr, text, title, 0x1030);
}
}  // namespace judgekit
