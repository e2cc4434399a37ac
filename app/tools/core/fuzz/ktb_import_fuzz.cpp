// The special-kanji text import over arbitrary text: the first byte picks the DOS input
// code, the rest are lines ended by CR LF as the line reader gives them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/tools/core/ktbtable.h"

namespace {
struct Input {
  const uint8_t* p;
  size_t n;
};
int Next(void* ctx, char* buf, int size) {
  auto* in = static_cast<Input*>(ctx);
  int i = 0;
  while (i < size && in->n > 0) {
    char c = char(*in->p++);
    --in->n;
    buf[i++] = c;
    if (c == '\n' && i >= 2 && buf[i - 2] == '\r') return i - 2;
  }
  return i;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int input = '1' + data[0] % 3;
  Input in{data + 1, size - 1};
  std::vector<ktb::Entry> out;
  int r = ktb::ImportLines(Next, &in, input, &out);
  if (r < -1 || r > ktb::kMaxEntries) __builtin_trap();
  if (r >= 0) {
    if (size_t(r) != out.size()) __builtin_trap();
    for (const ktb::Entry& e : out)
      if (!ktb::IsSjisDouble(e.dos)) __builtin_trap();
    if (r > 0) {
      std::vector<ktb::Entry> written;
      auto bytes = ktb::BuildFile(out.data(), r, uint8_t(data[0] % 3), &written);
      if (bytes.size() != size_t(9 + 8 * r)) __builtin_trap();
      for (size_t i = 1; i < written.size(); ++i)
        if (written[i - 1].dos > written[i].dos) __builtin_trap();
    }
  }
  return 0;
}
