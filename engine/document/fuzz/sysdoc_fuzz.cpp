// The SYS@DOC reader over arbitrary libraries: the input is the library's first records as
// they lie on the volume (EBCDIC), the rest of the 962 records blank. The directory is read,
// every listed document's text is read to its end, and each is exported to text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/fuzz/fuzzlib.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "platterlib/record/record.h"

namespace {

std::string TempPath(const char* what) {
  return docfuzz::ScratchDir() + "/sysdoc" + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string lib = TempPath(".doc"), out = TempPath(".txt");
  std::vector<uint8_t> image(size_t(kLwRecords) * kLwRecLen, 0x40);
  std::memcpy(image.data(), data, size < image.size() ? size : image.size());
  FILE* f = std::fopen(lib.c_str(), "wb");
  if (!f) return 0;
  const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  if (std::fclose(f) != 0 || !ok) return 0;
  ibm_drvmod_set(1, 0, 0);
  lwdprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = '*';
  std::snprintf(p.libPath, sizeof p.libPath, "%s", lib.c_str());
  static LwDocDirectory d;
  const int16_t r = LwDocReadDir(&p, &d);
  if (r != 0 && r != LW_NOLIB && r != LW_READ && r != LW_OPEN) __builtin_trap();
  if (r != 0) return 0;
  if (d.listed < 0 || d.listed > kLwSlots) __builtin_trap();
  for (int16_t e = 0; e < d.listed; ++e) {
    if (LwDocOpen(&p, 0) != 0) __builtin_trap();
    if (LwDocTextOpen(&d, e) == 0) {
      uint8_t a, b;
      int32_t n = 0;
      // A document holds at most 19 groups of 13 records of 509 units.
      while (LwDocTextGet(&d, e, &a, &b) == 0)
        if (++n > 19 * 13 * 509) __builtin_trap();
    }
    LwDocClose();
    std::memcpy(p.docName, d.ent[e].name, 10);
    std::snprintf(p.pcFile, sizeof p.pcFile, "%s", out.c_str());
    p.halfWidth = p.lineFeed = p.ruled = p.decoration = uint8_t(1 + (e & 1));
    p.halfKanji = 1;
    p.overwrite = 2;
    if (LANW_Init(&p, LK_TOTXT) == 0) {
      int32_t lines = 0;
      while (LANW_Conv() == 1)
        if (++lines > 19 * 13 * 509) __builtin_trap();
      LANW_Term();
    }
  }
  return 0;
}
