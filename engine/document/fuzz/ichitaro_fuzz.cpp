// The Ichitaro block-document importers over arbitrary files: the first byte picks JBW, JAW
// or JSW, the rest is the file. The new document is read back.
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

std::string Base() { return docfuzz::ScratchDir() + "/ichitaro"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExt[3] = {"JBW", "JAW", "JSW"};
  const char* ext = kExt[data[0] % 3];
  static const std::string base = Base();
  static const std::vector<uint8_t> empty = docfuzz::EmptyLibrary();
  const std::string file = base + "." + ext;
  if (!docfuzz::Write(base + ".doc", empty.data(), empty.size()) ||
      !docfuzz::Write(file, data + 1, size - 1))
    return 0;
  ibm_drvmod_set(1, 0, 0);
  lwdprm_s p;
  std::memset(&p, 0, sizeof p);
  p.drive = '*';
  std::snprintf(p.libPath, sizeof p.libPath, "%s.doc", base.c_str());
  std::memcpy(p.docName, "FUZZ000001", 10);
  std::snprintf(p.pcFile, sizeof p.pcFile, "%s", file.c_str());
  p.overwrite = 2;
  p.lwFormat = uint8_t(1 + data[0] % 3);
  if (LANW_Init(&p, LK_FROMJXW) != 0) return 0;
  int32_t lines = 0;
  while (LANW_Conv() == 1)
    if (++lines > int32_t(size) + 2) __builtin_trap();  // every line takes a byte
  LANW_Term();
  static LwDocDirectory d;
  if (LwDocReadDir(&p, &d) != 0 || d.listed != 1) __builtin_trap();
  return 0;
}
