// The CSV tokenizer and the writer's line edit over arbitrary lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/datafile/csv/csvtkn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  if (line.size() > 30000) line.resize(30000);
  datafile::ResetTokenizer();
  tkn_spa_set(int16_t(flags & 1));
  const int16_t mode = int16_t(flags & 2 ? 2 : 1);
  csv_mod_set(mode);
  const char* f;
  int16_t n;
  size_t total = 0;
  for (int16_t r = tkn_get(line.c_str(), &f, &n); r >= 0; r = tkn_get(nullptr, &f, &n)) {
    if (f && n > 0) {
      volatile char first = f[0], last = f[n - 1];
      (void)first;
      (void)last;
    }
    if (++total > line.size() + 1) __builtin_trap();  // every call moves on
  }
  int16_t len = int16_t(line.size() > 32000 ? 32000 : line.size());
  int16_t cut = csvedit(mode, line.c_str(), len, flags & 1 ? '\t' : ',');
  if (cut < 0 || cut > len) __builtin_trap();
  return 0;
}
