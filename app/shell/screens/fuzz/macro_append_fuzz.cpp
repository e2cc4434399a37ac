// An existing macro as the writer reads it before adding a job: the split must keep every
// byte before the trailer and after its ConvEnd, and end both parts with a line break.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/screens/macrowriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string old(reinterpret_cast<const char*>(data), size);
  macro::AppendSplit s = macro::SplitForAppend(old);
  std::string before = s.before;
  if (before.size() > old.size()) before.resize(before.size() - 2);  // the added CR LF
  if (old.compare(0, before.size(), before) != 0) abort();
  if (!s.before.empty() && s.before.back() != '\n' && s.before.back() != '\r') abort();
  if (s.after.size() > old.size() + 2) abort();
  return 0;
}
