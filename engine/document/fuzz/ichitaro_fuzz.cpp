// The Ichitaro block-document importers over arbitrary files: the first byte picks JBW, JAW
// or JSW, the rest is the file. The new document is read back.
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

std::string Base() { return std::string("/tmp/fuzz_ichitaro_") + std::to_string(getpid()); }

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
  const bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExt[3] = {"JBW", "JAW", "JSW"};
  const char* ext = kExt[data[0] % 3];
  static const std::string base = Base();
  static const std::vector<uint8_t> empty = EmptyLibrary();
  const std::string file = base + "." + ext;
  if (!Write(base + ".doc", empty.data(), empty.size()) || !Write(file, data + 1, size - 1))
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
