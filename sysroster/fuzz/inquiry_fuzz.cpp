// INQUIRY answers come from whatever device is attached: the classifier reads only its 128
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sysroster/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t inq[128] = {};
  std::memcpy(inq, data, size < sizeof inq ? size : sizeof inq);
  bool ok = size > 128 && (data[128] & 1);
  uint16_t c = sysroster::ClassifyInquiry(inq, [](void* p) { return *static_cast<bool*>(p); }, &ok);
  if (c > 5 && c != 9) __builtin_trap();
  return 0;
}
