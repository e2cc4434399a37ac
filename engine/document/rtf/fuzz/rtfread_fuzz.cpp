// The RTF import over arbitrary files into an empty library: every call ends, no line passes
// the page, and the library stays a library.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/document/lanw.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"

namespace {

std::vector<uint8_t> Empty() {
  std::vector<uint8_t> b;
  FILE* f = std::fopen(RTF_EMPTY_LIBRARY, "rb");
  if (!f) __builtin_trap();
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  return b;
}

bool Write(const std::string& path, const void* p, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(p, 1, n, f);
  return std::fclose(f) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> empty = Empty();
  static const std::string stem = "/tmp/fuzz-rtfread-" + std::to_string(getpid());
  const std::string rtf = stem + ".rtf", lib = stem + ".doc";
  if (!Write(rtf, data, size) || !Write(lib, empty.data(), empty.size())) return 0;
  platter::ResetAll();
  ibm_drvmod_set(1, 0, 0);
  lwdprm_s b;
  std::memset(&b, 0, sizeof b);
  b.drive = '*';
  std::snprintf(b.libPath, sizeof b.libPath, "%s", lib.c_str());
  std::snprintf(b.pcFile, sizeof b.pcFile, "%s", rtf.c_str());
  std::memset(b.docName, ' ', 10);
  b.overwrite = 2;
  b.lwFormat = 1;
  if (LANW_Init(&b, LK_FROMMSW) != 0) return 0;
  long calls = 0;
  while (LANW_Conv() == 1)
    if (++calls > 200000) __builtin_trap();  // the volume is full long before
  LANW_Term();
  return 0;
}
