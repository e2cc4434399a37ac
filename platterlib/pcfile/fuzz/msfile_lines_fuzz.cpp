// Text lines and raw records over arbitrary file bytes, with small line buffers and
// caller sizes chosen by the input.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platterlib/pcfile/msfile.h"
#include "testsupport/testsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static testsupport::TempDir tmp;
  static const std::string path = tmp.file("fuzz.txt");
  int16_t n = static_cast<int16_t>(data[0] % 40);
  int16_t kb = static_cast<int16_t>(data[1] % 3);
  testsupport::WriteFileBytes(path, std::vector<uint8_t>(data + 2, data + size));
  CBufFile* f = ms_open(path.c_str(), 0);
  if (!f) return 0;
  if (kb) ms_bufsiz(kb);
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  for (int i = 0; i < 10000; ++i) {
    int16_t r = (i & 1) ? ms_fgets2(f, buf.data(), n) : ms_fgets(f, buf.data(), n);
    if (r > n) __builtin_trap();
    if (r == 0 && f->GetPos() >= f->GetSize()) break;
  }
  ms_close(f, 0);
  platter::ResetPcFileState();
  return 0;
}
