// The text importer over arbitrary text: the first byte gives the characters per line (and
// the ruled-line choice), the rest is the text file. The new document is read back whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwfmt.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/record/record.h"

namespace {

std::string TempPath(const char* what) {
  return std::string("/tmp/fuzz_txtimport_") + std::to_string(getpid()) + what;
}

// An empty library as a preparation leaves it.
std::vector<uint8_t> EmptyLibrary() {
  std::vector<uint8_t> img(size_t(kLwRecords) * kLwRecLen, 0x40);
  uint8_t* r0 = img.data();
  std::memset(r0, ' ', 1024);
  std::memset(r0 + 14, 0, 6);
  r0[21] = 4, r0[23] = 1;
  r0[24] = r0[25] = r0[26] = 0;
  std::memcpy(r0 + 30, "1 FUZZ", 6);
  std::memset(r0 + 256, 0, 256);
  r0[256] = 0x1F, r0[257] = 0xFF;
  for (int n = 1; n <= 12; ++n)
    for (int k = 0; k < 4; ++k) LwdFmtEmptySlot(img.data() + n * 1024 + k * 256, "FUZZ");
  for (int n = 0; n <= 12; ++n) _atoen(img.data() + n * 1024, img.data() + n * 1024, 1024);
  return img;
}

bool Write(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string lib = TempPath(".doc"), in = TempPath(".txt");
  static const std::vector<uint8_t> empty = EmptyLibrary();
  if (!Write(lib, empty.data(), empty.size()) || !Write(in, data + 1, size - 1)) return 0;
  ibm_drvmod_set(1, 0, 0);
  lwdprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = '*';
  std::snprintf(p.libPath, sizeof p.libPath, "%s", lib.c_str());
  std::memcpy(p.docName, "FUZZ000001", 10);
  std::snprintf(p.pcFile, sizeof p.pcFile, "%s", in.c_str());
  p.charsPerLine = int8_t((data[0] & 0x7F) % 100);
  p.ruled = uint8_t(1 + (data[0] >> 7));
  p.linesPerPage = 30;
  p.overwrite = 2;
  p.paper = p.orientation = p.direction = 1;
  int16_t r = LANW_Init(&p, LK_FROMTXT);
  if (r != 0) return 0;
  int32_t lines = 0;
  int16_t c;
  while ((c = LANW_Conv()) == 1)
    if (++lines > int32_t(size) + 2) __builtin_trap();  // every line takes a byte
  LANW_Term();
  static LwDocDirectory d;
  if (LwDocReadDir(&p, &d) != 0 || d.listed != 1) __builtin_trap();
  if (LwDocOpen(&p, 0) != 0) __builtin_trap();
  if (LwDocTextOpen(&d, 0) == 0) {
    uint8_t a, b;
    while (LwDocTextGet(&d, 0, &a, &b) == 0) {
    }
  }
  LwDocClose();
  return 0;
}
