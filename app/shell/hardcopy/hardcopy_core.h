// The hard copy of a screen: what goes on the page besides the picture, and where.
// Window-free: the Win32 side gathers the facts and draws what this answers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"

namespace hardcopy {

// What the text block records about the program and the machine.
struct Facts {
  std::optional<std::string> version;      // Config\Version
  bool ntFamily = false;                   // the version word's top bit clear
  uint32_t verMajor = 0, verMinor = 0;
  bool pc98Keyboard = false;
  std::optional<std::string> machine;      // Config\Machine
  std::optional<std::string> driverName;   // Config\DriverName
  int32_t machineType = 0;                 // the driver library's
  uint64_t totalMemory = 0;                // bytes
  int32_t bufferSize = 0;                  // the driver library's
  uint64_t tmpFree = 0;                    // bytes free on the temporary folder's drive
  std::string programName;                 // display name of PG, empty when none
  int32_t lastMessage = 0;                 // 0: none shown yet
  std::string lastMessageText;
};

// The text lines in print order; an empty string is the line left empty.
std::vector<std::string> TextLines(const Facts& f, const qbnprm_s& prm, const optprm_s& opt);

// Page geometry in millimetres.
struct Rect { int32_t left, top, right, bottom; };
constexpr Rect kFrame{9, 9, 181, 131};
constexpr int32_t kImageX = 10, kImageY = 10;
constexpr int32_t kTextX = 20, kTextY = 140, kLineStep = 6, kFontHeight = 5;

// Millimetres to printer pixels: `pixels` across a page `mm` wide. The ratio keeps its
// fraction (300 dpi is 11.86 pixels a millimetre; 11 would draw everything 7% small).
struct Scale {
  int64_t pixels = 1, mm = 1;
  int64_t operator()(int64_t v) const { return mm > 0 ? v * pixels / mm : v; }
};

// The printed picture of a w x h screen image: 170 mm wide when wider than 4:3, else
// 120 mm high, proportions kept. Sizes in printer pixels.
struct ImageSize { int64_t width, height; };
ImageSize PrintedImage(int32_t w, int32_t h, Scale scale);
inline ImageSize PrintedImage(int32_t w, int32_t h, int32_t dotsPerMm) {
  return PrintedImage(w, h, Scale{dotsPerMm, 1});
}

// Black and white from a 16-colour palette (RGB bytes): for every palette index, the index
// of black when r + g + b < 385, else that of white. Black and white are looked up in the
// palette; when one is missing its index is 0 (black) or 15 (white).
std::vector<uint8_t> MonoMap(const uint8_t (*palette)[3], int count);
// Rewrites a 4-bit bottom-up bitmap's pixels (rows padded to 4 bytes) through the map.
void ReducePixels(std::vector<uint8_t>& bits, int32_t width, int32_t height,
                  const std::vector<uint8_t>& map);

}  // namespace hardcopy
