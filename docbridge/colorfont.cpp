// Colour, font and character helpers.
#include <cstring>

#include "docbridge/docbridge.h"
#include "docbridge/internal.h"

namespace {

// Index by level of bits 16-23, 8-15 and 0-7 (each 0 to 2).
constexpr int16_t kReduce[3][3][3] = {
    {{1, 10, 2}, {13, 14, 14}, {5, 13, 6}},
    {{11, 12, 4}, {15, 9, 2}, {5, 5, 6}},
    {{3, 4, 4}, {7, 3, 4}, {7, 7, 8}},
};

// Indexes run from 1 to 16; entry 0 only fills the place so that no offset is needed.
constexpr uint32_t kPalette[17] = {
    0,        0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xC0C0C0,
};

struct FontRow {
  const char* face;
  int16_t number;
};
// Exact names, which take precedence over the substring rules: ＪＳゴシック gives 7 here, where the rule
// for ゴシック would give 5.
const FontRow kFonts[] = {
    {"ＭＳ 明朝", 6}, {"ＭＳ ゴシック", 5}, {"ＭＳ Ｐ明朝", 13}, {"ＭＳ Ｐゴシック", 12},
    {"ＪＳ明朝", 8}, {"ＪＳゴシック", 7}, {"ＪＳＰ明朝", 15}, {"ＪＳＰゴシック", 14},
    {"明朝", 2}, {"ｺﾞｼｯｸ", 1}, {"ＦＡ Ｐ ゴシック", 12}, {"ＦＡ Ｐ 明朝", 13},
    {"ＦＡ クリアレター", 6}, {"ＦＡ ゴシック", 5}, {"ＦＡ ゴシックＢ", 5}, {"ＦＡ ポップＢ", 5},
    {"ＦＡ ぽぽる", 5}, {"ＦＡ 丸ゴシックＭ", 5}, {"ＦＡ 教科書Ｍ", 6}, {"ＦＡ 瑞筆行書Ｍ", 9},
    {"ＦＡ 文結ゴシック", 5}, {"ＦＡ 文結明朝", 6}, {"ＦＡ 明朝", 6}, {"ＦＡ 隷書Ｍ", 9},
    {"Arial", 100}, {"Century", 104}, {"CenturyOldst", 105}, {"Courier New", 108},
    {"Embassy JS", 112}, {"Gothic720", 113}, {"Modern", 116}, {"Times New Roman", 119},
    {"Fraktur JS", 123}, {"ｼｽﾃﾑ欧文", 119},
};

// A substring that starts on a character boundary of the face name.
bool Contains(const char* face, size_t len, const char* part) {
  size_t n = std::strlen(part);
  for (size_t i = 0; i + n <= len;) {
    if (std::memcmp(face + i, part, n) == 0) return true;
    // Steps over both bytes of a double-byte character, since a trail byte can have the same value
    // as the start of part and would match falsely.
    i += docbridge::IsLead(static_cast<uint8_t>(face[i])) && i + 1 < len ? 2 : 1;
  }
  return false;
}

}  // namespace

extern "C" {

int16_t rgbToCol16(int32_t c) {
  // Splits a channel into 0-84, 85-169 and 170-255. The cap is needed because 255 / 85 is 3, past
  // the table's last index.
  auto level = [](uint32_t ch) { return ch / 85 > 2 ? 2u : ch / 85; };
  uint32_t u = static_cast<uint32_t>(c);
  int16_t index = kReduce[level(u >> 16 & 0xFF)][level(u >> 8 & 0xFF)][level(u & 0xFF)];
  // The table gives 8 for all light colours, but only pure white keeps it: 0xC0C0C0 has level 2 in
  // each channel and becomes 16.
  if (index == 8 && u != 0xFFFFFF) index = 16;
  return index;
}

uint32_t col16ToRgb(int16_t index) { return index >= 1 && index <= 16 ? kPalette[index] : 0; }

uint16_t nrtUnicode2sjis(uint16_t u) {
  uint16_t s;
  return zqcp932::FromUnicode(u, &s) ? s : static_cast<uint16_t>('?');
}

int16_t winFont2rtfjFont(const WinFontRow* list, int16_t count, int16_t id) {
  if (!list) return 6;
  for (int16_t i = 0; i < count; ++i) {
    // The first row with this id decides the result; an id not in the list gives 6.
    if (list[i].id != id) continue;
    const char* face = list[i].name;
    // A name may fill all 128 bytes without a NUL, so the length is bounded by the field.
    size_t len = strnlen(face, sizeof list[i].name);
    for (const FontRow& f : kFonts)
      if (std::strlen(f.face) == len && std::memcmp(f.face, face, len) == 0) return f.number;
    // The Ｐ forms must be tested first, because Ｐゴシック also contains ゴシック and would otherwise give
    // 5.
    if (Contains(face, len, "Ｐゴシック") || Contains(face, len, "Ｐ ゴシック")) return 12;
    if (Contains(face, len, "ゴシック") || Contains(face, len, "ｺﾞｼｯｸ") || Contains(face, len, "Gothic"))
      return 5;
    if (Contains(face, len, "Ｐ明朝") || Contains(face, len, "Ｐ 明朝")) return 13;
    return 6;
  }
  return 6;
}

}  // extern "C"
