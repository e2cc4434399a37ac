// What the diskette fuzz targets share: one raw 8-inch image backing drive 0x90 through the
// linked-in driver, with no pauses.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/media/media.h"
#include "platterlib/diskette/diskette.h"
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

// The input over an 8-inch image (blanks after it). A density digit 1-3 stamps a volume
// label that loads, so the labels and files behind it are reached; 0 leaves the input's own.
inline std::vector<uint8_t> IndexImage(const uint8_t* data, size_t size, int density) {
  const media::RawGeometry* g = media::RawGeometryByName("8mfm256");
  std::vector<uint8_t> img(g->ImageBytes(), 0x40);
  std::memcpy(img.data(), data, size < img.size() ? size : img.size());
  if (density >= 1 && density <= 3) {
    uint8_t* vol1 = img.data() + 6 * 128;
    static const uint8_t kVol1[4] = {0xE5, 0xD6, 0xD3, 0xF1};  // "VOL1" in EBCDIC
    std::memcpy(vol1, kVol1, 4);
    vol1[71] = 0xD4;                                // "M"
    vol1[75] = static_cast<uint8_t>(0xF0 + density);  // density digit
  }
  return img;
}

// The names of the live labels of drive kDev (its volume set up by the caller).
inline std::vector<std::string> FileNames() {
  std::vector<std::string> names;
  char name[18] = {};
  for (int16_t r = ib_get_first(kDev, name); r == 0 && names.size() < 71; r = ib_get_next(name))
    names.emplace_back(name, 17);
  return names;
}

}  // namespace dfuzz
