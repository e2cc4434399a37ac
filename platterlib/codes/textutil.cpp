/*
 * Reads and writes numbers, finds the end of text and converts characters in byte fields whose
 * length the caller passes. atoin, atoln and atofn parse a bounded copy made by Trimmed, while
 * itoan, ltoan and ftoan format into a scratch buffer and let CopyExact decide, so a number of the
 * wrong width leaves the target untouched. TextLength finds the end of the text for spccat and
 * nospclen, and both half-width to full-width converters draw on kZen. No state is kept between
 * calls.
 */
#include "platterlib/codes/textutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cp932.h"

namespace {

// The unsigned parameters matter: callers pass plain char, and a signed char holding 0x81 would
// otherwise compare as -127.
bool IsFullBlank(uint8_t a, uint8_t b) { return (a == 0x81 || a == 0x86) && b == 0x40; }

// The field as a NUL-ended string, past its leading half- and full-width blanks and then
// the white space the C conversions skip.
std::string Trimmed(const char* field, int16_t n) {
  if (!field || n <= 0) return std::string();
  std::string s(field, static_cast<size_t>(n));
  s.resize(std::strlen(s.c_str()));  // ends at the first NUL
  size_t i = 0;
  // Both kinds of blank may alternate, so 20 81 40 20 37 is skipped up to the 37. The loop after
  // this one takes tabs and line ends too, but a full-width blank behind a tab stays and makes the
  // number 0.
  for (;;) {
    if (i < s.size() && s[i] == ' ') {
      ++i;
    } else if (i + 1 < s.size() && IsFullBlank(s[i], s[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  return s.substr(i);
}

// atol as the 32-bit runtimes do it: saturates at the 32-bit range.
int32_t ParseLong(const std::string& s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Clamping after each digit keeps the 64-bit value from overflowing however long the digit
    // string is. The limit is one above INT32_MAX so that a negative number can still reach
    // INT32_MIN.
    if (v > 0x80000000LL) v = 0x80000000LL;
  }
  if (neg) v = -v;
  // Only the positive side can still be one too large here: 99999999999 ends as 2147483647, and
  // with a minus sign as -2147483648.
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// Exactly n characters copied without NUL: 0; anything else: -1, nothing copied.
int16_t CopyExact(char* dst, const char* text, int len, int16_t n) {
  // A negative len, which snprintf returns on an error, also fails this test because n must be
  // positive.
  if (len != n || n <= 0 || !dst) return -1;
  std::memcpy(dst, text, static_cast<size_t>(n));
  return 0;
}

// Full-width code for each half-width byte, high byte first; bytes without a counterpart give the
// blank 0x8140. The mapping cannot be reversed, since 0x27 and 0x60 both give 0x8166.
constexpr uint16_t kZen[256] = {
    // 0x00-0x1F
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    // 0x20
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B,
    0x8143, 0x817C, 0x8144, 0x815E,
    // 0x30
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147,
    0x8183, 0x8181, 0x8184, 0x8148,
    // 0x40
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A,
    0x826B, 0x826C, 0x826D, 0x826E,
    // 0x50
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D,
    0x818F, 0x816E, 0x814F, 0x8151,
    // 0x60
    0x8166, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B,
    0x828C, 0x828D, 0x828E, 0x828F,
    // 0x70
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F,
    0x8162, 0x8170, 0x8150, 0x8140,
    // 0x80-0x9F
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    // 0xA0
    0x8140, 0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362,
    // 0xB0
    0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354,
    0x8356, 0x8358, 0x835A, 0x835C,
    // 0xC0
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371,
    0x8374, 0x8377, 0x837A, 0x837D,
    // 0xD0
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D,
    0x838F, 0x8393, 0x814A, 0x814B,
    // 0xE0-0xFF
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
    0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140, 0x8140,
};
// An initialiser list that is too short is silently filled with zeros, so a dropped entry would
// shift the codes behind it. These three positions catch such a shift.
static_assert(kZen[0x7E] == 0x8150 && kZen[0xDF] == 0x814B && kZen[0xE0] == 0x8140);

void Put16(char* out, uint16_t code) {
  out[0] = static_cast<char>(code >> 8);
  out[1] = static_cast<char>(code & 0xFF);
}

// Length of the field without trailing blanks (bytes 0x00-0x20 and full-width blanks).
// Past the last byte above 0x20 there are only single blanks, and when that byte can neither
// end a full-width blank nor start a double-byte pair it ends the text: most fields need no
// walk from the start.
int16_t TextLength(const char* field, int16_t n) {
  if (!field || n <= 0) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(field);
  int k = n;
  while (k > 0 && p[k - 1] <= 0x20) --k;
  if (k == 0) return 0;
  // A last byte of 0x40 may be '@' or half of a blank, and a lead byte may pair with a byte at or
  // below 0x20 that the loop above passed over. Only a walk from the start can tell.
  if (p[k - 1] != 0x40 && !cp932::IsLead(p[k - 1])) return static_cast<int16_t>(k);
  int end = 0, i = 0;
  while (i < k) {
    // The bound is n, not k, so that a lead byte at k - 1 still takes its second byte. Pairing
    // from the start reads 83 81 40 as one character and '@', length 3, where a backward look
    // would see a full-width blank.
    if (cp932::IsLead(p[i]) && i + 1 < n) {
      if (!IsFullBlank(p[i], p[i + 1])) end = i + 2;
      i += 2;
    } else {
      // end moves only on text, so blanks between words count once more text follows, and trailing
      // ones never do.
      if (p[i] > 0x20) end = i + 1;
      ++i;
    }
  }
  return static_cast<int16_t>(end);
}

}  // namespace

extern "C" {

// The 32-bit result is cut to its low 16 bits, not saturated: 70000 gives 4464.
int16_t atoin(const char* field, int16_t n) {
  return static_cast<int16_t>(ParseLong(Trimmed(field, n)));
}

int32_t atoln(const char* field, int16_t n) { return ParseLong(Trimmed(field, n)); }

double atofn(const char* field, int16_t n) {
  std::string s = Trimmed(field, n);
  // The decimal prefix only: no hexadecimal, infinity or NaN forms.
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // At least one digit is needed before or after the point, so "." and "-" give 0 while ".5" and
  // "5." are numbers.
  if (digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // The exponent is taken only if a digit follows it; "1.5e+" is passed on as "1.5".
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  return std::strtod(s.substr(0, i).c_str(), nullptr);
}

// The width is a minimum for snprintf, so a longer number shows up as len > n and is refused. With
// n = 3, -5 becomes "-05" and 1234 returns -1.
int16_t itoan(char* dst, int16_t value, int16_t n) {
  if (n <= 0 || n > 159) return -1;
  char buf[176];
  int len = std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(n), static_cast<int>(value));
  return CopyExact(dst, buf, len, n);
}

int16_t ltoan(char* dst, int32_t value, int16_t n) {
  if (n <= 0 || n > 159) return -1;
  char buf[176];
  int len = std::snprintf(buf, sizeof buf, "%0*ld", static_cast<int>(n), static_cast<long>(value));
  return CopyExact(dst, buf, len, n);
}

int16_t ftoan(char* dst, double value, int16_t n, int16_t decimals) {
  if (n <= 0) return -1;
  // The first call only measures. A large double can print hundreds of characters, so the buffer
  // is allocated only once the length is known to equal n. A negative decimals counts as not
  // given, which means six places.
  int len = std::snprintf(nullptr, 0, "%*.*f", static_cast<int>(n), static_cast<int>(decimals), value);
  if (len != n) return -1;
  std::string buf(static_cast<size_t>(len) + 1, '\0');
  std::snprintf(buf.data(), buf.size(), "%*.*f", static_cast<int>(n), static_cast<int>(decimals), value);
  return CopyExact(dst, buf.data(), len, n);
}

// No blanks are skipped, so a leading one gives 0. Parsing ends at the first character that is no
// hex digit, and only the low 16 bits survive: "12345" gives 0x2345.
uint16_t atoxn(const char* text, int16_t n) {
  if (!text) return 0;
  uint16_t v = 0;
  for (int i = 0; i < n && text[i]; ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else break;
    v = static_cast<uint16_t>(v * 16 + d);
  }
  return v;
}

void itoz(char* dst, int32_t value, int16_t width) {
  if (!dst || width <= 0) return;
  char fmt[16];
  std::snprintf(fmt, sizeof fmt, "%%0%dd", static_cast<int>(width));
  // An int prints in at most 11 characters, so 16 bytes beyond the width always leave room for the
  // NUL.
  std::string text(static_cast<size_t>(width) + 16, '\0');
  std::snprintf(text.data(), text.size(), fmt, static_cast<int>(value));
  for (int i = 0; i < width; ++i) {
    dst[2 * i] = static_cast<char>(0x82);
    // '0' is 0x30, and 0x30 + 0x1F = 0x4F, the second byte of the full-width zero.
    dst[2 * i + 1] = static_cast<char>(static_cast<uint8_t>(text[i]) + 0x1F);
  }
}

// Here n counts characters of two bytes each. The walk runs from the right and stops at the first
// non-digit, so 8140 8251 8254 gives 5 + 2 * 10 = 25, and a blank in last place gives 0.
int16_t ztoi(const char* field, int16_t n) {
  if (!field || n <= 0) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(field);
  uint32_t value = 0, scale = 1;
  for (int i = n - 1; i >= 0; --i) {
    // Only the full-width digits 0x824F-0x8258 count.
    if (p[2 * i] != 0x82 || p[2 * i + 1] < 0x4F || p[2 * i + 1] > 0x58) break;
    value += (p[2 * i + 1] - 0x4F) * scale;
    scale *= 10;
  }
  return static_cast<int16_t>(value);
}

int16_t kspc_chk(int32_t first, int32_t second) {
  uint8_t a = static_cast<uint8_t>(first), b = static_cast<uint8_t>(second);
  return (cp932::IsLead(a) && IsFullBlank(a, b)) ? 1 : 0;
}

void spccat(char* field, int16_t n) {
  if (!field || n < 0) return;
  // The length can equal n, in which case the NUL goes into the extra byte behind the field.
  field[TextLength(field, n)] = '\0';
}

int16_t nospclen(const char* field, int16_t n) { return TextLength(field, n); }

void nullspc(char* field, int16_t n) {
  if (!field || n < 0) return;
  int i = 0;
  while (i < n && field[i] != '\0') {
    size_t len = cp932::CharLen(field + i);
    // A double-byte character that would cross the end of the field is not kept in half: its first
    // byte is blanked below.
    if (i + static_cast<int>(len) > n) break;
    i += static_cast<int>(len);
  }
  for (; i < n; ++i) field[i] = ' ';
  field[n] = '\0';
}

void kspcset(char* field, int16_t n) {
  if (!field || n <= 0) return;
  int i = 0;
  for (; i + 1 < n; i += 2) Put16(field + i, 0x8140);
  if (i < n) field[i] = ' ';
}

void struprn(char* s, int16_t n) {
  if (!s) return;
  int i = 0;
  while (i < n && s[i] != '\0') {
    // The byte after the last one is not the caller's.
    size_t len = i + 1 < n ? cp932::CharLen(s + i) : 1;
    // Second bytes can fall in the range of a-z, so changing them would alter the character: 8361
    // would turn into 8341.
    if (len == 2) {
      i += 2;
      continue;
    }
    char c = s[i];
    if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 'a' + 'A');
    else if (c == '|' || c == '{' || c == '~' || c == '`') s[i] = ' ';
    ++i;
  }
}

// Each half-width byte gives its own character, so a kana and its voiced mark are not joined: B6
// DE becomes 834A 814A. A null src yields only blanks, and with an odd dstlen the last byte is
// left as it was.
void hantozenn(const char* src, int16_t srclen, char* dst, int16_t dstlen) {
  if (!dst || dstlen <= 0) return;
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  int si = 0, di = 0;
  while (s && si < srclen && di + 1 < dstlen) {
    if (cp932::IsLead(s[si]) && si + 1 < srclen) {
      dst[di] = static_cast<char>(s[si]);
      dst[di + 1] = static_cast<char>(s[si + 1]);
      si += 2;
    } else {
      // A lead byte with nothing after it in src also lands here and becomes a blank.
      Put16(dst + di, kZen[s[si]]);
      si += 1;
    }
    di += 2;
  }
  for (; di + 1 < dstlen; di += 2) Put16(dst + di, 0x8140);
}

void lwd_han2zen(int32_t code, char* out) {
  if (!out) return;
  uint8_t c = static_cast<uint8_t>(code);
  uint16_t z = 0x8140;
  if ((c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) {
    // These five codes differ from kZen, so the result is not the one hantozenn gives for the same
    // byte.
    switch (c) {
      case 0x3C: z = 0x8171; break;
      case 0x3E: z = 0x8172; break;
      case 0x60: z = 0x815F; break;
      case 0x7E: z = 0x8160; break;
      case 0xB0: z = 0x815C; break;
      default: z = kZen[c]; break;
    }
  }
  Put16(out, z);
}

uint16_t hhll(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t hhmmll(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}
// A first byte of 0xFF sets all 24 bits, whatever the other two bytes hold.
uint32_t ffhhll(const uint8_t* p) { return p[0] == 0xFF ? 0xFFFFFFu : hhmmll(p); }
uint16_t swaphl(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

void jis2sjs(uint8_t* first, uint8_t* second) {
  uint8_t a = *first, b = *second;
  // Two JIS rows share one Shift-JIS first byte: the odd row takes the lower second bytes, the
  // even row those from 0x9F. So 3021 becomes 889F.
  if (a & 1) {
    b = static_cast<uint8_t>(b + 0x1F);
    // 0x7F is not used as a second byte, so the cells from 0x60 on move up by one.
    if (b >= 0x7F) ++b;
  } else {
    b = static_cast<uint8_t>(b + 0x7E);
  }
  int f = (a - 0x21) / 2 + 0x81;
  // First bytes 0xA0-0xDF are single-byte kana, so the rows from 0x5F on continue at 0xE0.
  if (f > 0x9F) f += 0x40;
  *first = static_cast<uint8_t>(f);
  *second = b;
}

void sjs2jis(uint8_t* first, uint8_t* second) {
  int a = *first, b = *second;
  if (a >= 0xE0) a -= 0x40;
  int row = (a - 0x81) * 2 + 0x21;
  int cell;
  // Undoes jis2sjs: a second byte from 0x9F means the even row, so 889F goes back to 3021. Below
  // that, the gap at 0x7F is taken out again.
  if (b >= 0x9F) {
    ++row;
    cell = b - 0x7E;
  } else {
    cell = b - (b >= 0x80 ? 0x20 : 0x1F);
  }
  *first = static_cast<uint8_t>(row);
  *second = static_cast<uint8_t>(cell);
}

void sjtoj(uint8_t* pair) { sjs2jis(pair, pair + 1); }
void jtosj(uint8_t* pair) { jis2sjs(pair, pair + 1); }

// Gives a JIS row and cell rather than a Shift-JIS code; kana drop their high bit, so 0xB1 becomes
// 2A 31.
void ank2jis(uint8_t c, uint8_t* row, uint8_t* cell) {
  if (c >= 0x21 && c <= 0x7E) {
    *row = 0x29;
    *cell = c;
  } else if (c >= 0xA1 && c <= 0xDF) {
    *row = 0x2A;
    *cell = static_cast<uint8_t>(c - 0x80);
  } else {
    *row = 0x2B;
    *cell = 0x21;
  }
}

}  // extern "C"
