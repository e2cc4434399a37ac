// The text importer over arbitrary text: the first byte gives the characters per line (and
// the ruled-line choice), the rest is the text file. The new document is read back whole.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/fuzz/fuzzlib.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwfmt.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/record/record.h"

namespace {

std::string TempPath(const char* what) {
  return docfuzz::ScratchDir() + "/import" + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string lib = TempPath(".doc"), in = TempPath(".txt");
  static const std::vector<uint8_t> empty = docfuzz::EmptyLibrary();
  if (!docfuzz::Write(lib, empty.data(), empty.size()) || !docfuzz::Write(in, data + 1, size - 1))
    return 0;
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
