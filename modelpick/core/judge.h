// The judgement result file FDCREG.SYS that the outside checkers write.
#pragma once
#include <cstdint>
#include <string>

namespace modelpick {

// "a:\FDCREG.SYS" on NT 4 and NT 5, "c:\FDCREG.SYS" on the 9x family.
std::string JudgeResultPath(int16_t osKind);

// The judged type from the file's bytes: the leading decimal number of its first line;
// -1 (no type found) and a line without a number give 9999; -1 when the file could not be
// read or is empty.
int16_t JudgeResultFromText(bool opened, const std::string& text);

}  // namespace modelpick
