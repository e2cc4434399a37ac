// Zelk32.~CTL as the main program reads it.
#include "engine/core/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> ids = xfm::ParseControlFile(data, size);
  if (ids.size() > 511) __builtin_trap();
  for (uint32_t id : ids)
    if (id == 0) __builtin_trap();
  return 0;
}
