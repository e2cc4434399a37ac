// Compress-then-expand over any body gives the body back, within the encoder's bound of 8
// bytes per 5; decoding the input itself as records stays inside its limit.
#include <cstdint>
#include <vector>

#include "judgekit/binarc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> enc = judgekit::arc::Encode(data, size);
  if (enc.size() > size / 5 * 8 + 8) __builtin_trap();
  std::vector<uint8_t> dec;
  if (!judgekit::arc::Decode(enc.data(), enc.size(), size, &dec) ||
      dec != std::vector<uint8_t>(data, data + size))
    __builtin_trap();
  std::vector<uint8_t> any;
  if (judgekit::arc::Decode(data, size, 1 << 20, &any) && any.size() > (1u << 20)) __builtin_trap();
  return 0;
}
