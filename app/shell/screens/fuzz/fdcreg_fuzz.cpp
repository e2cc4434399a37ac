// FDCREG.SYS of the judgement floppy: a type from 1 to 9998 or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/screens/fdctype_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto v = fdctype::ReadFdcReg(std::string(reinterpret_cast<const char*>(data), size));
  if (v && (*v < 1 || *v > 9998)) abort();
  return 0;
}
