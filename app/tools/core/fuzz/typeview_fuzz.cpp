// The type view's row split over arbitrary text: rows of at most 81 bytes that put the
// text back together, and no double-byte character split between two rows.
#include <cstdint>
#include <string>
#include <vector>

#include "app/tools/core/typeview.h"

namespace {
bool Lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<std::string> rows;
  typeview::AddRecord(text, size, rows, 4000);
  bool hasNul = std::string(text, size).find('\0') != std::string::npos;
  std::string joined;
  for (const std::string& r : rows) {
    if (r.size() > 81 || r.empty()) __builtin_trap();
    // walk the row by characters: a lead byte as its last byte only at the text's end
    size_t i = 0;
    while (i < r.size()) i += Lead(uint8_t(r[i])) ? 2 : 1;
    bool suffix = r.size() <= size && std::string(text + size - r.size(), r.size()) == r;
    if (i != r.size() && !suffix) __builtin_trap();
    joined += r;
  }
  if (size > 0 && !hasNul && joined != std::string(text, size)) __builtin_trap();
  std::vector<std::string> lines;
  typeview::AddMemberLines(text, size, lines, 4000);
  for (const std::string& r : lines)
    if (r.size() > 81) __builtin_trap();
  return 0;
}
