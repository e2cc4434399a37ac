// What the diskette fuzz targets share: one raw 8-inch image backing drive 0x90 through the
// linked-in driver, with no pauses.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platterlib/driver/rawfddio.h"
#include "testsupport/driverhosts.h"

namespace dfuzz {

constexpr uint16_t kDev = 0x90;

inline void WriteFile(const std::string& path, const void* data, size_t n) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, n, f);
    std::fclose(f);
  }
}

struct Setup {
  std::string image, ini;
  rawfddio::DefaultLibraryHost host;
  explicit Setup(const char* tag) {
    std::string base = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + tag +
                       std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFFF);
    image = base + ".img";
    ini = base + ".ini";
    std::string text = "[fd0]\nimage = " + image + "\nraw = 8mfm256\n";
    WriteFile(ini, text.data(), text.size());
    setenv("RAWFDD_INI", ini.c_str(), 1);
    rawfddio::SetPause([](uint32_t) {});
    rawfddio::SetHost(&host);
  }
};

}  // namespace dfuzz
