// TYPELIST as the machine-type table reads it: at most 1024 rows of at most five fields of
// at most 255 bytes, whatever stands between the quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/screens/machtype_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto rows = machtype::ParseTypeList(std::string(reinterpret_cast<const char*>(data), size));
  if (rows.size() > 1024) abort();
  for (const auto& r : rows) {
    if (r.display.size() > 255 || r.type.size() > 255 || r.library > 4 || r.series > 4) abort();
  }
  return 0;
}
