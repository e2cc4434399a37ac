// The SYS@DIR reader over arbitrary records: the input is the directory's records in
// order (records past its end read as failures), the first byte chooses the extent.
#include <cstdint>
#include <cstring>

#include "engine/libraries/fuzz/records.h"
#include "engine/libraries/lanfdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzrec::Input in{data + 1, size - 1};
  static lfdirbuf_s dir;
  std::memset(&dir, 0, sizeof(dir));
  if (lfbuf_init() != 0) return 0;
  int16_t r = lanfdir::ParseDirectory(fuzzrec::Read, &in, data[0] & 1 ? 209 : 208, &dir);
  lfbuf_term();
  if (r != 0 && r != -3 && r != -4) __builtin_trap();
  if (dir.groups < 0 || dir.groups > 5) __builtin_trap();
  if (r == 0)
    for (const auto& e : dir.ent)
      if (e.status == 1 && e.kind == 0 && (e.items < 0 || e.items > 100)) __builtin_trap();
  dirsrh(&dir, "SALES");
  return 0;
}
