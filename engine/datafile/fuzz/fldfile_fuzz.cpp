// The field-file reader over arbitrary bytes (all three forms), then the flattening of
// what it read with the kanji kind and SK flag the input chooses.
#include <cstdint>
#include <cstring>

#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/core/jobrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t flags = data[0];
  static fldset_s parsed;
  int n = 0;
  if (datafile::ParseFieldFile(data + 1, size - 1, &parsed, &n) != 0) return 0;
  if (n < 0 || n > kFldRecMax) __builtin_trap();
  if (fldinit() != 0 || fldtblinit() != 0) return 0;
  std::memcpy(get_fldptr(), &parsed, sizeof(parsed));
  int16_t r = fldtblchg(uint16_t(flags % 11), int16_t(flags >> 7));
  const fldtbl_s* t = get_tblptr();
  if (r < -2 || r > 0 || t->count < 0 || t->count > kFldEntMax) __builtin_trap();
  if (r == 0)
    for (int i = 0; i < t->count; ++i)
      if (t->ent[i].offset < 0 || t->ent[i].offset > kFldRecLenMax) __builtin_trap();
  tblfldchg();
  xfm::JobRun::EndThreadRun();
  return 0;
}
