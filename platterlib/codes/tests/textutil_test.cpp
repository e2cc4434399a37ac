/*
 * Checks the small text routines under the field conversions: reading and writing numbers, finding
 * and padding blanks, changing case and width, and the arithmetic between JIS and Shift-JIS. Each
 * test runs rows of input through a routine and compares bytes as hex text. Most buffers are
 * filled with '#' or get one extra '#' behind the data, since these routines work on counted
 * bytes, and the marker shows where they stopped writing.
 */
#include "platterlib/codes/textutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "testsupport/testsupport.h"

namespace {

using testsupport::FromHex;

std::string Hex(const std::string& s) {
  return testsupport::ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
std::string Hex(const char* s, size_t n) { return Hex(std::string(s, n)); }
// The digits written in a test go through the same formatter as the result, so spaces or letter
// case in them do not matter to the comparison.
std::string HexOf(const std::string& hex) {
  auto v = FromHex(hex);
  return testsupport::ToHex(v.data(), v.size());
}
std::string Bytes(const std::string& hex) {
  auto v = FromHex(hex);
  return std::string(v.begin(), v.end());
}

TEST(TextNumbers, ReadNumbers) {
  // Both readers share one expected value, which is narrowed for atoin. Half-width and full-width
  // blanks are skipped in front, then a sign and digits are read up to the first other byte, so 20
  // 2D 34 32 41 gives -42.
  struct { const char* hex; int16_t n; int32_t want; } rows[] = {
      {"81 40 31 32 20", 5, 12},           // full-width blank, 1, 2, blank
      {"20 20 81 40 20", 5, 0},            // blanks only
      {"20 2D 34 32 41", 5, -42},
      {"86 40 2B 37 39", 5, 79},
      {"33 34 35", 2, 34},                 // n cuts the field
      {"31 00 39", 3, 1},                  // NUL ends it
      {"41 31", 2, 0},
      {"33 32 37 36 37", 5, 32767},
      {"33 32 37 36 38", 5, 32768},        // atoin keeps the low 16 bits: -32768
  };
  for (auto r : rows) {
    std::string f = Bytes(r.hex);
    EXPECT_EQ(atoin(f.data(), r.n), static_cast<int16_t>(r.want)) << r.hex;
    EXPECT_EQ(atoln(f.data(), r.n), r.want) << r.hex;
  }
  std::string big = "  99999999999";
  // A value too large for 32 bits stops at the maximum, while atoin wraps as the last row above
  // shows.
  EXPECT_EQ(atoln(big.data(), static_cast<int16_t>(big.size())), INT32_MAX);
  // Plain decimal notation is accepted and nothing more: 0x10 and inf give 0, where strtod would
  // read 16 and infinity. An exponent mark without digits is ignored, so 7e is 7.
  struct { const char* text; double want; } frows[] = {
      {"  3.25", 3.25}, {"\x81\x40-1.5e2x", -150.0}, {"0x10", 0.0}, {"inf", 0.0}, {" .5", 0.5},
      {"7e", 7.0}, {"", 0.0}};
  for (auto r : frows)
    EXPECT_DOUBLE_EQ(atofn(r.text, static_cast<int16_t>(std::strlen(r.text))), r.want) << r.text;
}

TEST(TextNumbers, WriteNumbers) {
  char buf[200];
  // The number is filled with zeros to exactly n characters and a minus sign uses one of them. So
  // -12 fits 4 as -012 but fails with 2, as it needs 3. The two wide values go to ltoan because
  // int16_t cannot hold them.
  struct { int32_t v; int16_t n; int16_t rc; const char* text; bool isLong; } rows[] = {
      {123, 5, 0, "00123", false},
      {12345, 4, -1, "", false},
      {-12, 4, 0, "-012", false},
      {-12, 2, -1, "", false},
      {5, 0, -1, "", false},
      {5, 160, -1, "", false},
      {-2147483647 - 1, 11, 0, "-2147483648", true},
      {70000, 6, 0, "070000", true},
      {70000, 4, -1, "", true},
  };
  for (auto r : rows) {
    std::memset(buf, '#', sizeof buf);
    int16_t rc = r.isLong ? ltoan(buf, r.v, r.n) : itoan(buf, static_cast<int16_t>(r.v), r.n);
    EXPECT_EQ(rc, r.rc) << r.v << " " << r.n;
    size_t len = std::strlen(r.text);
    EXPECT_EQ(std::string(buf, len), r.text);
    // For a refused number the text is empty, so this is the first byte, and a failed call must
    // not have written anything.
    EXPECT_EQ(buf[len], '#');  // no NUL, nothing more
  }
  std::memset(buf, '#', sizeof buf);
  // Width 7 with 2 decimals gives 3.14 behind three blanks. 1234.50 needs 7 characters, so a width
  // of 5 is refused and not cut.
  EXPECT_EQ(ftoan(buf, 3.14159, 7, 2), 0);
  EXPECT_EQ(std::string(buf, 8), "   3.14#");
  EXPECT_EQ(ftoan(buf, 1234.5, 5, 2), -1);
  EXPECT_EQ(ftoan(buf, 1e300, 10, 0), -1);
  EXPECT_EQ(ftoan(buf, -2.0, 5, 1), 0);
  EXPECT_EQ(std::string(buf, 5), " -2.0");
}

TEST(TextNumbers, HexAndFullWidthDigits) {
  // Overflow keeps the low 16 bits, so 12345 becomes 2345. A character that is not a hex digit
  // ends the number.
  struct { const char* text; int16_t n; uint16_t want; } rows[] = {
      {"1F", 2, 0x1F}, {"abCD", 4, 0xABCD}, {"12345", 5, 0x2345}, {"12G4", 4, 0x12},
      {"FFFF", 2, 0xFF}, {"", 4, 0}};
  for (auto r : rows) EXPECT_EQ(atoxn(r.text, r.n), r.want) << r.text;

  char z[8];
  std::memset(z, '#', sizeof z);
  itoz(z, 7, 3);
  EXPECT_EQ(Hex(z, 7), HexOf("82 4F 82 4F 82 56 23"));
  // Unlike itoan, a number that is too wide is no error here. 1234 in two places leaves 12, the
  // high digits.
  itoz(z, 1234, 2);  // too wide: the first two digits
  EXPECT_EQ(Hex(z, 4), HexOf("82 50 82 51"));

  // n counts full-width characters of two bytes, not bytes. The number is taken from the end, so
  // in 1, blank, 3 the blank cuts off the 1 and the result is 3.
  struct { const char* hex; int16_t n; int16_t want; } zrows[] = {
      {"81 40 82 50 82 51", 3, 12},
      {"82 58 82 58 82 58", 3, 999},
      {"82 50 81 40 82 52", 3, 3},     // the trailing run only
      {"82 50 83 50", 2, 0},           // 83 50 is not a digit
      {"82 50", 0, 0},
  };
  for (auto r : zrows) EXPECT_EQ(ztoi(Bytes(r.hex).data(), r.n), r.want) << r.hex;
}

TEST(TextBlanks, TrailingBlanksAndPadding) {
  struct { const char* hex; int16_t n; int16_t len; } rows[] = {
      {"41 42 81 40 00", 5, 2},
      {"41 20 20", 3, 1},
      {"20 00 09", 3, 0},
      {"88 9F 86 40", 4, 2},
      {"41 00 42 20", 4, 3},        // a NUL inside counts as blank, text after it counts
      {"41 81", 2, 2},              // a lone lead byte at the end is text
      {"81 40 81", 2, 0},
  };
  for (auto r : rows) {
    // The extra byte is needed by spccat, which writes a NUL at the returned length. For 41 81
    // nothing is trimmed, so the NUL lands at index 2, just behind the field.
    std::string f = Bytes(r.hex) + "#";
    EXPECT_EQ(nospclen(f.data(), r.n), r.len) << r.hex;
    spccat(f.data(), r.n);
    EXPECT_EQ(f[r.len], '\0') << r.hex;
  }

  std::string f = Bytes("41 88 9F 00 42 43") + "#";
  // The field is blank from its first NUL on, and a closing NUL goes to index n. The buffer must
  // therefore have n + 1 bytes.
  nullspc(f.data(), 6);
  EXPECT_EQ(Hex(f), HexOf("41 88 9F 20 20 20 00"));
  f = Bytes("88 00 41 41") + "#";  // a lead byte before the NUL is a character of its own
  nullspc(f.data(), 4);
  EXPECT_EQ(Hex(f), HexOf("88 20 20 20 00"));

  char k[6];
  std::memset(k, '#', sizeof k);
  // Five bytes take two full-width blanks and one half-width blank, because a half pair at the end
  // would be a lone lead byte.
  kspcset(k, 5);
  EXPECT_EQ(Hex(k, 6), HexOf("81 40 81 40 20 23"));

  EXPECT_EQ(kspc_chk(0x81, 0x40), 1);
  EXPECT_EQ(kspc_chk(0x186, 0x240), 1);  // only the low bytes count
  EXPECT_EQ(kspc_chk(0x82, 0x40), 0);
  EXPECT_EQ(kspc_chk(0x20, 0x20), 0);
}

TEST(TextCase, Struprn) {
  struct { const char* in; int16_t n; const char* out; } rows[] = {
      {"a{b}", 4, "A B}"},
      {"|~`z", 4, "   Z"},
      {"abcd", 2, "ABcd"},
      {"\x82\x61" "a", 3, "\x82\x61" "A"},   // trail byte 0x61 is not a letter
      {"\x88" "a", 2, "\x88" "a"},           // lead byte swallows the next byte
      {"a\0b", 3, "A\0b"},
  };
  for (auto r : rows) {
    // The length is given because one row contains a NUL, which would otherwise end the string
    // early. In that row the conversion stops at the NUL and leaves the b alone.
    std::string s(r.in, r.n);
    struprn(s.data(), r.n);
    EXPECT_EQ(Hex(s), Hex(r.out, r.n)) << r.in;
  }
  // A lead byte in the last place: nothing past the n bytes is read.
  std::unique_ptr<char[]> exact(new char[2]{'a', '\x88'});
  struprn(exact.get(), 2);
  EXPECT_EQ(Hex(exact.get(), 2), "41 88");
}

TEST(TextCase, HalfToFullWidth) {
  // A half-width byte takes two bytes of output and a double-byte character is copied. The result
  // is filled with 81 40 up to dstlen, or cut there: ABC into 4 bytes leaves A and B.
  struct { const char* src; int16_t srclen; int16_t dstlen; const char* want; } rows[] = {
      {"\xB1", 1, 4, "83 41 81 40"},
      {"A1", 2, 4, "82 60 82 50"},
      {"\x88\x9F" "a", 3, 6, "88 9F 82 81 81 40"},
      {"ABC", 3, 4, "82 60 82 61"},      // destination runs out
      {"\x88", 1, 2, "81 40"},           // lone lead byte at the end: table (0x88 -> blank)
      {"~\x7F\xDF", 3, 6, "81 50 81 40 81 4B"},
  };
  for (auto r : rows) {
    char dst[16];
    std::memset(dst, '#', sizeof dst);
    hantozenn(r.src, r.srclen, dst, r.dstlen);
    EXPECT_EQ(Hex(dst, r.dstlen + 1), HexOf(std::string(r.want) + " 23")) << r.src;
  }
  // The low byte of the code selects the character, so 141 gives the same as 41. Codes without a
  // full-width form, such as E0, become the blank 81 40.
  struct { int32_t code; const char* want; } lw[] = {
      {0x3C, "81 71"}, {0x3E, "81 72"}, {0x60, "81 5F"}, {0x7E, "81 60"}, {0xB0, "81 5C"},
      {0x41, "82 60"}, {0x141, "82 60"}, {0x20, "81 40"}, {0xE0, "81 40"}, {0xA1, "81 42"}};
  for (auto r : lw) {
    char out[2];
    lwd_han2zen(r.code, out);
    EXPECT_EQ(Hex(out, 2), HexOf(r.want)) << r.code;
  }
}

TEST(TextCodes, CountersAndJis) {
  uint8_t a[] = {0xFF, 0x00, 0x01}, b[] = {0x01, 0x00, 0x02}, c[] = {0x12, 0x34};
  // A first byte of FF gives FFFFFF whatever follows it here, while hhmmll reads the same three
  // bytes as FF0001. Other values are read high byte first, so 01 00 02 is 65538.
  EXPECT_EQ(ffhhll(a), 0xFFFFFFu);
  EXPECT_EQ(ffhhll(b), 65538u);
  EXPECT_EQ(hhmmll(a), 0xFF0001u);
  EXPECT_EQ(hhll(c), 0x1234);
  EXPECT_EQ(swaphl(0x1234), 0x3412);

  // Two JIS rows share one lead byte: the odd row takes trail bytes 40 to 9E and the even row 9F
  // to FC. The rows test the jumps, where 7F is skipped as a trail byte (5F gives 7E, 60 gives 80)
  // and where the lead byte goes from 9F to E0.
  struct { uint8_t j1, j2, s1, s2; } rows[] = {
      {0x30, 0x21, 0x88, 0x9F}, {0x21, 0x21, 0x81, 0x40}, {0x21, 0x5F, 0x81, 0x7E},
      {0x21, 0x60, 0x81, 0x80}, {0x21, 0x7E, 0x81, 0x9E}, {0x22, 0x21, 0x81, 0x9F},
      {0x22, 0x7E, 0x81, 0xFC}, {0x5E, 0x7E, 0x9F, 0xFC}, {0x5F, 0x21, 0xE0, 0x40},
      {0x74, 0x24, 0xEA, 0xA2}, {0x7F, 0x21, 0xF0, 0x40}};
  for (auto r : rows) {
    uint8_t x = r.j1, y = r.j2;
    jis2sjs(&x, &y);
    EXPECT_EQ(x << 8 | y, r.s1 << 8 | r.s2) << std::hex << (r.j1 << 8 | r.j2);
    // This works on the result of the call above, in the same two variables, so it checks the
    // round trip and not a separate value.
    sjs2jis(&x, &y);
    EXPECT_EQ(x << 8 | y, r.j1 << 8 | r.j2);
    uint8_t pair[2] = {r.j1, r.j2};
    jtosj(pair);
    EXPECT_EQ(pair[0], r.s1);
    sjtoj(pair);
    EXPECT_EQ(pair[1], r.j2);
  }
  // ASCII 21 to 7E keeps its value as the cell in row 29, and A1 to DF loses 80 in row 2A, so DF
  // becomes 5F. The values just outside these ranges share 2B 21.
  struct { uint8_t c, row, cell; } ank[] = {
      {0x21, 0x29, 0x21}, {0x7E, 0x29, 0x7E}, {0xA1, 0x2A, 0x21}, {0xDF, 0x2A, 0x5F},
      {0x20, 0x2B, 0x21}, {0x7F, 0x2B, 0x21}, {0xE0, 0x2B, 0x21}};
  for (auto r : ank) {
    uint8_t row, cell;
    ank2jis(r.c, &row, &cell);
    EXPECT_EQ(row, r.row);
    EXPECT_EQ(cell, r.cell);
  }
}

}  // namespace
