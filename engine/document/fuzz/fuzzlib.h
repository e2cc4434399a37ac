// What the document fuzz targets share: an empty library as a preparation leaves it, a
// whole-file write, and a directory of the process's own for the files a run writes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

#include "engine/document/lwdoc.h"
#include "engine/document/lwfmt.h"
#include "platterlib/codes/ebcdic.h"

namespace docfuzz {

inline std::vector<uint8_t> EmptyLibrary() {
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

inline bool Write(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// A fresh directory under /tmp, removed with what it holds when the process ends.
inline const std::string& ScratchDir() {
  struct Dir {
    std::string path;
    Dir() {
      char t[] = "/tmp/docfuzz_XXXXXX";
      if (mkdtemp(t)) path = t;
    }
    ~Dir() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  };
  static const Dir d;
  return d.path;
}

}  // namespace docfuzz
