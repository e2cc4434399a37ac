// The multi-layout reader over arbitrary bytes: every accepted table has a terminated path
// in each entry and a count within the table.
#include <cstdint>
#include <cstring>

#include "engine/datafile/fldfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mltinf_s m;
  int16_t r = datafile::ParseMultiLayout(data, size, &m);
  if (r < -4 || r > 0) __builtin_trap();
  if (r != 0) return 0;
  if (m.count < 1 || m.count > kMltMax) __builtin_trap();
  for (int i = 0; i < m.count; ++i) {
    if (strnlen(m.ent[i].path, sizeof(m.ent[i].path)) >= sizeof(m.ent[i].path)) __builtin_trap();
    if (m.ent[i].kind != 0 && m.ent[i].kind != 9) __builtin_trap();
  }
  return 0;
}
