#include "app/shell/startup/cmdline.h"

#include <cstdlib>
#include <cstring>

namespace {

// atol as the program always read it, kept to 32 bits.
int32_t ReadDecimal(const char* s) {
  long long v = std::strtoll(s, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

StartCommand ParseCommandLine(const char* line) {
  StartCommand c;
  if (!line) line = "";
  if (const char* dump = std::strstr(line, "forDUMP:")) {
    c.mode = StartMode::Dump;
    // The fields follow the marker: "0256", one separator, the path.
    const char* p = dump + 8;
    size_t rest = std::strlen(p);
    if (rest < 6) {
      c.refusal = 243;  // no file named
      return c;
    }
    char digits[5] = {p[0], p[1], p[2], p[3], 0};
    c.recordLength = std::atoi(digits);
    c.path = p + 5;
    if (c.path.size() > kDumpPathMax) {
      c.refusal = 284;  // the name does not fit the field
      c.path.clear();
    }
    return c;
  }
  if (const char* dll = std::strstr(line, "forDLL:")) {
    c.mode = StartMode::Automation;
    c.className = dll + 7;
    // A shortened name would be another class, one the engine never finds.
    if (c.className.size() > kAutoWndClassMax) c.refusal = 247;
    return c;
  }
  int32_t v = ReadDecimal(line);
  c.code = v == 0 ? kMainDialogCode : static_cast<uint32_t>(v);
  return c;
}
