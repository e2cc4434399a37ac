// The CSV side's number rules over arbitrary fields: what reads as a number the sheet can hold
// is written back in digits that read as the same double.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/sheet/convert/lpcsv.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/fields/dblfmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400) return 0;
  std::string field(reinterpret_cast<const char*>(data), size);
  if (!lanplan::CsvNumeric(field.data(), int(field.size()))) return 0;
  double v = atofn(field.data(), int16_t(field.size()));
  double held = v;
  chkdbl(&held);
  if (held != v) return 0;  // kept as text by the converter
  char text[400];
  int n = lanplan::NumberText(v, text, sizeof text);
  if (n <= 0 || std::strchr(text, 'e') || std::strchr(text, 'E')) std::abort();
  if (std::strtod(text, nullptr) != (v == 0 ? 0.0 : v)) std::abort();
  return 0;
}
