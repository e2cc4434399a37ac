// The picture formatter of the tool prints.
#include "app/tools/core/picture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace picture {
namespace {

char g_result[80];
int g_status = 0;

bool FieldChar(char c) { return c == '#' || c == ',' || c == '/' || c == ':' || c == '.'; }

}  // namespace

// Rounds the value, turns it into digits and lays them from right to left into the first run of
// field characters that starts with '#'. Text outside the run stays. With "#,###", 1234.5 becomes
// "1,235" and 12 becomes "   12".
const char* FormatPicture(const char* pic, double value, uint32_t flags) {
  g_status = 0;
  if (!pic) pic = "";
  size_t len = std::strlen(pic);
  if (len >= sizeof(g_result)) {
    g_status = 1;
    return pic;
  }
  std::memcpy(g_result, pic, len + 1);
  if ((flags & kBlankWhenZero) && value == 0.0) {
    for (size_t i = 0; i < len; ++i)
      if (FieldChar(g_result[i])) g_result[i] = ' ';
    return g_result;
  }
  const char* hash = std::strchr(g_result, '#');
  if (!hash) return g_result;
  int begin = int(hash - g_result), end = begin;
  while (end < int(len) && FieldChar(g_result[end])) ++end;
  int decimals = 0;
  for (int i = begin; i < end; ++i)
    if (g_result[i] == '.') {
      // Places after the first point up to the end of the run: "##.##" gives 2.
      decimals = end - i - 1;
      break;
    }
  double scale = std::pow(10.0, decimals);
  // Half a unit of the last place is added away from zero, so that the later truncation rounds:
  // 2.5 in "##" gives 3.
  double v = value >= 0 ? value + 0.5 / scale : value - 0.5 / scale;
  v *= scale;
  bool negative = v < 0;
  double whole = std::fabs(std::trunc(v));
  std::string digits;
  if (!std::isfinite(whole)) {
    digits.assign(31, '9');  // cannot fit any picture below 80 characters' worth of '#'
  } else {
    // The largest finite double has 309 digits before the point, so the buffer holds it.
    char buf[400];
    std::snprintf(buf, sizeof(buf), "%.0f", whole);
    digits = buf;
    if (digits.size() > 30) {  // beyond 30 significant digits only zeros follow
      for (size_t i = 30; i < digits.size(); ++i) digits[i] = '0';
    }
  }
  // Supplies the zeros a fraction lacks: 0.05 in "#.##" yields "5", padded to "005" and laid out
  // as "0.05".
  if (value > -1.0 && value < 1.0)
    while (int(digits.size()) < decimals + 1) digits.insert(digits.begin(), '0');
  if (negative) digits.insert(digits.begin(), '-');
  digits.insert(digits.begin(), ' ');  // end mark
  int d = int(digits.size()) - 1;
  for (int i = end - 1; i >= begin; --i) {
    char& c = g_result[i];
    if (d <= 0) {
      // past the end mark
      for (int k = i; k >= begin; --k) {
        char& r = g_result[k];
        // Zero filling keeps the separators: 5 in "##/##" becomes "00/05".
        if (flags & kZeroFill) {
          if (r == '#' || r == '.') r = '0';
        } else {
          r = ' ';
        }
      }
      return g_result;
    }
    if (c == '#') {
      c = digits[size_t(d--)];
    } else if (c == ',' || c == '/' || c == ':') {
      // A minus sign may take a separator's place: -123 in "#,###" gives " -123", not "-,123".
      if (digits[size_t(d)] == '-') c = digits[size_t(d--)];
    }
  }
  // Digits are left over, so the half-filled picture is put back: 123 in "##" returns "##".
  if (d > 0) {
    g_status = 1;
    std::memcpy(g_result, pic, len + 1);
  }
  return g_result;
}

int FormatPictureStatus(const char* pic, double value, uint32_t flags) {
  FormatPicture(pic, value, flags);
  return g_status;
}

const char* FormatPictureTrim(const char* pic, double value, uint32_t flags) {
  const char* r = FormatPicture(pic, value, flags);
  while (*r == ' ') ++r;
  return r;
}

// Other characters below '0' are dropped, so "1,234" reads as 1234. Blanks stay, and atof stops at
// one inside the number. Null gives 0.
double ParsePictureNumber(const char* text) {
  std::string keep;
  for (const char* p = text; p && *p; ++p) {
    uint8_t c = uint8_t(*p);
    if (c >= 0x80) continue;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' ') {
      keep.push_back(char(c));
      continue;
    }
    if (c < '0') continue;
    break;  // ':' to 0x7F end the number
  }
  return std::atof(keep.c_str());
}

}  // namespace picture
