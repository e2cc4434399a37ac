/*
 * Picks the path of the checker's result file by system kind and turns the text read from it into
 * a type number.
 */
#include "modelpick/core/judge.h"

#include <algorithm>

#include "modelpick/core/db.h"

namespace modelpick {

std::string JudgeResultPath(int16_t osKind) {
  return std::string(osKind == 4 || osKind == 5 ? "a:\\" : "c:\\") + "FDCREG.SYS";
}

int16_t JudgeResultFromText(bool opened, const std::string& text) {
  if (!opened || text.empty()) return -1;
  // Without a newline, find gives npos, so the minimum takes at most 259 characters and a last
  // line with no line end still counts.
  std::string line = text.substr(0, std::min(text.find('\n'), size_t(259)));
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  size_t digits = i;
  if (digits < line.size() && (line[digits] == '-' || line[digits] == '+')) ++digits;
  // A line without a number names no type: 0 would be a real PC-98 type.
  if (digits >= line.size() || line[digits] < '0' || line[digits] > '9') return int16_t(kNoType);
  int16_t v = int16_t(Num16(line.substr(i)));
  return v == -1 ? int16_t(kNoType) : v;
}

}  // namespace modelpick
