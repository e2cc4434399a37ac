// Formula translation in both directions, one table of cases per direction. Each case gives
// the expected bytes in the notation of notation.h (written from the rules, not from a run)
// and what the way back gives: "same" for the bytes we started from, another form, or a dump
// text (starting with "=").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/sheet/formula/formula.h"
#include "engine/sheet/formula/tables.h"
#include "engine/sheet/plan/lanplan.h"
#include "notation.h"
#include "testsupport/testsupport.h"

namespace {

using notation::Bytes;
using notation::Lp;
using notation::Wj;
using notation::Xl;

// Checks the formula translators by tables of short notations. A helper per direction sets the
// global state, runs one translation and returns a Got, which Expect compares with bytes, a dump
// text or a failure. Most table rows then feed the result through the opposite translator, so each
// row can state what the way back yields. Named ranges, limits of size and room, and damaged input
// have tests of their own. The translators keep global settings, so the helpers and tests set them
// before use, and several reset them afterwards.
std::string Hex(const Bytes& b) { return testsupport::ToHex(b.data(), b.size()); }

// Result of one translation. r decides what is filled: bytes for 0, text for 1, neither for -1.
// kind is filled by ToXl and ToWj only and stays 0 for the ways back to LANPLAN.
struct Got {
  int r;
  Bytes bytes;
  std::string text;
  int16_t kind = 0;
};

// Sets up and clears the translator around a single call, so no origin or map carries over to the
// next case. The origin defaults to 0,0, which leaves references unshifted.
Got ToXl(const Bytes& lp, int ver, int layout, int col, int row, int ocol = 0, int orow = 0) {
  siki_init(int16_t(ocol), int16_t(orow), formula::LpToXlMap());
  uint8_t out[2048];
  // Goes in as the room of out and comes back as the number of bytes or characters written, so it
  // must be set before each call.
  int16_t n = sizeof out;
  Got g;
  g.r = lpstoxls(int16_t(col), int16_t(row), int16_t(ver), lp.data(), int16_t(lp.size()),
                 int16_t(layout), out, &n, &g.kind);
  if (g.r == 0) g.bytes.assign(out, out + n);
  if (g.r == 1) g.text.assign(reinterpret_cast<char*>(out), size_t(n));
  siki_term();
  return g;
}

// Skips the count word at the front of xl, because xlstolps takes bare tokens and their length as
// an argument. The result bytes include the NUL that ends a LANPLAN formula.
Got ToLp(const Bytes& xl, bool biff8, int ver, int col, int row, int ocol = 0, int orow = 0) {
  siki_init(int16_t(ocol), int16_t(orow), formula::XlToLpMap());
  SetMode95(biff8 ? 0 : 1);
  uint8_t out[2048];
  int16_t n = sizeof out;
  Got g;
  g.r = xlstolps(int16_t(col), int16_t(row), xl.data() + 2, int16_t(xl.size() - 2), int16_t(ver),
                 out, &n);
  if (g.r == 0) g.bytes.assign(out, out + n);
  if (g.r == 1) g.text.assign(reinterpret_cast<char*>(out), size_t(n));
  siki_term();
  // siki_term does not touch the BIFF setting, so it is put back to BIFF8 here.
  SetMode95(0);
  return g;
}

// Compares a result with an expectation: "-1", "=text" or bytes.
void Expect(const Got& g, const std::string& want, const Bytes& wantBytes, const std::string& what) {
  // want is "-1" for failure, a text starting with "=" for a dump, compared without that sign, and
  // anything else for bytes. The callers pass the word "bytes" or the notation itself; in that
  // case only wantBytes is compared.
  if (want == "-1") {
    EXPECT_EQ(g.r, -1) << what;
  } else if (!want.empty() && want[0] == '=') {
    EXPECT_EQ(g.r, 1) << what;
    EXPECT_EQ(g.text, want.substr(1)) << what;
  } else {
    // On a wrong result code the comparison of bytes would say nothing, so the helper stops here
    // and shows the dump text, which tells how the formula was read.
    ASSERT_EQ(g.r, 0) << what << " " << g.text;
    EXPECT_EQ(Hex(g.bytes), Hex(wantBytes)) << what;
  }
}

// Translations to LANPLAN end in a zero byte that counts in their length, while the notation
// yields the formula without it.
Bytes WithNul(Bytes b) {
  b.push_back(0);
  return b;
}

// ---- LANPLAN to Excel ---------------------------------------------------------------------

struct XlCase {
  // LANPLAN notation: A1 is a cell, n:2 a number, @20 a function by its hex code, and xB2 a raw
  // byte, which lets a row build damaged or rare items.
  const char* lp;
  const char* xl;    // expected tokens, "=dump" or "-1"
  const char* back;  // what xlstolps gives for them: "same", LANPLAN notation or "=dump"
  // Expected result kind, compared only when the row translates to tokens. It is 1 for the @11
  // rows and 0 for the other translated ones.
  int kind;
  // ver 0 has one-byte coordinates, ver 1 two-byte ones. layout is 3, 5 or 7, of which 7 is BIFF8.
  // col and row are the formula's own cell, zero-based: at 4,6 the bytes xB2 x03 name column C and
  // take the row from the cell, giving C7.
  int ver, layout, col, row;
};

// On the Excel side C:0,1 is row 0, column 1, so B1; A: lists both rows, then both columns; i: is
// the short integer token and n: the eight-byte number; f: is a call with a fixed argument count,
// and fv:2,36 one of function 36 with two arguments. "same" on the way back needs the leading "+",
// so A1 - B1 returns as + A1 - B1. Defaults filled in on the way out return as written arguments:
// @07 ( A1 ) comes back as @07 ( A1 , n:0 ).
const XlCase kToXl[] = {
    // Operators (LANPLAN 3, BIFF5; the formula's own cell A1 unless given).
    {"+ A1 + B1", "C:0,0 C:0,1 +", "same", 0, 0, 5, 0, 0},
    {"A1 - B1", "C:0,0 C:0,1 -", "+ A1 - B1", 0, 0, 5, 0, 0},
    {"+ A1 * B1", "C:0,0 C:0,1 *", "same", 0, 0, 5, 0, 0},
    {"+ A1 / B1", "C:0,0 C:0,1 /", "same", 0, 0, 5, 0, 0},
    {"+ A1 ^ B1", "C:0,0 C:0,1 ^", "same", 0, 0, 5, 0, 0},
    {"+ A1 & B1", "C:0,0 C:0,1 &", "same", 0, 0, 5, 0, 0},
    {"+ A1 = B1", "C:0,0 C:0,1 =", "same", 0, 0, 5, 0, 0},
    {"+ A1 < B1", "C:0,0 C:0,1 <", "same", 0, 0, 5, 0, 0},
    {"+ A1 > B1", "C:0,0 C:0,1 >", "same", 0, 0, 5, 0, 0},
    {"+ A1 < = B1", "C:0,0 C:0,1 <=", "same", 0, 0, 5, 0, 0},
    {"+ A1 = < B1", "C:0,0 C:0,1 <=", "+ A1 < = B1", 0, 0, 5, 0, 0},
    {"+ A1 > = B1", "C:0,0 C:0,1 >=", "same", 0, 0, 5, 0, 0},
    {"+ A1 = > B1", "C:0,0 C:0,1 >=", "+ A1 > = B1", 0, 0, 5, 0, 0},
    {"+ A1 < > B1", "C:0,0 C:0,1 <>", "same", 0, 0, 5, 0, 0},
    {"+ A1 > < B1", "C:0,0 C:0,1 <>", "+ A1 < > B1", 0, 0, 5, 0, 0},
    {"+ A1 AND B1", "C:0,0 C:0,1 fv:2,36", "=@AND(A1,B1)", 0, 0, 5, 0, 0},
    {"+ A1 OR B1", "C:0,0 C:0,1 fv:2,37", "=@OR(A1,B1)", 0, 0, 5, 0, 0},
    {"- n:5", "i:5 u-", "same", 0, 0, 5, 0, 0},
    {"+ + A1", "C:0,0 u+", "+ A1", 0, 0, 5, 0, 0},
    {"+ n:2 ^ - n:1", "i:2 i:1 u- ^", "same", 0, 0, 5, 0, 0},
    {"( A1 + B1 ) * C1", "C:0,0 C:0,1 + () C:0,2 *", "same", 0, 0, 5, 0, 0},
    {"+ A1 + B1 * C1", "C:0,0 C:0,1 C:0,2 * +", "same", 0, 0, 5, 0, 0},
    {"+ A1 * B1 + C1", "C:0,0 C:0,1 * C:0,2 +", "same", 0, 0, 5, 0, 0},
    {"+ A1 - B1 - C1", "C:0,0 C:0,1 - C:0,2 -", "same", 0, 0, 5, 0, 0},
    {"+ A1 & B1 = C1", "C:0,0 C:0,1 C:0,2 = () &", "+ A1 & ( B1 = C1 )", 0, 0, 5, 0, 0},
    {"+ A1 = B1 & C1", "C:0,0 C:0,1 = () C:0,2 &", "( A1 = B1 ) & C1", 0, 0, 5, 0, 0},
    // Numbers, strings, references.
    {"+ n:40000", "n:40000", "same", 0, 0, 5, 0, 0},
    {"+ n:2.5", "n:2.5", "same", 0, 0, 5, 0, 0},
    {"+ n:7", "i:7", "same", 0, 0, 5, 0, 0},
    {"+ n:32767", "i:32767", "same", 0, 0, 5, 0, 0},
    {"+ n:32768", "n:32768", "same", 0, 0, 5, 0, 0},
    {"+ \"ABC\"", "s:\"ABC\"", "same", 0, 0, 5, 0, 0},
    {"+ \"ABC\"", "s:\"ABC\"", "same", 0, 0, 7, 0, 0},
    {"+ A1", "x44 x00 x00 x00 xC0", "same", 0, 0, 7, 0, 0},
    {"+ A1:B3", "A:0,2,0,1", "same", 0, 0, 5, 0, 0},
    {"+ B3:A1", "A:0,2,0,1", "+ A1:B3", 0, 0, 5, 0, 0},
    {"+ A1:B3", "x25 x00 x00 x02 x00 x00 xC0 x01 xC0", "same", 0, 0, 7, 0, 0},
    {"+ xB2 x03", "C:6,2", "+ C7", 0, 0, 5, 4, 6},
    {"+ xB3 x03", "C:2,4", "+ E3", 0, 0, 5, 4, 6},
    {"+ xD0 x03", "C:6,2", "+ C7", 0, 0, 5, 4, 6},
    {"+ xD1 x03", "C:2,4", "+ E3", 0, 0, 5, 4, 6},
    {"+ A1 * B2", "C:0,0 C:1,1 *", "same", 0, 1, 5, 0, 0},
    {"+ xBA x03 x00", "C:6,2", "+ C7", 0, 1, 5, 4, 6},
    {"+ xBB x03 x00", "C:2,4", "+ E3", 0, 1, 5, 4, 6},
    {"+ xD8 x03 x00", "C:6,2", "+ C7", 0, 1, 5, 4, 6},
    {"+ xD9 x03 x00", "C:2,4", "+ E3", 0, 1, 5, 4, 6},
    {"+ n:2.5 + \"AB\"", "n:2.5 s:\"AB\" +", "same", 0, 1, 5, 0, 0},
    {"+ IV1", "C:0,255", "same", 0, 1, 5, 0, 0},
    {"+ IW1", "=+IW1", nullptr, 0, 1, 5, 0, 0},
    {"+ A8192", "C:8191,0", "same", 0, 1, 5, 0, 0},
    {"+ A8193", "=+", nullptr, 0, 1, 5, 0, 0},
    // Every LANPLAN function row (list forms and functions without Excel form dumped).
    {"@80 ( A1 )", "C:0,0 f:24", "same", 0, 0, 5, 0, 0},
    {"@1C ( A1 , B1 , C1 )", "=@AIA(A1,B1,C1)", nullptr, 0, 0, 5, 0, 0},
    {"@87 ( A1 )", "C:0,0 f:18", "same", 0, 0, 5, 0, 0},
    {"@02 ( A1 , B1 )", "C:0,0 C:0,1 fv:2,5", "same", 0, 0, 5, 0, 0},
    {"@02 ( A1 ) ( B1 )", "=@AVE(A1)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@17 ( A1 )", "=@CCNT(A1)", nullptr, 0, 0, 5, 0, 0},
    {"@05 ( A1 )", "C:0,0 fv:1,0", "same", 0, 0, 5, 0, 0},
    {"@05 ( A1 ) ( B1 )", "=@CNT(A1)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@82 ( A1 )", "C:0,0 f:16", "same", 0, 0, 5, 0, 0},
    {"@11 ( A1 , B1 , C1 )", "C:0,0 C:0,1 C:0,2 f:65", "same", 1, 0, 5, 0, 0},
    {"@11", "f:74", "same", 1, 0, 5, 0, 0},
    {"@23 ( A1 )", "C:0,0 f:140 i:2 fv:2,70", "=@WEEKDAY(@DATEVALUE(A1),2)", 0, 0, 5, 0, 0},
    {"@13 ( A1 , B1 )", "=@DCNT(A1,B1)", nullptr, 0, 0, 5, 0, 0},
    {"@22 ( A1 )", "=@DXFM(A1)", nullptr, 0, 0, 5, 0, 0},
    {"@0F ( A1 , B1 )", "=@DVV(A1,B1)", nullptr, 0, 0, 5, 0, 0},
    {"@16 ( A1 )", "C:0,0 f:67", "@16 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 0, 0, 5, 0, 0},
    {"@16", "f:74 f:67", "@16 ( @11 )", 0, 0, 5, 0, 0},
    {"@15 ( A1 )", "C:0,0 f:68", "@15 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 0, 0, 5, 0, 0},
    {"@14", "f:74 f:69", "@14 ( @11 )", 0, 0, 5, 0, 0},
    {"@14 ( A1 )", "C:0,0 f:69", "@14 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 0, 0, 5, 0, 0},
    {"@00", "i:0 f:261", "=@ERROR.TYPE(0)", 0, 0, 5, 0, 0},
    {"@00", "=@ERR", nullptr, 0, 0, 3, 0, 0},
    {"@85 ( A1 )", "C:0,0 f:21", "same", 0, 0, 5, 0, 0},
    {"@21 ( A1 , B1 , C1 )", "=@FRF(A1,B1,C1)", nullptr, 0, 0, 5, 0, 0},
    {"@20 ( A1 , B1 , C1 )", "C:0,1 C:0,2 C:0,0 u- fv:3,57", "same", 0, 0, 5, 0, 0},
    {"@24 ( A1 , B1 )", "=@HOUR(A1,B1)", nullptr, 0, 0, 5, 0, 0},
    {"@0B ( A1 , B1 , C1 )", "C:0,0 C:0,1 C:0,2 fv:3,1", "same", 0, 0, 5, 0, 0},
    {"@07 ( A1 )", "C:0,0 i:0 f:213", "@07 ( A1 , n:0 )", 0, 0, 5, 0, 0},
    {"@07 ( A1 , n:2 )", "C:0,0 i:2 u- f:213", "same", 0, 0, 5, 0, 0},
    {"@1B ( A1 , B1 )", "C:0,1 C:0,0 fv:2,62", "same", 0, 0, 5, 0, 0},
    {"@29 ( A1 )", "C:0,0 f:32", "same", 0, 0, 5, 0, 0},
    {"@29 ( A1 , @01 ( B1 , C1 ) )", "C:0,0 f:32", "@29 ( A1 )", 0, 0, 5, 0, 0},
    {"@84 ( A1 )", "C:0,0 f:22", "same", 0, 0, 5, 0, 0},
    {"@0C ( A1 , B1:C3 )", "C:0,0 A:0,2,1,2 i:1 fv:3,102", "@0C ( A1 , B1:C3 , n:1 )", 0, 0, 5, 0, 0},
    {"@0C ( A1 , B1:C3 , n:2 )", "C:0,0 A:0,2,1,2 i:2 fv:3,102", "same", 0, 0, 5, 0, 0},
    {"@0D ( A1:B2 , n:2 )", "A:0,1,0,1 i:2 i:2 fv:3,29", "@0D ( A1:B2 , n:2 , n:2 )", 0, 0, 5, 0, 0},
    {"@0D ( A1:B2 , n:2 , n:3 )", "A:0,1,0,1 i:3 i:2 fv:3,29", "same", 0, 0, 5, 0, 0},
    {"@03 ( A1 , B1 )", "C:0,0 C:0,1 fv:2,7", "same", 0, 0, 5, 0, 0},
    {"@03 ( A1 ) ( B1 )", "=@MAX(A1)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@26 ( \"ABC\" , n:2 )", "s:\"ABC\" i:2 i:240 f:31", "@26 ( \"ABC\" , n:2 , n:240 )", 0, 0, 5, 0, 0},
    {"@04 ( A1 , B1 )", "C:0,0 C:0,1 fv:2,6", "same", 0, 0, 5, 0, 0},
    {"@04 ( A1 ) ( B1 )", "=@MIN(A1)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@19 ( A1 , B1 )", "C:0,0 C:0,1 f:39", "same", 0, 0, 5, 0, 0},
    {"@1A ( A1 , B1 )", "C:0,0 C:0,1 fv:2,11", "same", 0, 0, 5, 0, 0},
    {"@06 ( A1 , B1 )", "=@PER(A1,B1)", nullptr, 0, 0, 5, 0, 0},
    {"@0A", "f:19", "same", 0, 0, 5, 0, 0},
    {"@1E ( A1 , B1 , C1 )", "C:0,1 C:0,2 C:0,0 u- fv:3,59", "same", 0, 0, 5, 0, 0},
    {"@1D ( A1 , B1 , C1 )", "=@PRC(A1,B1,C1)", nullptr, 0, 0, 5, 0, 0},
    {"@1F ( A1 , B1 , C1 )", "C:0,1 C:0,2 C:0,0 u- fv:3,56", "same", 0, 0, 5, 0, 0},
    {"@2A", "f:63", "same", 0, 0, 5, 0, 0},
    {"@08 ( A1 , n:2 )", "C:0,0 i:2 u- f:27", "same", 0, 0, 5, 0, 0},
    {"@08 ( A1 )", "C:0,0 i:0 f:27", "@08 ( A1 , n:0 )", 0, 0, 5, 0, 0},
    {"@08 ( A1 , B1 + C1 )", "C:0,0 C:0,1 C:0,2 + () u- f:27", "same", 0, 0, 5, 0, 0},
    {"@0E ( A1 , B1 )", "C:0,0 C:0,1 fv:2,193", "same", 0, 0, 5, 0, 0},
    {"@0E ( A1 ) ( B1 )", "=@SDV(A1)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@18 ( A1 )", "C:0,0 fv:1,12", "same", 0, 0, 5, 0, 0},
    {"@18 ( A1 ) ( B1 )", "=@SDV2(A1)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@81 ( A1 )", "C:0,0 f:15", "same", 0, 0, 5, 0, 0},
    {"@86 ( A1 )", "C:0,0 f:20", "same", 0, 0, 5, 0, 0},
    {"@28 ( A1 , n:2 )", "C:0,0 i:2 fv:2,14", "same", 0, 0, 5, 0, 0},
    {"@01 ( A1:A3 )", "A:0,2,0,0 fv:1,4", "same", 0, 0, 5, 0, 0},
    {"@01 ( A1:A3 ) ( B1 )", "=@SUM(A1:A3)(B1)", nullptr, 0, 0, 5, 0, 0},
    {"@83 ( A1 )", "C:0,0 f:17", "same", 0, 0, 5, 0, 0},
    {"@10 ( A1 , B1:C3 )", "C:0,0 A:0,2,1,2 i:1 fv:3,102", "@0C ( A1 , B1:C3 , n:1 )", 0, 0, 5, 0, 0},
    {"@25 ( A1 , n:3 )", "=@TCNT(A1,3)", nullptr, 0, 0, 5, 0, 0},
    {"@12 ( A1 , B1 )", "=@TERM(A1,B1)", nullptr, 0, 0, 5, 0, 0},
    {"@09 ( A1 )", "C:0,0 i:0 f:212", "@09 ( A1 , n:0 )", 0, 0, 5, 0, 0},
    {"@27 ( A1 )", "C:0,0 f:33", "same", 0, 0, 5, 0, 0},
    {"@99 ( A1 )", "-1", nullptr, 0, 0, 5, 0, 0},
    // Layout 3: one-byte function numbers, none above 255.
    {"@80 ( A1 )", "C:0,0 x41 x18", nullptr, 0, 0, 3, 0, 0},
    {"@02 ( A1 )", "C:0,0 x42 x01 x05", nullptr, 0, 0, 3, 0, 0},
    // The result kind: the first date or time call decides.
    {"@11 + @13 ( A1 , B1 )", "=@DATE+@DCNT(A1,B1)", nullptr, 1, 0, 5, 0, 0},
    {"@13 ( A1 , B1 )", "=@DCNT(A1,B1)", nullptr, 0, 0, 5, 0, 0},
    // Damaged or odd input.
    {"+ x99", "=+[??99]", nullptr, 0, 0, 5, 0, 0},
    {"( A1", "=(A1", nullptr, 0, 0, 5, 0, 0},
    {"A1 )", "=A1)", nullptr, 0, 0, 5, 0, 0},
    {"+ A1 B1", "=+A1B1", nullptr, 0, 0, 5, 0, 0},
    {"@01 ( )", "=@SUM()", nullptr, 0, 0, 5, 0, 0},
    {"+ x1F x00", "=+", nullptr, 0, 0, 5, 0, 0},
    {"+ x22 x09 x41", "=+", nullptr, 0, 0, 5, 0, 0},
    {"+ xB1 x01", "=+", nullptr, 0, 0, 5, 0, 0},
    {"+ A0", "=+", nullptr, 0, 0, 5, 0, 0},
    {"+", "-1", nullptr, 0, 0, 5, 0, 0},
    {"+ A1 AND @80 ( A1 )", "C:0,0 C:0,0 f:24 fv:2,36", "=@AND(A1,@ABS(A1))", 0, 0, 5, 0, 0},
};

// Runs each row to Excel and, if it gave tokens, back again under the same version and own cell.
// The trace names the row, and a failed check does not keep the following rows from running.
TEST(LanplanToExcel, TableOfCases) {
  for (const XlCase& c : kToXl) {
    SCOPED_TRACE(std::string(c.lp) + " layout " + std::to_string(c.layout) + " v" +
                 std::to_string(c.ver));
    Bytes lp = Lp(c.lp, c.ver);
    Got g = ToXl(lp, c.ver, c.layout, c.col, c.row);
    std::string want = c.xl;
    // Notation is only parsed for rows that expect tokens. The two flags tell it the reference
    // form of BIFF8 and the one-byte function numbers of layout 3.
    Expect(g, want, want[0] == '=' || want == "-1" ? Bytes() : Xl(want, c.layout == 7, c.layout == 3),
           "to Excel");
    if (g.r == 0) EXPECT_EQ(g.kind, c.kind);
    // No way back for rows that ended in a dump or a failure, nor for those that leave it out,
    // such as the layout 3 rows, whose function tokens have a shorter form.
    if (!c.back || g.r != 0) continue;
    Got b = ToLp(g.bytes, c.layout == 7, c.ver, c.col, c.row);
    std::string back = c.back;
    // "same" means the input bytes plus the closing NUL; a "=" text needs no bytes, as Expect
    // compares the dump itself.
    Bytes wb = back == "same" ? WithNul(lp) : back[0] == '=' ? Bytes() : WithNul(Lp(back, c.ver));
    Expect(b, back == "same" ? "bytes" : back, wb, "back");
  }
}

TEST(LanplanToExcel, OriginShiftsReferencesAndRefusesCellsBeforeIt) {
  // Origin column 2: column 5 (0-based) becomes 3; column 1, left of the range, would name
  // another cell of the written sheet.
  Got g = ToXl(Lp("+ F1", 0), 0, 5, 0, 0, 2, 0);
  Expect(g, "bytes", Xl("C:0,3", false), "right of the origin");
  // Column 1 less the origin 2 would be -1. The whole formula is dumped instead, and the dump
  // shows B1 as stored, without the shift.
  g = ToXl(Lp("+ B1", 0), 0, 5, 0, 0, 2, 0);
  Expect(g, "=+B1", {}, "left of the origin");
  g = ToXl(Lp("+ A1", 0), 0, 5, 0, 0, 0, 1);
  Expect(g, "=+A1", {}, "above the origin");
}

TEST(LanplanToExcel, Biff8StringsTakeTheOptionByteOfTheirCharacters) {
  // Two kanji (Shift-JIS 8ABF 8E9A) become two UTF-16 characters 6F22 5B57.
  std::string sj = "\x8A\xBF\x8E\x9A";
  // A plus sign, the string code and the length in bytes; the four bytes added below are in
  // LANPLAN's own character code, which sjtoint makes from the Shift-JIS text.
  Bytes lp = {'+', 0x22, 4};
  std::vector<uint8_t> ic(5);
  sjtoint(ic.data(), sj.data(), 4, 0);
  lp.insert(lp.end(), ic.begin(), ic.begin() + 4);
  Got g = ToXl(lp, 0, 7, 0, 0);
  // Length 2 counts characters, not the four Shift-JIS bytes; the option byte 1 announces 16-bit
  // units, low byte first, so 6F22 is written 22 6F.
  Expect(g, "bytes", Xl("x17 x02 x01 x22 x6F x57 x5B", true), "kanji");
  Got b = ToLp(g.bytes, true, 0, 0, 0);
  Expect(b, "bytes", WithNul(lp), "back");
  // In BIFF5 the Shift-JIS bytes go as they are.
  g = ToXl(lp, 0, 5, 0, 0);
  Expect(g, "bytes", Xl("x17 x04 x8A xBF x8E x9A", false), "BIFF5");
}

TEST(LanplanToExcel, NamedRanges) {
  ASSERT_EQ(lp_init(), 0);
  // Column 2, row 3, counted from 1, so the token reference is row 2, column 1. FFFF in both
  // places of the second corner goes with names that read back as a single cell.
  ASSERT_TRUE(lanplan::AddName(1, "ONE", 2, 3, 0xFFFF, 0xFFFF));
  ASSERT_TRUE(lanplan::AddName(2, "AREA", 1, 1, 2, 4));
  // Row 0 stands for the row of the formula that uses the name: from row 6 the reference becomes
  // row 6, column 1.
  ASSERT_TRUE(lanplan::AddName(3, "OWNROW", 2, 0, 0xFFFF, 0xFFFF));
  Expect(ToXl(Lp("+ NAME1", 0), 0, 5, 0, 0), "bytes", Xl("C:2,1", false), "one cell");
  Expect(ToXl(Lp("@01 ( NAME2 )", 0), 0, 5, 0, 0), "bytes", Xl("A:0,3,0,1 fv:1,4", false), "range");
  Expect(ToXl(Lp("+ NAME3", 0), 0, 5, 0, 6), "bytes", Xl("C:6,1", false), "own row");
  // An undefined name is no failure: the formula is dumped, with the number of the name in its
  // text.
  Expect(ToXl(Lp("+ NAME9", 0), 0, 5, 0, 0), "=+NAME9", {}, "missing");
  int16_t c, r, ec, er;
  // LP_GetName returns 1 for a single cell, 2 for a range and 0 for an unknown name. Its
  // coordinates are zero-based, one less than those given to AddName. After lp_term the names are
  // gone, and the same call gives 0.
  EXPECT_EQ(LP_GetName(1, &c, &r, &ec, &er), 1);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(LP_GetName(2, &c, &r, &ec, &er), 2);
  EXPECT_EQ(ec, 1);
  EXPECT_EQ(er, 3);
  EXPECT_EQ(LP_GetName(7, &c, &r, &ec, &er), 0);
  lp_term();
  EXPECT_EQ(LP_GetName(1, &c, &r, &ec, &er), 0);
}

TEST(LanplanToExcel, RefusesWithoutSetUpAndBoundsItsOutput) {
  Bytes lp = Lp("+ A1", 0);
  uint8_t out[64];
  int16_t n = sizeof out, kind = 0;
  // No siki_init is in force here, as ToXl clears the state after each use, so neither the ready
  // flag nor a map is there.
  EXPECT_EQ(lpstoxls(0, 0, 0, lp.data(), int16_t(lp.size()), 5, out, &n, &kind), -1);
  siki_init(0, 0, formula::XlToLpMap());  // the other direction's map
  Bytes fn = Lp("@80 ( A1 )", 0);
  n = sizeof out;
  // The formula itself is sound, but the map belongs to the other direction, with 233 entries
  // instead of 59. The result is a dump, not a call looked up in the wrong table.
  EXPECT_EQ(lpstoxls(0, 0, 0, fn.data(), int16_t(fn.size()), 5, out, &n, &kind), 1);
  siki_init(0, 0, formula::LpToXlMap());
  // 6 bytes of tokens need 6 bytes of room; the dump "+A1" 4.
  n = 5;
  // The six bytes are the count word and a four-byte reference. With room for five the tokens
  // fail, but the dump of three characters and its NUL still fits, so the result is 1.
  EXPECT_EQ(lpstoxls(0, 0, 0, lp.data(), int16_t(lp.size()), 5, out, &n, &kind), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "+A1");
  n = 3;
  // Three bytes hold neither the tokens nor the text with its NUL, and with no fallback left the
  // call fails.
  EXPECT_EQ(lpstoxls(0, 0, 0, lp.data(), int16_t(lp.size()), 5, out, &n, &kind), -1);
  // A formula longer than the limit, and a dump longer than the text area.
  Bytes big(769, ' ');
  n = sizeof out;
  EXPECT_EQ(lpstoxls(0, 0, 0, big.data(), int16_t(big.size()), 5, out, &n, &kind), -1);
  Bytes many;
  for (int i = 0; i < 150; ++i) {
    Bytes c = Lp("+ n:40000.5", 0);  // 9 bytes, 16 characters of dump each
    many.insert(many.end(), c.begin(), c.end());
  }
  static char text[4096];
  n = sizeof text;
  EXPECT_EQ(lpstoxls(0, 0, 0, many.data(), int16_t(many.size()), 5,
                     reinterpret_cast<uint8_t*>(text), &n, &kind), -1);
  siki_term();
}

// The input has 30 pieces of 10 bytes, 300 in all, which is well inside the limit for a formula.
// So it is the size of the tokens that forces the dump. The first "+" is only a leading sign and
// gives no token, which leaves 29 operators for 30 numbers.
TEST(LanplanToExcel, TokenStreamLongerThan255BytesIsDumped) {
  Bytes lp;
  for (int i = 0; i < 30; ++i) {
    Bytes c = Lp(i ? "+ n:2.5" : "+ n:2.5", 0);
    lp.insert(lp.end(), c.begin(), c.end());
  }
  // 30 numbers of 9 bytes and 29 operators: 299 bytes.
  Got g = ToXl(lp, 0, 5, 0, 0);
  EXPECT_EQ(g.r, 1);
}

// ---- Excel to LANPLAN ---------------------------------------------------------------------

struct LpCase {
  const char* xl;
  const char* lp;    // expected LANPLAN, "=dump" or "-1"
  // Excel's tokens often return in another form, since parentheses become tokens of their own: A1
  // B1 + C1 * comes back with () behind the first operator.
  const char* back;  // lpstoxls of it: "same", Excel notation or "=dump"
  bool biff8;
  int ver, col, row;
};

// Rows for tokens that LANPLAN cannot hold directly show their replacement: percent becomes a
// division by 100, an empty argument becomes n:0, and x19 x10 becomes @01. In the shared-formula
// rows the reference is an offset from the own cell: x2C x01 xC0 xFF at column 1, row 1 is row 1 +
// 1 = 2 and column 255 + 1 = 256, which wraps to 0, so A3. In x4C x05 x00 x00 x40 only the column
// is relative, so row 5 stays and gives A6 even from row 9.
const LpCase kToLp[] = {
    {"C:0,0 i:2 *", "+ A1 * n:2", "same", false, 0, 0, 0},
    {"A:0,2,0,0 x19 x10 x00 x00", "@01 ( A1:A3 )", "A:0,2,0,0 fv:1,4", false, 0, 0, 0},
    {"A:0,2,0,0 x19 x40 x00 x01 fv:1,4", "@01 ( A1:A3 )", "A:0,2,0,0 fv:1,4", false, 0, 0, 0},
    {"C:0,0 i:2 f:27", "@08 ( A1 , - n:2 )", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 + f:27", "@08 ( A1 , - ( B1 + C1 ) )", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 & C:0,2 =", "( A1 & B1 ) = C1", "C:0,0 C:0,1 & () C:0,2 =", false, 0, 0, 0},
    {"C:0,0 C:0,1 + C:0,2 *", "( A1 + B1 ) * C1", "C:0,0 C:0,1 + () C:0,2 *", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 - -", "+ A1 - ( B1 - C1 )", "C:0,0 C:0,1 C:0,2 - () -", false, 0, 0, 0},
    {"C:0,0 C:0,1 + u-", "- ( A1 + B1 )", "C:0,0 C:0,1 + () u-", false, 0, 0, 0},
    {"C:0,0 C:0,1 ^ C:0,2 ^", "+ A1 ^ B1 ^ C1", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 ^ ^", "+ A1 ^ ( B1 ^ C1 )", "C:0,0 C:0,1 C:0,2 ^ () ^", false, 0, 0, 0},
    {"C:0,0 C:0,1 fv:2,36", "=@AND(A1,B1)", nullptr, false, 0, 0, 0},
    {"C:0,0 C:0,1 x0F", "=+A1#AND#B1", nullptr, false, 0, 0, 0},
    {"C:0,0 C:0,1 x10", "=+A1#OR#B1", nullptr, false, 0, 0, 0},
    {"s:\"ABC\" C:0,0 &", "+ \"ABC\" & A1", "same", true, 0, 0, 0},
    {"C:0,0 %", "+ A1 / n:100", "C:0,0 i:100 /", false, 0, 0, 0},
    {"C:0,0 x16 C:0,1 fv:3,1", "@0B ( A1 , n:0 , B1 )", "C:0,0 i:0 C:0,1 fv:3,1", false, 0, 0, 0},
    {"C:0,0 fv:1,1", "@0B ( A1 , n:0 , n:0 )", "C:0,0 i:0 i:0 fv:3,1", false, 0, 0, 0},
    {"C:0,0 A:0,2,1,2 i:2 i:0 fv:4,102", "@0C ( A1 , B1:C3 , n:2 )", "C:0,0 A:0,2,1,2 i:2 fv:3,102", false, 0, 0, 0},
    {"n:2.5 C:0,0 -", "+ n:2.5 - A1", "same", false, 0, 0, 0},
    {"i:65535", "+ n:65535", "n:65535", false, 0, 0, 0},
    {"x64 x00 xC0 x00 x62 x01 x18 x00", "@80 ( A1 )", "C:0,0 f:24", false, 0, 0, 0},
    // Each of the 41 mapped Excel functions.
    {"C:0,0 f:24", "@80 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:18", "@87 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,5", "@02 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:16", "@82 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,0", "@05 ( A1 )", "same", false, 0, 0, 0},
    {"i:99 i:1 i:2 f:65", "@11 ( n:99 , n:1 , n:2 )", "same", false, 0, 0, 0},
    {"C:0,0 f:67", "@16 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", "=@DYD(@DCNT(\"1900/01/01\",A1-2))", false, 0, 0, 0},
    {"C:0,0 f:261", "=@ERROR.TYPE(A1)", nullptr, false, 0, 0, 0},
    {"C:0,0 f:21", "@85 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,14", "@28 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 fv:3,57", "@20 ( - C1 , A1 , B1 )", "C:0,0 C:0,1 C:0,2 fv:3,57", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 fv:3,1", "@0B ( A1 , B1 , C1 )", "same", false, 0, 0, 0},
    {"A:0,1,0,1 i:3 i:2 fv:3,29", "@0D ( A1:B2 , n:2 , n:3 )", "same", false, 0, 0, 0},
    {"C:0,0 f:25", "@07 ( A1 )", "C:0,0 i:0 f:213", false, 0, 0, 0},
    {"A:0,2,0,0 fv:1,62", "@1B ( n:0 , A1:A3 )", "A:0,2,0,0 i:0 fv:2,62", false, 0, 0, 0},
    {"A:0,2,0,0 n:0.1 fv:2,62", "@1B ( n:0.1 , A1:A3 )", "same", false, 0, 0, 0},
    {"C:0,0 f:32", "@29 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:22", "@84 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,7", "@03 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 i:2 i:3 f:31", "@26 ( A1 , n:2 , n:3 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,6", "@04 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 f:39", "@19 ( A1 , B1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:68", "@15 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", "=@DYM(@DCNT(\"1900/01/01\",A1-2))", false, 0, 0, 0},
    {"f:74", "@11", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 fv:2,11", "@1A ( A1 , B1 )", "same", false, 0, 0, 0},
    {"f:19", "@0A", "same", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 fv:3,59", "@1E ( - C1 , A1 , B1 )", "C:0,0 C:0,1 C:0,2 fv:3,59", false, 0, 0, 0},
    {"C:0,0 C:0,1 C:0,2 fv:3,56", "@1F ( - C1 , A1 , B1 )", "C:0,0 C:0,1 C:0,2 fv:3,56", false, 0, 0, 0},
    {"f:63", "@2A", "same", false, 0, 0, 0},
    {"C:0,0 i:0 f:27", "@08 ( A1 , n:0 )", "same", false, 0, 0, 0},
    {"C:0,0 i:2 f:213", "@07 ( A1 , - n:2 )", "same", false, 0, 0, 0},
    {"C:0,0 n:2.5 f:212", "@09 ( A1 , - n:2.5 )", "C:0,0 n:2.5 f:212", false, 0, 0, 0},
    {"C:0,0 f:15", "@81 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:20", "@86 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,12", "@18 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,193", "@0E ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,4", "@01 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:17", "@83 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 f:33", "@27 ( A1 )", "same", false, 0, 0, 0},
    {"C:0,0 A:0,2,1,2 i:2 fv:3,102", "@0C ( A1 , B1:C3 , n:2 )", "same", false, 0, 0, 0},
    {"C:0,0 fv:1,70", "@23 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", "=@DAYW(@DCNT(\"1900/01/01\",A1-2))", false, 0, 0, 0},
    {"f:74 f:69", "@14 ( @11 )", "same", false, 0, 0, 0},
    {"C:0,0 f:69", "@14 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", "=@DYY(@DCNT(\"1900/01/01\",A1-2))", false, 0, 0, 0},
    {"s:\"99/1/1\" f:69", "@14 ( \"99/1/1\" )", "same", false, 0, 0, 0},
    // Unmapped functions are dumped under their names.
    {"C:0,0 f:99", "=@ACOS(A1)", nullptr, false, 0, 0, 0},
    {"f:221", "=@TODAY()", nullptr, false, 0, 0, 0},
    {"s:\"A\" s:\"B\" fv:2,336", "=@CONCATENATE(\"A\",\"B\")", nullptr, false, 0, 0, 0},
    {"C:0,0 f:140", "=@DATEVALUE(A1)", nullptr, false, 0, 0, 0},
    // LANPLAN 5 and BIFF8 references.
    {"x44 x04 x00 x02 xC0 i:3 *", "+ C5 * n:3", "same", true, 1, 0, 0},
    {"x25 x00 x00 x02 x00 x00 xC0 x01 xC0 fv:1,4", "@01 ( A1:B3 )", "same", true, 1, 0, 0},
    {"C:299,0", "+ A300", "same", false, 1, 0, 0},
    {"C:299,0", "=+A300", nullptr, false, 0, 0, 0},
    // Shared formulas: relative references by the formula's own cell.
    {"x4C xFF xFF x00 xC0", "+ A1", nullptr, true, 0, 0, 1},
    {"x2C xFF xFF x00", "=+A16384", nullptr, false, 0, 0, 0},
    {"x2C x01 xC0 xFF", "+ A3", nullptr, false, 0, 1, 1},
    {"x4C x00 x00 x00 xC0", "-1", nullptr, true, 0, 0, 16390},
    {"x4C x05 x00 x00 x40", "+ A6", nullptr, true, 0, 0, 9},
    {"x2D xFF xFF x00 xC0 x00 x01", "+ B1:C2", nullptr, false, 0, 1, 1},
    // Unreadable streams.
    {"x1C x07", "-1", nullptr, false, 0, 0, 0},
    {"x1D x01", "-1", nullptr, false, 0, 0, 0},
    {"x23 x01 x00 x00 x00", "-1", nullptr, false, 0, 0, 0},
    {"C:0,0 x19 x04 x00 x00", "-1", nullptr, false, 0, 0, 0},
    {"f:999", "-1", nullptr, false, 0, 0, 0},
    {"x44 x00", "-1", nullptr, false, 0, 0, 0},
    {"x17 x05 x41", "-1", nullptr, false, 0, 0, 0},
    {"x17 x02 x01 x41", "-1", nullptr, true, 0, 0, 0},
    {"x1F x00 x00", "-1", nullptr, false, 0, 0, 0},
    {"x42 x02", "-1", nullptr, false, 0, 0, 0},
    {"C:0,0 *", "-1", nullptr, false, 0, 0, 0},
};

// Same round trip as the first table, started from tokens. The expected LANPLAN bytes get a NUL,
// which the notation does not produce.
TEST(ExcelToLanplan, TableOfCases) {
  for (const LpCase& c : kToLp) {
    SCOPED_TRACE(std::string(c.xl) + (c.biff8 ? " BIFF8" : " BIFF5") + " v" + std::to_string(c.ver));
    Bytes xl = Xl(c.xl, c.biff8);
    Got g = ToLp(xl, c.biff8, c.ver, c.col, c.row);
    std::string want = c.lp;
    Expect(g, want == "-1" || want[0] == '=' ? want : "bytes",
           want == "-1" || want[0] == '=' ? Bytes() : WithNul(Lp(want, c.ver)), "to LANPLAN");
    if (!c.back || g.r != 0) continue;
    // The closing NUL is taken off, so that the formula goes back with the length a LANPLAN
    // formula has without it.
    Bytes lp(g.bytes.begin(), g.bytes.end() - 1);
    Got b = ToXl(lp, c.ver, c.biff8 ? 7 : 5, c.col, c.row);
    std::string back = c.back;
    if (back[0] == '=') {
      Expect(b, back, {}, "back");
    } else {
      // "same" compares with the parsed Excel row including its count word, which lpstoxls writes
      // in front of the tokens.
      Expect(b, "bytes", back == "same" ? xl : Xl(back, c.biff8), "back");
    }
  }
}

TEST(ExcelToLanplan, KanjiStringsAndTheTokensAfterThem) {
  // BIFF8: 漢字 as UTF-16, then & A1.
  Bytes xl = Xl("x17 x02 x01 x22 x6F x57 x5B C:0,0 &", true);
  Got g = ToLp(xl, true, 0, 0, 0);
  std::string sj = "\x8A\xBF\x8E\x9A";
  std::vector<uint8_t> ic(5);
  sjtoint(ic.data(), sj.data(), 4, 0);
  Bytes want = {'+', 0x22, 4};
  want.insert(want.end(), ic.begin(), ic.begin() + 4);
  Bytes rest = Lp("& A1", 0);
  want.insert(want.end(), rest.begin(), rest.end());
  Expect(g, "bytes", WithNul(want), "kanji");
}

TEST(ExcelToLanplan, DumpOfTokensAndItsErrors) {
  char out[64];
  int16_t n = sizeof out;
  Bytes xl = Xl("C:0,0 C:1,1 fv:2,36", false);
  // The dump needs no siki_init; the BIFF setting is all it depends on. The tokens were built for
  // BIFF5, so the setting must match.
  SetMode95(1);
  ASSERT_EQ(xlsikdmp(0, 0, xl.data() + 2, int16_t(xl.size() - 2), out, &n), 0);
  EXPECT_STREQ(out, "@AND(A1,B2)");
  EXPECT_EQ(n, 11);
  n = 8;  // too small for the text and its NUL
  EXPECT_EQ(xlsikdmp(0, 0, xl.data() + 2, int16_t(xl.size() - 2), out, &n), -1);
  Bytes none = Xl("", false);
  n = sizeof out;
  // A stream without tokens is told apart from an unreadable one: -2 instead of -1.
  EXPECT_EQ(xlsikdmp(0, 0, none.data() + 2, 0, out, &n), -2);
  Bytes loose = Xl("C:0,0 C:0,1", false);
  // Two references and no operator leave two values over, which cannot form one formula, so this
  // also gives -2.
  EXPECT_EQ(xlsikdmp(0, 0, loose.data() + 2, int16_t(loose.size() - 2), out, &n), -2);
  SetMode95(0);
  Bytes far = Xl("x44 x00 x50 x00 xC0", true);  // row 20480
  // Row 20480 passes the token reader, which allows rows below 65536 for a dump, but cell names
  // end at row 16384. That gives -3, an error of its own.
  EXPECT_EQ(xlsikdmp(0, 0, far.data() + 2, int16_t(far.size() - 2), out, &n), -3);
}

TEST(ExcelToLanplan, LanplanThreeReferencesPastByteRangeAreDumped) {
  // Row 300 does not fit LANPLAN 3's row byte.
  Got g = ToLp(Xl("C:299,0", false), false, 0, 0, 0);
  EXPECT_EQ(g.r, 1);
  EXPECT_EQ(g.text, "+A300");
}

// ---- LANPLAN to Lotus ---------------------------------------------------------------------

struct WjCase {
  const char* lp;
  const char* wj;    // expected Lotus bytes, "=dump" or "-1"
  const char* back;  // wjstolps of them in the same mode: "same", LANPLAN or "=dump"
  // mode 0 translates directly, mode 1 adds the rewrites; wsver 2 or 3 is the worksheet version,
  // which decides whether a newer Lotus function may be used. mark is the expected kind: 1 in rows
  // that give a date, 2 in the row that adds hours to a time.
  int mode, wsver, mark, ver, col, row;
};

// kanlevel sets mode and worksheet version globally, so it runs before each translation. The
// values are the test row's own; the tables put back 0 and 2 at their end.
Got ToWj(const Bytes& lp, int ver, int mode, int wsver, int col, int row) {
  kanlevel(int16_t(mode), int16_t(wsver));
  uint8_t out[2048];
  int16_t n = sizeof out, kind = 0;
  Got g;
  g.r = lpstowjs(int16_t(ver), int16_t(col), int16_t(row), int16_t(lp.size()), lp.data(), &n, out,
                 &kind);
  g.kind = kind;
  if (g.r == 0) g.bytes.assign(out, out + n);
  // The text is read up to its NUL, so unlike the Excel helpers this one does not use the returned
  // length.
  if (g.r == 1) g.text.assign(reinterpret_cast<char*>(out));
  return g;
}
// No input length is passed: wjstolps takes it from the count word that starts the Lotus bytes, so
// wj must keep that word.
Got FromWj(const Bytes& wj, int ver, int mode, int wsver, int col, int row) {
  kanlevel(int16_t(mode), int16_t(wsver));
  uint8_t out[2048];
  int16_t n = sizeof out;
  Got g;
  g.r = wjstolps(int16_t(ver), int16_t(col), int16_t(row), wj.data(), &n, out);
  if (g.r == 0) g.bytes.assign(out, out + n);
  if (g.r == 1) g.text.assign(reinterpret_cast<char*>(out));
  return g;
}

// Here C: gives column before row, as offsets from the own cell: A1 seen from column 1, row 2 is
// C:-1,-2. Mode 1 rows spell out formulas: @06 ( A1 , B1 ) becomes B1 * 100 / the sum of A1, and
// @07 ( A1 , n:2 ) is one call in version 3 but in version 2 scales by 10 ^ -2, cuts and scales
// back. Positions are counted from 0 in Lotus, so a column n:2 in @0C becomes i:1, and a missing
// one becomes the last column, i:2 for A1:C9.
const WjCase kToWj[] = {
    // Direct translation (mode 0).
    {"+ A1 * n:2", "C:-1,-2 i:2 *", "same", 0, 2, 0, 0, 1, 2},
    {"+ n:40000", "n:40000", "same", 0, 2, 0, 0, 0, 0},
    {"+ n:2.5", "n:2.5", "same", 0, 2, 0, 0, 0, 0},
    {"+ n:-7", "i:-7", "same", 0, 2, 0, 0, 0, 0},
    {"- n:5", "i:5 u-", "same", 0, 2, 0, 0, 0, 0},
    {"+ + A1", "C:0,0 u+", "+ A1", 0, 2, 0, 0, 0, 0},
    {"+ \"AB\"", "s:\"AB\"", "same", 0, 2, 0, 0, 0, 0},
    {"@01 ( A1:A3 )", "R:0,0,0,2 F:50,1", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 + B1 - C1", "C:0,0 C:1,0 + C:2,0 -", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 / B1 ^ C1", "C:0,0 C:1,0 C:2,0 ^ /", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 = B1", "C:0,0 C:1,0 =", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 < B1", "C:0,0 C:1,0 <", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 > B1", "C:0,0 C:1,0 >", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 < = B1", "C:0,0 C:1,0 <=", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 = < B1", "C:0,0 C:1,0 <=", "+ A1 < = B1", 0, 2, 0, 0, 0, 0},
    {"+ A1 > = B1", "C:0,0 C:1,0 >=", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 = > B1", "C:0,0 C:1,0 >=", "+ A1 > = B1", 0, 2, 0, 0, 0, 0},
    {"+ A1 < > B1", "C:0,0 C:1,0 <>", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 > < B1", "C:0,0 C:1,0 <>", "+ A1 < > B1", 0, 2, 0, 0, 0, 0},
    {"+ A1 AND B1 OR C1", "C:0,0 C:1,0 #AND# C:2,0 #OR#", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1 & B1", "C:0,0 C:1,0 &", "same", 0, 2, 0, 0, 0, 0},
    {"( A1 + B1 ) * C1", "C:0,0 C:1,0 + () C:2,0 *", "same", 0, 2, 0, 0, 0, 0},
    {"+ A1:B3", "R:0,0,1,2", "same", 0, 2, 0, 1, 0, 0},
    // Every correspondence row with both codes.
    {"@07 ( A1 )", "C:0,0 F:22", "same", 0, 2, 0, 0, 0, 0},
    {"@80 ( A1 )", "C:0,0 F:21", "same", 0, 2, 0, 0, 0, 0},
    {"@86 ( A1 )", "C:0,0 F:23", "same", 0, 2, 0, 0, 0, 0},
    {"@19 ( A1 , B1 )", "C:0,0 C:1,0 F:2F", "same", 0, 2, 0, 0, 0, 0},
    {"@2A", "F:35", "same", 0, 2, 0, 0, 0, 0},
    {"@0A", "F:26", "same", 0, 2, 0, 0, 0, 0},
    {"@81 ( A1 )", "C:0,0 F:27", "same", 0, 2, 0, 0, 0, 0},
    {"@82 ( A1 )", "C:0,0 F:28", "same", 0, 2, 0, 0, 0, 0},
    {"@83 ( A1 )", "C:0,0 F:29", "same", 0, 2, 0, 0, 0, 0},
    {"@87 ( A1 )", "C:0,0 F:2B", "same", 0, 2, 0, 0, 0, 0},
    {"@85 ( A1 )", "C:0,0 F:2E", "same", 0, 2, 0, 0, 0, 0},
    {"@84 ( A1 )", "C:0,0 F:25", "same", 0, 2, 0, 0, 0, 0},
    {"@0B ( A1 , B1 , C1 )", "C:0,0 C:1,0 C:2,0 F:3B", "same", 0, 2, 0, 0, 0, 0},
    {"@00", "F:20", "=@ERR", 0, 2, 0, 0, 0, 0},
    {"@01 ( A1 , B1 )", "C:0,0 C:1,0 F:50,2", "same", 0, 2, 0, 0, 0, 0},
    {"@05 ( A1 )", "C:0,0 F:52,1", "same", 0, 2, 0, 0, 0, 0},
    {"@02 ( A1 )", "C:0,0 F:51,1", "same", 0, 2, 0, 0, 0, 0},
    {"@03 ( A1 )", "C:0,0 F:54,1", "same", 0, 2, 0, 0, 0, 0},
    {"@04 ( A1 )", "C:0,0 F:53,1", "same", 0, 2, 0, 0, 0, 0},
    {"@0E ( A1 )", "C:0,0 F:58,1", "same", 0, 2, 0, 0, 0, 0},
    {"@27 ( A1 )", "C:0,0 F:47", "same", 0, 2, 0, 0, 0, 0},
    {"@29 ( A1 )", "C:0,0 F:46,1", "same", 0, 2, 0, 0, 0, 0},
    {"@1E ( A1 , B1 , C1 )", "C:0,0 C:1,0 C:2,0 F:38,3", "same", 0, 2, 0, 0, 0, 0},
    {"@1F ( A1 , B1 , C1 )", "C:0,0 C:1,0 C:2,0 F:39,3", "same", 0, 2, 0, 0, 0, 0},
    {"@20 ( A1 , B1 , C1 )", "C:0,0 C:1,0 C:2,0 F:3A,3", "same", 0, 2, 0, 0, 0, 0},
    {"@1A ( A1 , B1 )", "C:0,0 C:1,0 F:56", "same", 0, 2, 0, 0, 0, 0},
    {"@1B ( A1 , B1 )", "C:0,0 C:1,0 F:59", "same", 0, 2, 0, 0, 0, 0},
    // Mode 0 refuses what needs a rule or has another count.
    {"@08 ( A1 , n:2 )", "=@RND(A1,2)", nullptr, 0, 2, 0, 0, 0, 0},
    {"@19 ( A1 )", "=@MOD(A1)", nullptr, 0, 2, 0, 0, 0, 0},
    {"+ NAME1", "=+NAME1", nullptr, 0, 2, 0, 0, 0, 0},
    {"@01 ( A1 ) ( B1 )", "=@SUM(A1)(B1)", nullptr, 0, 2, 0, 0, 0, 0},
    {"@99 ( A1 )", "=[99](A1)", nullptr, 0, 2, 0, 0, 0, 0},
    {"+ A0", "=+", nullptr, 0, 2, 0, 0, 0, 0},
    {"+", "=??", nullptr, 0, 2, 0, 0, 0, 0},
    // The rewrites (mode 1), worksheet versions 2 and 3.
    {"@06 ( A1 , B1 )", "C:1,0 i:100 * C:0,0 F:50,1 /", nullptr, 1, 2, 0, 0, 0, 0},
    {"@07 ( A1 , n:2 )", "C:0,0 i:2 u- F:8E,2", "same", 1, 3, 0, 0, 0, 0},
    {"@07 ( A1 , n:2 )", "C:0,0 i:10 i:2 u- ^ * F:22 i:10 i:2 u- ^ /", nullptr, 1, 2, 0, 0, 0, 0},
    {"@08 ( A1 )", "C:0,0 i:0 F:3F", "@08 ( A1 , - n:0 )", 1, 2, 0, 0, 0, 0},
    {"@08 ( A1 , n:2 )", "C:0,0 i:2 u- F:3F", "same", 1, 2, 0, 0, 0, 0},
    {"@08 ( A1 , - n:2 )", "C:0,0 i:2 F:3F", "@08 ( A1 , - n:2 )", 1, 2, 0, 0, 0, 0},
    {"@09 ( A1 )", "C:0,0 F:8F,1", "same", 1, 3, 0, 0, 0, 0},
    {"@09 ( A1 , n:1 )", "C:0,0 i:1 u- F:8F,2", "same", 1, 3, 0, 0, 0, 0},
    {"@09 ( A1 )", "C:0,0 i:0 < C:0,0 n:0.99999999 - F:22 C:0,0 n:0.99999999 + F:22 F:3B", nullptr, 1, 2, 0, 0, 0, 0},
    {"@0C ( K1 , A1:C9 )", "C:10,0 R:0,0,2,8 i:2 F:55", "@0C ( K1 , A1:C9 , n:3 )", 1, 2, 0, 1, 0, 0},
    {"@0C ( K1 , A1:C9 )", "C:10,0 R:0,0,2,8 i:2 F:55", "@0C ( K1 , A1:C9 , n:3 )", 1, 2, 0, 0, 0, 0},
    {"@0C ( K1 , A1:C9 , n:2 )", "C:10,0 R:0,0,2,8 i:1 F:55", "same", 1, 2, 0, 1, 0, 0},
    {"@0C ( K1 , A1:C9 , n:1 )", "C:10,0 R:0,0,2,8 i:2 F:55", "@0C ( K1 , A1:C9 , n:3 )", 1, 2, 0, 1, 0, 0},
    {"@10 ( K1 , A1:C9 )", "C:10,0 R:0,0,2,8 i:2 F:55", "@0C ( K1 , A1:C9 , n:3 )", 1, 2, 0, 1, 0, 0},
    {"@0D ( A1:C3 , n:2 )", "R:0,0,2,2 i:1 i:1 F:62", "@0D ( A1:C3 , n:2 , n:2 )", 1, 2, 0, 0, 0, 0},
    {"@0D ( A1:A3 , n:2 )", "R:0,0,0,2 i:0 i:1 F:62", "@0D ( A1:A3 , n:1 , n:2 )", 1, 2, 0, 0, 0, 0},
    {"@0D ( A1:C1 , n:2 )", "R:0,0,2,0 i:1 i:0 F:62", "@0D ( A1:C1 , n:2 , n:1 )", 1, 2, 0, 0, 0, 0},
    {"@0D ( A1:C3 , n:2 , n:3 )", "R:0,0,2,2 i:1 i:2 F:62", "same", 1, 2, 0, 0, 0, 0},
    {"@0F ( A1 , B1 )", "C:1,0 C:0,0 F:83,1 - () C:0,0 F:87,1 / () i:10 * i:50 +", nullptr, 1, 2, 0, 0, 0, 0},
    {"@11", "F:37 F:22", "same", 1, 2, 1, 0, 0, 0},
    {"@11 ( A1 , B1 , C1 )", "C:0,0 C:1,0 C:2,0 F:36", "same", 1, 2, 1, 0, 0, 0},
    {"@11 ( A1 )", "=@DATE(A1)", nullptr, 1, 2, 0, 0, 0, 0},
    {"@12 ( A1 , B1 )", "C:0,0 F:4D C:1,0 F:4D - F:21", nullptr, 1, 2, 0, 0, 0, 0},
    {"@13 ( A1 , B1 )", "C:0,0 F:4D C:1,0 +", nullptr, 1, 2, 1, 0, 0, 0},
    {"@14", "F:37 F:22 F:4D F:3E", nullptr, 1, 2, 0, 0, 0, 0},
    {"@15 ( A1 )", "C:0,0 F:4D F:3D", nullptr, 1, 2, 0, 0, 0, 0},
    {"@16 ( A1 )", "C:0,0 F:4D F:3C", nullptr, 1, 2, 0, 0, 0, 0},
    {"@16 ( A1 , B1 )", "=@DYD(A1,B1)", nullptr, 1, 2, 0, 0, 0, 0},
    {"@17 ( A1 , B1 )", "C:0,0 C:1,0 F:52,2 C:0,0 C:1,0 F:84,2 -", nullptr, 1, 2, 0, 0, 0, 0},
    {"@18 ( A1 )", "C:0,0 F:94,1", nullptr, 1, 3, 0, 0, 0, 0},
    {"@18 ( A1 )", "C:0,0 F:84,1 C:0,0 F:84,1 i:1 - () / F:23 C:0,0 F:87,1 *", nullptr, 1, 2, 0, 0, 0, 0},
    {"@1C ( A1 , B1 , C1 )", "C:0,0 C:1,0 i:1 + () C:2,0 ^ *", nullptr, 1, 2, 0, 0, 0, 0},
    {"@1D ( A1 , n:2 , C1 )", "C:0,0 i:3 C:2,0 ^ /", nullptr, 1, 2, 0, 0, 0, 0},
    {"@21 ( A1 , B1 , C1 )", "C:0,0 C:1,0 C:1,0 i:1 + () C:2,0 ^ () i:1 - () / () *", nullptr, 1, 2, 0, 0, 0, 0},
    {"@22 ( A1 )", "C:0,0 F:4D F:7E", nullptr, 1, 2, 0, 0, 0, 0},
    {"@23 ( A1 )", "C:0,0 F:4D F:8A", "=@AYOUBI(@DATEVALUE(A1))", 1, 2, 0, 0, 0, 0},
    {"@24 ( A1 , B1 , C1 )", "C:1,0 F:4E C:0,0 F:4E - () i:24 *", nullptr, 1, 2, 0, 0, 0, 0},
    {"@25 ( A1 , n:3 )", "C:0,0 F:4E i:3 i:24 / +", nullptr, 1, 2, 2, 0, 0, 0},
    {"@11 + @12 ( A1 , B1 )", "F:37 F:22 C:0,0 F:4D C:1,0 F:4D - F:21 +", nullptr, 1, 2, 0, 0, 0, 0},
    {"@26 ( \"ABC\" , n:3 )", "s:\"ABC\" i:2 i:240 F:49,3", "@26 ( \"ABC\" , n:3 , n:240 )", 1, 2, 0, 0, 0, 0},
    {"@26 ( \"ABC\" , A1 , n:2 )", "s:\"ABC\" C:0,0 i:1 - i:2 F:49,3", "@26 ( \"ABC\" , ( A1 - n:1 ) + n:1 , n:2 )", 1, 2, 0, 0, 0, 0},
    {"@28 ( A1 , n:2 )", "C:0,0 i:0 F:48", "@28 ( A1 )", 1, 2, 0, 0, 0, 0},
    {"@01 ( A1 )", "C:0,0 F:50,1", "same", 1, 2, 0, 0, 0, 0},
};

TEST(LanplanToLotus, TableOfCases) {
  for (const WjCase& c : kToWj) {
    SCOPED_TRACE(std::string(c.lp) + " mode " + std::to_string(c.mode) + " ws " +
                 std::to_string(c.wsver) + " v" + std::to_string(c.ver));
    Bytes lp = Lp(c.lp, c.ver);
    Got g = ToWj(lp, c.ver, c.mode, c.wsver, c.col, c.row);
    std::string want = c.wj;
    bool bytes = want != "-1" && want[0] != '=';
    Expect(g, bytes ? "bytes" : want, bytes ? Wj(want) : Bytes(), "to Lotus");
    // The kind is compared in mode 1 only, and only for formulas that were translated.
    if (g.r == 0 && c.mode == 1) EXPECT_EQ(g.kind, c.mark);
    if (!c.back || g.r != 0) continue;
    // The way back runs in the same mode and version, since a Lotus function may have a LANPLAN
    // form in one worksheet version and be dumped in the other.
    Got b = FromWj(g.bytes, c.ver, c.mode, c.wsver, c.col, c.row);
    std::string back = c.back;
    if (back[0] == '=') Expect(b, back, {}, "back");
    else Expect(b, "bytes", back == "same" ? WithNul(lp) : WithNul(Lp(back, c.ver)), "back");
  }
  // Leaves direct translation and worksheet version 2 in force for whatever runs next in this
  // process.
  kanlevel(0, 2);
}

struct WjBackCase {
  const char* wj;
  const char* lp;  // expected LANPLAN, "=dump" or "-1"
  int mode, wsver, ver, col, row;
};

// In the raw reference rows each coordinate is a word. Without the top bit it is a position, so
// x05 x00 x03 x00 is F4 from any cell; with it the value is an offset, and from column 2, row 2
// the words 8000 and BFFF mean 0 and -1, so C2. The rewrites replace functions LANPLAN lacks by
// formulas: F:69,2 takes the last characters by starting at length - 2 + 1. Some of them depend on
// the version: F:8D becomes two nested @0B calls in version 3 and a dump in version 2.
const WjBackCase kFromWj[] = {
    {"i:-5", "+ n:-5", 0, 2, 0, 0, 0},
    {"C:0,0 F:2C", "=@ASIN(A1)", 0, 2, 0, 0, 0},
    {"C:0,0 F:2C", "=@ASIN(A1)", 1, 2, 0, 0, 0},
    {"C:0,0 #NOT#", "=#NOT#A1", 0, 2, 0, 0, 0},
    {"xFF", "-1", 0, 2, 0, 0, 0},
    {"C:0,0 C:1,0 & C:2,0 =", "( A1 & B1 ) = C1", 0, 2, 0, 0, 0},
    {"C:0,0 F:84,1", "@05 ( A1 )", 0, 2, 0, 0, 0},
    {"C:0,0 F:83,1", "@02 ( A1 )", 0, 2, 0, 0, 0},
    {"C:0,0 F:85,1", "@03 ( A1 )", 0, 2, 0, 0, 0},
    {"C:0,0 F:86,1", "@04 ( A1 )", 0, 2, 0, 0, 0},
    {"C:0,0 F:87,1", "@0E ( A1 )", 0, 2, 0, 0, 0},
    {"R:0,0,1,1", "+ A1:B2", 0, 2, 0, 0, 0},
    {"x01 x05 x00 x03 x00", "+ F4", 0, 2, 0, 9, 9},
    {"x01 x00 x80 xFF xBF", "+ C2", 0, 2, 0, 2, 2},
    {"x01 xFF xBF x00 x80", "=+", 0, 2, 0, 0, 0},
    {"s:\"AB\" C:0,0 &", "+ \"AB\" & A1", 0, 2, 1, 0, 0},
    {"n:2.5 i:3 *", "+ n:2.5 * n:3", 0, 2, 1, 0, 0},
    // The rewrites back to LANPLAN.
    {"C:0,0 F:24", "@84 ( A1 ) / @84 ( n:10 )", 1, 2, 0, 0, 0},
    {"F:33 F:34 +", "( n:0 ) + ( n:1 )", 1, 2, 0, 0, 0},
    {"i:99 i:1 i:1 F:36", "@11 ( n:99 , n:1 , n:1 )", 1, 2, 0, 0, 0},
    {"F:37 F:22", "@11", 1, 2, 0, 0, 0},
    {"F:37", "=@NOW", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 C:2,0 C:3,0 F:38,4", "@1E ( A1 , B1 , C1 )", 1, 2, 0, 0, 0},
    {"i:99 i:1 i:1 F:36 F:3E", "@14 ( @11 ( n:99 , n:1 , n:1 ) )", 1, 2, 0, 0, 0},
    {"C:0,0 F:3E", "@14 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 1, 2, 0, 0, 0},
    {"C:0,0 F:3D", "@15 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 1, 2, 0, 0, 0},
    {"C:0,0 F:3C", "@16 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 1, 2, 0, 0, 0},
    {"C:0,0 F:8A", "@23 ( @13 ( \"1900/01/01\" , A1 - n:2 ) )", 1, 2, 0, 0, 0},
    {"C:0,0 i:2 F:3F", "@08 ( A1 , - n:2 )", 1, 2, 0, 0, 0},
    {"C:0,0 i:2 F:48", "@28 ( A1 )", 1, 2, 0, 0, 0},
    {"s:\"ABC\" i:2 i:240 F:49,3", "@26 ( \"ABC\" , n:3 , n:240 )", 1, 2, 0, 0, 0},
    {"C:0,0 R:0,0,2,8 i:1 F:55", "@0C ( A1 , A1:C9 , n:2 )", 1, 2, 0, 0, 0},
    {"R:0,0,2,2 i:1 C:0,0 F:62", "@0D ( A1:C3 , n:2 , A1 + n:1 )", 1, 2, 0, 0, 0},
    {"C:0,0 i:2 F:68,2", "@26 ( A1 , n:1 , n:2 )", 1, 2, 0, 0, 0},
    {"C:0,0 i:2 F:69,2", "@26 ( A1 , @29 ( A1 ) - n:2 + n:1 , n:2 )", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 F:71", "@0B ( A1 = B1 , n:1 , n:0 )", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 C:2,0 F:74", "( A1 / B1 ) ^ ( n:1 / C1 ) - n:1", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 C:2,0 F:76", "@84 ( B1 / C1 ) / @84 ( A1 + n:1 )", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 C:2,0 F:77", "( A1 - B1 ) / C1", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 C:2,0 C:3,0 F:78", "( A1 - B1 ) * ( C1 - D1 + n:1 ) / ( C1 * ( C1 + n:1 ) / n:2 )", 1, 2, 0, 0, 0},
    {"C:0,0 C:1,0 C:2,0 C:3,0 F:8C", "( C1 - D1 ) * A1 / C1 * B1", 1, 2, 0, 0, 0},
    {"C:0,0 F:8D", "@0B ( A1 > n:0 , n:1 , @0B ( A1 < n:0 , n:-1 , n:0 ) )", 1, 3, 0, 0, 0},
    {"C:0,0 F:8D", "=@SIGN(A1)", 1, 2, 0, 0, 0},
    {"C:0,0 F:8E,1", "@07 ( A1 )", 1, 3, 0, 0, 0},
    {"C:0,0 i:2 F:8E,2", "@07 ( A1 , - n:2 )", 1, 3, 0, 0, 0},
    {"C:0,0 i:2 F:8E,2", "=@ROUNDDOWN(A1,2)", 1, 2, 0, 0, 0},
    {"C:0,0 F:8F,1", "@09 ( A1 )", 1, 3, 0, 0, 0},
    {"C:0,0 i:2 F:8F,2", "@09 ( A1 , - n:2 )", 1, 3, 0, 0, 0},
    {"C:0,0 F:91", "+ A1 / n:180 * @0A", 1, 3, 0, 0, 0},
    {"C:0,0 F:91", "=@DEGTORAD(A1)", 1, 2, 0, 0, 0},
    {"C:0,0 F:92", "+ A1 / @0A * n:180", 1, 3, 0, 0, 0},
    {"C:0,0 F:93,1", "@18 ( A1 ) ^ n:2", 1, 3, 0, 0, 0},
    {"C:0,0 F:95,1", "@18 ( A1 ) ^ n:2", 1, 3, 0, 0, 0},
    {"C:0,0 F:94,1", "@18 ( A1 )", 1, 3, 0, 0, 0},
    {"C:0,0 F:96,1", "@18 ( A1 )", 1, 3, 0, 0, 0},
    {"C:0,0 F:96,1", "=@PURESTDS(A1)", 1, 2, 0, 0, 0},
    {"C:0,0 F:24", "=@LOG(A1)", 0, 2, 0, 0, 0},
    {"C:0,0 C:1,0 F:71", "=@EXACT(A1,B1)", 0, 2, 0, 0, 0},
};

TEST(LotusToLanplan, TableOfCases) {
  for (const WjBackCase& c : kFromWj) {
    SCOPED_TRACE(std::string(c.wj) + " mode " + std::to_string(c.mode) + " ws " +
                 std::to_string(c.wsver));
    Got g = FromWj(Wj(c.wj), c.ver, c.mode, c.wsver, c.col, c.row);
    std::string want = c.lp;
    bool bytes = want != "-1" && want[0] != '=';
    Expect(g, bytes ? "bytes" : want, bytes ? WithNul(Lp(want, c.ver)) : Bytes(), "to LANPLAN");
  }
  kanlevel(0, 2);
}

TEST(LotusFormulas, ModeOffRefusesBothWaysAndLengthsAreChecked) {
  kanlevel(-1, 2);
  // Mode -1 switches the Lotus translation off: even a plain reference fails with -1 and leaves no
  // dump.
  EXPECT_EQ(ToWj(Lp("+ A1", 0), 0, -1, 2, 0, 0).r, -1);
  EXPECT_EQ(FromWj(Wj("C:0,0"), 0, -1, 2, 0, 0).r, -1);
  // The count word says more than the bytes that follow hold: the codes stop at its end.
  Bytes cut = {0x03, 0x00, 0x00, 0x00, 0x00};  // a number code with only 2 of its 9 bytes
  EXPECT_EQ(FromWj(cut, 0, 0, 2, 0, 0).r, -1);
  Bytes str = {0x03, 0x00, 0x06, 0x41, 0x42};  // a string without its NUL
  EXPECT_EQ(FromWj(str, 0, 0, 2, 0, 0).r, -1);
  // A formula whose Lotus bytes pass 160 is dumped.
  Bytes lp;
  for (int i = 0; i < 20; ++i) {
    Bytes c = Lp("+ n:2.5", 0);
    lp.insert(lp.end(), c.begin(), c.end());
  }
  Got g = ToWj(lp, 0, 0, 2, 0, 0);
  // Twenty numbers of nine bytes and 19 operators make 199 bytes. Too long a result is still
  // readable, so it gives a dump, while the overlong input below fails.
  EXPECT_EQ(g.r, 1);
  Bytes big(1025, ' ');
  EXPECT_EQ(ToWj(big, 0, 0, 2, 0, 0).r, -1);
  // Dumps that do not fit the caller's room give -1 both ways.
  kanlevel(0, 2);
  Bytes nameRef = Lp("+ NAME1 + A1", 0);
  uint8_t small[8];
  int16_t n = sizeof small, kind = 0;
  // A name has no direct translation in mode 0, so a dump is due. "+NAME1+A1" has nine characters
  // and needs ten bytes with its NUL, but only eight are there.
  EXPECT_EQ(lpstowjs(0, 0, 0, int16_t(nameRef.size()), nameRef.data(), &n, small, &kind), -1);
  Bytes asin = Wj("C:0,0 F:2C");  // "@ASIN(A1)" needs 10 bytes with its NUL
  n = 9;
  EXPECT_EQ(wjstolps(0, 0, 0, asin.data(), &n, small), -1);
  n = sizeof small + 2;
  uint8_t room[10];
  // One byte more than in the call before is exactly enough, so the limit includes the NUL and
  // nothing beyond it.
  EXPECT_EQ(wjstolps(0, 0, 0, asin.data(), &n, room), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(room)), "@ASIN(A1)");
}

}  // namespace

namespace {

// Writes the fuzzers' seeds from the tables (run by hand with the folder in VELMORA_SEEDS).
TEST(FormulaSeeds, DISABLED_WriteFuzzSeeds) {
  // The prefix in the test's name keeps it out of normal runs; it has to be asked for. The folder
  // comes from the environment, and without it the test stops before writing.
  const char* dir = std::getenv("VELMORA_SEEDS");
  ASSERT_NE(dir, nullptr);
  int k = 0;
  // Each seed is one option byte followed by the input. The number k runs on over all targets, so
  // the names within one folder do not start again at 000 and may have gaps.
  auto put = [&](const char* target, uint8_t opt, const Bytes& b) {
    Bytes s{opt};
    s.insert(s.end(), b.begin(), b.end());
    char name[64];
    std::snprintf(name, sizeof name, "/%s/seed-%03d", target, k++);
    ASSERT_TRUE(testsupport::WriteFileBytes(std::string(dir) + name, s));
  };
  for (const XlCase& c : kToXl) {
    // The option byte holds the version in bit 0 and this layout number above it: layout 5 gives
    // 0, 7 gives 1 and 3 gives 2, so version 0 with layout 3 is stored as 4.
    uint8_t lay = c.layout == 7 ? 1 : c.layout == 3 ? 2 : 0;
    put("lpstoxls", uint8_t(c.ver | lay << 1), Lp(c.lp, c.ver));
  }
  for (const LpCase& c : kToLp) {
    Bytes x = Xl(c.xl, c.biff8);
    // The count word is dropped, as both Excel readers take bare tokens.
    Bytes t(x.begin() + 2, x.end());
    put("xlstolps", uint8_t(c.ver | (c.biff8 ? 0 : 2)), t);
    // Bit 1 set means BIFF5, as in the seeds for xlstolps. The dump has no LANPLAN version, so bit
    // 0 stays clear.
    put("xlsikdmp", uint8_t(c.biff8 ? 0 : 2), t);
  }
  // Version in bit 0, mode in bit 1, worksheet version 3 in bit 2. The tables use modes 0 and 1
  // only, so the bits do not overlap: mode 1 in version 3 gives 6.
  for (const WjCase& c : kToWj)
    put("lpstowjs", uint8_t(c.ver | c.mode << 1 | (c.wsver == 3 ? 4 : 0)), Lp(c.lp, c.ver));
  // The count word stays in these seeds, since wjstolps reads its length from it.
  for (const WjBackCase& c : kFromWj)
    put("wjstolps", uint8_t(c.ver | c.mode << 1 | (c.wsver == 3 ? 4 : 0)), Wj(c.wj));
}

}  // namespace
