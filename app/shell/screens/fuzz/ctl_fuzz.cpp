// Zelk32.~CTL as the input box reads it, laid out on a small and a tall screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "app/shell/screens/inputbox_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto ids = inputbox::ParseControlFile(data, size);
  if (ids.size() > inputbox::kCtlIds) abort();
  for (int32_t screen : {120, 1024}) {
    inputbox::Layout l(8, 16, screen);
    l.AddAll(ids);
    std::set<int32_t> seen;
    bool ok = false, cancel = false;
    for (const auto& c : l.Controls()) {
      if (c.id != -1 && !seen.insert(c.id).second) abort();  // a control id twice
      if (c.rc.right < c.rc.left || c.rc.bottom < c.rc.top) abort();
      ok |= c.id == 1;
      cancel |= c.id == 2;
    }
    if (!ok || !cancel || l.Controls().size() > size_t(inputbox::kCapacity)) abort();
  }
  return 0;
}
