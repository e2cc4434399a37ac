/*
 * Checks the code page 932 conversions with fixed examples and, on Windows, against the system's
 * own converter over the byte pairs and the 16-bit characters. Zero means unmapped in both
 * directions, so each system answer is first reduced to one number, with failures as 0, and then
 * compared with the project's value.
 */
#include "common/cp932.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(Cp932, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    bool want = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(cp932::IsLead(static_cast<uint8_t>(b)), want) << b;
  }
}

TEST(Cp932, KnownCodes) {
  struct { uint16_t sjis; char16_t u; } cases[] = {
      {0x41, u'A'}, {0x5C, 0x5C}, {0x7E, 0x7E}, {0xA1, 0xFF61}, {0xDF, 0xFF9F},
      {0x8140, 0x3000}, {0x82A0, 0x3042}, {0x889F, 0x4E9C}, {0x955C, 0x8868},
      {0x8754, 0x2160},  // NEC row 13 Roman numeral one
      {0xFA40, 0x2170},  // IBM extension small roman one
      {0xF040, 0xE000},  // user-defined area
  };
  for (auto& c : cases) {
    // A code above 0xFF is split into lead and trail byte: 0x82A0 gives 0x82 and 0xA0.
    uint16_t u = c.sjis > 0xFF ? cp932::DoubleToUnicode(c.sjis >> 8, c.sjis & 0xFF)
                               : cp932::SingleToUnicode(static_cast<uint8_t>(c.sjis));
    EXPECT_EQ(u, c.u) << std::hex << c.sjis;
    // Rows are checked both ways, so each code must be the one the encoder picks. 0xEEEF also
    // decodes to U+2170, but that character encodes to 0xFA40, so it is tested apart.
    EXPECT_EQ(cp932::FromUnicode(c.u), c.sjis) << std::hex << c.sjis;
  }
  // Duplicates encode to the code Windows produces.
  EXPECT_EQ(cp932::DoubleToUnicode(0xEE, 0xEF), 0x2170);
  EXPECT_EQ(cp932::FromUnicode(0x2252), 0x81E0);
  EXPECT_EQ(cp932::FromUnicode(0xFFE2), 0x81CA);
  EXPECT_EQ(cp932::DoubleToUnicode(0x85, 0x40), 0);  // unassigned row
  EXPECT_EQ(cp932::FromUnicode(0x00A5), 0);          // no yen sign in strict mapping
}

TEST(Cp932, StringsRoundTrip) {
  // Both kanji and katakana end in 0x5C, the backslash byte, while 0xB1 is a whole character by
  // itself.
  std::string s = "ABC\x95\x5C\x83\x5C\xB1";  // ABC 表 ソ ｱ
  std::u16string u = cp932::ToUtf16(s);
  EXPECT_EQ(u, u"ABC表ソｱ");
  EXPECT_EQ(cp932::FromUtf16(u), s);
  EXPECT_EQ(cp932::ToUtf16("A\x82"), u"A\u30FB");  // lead byte at the end
  // A character without a code becomes a question mark in strings, where FromUnicode gives 0.
  EXPECT_EQ(cp932::FromUtf16(u"x\u00A5"), "x?");
}

#ifdef _WIN32
// The tables against Wine's own code page 932.
TEST(Cp932, MatchesMultiByteToWideChar) {
  int mismatches = 0;
  for (int b = 0; b < 256; ++b) {
    if (cp932::IsLead(static_cast<uint8_t>(b))) continue;
    // Windows maps 0xA0 and 0xFD-0xFF to U+F8F0-U+F8F3, as our tables do; Wine leaves them out.
    if (b == 0xA0 || b >= 0xFD) continue;
    char in = static_cast<char>(b);
    wchar_t w = 0;
    // With MB_ERR_INVALID_CHARS an unassigned code makes the call return 0 instead of a substitute
    // character.
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, &in, 1, &w, 1);
    uint16_t ours = cp932::SingleToUnicode(static_cast<uint8_t>(b));
    if ((n == 1 ? w : 0) != ours && !(b == 0 && ours == 0)) {
      ADD_FAILURE() << std::hex << "single " << b << " wine " << static_cast<unsigned>(w) << " ours " << ours;
      ++mismatches;
    }
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!cp932::IsLead(static_cast<uint8_t>(lead))) continue;
    EXPECT_TRUE(IsDBCSLeadByteEx(932, static_cast<BYTE>(lead)));
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      wchar_t w[2] = {};
      int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, w, 2);
      uint16_t wine = n == 1 ? w[0] : 0;
      uint16_t ours = cp932::DoubleToUnicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      // The counter goes up on each mismatch, but only the first 20 are printed, so a wrong table
      // does not flood the log.
      if (wine != ours && mismatches++ < 20)
        ADD_FAILURE() << std::hex << "code " << lead << trail << " wine " << wine << " ours " << ours;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Cp932, MatchesWideCharToMultiByte) {
  int mismatches = 0;
  for (int u = 1; u < 0x10000; ++u) {
    // Surrogates are halves of a pair and no characters by themselves.
    if (u >= 0xD800 && u < 0xE000) continue;
    wchar_t w = static_cast<wchar_t>(u);
    char out[4] = {};
    BOOL usedDefault = FALSE;
    // Without best fit no look-alike is returned, and usedDefault tells a substituted character
    // from a real mapping.
    int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &w, 1, out, 4, nullptr, &usedDefault);
    uint16_t wine = 0;
    if (n == 1 && !usedDefault) wine = static_cast<uint8_t>(out[0]);
    // The bytes go through uint8_t first, since a signed char of 0x82 would turn negative before
    // the shift.
    if (n == 2 && !usedDefault) wine = static_cast<uint16_t>(static_cast<uint8_t>(out[0]) << 8 | static_cast<uint8_t>(out[1]));
    uint16_t ours = cp932::FromUnicode(static_cast<uint16_t>(u));
    if (wine != ours && mismatches++ < 20)
      ADD_FAILURE() << std::hex << "U+" << u << " wine " << wine << " ours " << ours;
  }
  EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
