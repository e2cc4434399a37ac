// The down-conversion, byte for byte on small inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docbridge/docbridge.h"
#include "testsupport/testsupport.h"

namespace {

struct Conv {
  int16_t result;
  std::string out;
};

Conv Convert(const std::string& in, std::initializer_list<std::pair<int, int16_t>> words = {}) {
  testsupport::TempDir dir;
  std::string a = dir.file("in.rtj"), b = dir.file("out.rtj");
  EXPECT_TRUE(testsupport::WriteFileBytes(a, in));
  RtfjOption opt{};
  for (auto [w, v] : words) opt.word[w] = v;
  int16_t r = new2OldReadWrite(a.c_str(), b.c_str(), &opt);
  auto bytes = testsupport::ReadFileBytes(b);
  return {r, std::string(bytes.begin(), bytes.end())};
}

// Copying: blocks and alignment left alone.
Conv Copy(const std::string& in) { return Convert(in, {{10, 1}, {14, 1}}); }

const std::string kPage = "\\paperw11906\\paperh16838\\mgl1000\\mgr906\\mjs40\\gys40";

TEST(RtfjReader, CanonicalForms) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"000{\\ul0 a\\ul b}", "000{\\ul a\\ul b}"},
      {"000\\par5 }", "000\\par\n}"},
      {"000\\ke12x \\ke12\\b}", "000\\ke12 \\ke12 \\b }"},
      {"000\\BX}", "000X}"},                           // not in the table: dropped
      {"000\\\"0000}", "000\\\"222e}"},
      {"000\\\"2F4A\\\"2f4a}", "000\\\"2f4a\\\"2f4a}"},
      {"000\\{\\}\\\\}", "000\\{\\}\\\\}"},
      {"000\r\n\x01" "a\r\n}", "000a}"},
      {"000\\pd\\sp\\tb}", "000\\pd \\sp \\tb }"},
      {"000\\ldindex12 \\unknownword7 }", "000\\ldindex12 }"},
      {"000\\paperw11906\\paperh16838\\mgl1000}", "000\\paperw11906 \\paperh16838 \\mgl1000 }"},
      {"000\\clr-5 \\clr- }", "000\\clr-5 \\clr }"},
      {"000\x95\x5c\\\\}", "000\x95\x5c\\\\}"},  // a pair may end in a backslash byte
  };
  for (const auto& c : cases) {
    Conv r = Copy(c.in);
    EXPECT_EQ(r.result, 0) << c.in;
    EXPECT_EQ(r.out, c.out) << c.in;
  }
}

TEST(RtfjReader, ParametersAndWordsAtTheirLimits) {
  std::string digits51 = "1" + std::string(50, '0');
  EXPECT_EQ(Copy("000\\mgl" + digits51 + " }").out, "000\\mgl2147483647 }");
  EXPECT_EQ(Copy("000\\mgl-" + std::string(50, '9') + " }").out, "000\\mgl-2147483647 }");
  EXPECT_EQ(Copy("000\\mgl2147483648 }").out, "000\\mgl2147483647 }");
  EXPECT_EQ(Copy("000\\mgl" + digits51 + "0 }").result, 3);  // 52 characters
  std::string word21 = "\\" + std::string(20, 'a');
  EXPECT_EQ(Copy("000" + word21 + " }").result, 0);
  EXPECT_EQ(Copy("000" + word21 + "a }").result, 3);
}

TEST(RtfjMain, ResultsAndEnds) {
  struct Case {
    std::string in;
    int16_t result;
    std::string out;
  };
  const Case cases[] = {
      {"000", 0, "000"},
      {"00", 3, "00"},
      {"", 3, ""},
      {"000{\\par", 3, "000{"},
      {"000{\\par}", 0, "000{\\par\n}"},
      {"000a\\", 3, "000a"},
      {"000\\\"12", 3, "000"},
      {"000\x82", 3, "000"},
  };
  for (const auto& c : cases) {
    Conv r = Convert(c.in);
    EXPECT_EQ(r.result, c.result) << c.in;
    EXPECT_EQ(r.out, c.out) << c.in;
  }
  testsupport::TempDir dir;
  RtfjOption opt{};
  EXPECT_EQ(new2OldReadWrite(dir.file("none").c_str(), dir.file("o").c_str(), &opt), 1);
  ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("i"), std::string("000")));
  EXPECT_EQ(new2OldReadWrite(dir.file("i").c_str(), dir.file("no/such/o").c_str(), &opt), 2);
}

TEST(RtfjMain, UnicodeEscapes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"000\\'3042}", "000\x82\xa0}"},         // plain JIS X 0208: its two bytes
      {"000\\'0041}", "000A}"},
      {"000\\'2460}", "000\\\"2d21}"},        // NEC row 13: a JIS escape of its JIS form
      {"000\\'e000}", "000\\\"f040}"},        // user-defined: the Shift-JIS value itself
      {"000\\'0000}", "000\\\"2d73}"},        // 0 stands for U+222E, NEC row 13
      {"000\\'00e9}", "000?}"},               // no code in code page 932
      {"000\\'005c}", "000\\\\}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Copy(c.in).out, c.out) << c.in;
}

TEST(RtfjAlign, BlanksBeforeAlignedLines) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "\x82\xa0";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"000\\mjs40 \\cnt " + ten + "\\par}", "000\\mjs40 " + std::string(29, ' ') + ten + "\\par\n}"},
      {"000\\mjs40 \\rit \\yhkl3000 " + ten + "\\par}",
       "000\\mjs40 \\yhkl3000 " + std::string(56, ' ') + ten + "\\par\n}"},
      {"000\\mjs40 \\cnt " + ten + "\\lmd}", "000\\mjs40 " + ten + "\\lmd\n}"},
      {"000\\mjs40 {\\cnt ab}\\par}", "000\\mjs40 {ab}\\par\n}"},
      {"000\\mjs40 \\cnt\\cnt " + ten + "\\par}", "000\\mjs40 " + std::string(29, ' ') + ten + "\\par\n}"},
      {"000\\cnt ab\\par}", "000ab\\par\n}"},                                // no line width
      {"000\\mjs2 \\rit abcdef\\par}", "000\\mjs2 abcdef\\par\n}"},                 // wider than the line
      {"000\\mjs40 \\lpc-20 \\cnt {\\b ab}\\par}",
       "000\\mjs40 \\lpc-20 " + std::string(38, ' ') + "{\\b ab}\\par\n}"},
      {"000\\mjs4 \\rit ab", "000\\mjs4 ab"},  // last line without an end: measured to the end, kept
  };
  for (const auto& c : cases) {
    Conv r = Convert(c.in);
    EXPECT_EQ(r.out, c.out) << c.in;
  }
  // Copied unchanged with option word 14 set.
  EXPECT_EQ(Convert("000\\mjs40 \\cnt ab\\par}", {{14, 1}}).out, "000\\mjs40 \\cnt ab\\par\n}");
}

TEST(RtfjBlocks, CellGroupsAndPatterns) {
  struct Case {
    std::string body;
    std::string out;
  };
  const Case cases[] = {
      // The example cell group, text within its span.
      {"{\\kei\\kc1701\\ke1\\ke10\\kc3901\\ke1}\\ks abc\\ks\\par\\nke",
       "{\\kei \\kc1701 \\ke1 \\ke10 \\kc3901 \\ke1 }\\ks abc       \\ks \\par\n\\pd "},
      // Halves of one edge with equal type: one code; different: two.
      {"{\\kei\\kc1401\\kc4701\\ke1\\ke2}\\ks ab\\par\\nke",
       "{\\kei \\kc1701 \\ke1 \\ke2 }\\ks ab\\par\n\\pd "},
      {"{\\kei\\kc1401\\kc4702\\ke1\\ke2}\\ks ab\\par\\nke",
       "{\\kei \\kc1401 \\kc4702 \\ke1 \\ke2 }\\ks ab\\par\n\\pd "},
      // Two segments of one group keep both; 14 and 58 stay apart.
      {"{\\kei\\kc1401\\kc2501\\ke1\\ke2}\\ks ab\\par\\nke",
       "{\\kei \\kc1401 \\kc2501 \\ke1 \\ke2 }\\ks ab\\par\n\\pd "},
      {"{\\kei\\kc1401\\kc5801\\ke1\\ke2}\\ks ab\\par\\nke",
       "{\\kei \\kc1401 \\kc5801 \\ke1 \\ke2 }\\ks ab\\par\n\\pd "},
      // Equal types but another colour: two codes, each with its colour.
      {"{\\kei\\kc1401\\kclr255\\kc4701\\ke1\\ke2}\\ks ab\\par\\nke",
       "{\\kei \\kc1401 \\kclr255 \\kc4701 \\ke1 \\ke2 }\\ks ab\\par\n\\pd "},
      // "\ke" 3 then "\ke" 2: one span of 5.
      {"{\\kei\\ke3\\ke2}abc\\par\\nke", "{\\kei \\ke5 }abc  \\par\n\\pd "},
      // Head keywords stay, alignment heads go.
      {"\\lpc20\\cnt{\\kei\\ke3}ab\\par\\nke", "\\lpc20 {\\kei \\ke3 }ab \\par\n\\pd "},
      {"\\nke", ""},
  };
  for (const auto& c : cases) {
    Conv r = Convert("000\\mjs40 \\nks " + c.body + "}");
    EXPECT_EQ(r.result, 0) << c.body;
    EXPECT_EQ(r.out, "000\\mjs40 " + c.out + "}") << c.body;
  }
}

TEST(RtfjBlocks, ColourOfThePatternCodeGivenLast) {
  // "\kclr" before any pattern keyword of a row colours the segments of the code given last,
  // in an earlier row; each conversion starts without one.
  std::string in = "000\\mjs40 \\nks {\\kei\\kc1701\\ke1\\ke2}\\ks ab\\par "
                   "{\\kei\\kclr255\\kc1401\\kc4701\\ke1\\ke2}\\ks ab\\par\\nke}";
  EXPECT_EQ(Convert(in).out,
            "000\\mjs40 {\\kei \\kc1701 \\ke1 \\ke2 }\\ks ab\\par\n\\pd "
            "{\\kei \\kc1701 \\kclr255 \\ke1 \\ke2 }\\ks ab\\par\n\\pd }");
  in = "000\\nks {\\kei\\kclr255\\kc1401\\kc4701\\ke1\\ke2}\\ks ab\\par\\nke}";
  EXPECT_EQ(Convert(in).out, "000{\\kei \\kc1701 \\ke1 \\ke2 }\\ks ab\\par\n\\pd }");
}

TEST(RtfjBlocks, WideTextWidensItsColumnInEveryRow) {
  std::string in =
      "000\\mjs40 \\nks "
      "{\\kei\\kc1701\\ke1\\ke4\\kc3901\\ke1}\\ks abcdefgh\\ks\\par\\pd "
      "{\\kei\\kc1701\\ke1\\ke4\\kc3901\\ke1}\\ks ab\\ks\\par\\pd "
      "\\nke}";
  Conv r = Convert(in);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out,
            "000\\mjs40 "
            "{\\kei \\kc1701 \\ke1 \\ke8 \\kc3901 \\ke1 }\\ks abcdefgh\\ks \\par\n\\pd "
            "{\\kei \\kc1701 \\ke1 \\ke8 \\kc3901 \\ke1 }\\ks ab      \\ks \\par\n\\pd "
            "}");
  // A centre line in another row continues through the widened column.
  in = "000\\mjs40 \\nks "
       "{\\kei\\kc1701\\ke1\\ke2\\kc3901\\ke1}\\ks abcd\\ks\\par "
       "{\\kei\\kc1701\\ke1\\kc4601\\ke2\\kc3901\\ke1}\\ks\\ks\\par "
       "\\nke}";
  r = Convert(in);
  EXPECT_EQ(r.out,
            "000\\mjs40 "
            "{\\kei \\kc1701 \\ke1 \\ke4 \\kc3901 \\ke1 }\\ks abcd\\ks \\par\n\\pd "
            "{\\kei \\kc1701 \\ke1 \\kc4601 \\ke4 \\kc3901 \\ke1 }\\ks \\par\n\\pd "
            "}");
}

TEST(RtfjBlocks, CharactersInRows) {
  struct Case {
    std::string text;
    std::string out;
    int word;  // option word set to 1, or -1
  };
  const Case cases[] = {
      // Size 200: a double-byte character doubles both scales, a single byte goes full width.
      {"{\\ptz200 \x82\xa0}", "{\\tt200 \\yk200 \x82\xa0}      ", -1},
      {"{\\ptz200 a}", "{\\tt200 \x82\x81}        ", -1},
      {"{\\ptz200 a}", "{\\ptz200 a}        ", 11},
      // Underline of the second kind becomes "\ul" with its type.
      {"{\\uld ab}", "{\\ul26 ab}        ", -1},
      // Alignment inside a column: blanks on both sides, or the mark kept.
      {"ab\\cnt cd", "ab   cd   ", -1},
      {"ab\\rit cd", "ab      cd", -1},
      {"ab\\cnt cd", "ab\\cnt cd      ", 16},
      // Tabs and spaces, JIS escapes of the substitution area, blanks with an underline.
      {"\\tb\\sp\\\"2d21{\\ul  }", "\\tb \\sp \\\"2d21{\\ul25  }     ", -1},
  };
  for (const auto& c : cases) {
    std::string in = "000\\mjs40 \\nks {\\kei\\ke10}" + c.text + "\\par\\nke}";
    Conv r = c.word < 0 ? Convert(in) : Convert(in, {{c.word, 1}});
    EXPECT_EQ(r.out, "000\\mjs40 {\\kei \\ke10 }" + c.out + "\\par\n\\pd }") << c.text;
  }
  // Blanks before "\ks" are trimmed again after alignment; a column of its own keeps them.
  Conv r = Convert("000\\mjs40 \\nks {\\kei\\ke10\\kc3901\\ke1}ab\\cnt cd\\ks\\par\\nke}");
  EXPECT_EQ(r.out, "000\\mjs40 {\\kei \\ke10 \\kc3901 \\ke1 }ab   cd   \\ks \\par\n\\pd }");
}

TEST(RtfjBlocks, CraftedHeadersAndRowsDoNotBreakTheConversion) {
  struct Case {
    std::string in;
    int16_t result;
  };
  const Case cases[] = {
      {"000\\nks {\\kei\\ke4}{\\knt1000 ab}\\par\\nke}", 0},               // no "\mjs": no width
      {"000\\paperw100\\mgl500\\mjs40 \\nks {\\kei\\ke4}{\\knt1000 ab}\\par\\nke}", 0},
      {"000\\mjs40 \\nks {\\kei\\ke100000}ab\\par\\nke}", 0},               // past 500 cells
      {"000\\mjs40 \\nks {\\kei\\kc1701\\ke100000}ab\\par\\nke}", 0},
      {"000\\mjs40 \\nks {\\kei\\kf-5000}ab\\par\\nke}", 0},
      {"000\\mjs40 \\nks {\\kei\\kf2001\\ke2147483647}ab\\par\\nke}", 0},  // widths past 32 bits
      {"000\\mjs40 \\nks {\\kei\\ke1\\kc1701\\ke2147483647}ab\\par\\nke}", 0},  // count past 32 bits
      {"000\\mjs40 \\nks {\\kei\\ke1\\ke2147483647}ab\\par\\nke}", 0},
      {"000\\mjs40 \\nks {\\kei\\ke4}{\\kntp2147483647 ab}{\\knt-2147483647 c}\\par\\nke}", 0},
      {"000\\paperw2\\mjs1 \\nks {\\kei\\ke4}{\\knt2147483647 ab}\\par\\nke}", 0},
      {"000\\mjs40 \\nks {\\kei\\ke2}ab\\par\\pd ", 0},                     // no "\nke"
      {"000\\mjs40 \\nks {\\kei\\ke2}ab\\\"12", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.in).result, c.result) << c.in;
  // Rows past the limits go through unchanged.
  std::string many = "000\\mjs40 \\nks {\\kei\\ke600}" + std::string(600, 'x') + "\\par\\nke}";
  Conv r = Convert(many);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out, "000\\mjs40 \\nks\n{\\kei \\ke600 }" + std::string(600, 'x') + "\\par\n\\nke\n}");
  // A block without "\nke" is dropped; the text before it stays.
  EXPECT_EQ(Convert("000ab\\nks {\\kei\\ke2}ab\\par").out, "000ab");
}

#ifndef _WIN32
TEST(RtfjMain, AFailedWriteIsNeverDone) {
  testsupport::TempDir dir;
  std::string in = dir.file("in");
  ASSERT_TRUE(testsupport::WriteFileBytes(in, "000" + std::string(20000, 'a')));
  RtfjOption opt{};
  EXPECT_EQ(new2OldReadWrite(in.c_str(), "/dev/full", &opt), 4);
}
#endif

}  // namespace
