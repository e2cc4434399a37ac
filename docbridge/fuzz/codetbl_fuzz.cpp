// The code-table loader over arbitrary table files, then searches of every kind.
#include <cstddef>
#include <cstdint>

#include "docbridge/docbridge.h"
#include "docbridge/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzPath("ABCDEFGH.TBL");
  if (!FuzzWrite(path, data, size)) return 0;
  // The low bit of the first byte picks the tag, though that byte is also part of the table.
  const char* tag = size && (data[0] & 1) ? "IBM_" : "JEF_";
  int16_t r = rt_codeset(path.c_str(), tag);
  if (r != 0 && r != -1 && r != -2 && r != -3) __builtin_trap();
  rt_codesetQzr(path.c_str(), "JEF_");
  // The searches run whatever rt_codeset returned, so they must also stand a failed load. The step
  // of 0x3FF gives 65 codes with varying high and low bytes.
  for (uint32_t c = 0; c < 0x10000; c += 0x3FF) {
    rt_codesrch(static_cast<uint16_t>(c));
    rt_codesrchQzr(static_cast<uint16_t>(c));
    rt_codesrchJEF(static_cast<uint16_t>(c));
    rt_codesrchIBM(static_cast<uint16_t>(c));
    rt_codesrchToJEF(static_cast<uint16_t>(c));
  }
  rt_codeclr();
  rt_codeclrQzr();
  return 0;
}
