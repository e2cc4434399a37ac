// Item ids come back from callers: the reader stays within the bytes it is given, and what
// it accepts is exactly what the writer makes of the result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sysroster/itemid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 70000) return 0;
  sysroster::FolderNamespace::Item it;
  if (!sysroster::DecodeItemId(data, size, &it)) return 0;
  size_t n = data[0] | (data[1] << 8);
  if (sysroster::EncodeItemId(it) != std::string(reinterpret_cast<const char*>(data), n))
    __builtin_trap();
  return 0;
}
