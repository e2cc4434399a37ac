// The SUL/JML member directory over arbitrary library files: bytes 0-1 are the member count
// the header states (big-endian), the rest the file's records. The walk must end and load
// no more members than stated or than fit.
#include <cstdint>
#include <cstring>

#include "engine/libraries/sullib.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

bool Read(void* ctx, int32_t rec, uint8_t* out) {
  auto* in = static_cast<Input*>(ctx);
  if (rec < 0 || size_t(rec) * 256 + 256 > in->size) return false;
  std::memcpy(out, in->data + size_t(rec) * 256, 256);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Input in{data + 2, size - 2};
  int32_t count = data[0] << 8 | data[1];
  static libdir_s dir;
  static uint8_t b1[256], b2[256];
  std::memset(&dir, 0, sizeof(dir));
  int16_t r = sullib::LoadDirectory(Read, &in, count, &dir, b1, b2);
  if (r != 0 && r != -1) __builtin_trap();
  if (dir.loaded < 0 || dir.loaded > kLibMembers || dir.loaded > count) __builtin_trap();
  return 0;
}
