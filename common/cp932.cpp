/*
 * Converts between Shift-JIS bytes and UTF-16 by table look-up. The one-character functions answer
 * 0 for "no mapping", and the two string functions build on them, putting a replacement there and
 * telling a real NUL from that 0 by looking at the input.
 */
#include "common/cp932.h"

namespace cp932 {
namespace {
#include "common/cp932_data.inc"

// Closes the gap between the two lead ranges: 0x9F gives row 30 and 0xE0 row 31. The byte must
// have passed IsLead.
inline int LeadIndex(uint8_t lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
constexpr char16_t kUnmapped = 0x30FB;
}  // namespace

uint16_t SingleToUnicode(uint8_t b) { return kCp932Single[b]; }

uint16_t DoubleToUnicode(uint8_t lead, uint8_t trail) {
  if (!IsLead(lead) || trail < 0x40 || trail > 0xFC) return 0;
  return kCp932Double[LeadIndex(lead)][trail - 0x40];
}

uint16_t FromUnicode(uint16_t u) {
  uint8_t page = kCp932EncIndex[u >> 8];
  // 0xFF marks a high byte that has no page, so it must not be used as an index.
  if (page == 0xFF) return 0;
  return kCp932EncPages[page][u & 0xFF];
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (IsLead(b)) {
      if (i + 1 >= s.size()) {
        out.push_back(kUnmapped);
        break;
      }
      uint16_t u = DoubleToUnicode(b, static_cast<uint8_t>(s[i + 1]));
      out.push_back(u ? static_cast<char16_t>(u) : kUnmapped);
      i += 2;
    } else {
      uint16_t u = SingleToUnicode(b);
      out.push_back((u || b == 0) ? static_cast<char16_t>(u) : kUnmapped);
      i += 1;
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view text, char fallback) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    uint16_t code = FromUnicode(c);
    if (code == 0 && c != 0) {
      out.push_back(fallback);
    } else if (code > 0xFF) {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    } else {
      out.push_back(static_cast<char>(code));
    }
  }
  return out;
}

}  // namespace cp932
