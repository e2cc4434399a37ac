// The table-file header reader over arbitrary bytes, then every record walked by its
// descriptors the way the import takes them apart.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/datafile/dbase/dbase3.h"
#include "platterlib/codes/textutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps fuzzers running side by side off each other's file.
  static std::string path = "/tmp/fuzz_dbf." + std::to_string(getpid());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  if (dbf_verchk(path.c_str()) != 0) return 0;
  CBufFile f(path.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  static dbfctl_s ctl;
  if (dbf_ctlred(&f, &ctl) != 0) return 0;
  // The walk below indexes desc and line within these limits, so a broken one must crash here.
  if (ctl.count > kDbfFieldMax || ctl.reclen > kDbfLineBuf) __builtin_trap();
  static char line[kDbfLineBuf + 1];
  // With hdrlen 98 the descriptors end at byte 96, so the seek passes the last two header bytes.
  f.Seek(ctl.hdrlen, 0);
  for (uint32_t r = 0; r < ctl.reccount && r < 1000; ++r) {
    if (f.Read(line, ctl.reclen) != ctl.reclen) break;
    int pos = 1;
    for (int i = 0; i < ctl.count; ++i) {
      const dbfdesc_s& d = ctl.desc[i];
      // With reclen 12, lengths 5 and 6 end exactly at 12 and pass; a further field of 1 stops the
      // walk.
      if (pos + d.len > ctl.reclen) break;
      if (d.type == 'N') (void)atofn(line + pos, d.len);
      pos += d.len;
    }
  }
  return 0;
}
