/*
 * Collects each warning text in one process-wide list, without showing or waiting.
 */
#include "judgekit/win_box.h"

namespace judgekit {
std::vector<std::string>& WarnBoxesForTests() {
  static std::vector<std::string> v;
  return v;
}
void ShowWarnBox(const char* text, const char*) { WarnBoxesForTests().push_back(text); }
}  // namespace judgekit
