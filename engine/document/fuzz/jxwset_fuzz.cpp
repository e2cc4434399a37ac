// The Ichitaro Ver3 importer over arbitrary sets: the input holds the .CTL and the .ATR,
// each after its 16-bit little-endian length, then the .JXW. The new document is read back.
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

std::string Base() { return docfuzz::ScratchDir() + "/set"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  size_t part[2];
  for (size_t& n : part) {
    if (at + 2 > size) return 0;
    n = size_t(data[at] | (data[at + 1] << 8));
    at += 2;
    if (at + n > size) return 0;
    at += n;
  }
  static const std::string base = Base();
  static const std::vector<uint8_t> empty = docfuzz::EmptyLibrary();
  const uint8_t* ctl = data + 2;
  const uint8_t* atr = data + 2 + part[0] + 2;
  const uint8_t* jxw = atr + part[1];
  if (!docfuzz::Write(base + ".doc", empty.data(), empty.size()) ||
      !docfuzz::Write(base + ".CTL", ctl, part[0]) ||
      !docfuzz::Write(base + ".ATR", atr, part[1]) ||
      !docfuzz::Write(base + ".JXW", jxw, size - at))
    return 0;
  ibm_drvmod_set(1, 0, 0);
  lwdprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = '*';
  std::snprintf(p.libPath, sizeof p.libPath, "%s.doc", base.c_str());
  std::memcpy(p.docName, "FUZZ000001", 10);
  std::snprintf(p.pcFile, sizeof p.pcFile, "%s.JXW", base.c_str());
  p.overwrite = 2;
  if (LANW_Init(&p, LK_FROMJXW) != 0) return 0;
  int32_t lines = 0;
  while (LANW_Conv() == 1)
    if (++lines > int32_t(size) + 2) __builtin_trap();  // every line takes a byte
  LANW_Term();
  static LwDocDirectory d;
  if (LwDocReadDir(&p, &d) != 0 || d.listed != 1) __builtin_trap();
  return 0;
}
