// The whole down-conversion: the first 60 bytes are the option record, the rest the document.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "docbridge/docbridge.h"
#include "docbridge/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = FuzzPath("in.rtj"), out = FuzzPath("out.rtj");
  RtfjOption opt{};
  size_t head = size < sizeof opt ? size : sizeof opt;
  std::memcpy(&opt, data, head);
  if (!FuzzWrite(in, data + head, size - head)) return 0;
  int16_t r = new2OldReadWrite(in.c_str(), out.c_str(), &opt);
  if (r != 0 && r != 3 && r != 4) __builtin_trap();
  return 0;
}
