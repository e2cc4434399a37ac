// The settings parser takes any text without crashing; what it keeps is well formed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rawfdd/rawfdd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rawfdd::Settings s;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (rawfdd::ParseSettings(text, "base", &s)) {
    for (const auto& d : s.devices) {
      if (!((d.device >= 0x90 && d.device <= 0x93) || d.device <= 3)) __builtin_trap();
    }
  }
  return 0;
}
