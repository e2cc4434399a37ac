// The SUL/JML member directory over arbitrary library files: bytes 0-1 are the member count
// the header states (big-endian), the rest the file's records. The walk must end and load
// no more members than stated or than fit.
#include <cstdint>
#include <cstring>

#include "engine/libraries/fuzz/records.h"
#include "engine/libraries/sullib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzzrec::Input in{data + 2, size - 2};
  int32_t count = data[0] << 8 | data[1];
  static libdir_s dir;
  static uint8_t b1[256], b2[256];
  std::memset(&dir, 0, sizeof(dir));
  int16_t r = sullib::LoadDirectory(fuzzrec::Read, &in, count, &dir, b1, b2);
  if (r != 0 && r != -1) __builtin_trap();
  if (dir.loaded < 0 || dir.loaded > kLibMembers || dir.loaded > count) __builtin_trap();
  return 0;
}
