// Zelk32.~CTL: the control ids of the main program's input box.
#include <algorithm>

#include "engine/core/bridge.h"

namespace xfm {

// Converts control ids to a file image of fixed size and back, four bytes per id with the lowest
// first. Unused slots stay zero, and ParseControlFile takes the first zero as the end.
std::vector<uint8_t> ControlFileBytes(const uint32_t* ids, int count) {
  std::vector<uint8_t> out(kCtlFileSize, 0);
  for (int i = 0; i < count && i < kCtlIds; ++i)
    for (int b = 0; b < 4; ++b) out[size_t(i) * 4 + b] = uint8_t(ids[i] >> (8 * b));
  return out;
}

std::vector<uint32_t> ParseControlFile(const uint8_t* data, size_t size) {
  std::vector<uint32_t> ids;
  // Only whole ids count: 10 bytes hold two, and the rest is ignored.
  size_t n = std::min(size, kCtlFileSize) / 4;
  for (size_t i = 0; i + 1 < size_t(kCtlIds) && i < n; ++i) {
    uint32_t v = uint32_t(data[i * 4]) | uint32_t(data[i * 4 + 1]) << 8 |
                 uint32_t(data[i * 4 + 2]) << 16 | uint32_t(data[i * 4 + 3]) << 24;
    if (v == 0) break;
    ids.push_back(v);
  }
  return ids;
}

}  // namespace xfm
