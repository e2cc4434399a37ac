// The warning box of fdWriteWarn: MessageBoxA on Windows, a log natively.
#pragma once
#include <string>
#include <vector>

namespace judgekit {
void ShowWarnBox(const char* text, const char* title);
std::vector<std::string>& WarnBoxesForTests();
}  // namespace judgekit
