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
    for (const rawfdd::LibraryModel& m : s.model.library) {
      for (const rawfdd::TypeSet* t : {&m.fm, &m.hd}) {
        for (int32_t type : t->types) {
          if (type < 0 || type > 9999 || t->all) __builtin_trap();
        }
      }
    }
  }
  return 0;
}
