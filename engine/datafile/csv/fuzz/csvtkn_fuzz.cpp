// The CSV tokenizer and the writer's line edit over arbitrary lines; the converter's
// one-pass splitter gives the tokenizer's fields exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/datafile/csv/csvtkn.h"
#include "engine/core/jobrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
  // Keeps every field length and the line length within int16_t, whose top is 32767.
  if (line.size() > 30000) line.resize(30000);
  xfm::JobRun::EndThreadRun();
  tkn_spa_set(int16_t(flags & 1));
  const int16_t mode = int16_t(flags & 2 ? 2 : 1);
  csv_mod_set(mode);
  const char* f;
  int16_t n;
  size_t total = 0;
  datafile::CsvSplitter splitter;
  splitter.Split(line.c_str(), int32_t(line.size()), mode, flags & 1 ? '\t' : ',');
  const std::vector<datafile::CsvSpan>& spans = splitter.spans();
  int16_t r = tkn_get(line.c_str(), &f, &n);
  for (;; r = tkn_get(nullptr, &f, &n)) {
    // Checked before indexing, as the tokenizer may hand out more fields than the splitter found.
    if (total >= spans.size()) __builtin_trap();
    const datafile::CsvSpan& s = spans[total];
    // The closing entry is compared too, before the loop ends, so -2 and -3 must also agree.
    if (s.kind != r || s.length != n || (s.text == nullptr) != (f == nullptr)) __builtin_trap();
    // Bytes are compared, not pointers, since fields with doubled quotes sit in separate buffers.
    if (n > 0 && std::memcmp(s.text, f, size_t(n)) != 0) __builtin_trap();
    if (r < 0) break;
    if (f && n > 0) {
      // Volatile reads make the compiler really touch both ends of the field, so a bad pointer or
      // length shows up.
      volatile char first = f[0], last = f[n - 1];
      (void)first;
      (void)last;
    }
    // An empty line still gives one field, hence the 1 on top of a field per byte.
    if (++total > line.size() + 1) __builtin_trap();  // every call moves on
  }
  // The count leaves out the closing entry: "a," gives one field but two spans.
  if (total + 1 != spans.size()) __builtin_trap();
  int16_t len = int16_t(line.size() > 32000 ? 32000 : line.size());
  int16_t cut = csvedit(mode, line.c_str(), len, flags & 1 ? '\t' : ',');
  if (cut < 0 || cut > len) __builtin_trap();
  return 0;
}
