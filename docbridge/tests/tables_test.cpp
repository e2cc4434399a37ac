// Colours, fonts, characters and the code-substitution tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "docbridge/docbridge.h"
#include "sysroster/helpers/cp932data.h"
#include "testsupport/testsupport.h"

namespace {

// Checks the lookups that turn colours, font names, characters and character codes into other
// numbering. The colour, font and character tests compare single calls with fixed answers. The
// code-substitution tests write small table files, load them with rt_codeset or rt_codesetQzr and
// then search them. Loaded tables, the no-op switch and the path of the last table persist between
// calls, so the order of steps matters there and the CodeTables fixture resets tables and switch
// around each test.
TEST(Colours, BothDirections) {
  struct Case {
    int32_t rgb;
    int16_t index;
  };
  // 0xFFFFFF gives 8, but one step below it 0xFEFFFF already gives 16, as does -1. Shades are
  // drawn to a nearby entry: 0x0000FF, 0x0000AA and 0x5555AA all give 2.
  for (const Case& c : {Case{0xFFFFFF, 8}, Case{0xC0C0C0, 16}, Case{0, 1}, Case{0x0000FF, 2},
                        Case{0x5555AA, 2}, Case{0x0000AA, 2}, Case{0xFEFFFF, 16}, Case{0x550000, 11},
                        Case{0x005500, 13}, Case{0x000055, 10}, Case{0xFF0000, 3}, Case{0xAA55FF, 4},
                        Case{0x555555, 9}, Case{0x555500, 15}, Case{-1, 16}})
    EXPECT_EQ(rgbToCol16(c.rgb), c.index) << std::hex << c.rgb;
  struct Back {
    int16_t index;
    uint32_t rgb;
  };
  // Indexes outside 1 to 16 give 0, the same value as the black of index 1.
  for (const Back& b : {Back{16, 0xC0C0C0}, Back{0, 0}, Back{17, 0}, Back{-1, 0}, Back{1, 0},
                        Back{2, 0x0000FF}, Back{3, 0xFF0000}, Back{9, 0x808080}, Back{15, 0x808000}})
    EXPECT_EQ(col16ToRgb(b.index), b.rgb) << b.index;
  // Every palette colour but index 1's black comes back to an index of its own level.
  for (int16_t i = 1; i <= 16; ++i) EXPECT_GE(rgbToCol16(static_cast<int32_t>(col16ToRgb(i))), 1);
}

TEST(Fonts, TableThenParts) {
  WinFontRow list[6] = {};
  auto set = [&](int i, int16_t id, const char* name) {
    list[i].id = id;
    // strncpy fills the rest of the field with NULs, so a short name set later leaves nothing of a
    // longer one behind. The last byte stays 0 from the initialisation.
    std::strncpy(list[i].name, name, sizeof list[i].name - 1);
  };
  set(0, 1, "ＭＳ Ｐ明朝");
  set(1, 2, "Ｘ ゴシック体");
  set(2, 3, "Helvetica");
  set(3, 4, "Ｘ Ｐ ゴシック");
  set(4, 5, "arial");  // compared with case
  set(5, 6, "Ｙ Ｐ明朝W3");
  struct Case {
    int16_t id, want;
  };
  // Id 9 is in no row and gives 6, the same answer as a name without a known part. "Ｐ" ahead of
  // the part changes the result: a plain Gothic name gives 5, a proportional one 12.
  for (const Case& c : {Case{1, 13}, Case{2, 5}, Case{3, 6}, Case{4, 12}, Case{5, 6}, Case{6, 13}, Case{9, 6}})
    EXPECT_EQ(winFont2rtfjFont(list, 6, c.id), c.want) << c.id;
  // Id 2 sits in the second row, so with a count of 1 it is not found and gives 6 instead of 5.
  EXPECT_EQ(winFont2rtfjFont(list, 1, 2), 6);  // only the rows counted
  set(0, 1, "ｼｽﾃﾑ欧文");
  EXPECT_EQ(winFont2rtfjFont(list, 6, 1), 119);
  // A part must start on a character: the trail byte of one pair and the lead of the next
  // are no "Gothic".
  set(0, 1, "XGothic720");
  EXPECT_EQ(winFont2rtfjFont(list, 6, 1), 5);
  set(0, 1, "Gothic720");
  // The whole name is looked up before its parts. "Gothic720" has an entry of its own, 113, while
  // "XGothic720" above falls back to the part "Gothic" and gives 5.
  EXPECT_EQ(winFont2rtfjFont(list, 6, 1), 113);
}

TEST(Characters, UnicodeAndFullWidth) {
  struct Case {
    uint16_t u, s;
  };
  // Characters without a code, lone surrogates included, become '?', but U+0000 stays 0. Where
  // code page 932 holds a character more than once, one code is fixed: U+2252 gives 0x81E0 and
  // U+2170 gives 0xFA40.
  for (const Case& c : {Case{0x3042, 0x82A0}, Case{0x0041, 0x41}, Case{0xFF71, 0xB1}, Case{0x00E9, '?'},
                        Case{0xD800, '?'}, Case{0x0000, 0}, Case{0x2252, 0x81E0}, Case{0xFFE2, 0x81CA},
                        Case{0x2170, 0xFA40}, Case{0x2160, 0x8754}, Case{0xE000, 0xF040}, Case{0x00A5, '?'}})
    EXPECT_EQ(nrtUnicode2sjis(c.u), c.s) << std::hex << c.u;
  // Letters and the brackets from "_" to "}" (which Wine's run-time gets wrong).
  EXPECT_EQ(zqcp932::kFullWidth['a'], 0x8281);
  // The lower-case letters run without a gap: 0x8281 for 'a' plus 25 is 0x829A.
  EXPECT_EQ(zqcp932::kFullWidth['z'], 0x829A);
  EXPECT_EQ(zqcp932::kFullWidth['_'], 0x8151);
  EXPECT_EQ(zqcp932::kFullWidth['`'], 0x814D);
  EXPECT_EQ(zqcp932::kFullWidth['{'], 0x816F);
  EXPECT_EQ(zqcp932::kFullWidth['|'], 0x8162);
  EXPECT_EQ(zqcp932::kFullWidth['}'], 0x8170);
  // 0 marks a byte that has no full-width form.
  EXPECT_EQ(zqcp932::kFullWidth[0x7F], 0);
  EXPECT_EQ(zqcp932::kFullWidth[0xA0], 0);
}

TEST(SearchArea, EveryCode) {
  int inside = 0;
  // The counter is wider than the codes, because a 16-bit one would wrap to 0 after 0xFFFF and the
  // loop would not end.
  for (uint32_t c = 0; c < 0x10000; ++c) {
    bool want = c < 0x2121 || (c >= 0x222F && c <= 0x227E) || (c >= 0x2474 && c <= 0x247E) ||
                (c >= 0x2821 && c <= 0x2F7E) || c > 0x7420;
    EXPECT_EQ(isSearchCode(static_cast<uint16_t>(c)), want ? 1 : 0) << std::hex << c;
    inside += want;
  }
  // Adds up the sizes of the five separate ranges, 8481 + 80 + 11 + 1886 + 35807 = 46265, as a
  // second check on the condition in the loop.
  EXPECT_EQ(inside, 0x2121 + 80 + 11 + (0x2F7E - 0x2821 + 1) + (0xFFFF - 0x7420));
}

class CodeTables : public ::testing::Test {
 protected:
  // The tables are shared by the whole process. rt_codeclr also drops the loaded marks, which
  // rt_codeclrAll leaves, and the last call switches the no-op search off.
  void SetUp() override { rt_codeclr(), rt_codeclrAll(), rt_codesrchNopReturn(); }
  void TearDown() override { rt_codeclr(), rt_codeclrQzr(); }
  // Writes a table into the test's folder and returns its path. It uses EXPECT_TRUE because
  // ASSERT_* cannot be used in a function that returns a value.
  std::string Table(const std::string& name, const std::string& text) {
    std::string p = dir_.file(name);
    EXPECT_TRUE(testsupport::WriteFileBytes(p, text));
    return p;
  }
  testsupport::TempDir dir_;
};

TEST_F(CodeTables, LoadResults) {
  struct Case {
    const char* what;
    std::string text;
    int16_t result;
  };
  // A table has a header line carrying the wanted tag, a line with the notation of both columns,
  // then pairs of hex codes. Comment and blank lines may come first. A fault in the content gives
  // -2. Pairs that map to 222E are enough for a load to succeed, while no pairs at all are not.
  const Case cases[] = {
      {"plain", "; comment\n\nSRC       JEF_\nJIS_      JIS_\n2121      3021\n", 0},
      {"no tag in header", "SRC       IBM_\nJIS_      JIS_\n2121      3021\n", -2},
      {"unknown notation", "SRC       JEF_\nJISX      JIS_\n2121      3021\n", -2},
      {"not hex", "SRC       JEF_\nJIS_      JIS_\n21G1      3021\n", -2},
      {"short line", "SRC       JEF_\nJIS_      JIS_\n2121\n", -2},
      {"no data", "SRC       JEF_\nJIS_      JIS_\n", -2},
      {"only 222E lines", "SRC       JEF_\nJIS_      JIS_\n2121      222E\n", 0},
      {"duplicate", "SRC       JEF_\nJIS_      JIS_\n2121      3021\n2121      3022\n", -2},
      {"empty", "", -2},
  };
  for (const auto& c : cases) EXPECT_EQ(rt_codeset(Table("t.tbl", c.text).c_str(), "JEF_"), c.result) << c.what;
  // A file that cannot be opened gives -3, apart from the -2 for bad content.
  EXPECT_EQ(rt_codeset(dir_.file("none.tbl").c_str(), "JEF_"), -3);
  std::string big = "SRC  JEF_\nJIS_ JIS_\n";
  char line[32];
  // Makes one entry more than a table can hold, with sources 0x3000 to 0x3FA0.
  for (int i = 0; i < 4001; ++i) {
    std::snprintf(line, sizeof line, "%04X %04X\n", 0x3000 + i, 0x2121);
    big += line;
  }
  EXPECT_EQ(rt_codeset(Table("big.tbl", big).c_str(), "JEF_"), -2);
  // Each data line is 10 characters, so this cuts off exactly the last entry.
  big.resize(big.size() - 10);  // 4000 entries fit
  EXPECT_EQ(rt_codeset(Table("big.tbl", big).c_str(), "JEF_"), 0);
  // Looks up the last entry that fits, source 0x3F9F.
  EXPECT_EQ(rt_codesrch(0x3000 + 3999), 0x2121);
}

TEST_F(CodeTables, NotationsAndSearches) {
  // In the header line a semicolon after the first column does not start a comment, so the tag
  // behind it is still found.
  std::string t = Table("n.tbl",
                        "SOURCE  ;not a comment here  JEF_\n"
                        "KUTE                         SJIS\n"
                        "1601                         889F\n"  // ku-ten 16-01, Shift-JIS of 0x3021
                        "0101                         8140\n"
                        "9501                         F040\n"  // ku 95 stays as written
                        "1601x                        1234\n");
  (void)t;
  EXPECT_EQ(rt_codeset(t.c_str(), "JEF_"), -2);  // the same source twice (both 0x3021)
  t = Table("n.tbl",
            "SOURCE                       JEF_\n"
            "KUTE                         SJIS\n"
            "1601                         889F\n"
            "0101                         8140\n"
            "9501                         F040\n"
            "0A01                         829f\n");
  EXPECT_EQ(rt_codeset(t.c_str(), "JEF_"), 0);
  struct Case {
    uint16_t code, want;
  };
  // Ku-ten is decimal with 0x20 added to each half: 1601 becomes 0x30 and 0x21, so 0x3021. 0A01 is
  // not decimal and stays as written. On the right side, Shift-JIS 829F is stored as JIS 0x2421,
  // while F040 is kept. A code without an entry gives 0.
  for (const Case& c : {Case{0x3021, 0x3021}, Case{0x2121, 0x2121}, Case{0x9501, 0xF040}, Case{0x0A01, 0x2421},
                        Case{0x3022, 0}, Case{0, 0}})
    EXPECT_EQ(rt_codesrch(c.code), c.want) << std::hex << c.code;
  // The no-op switch: rt_codesrch only; rt_codeset clears it.
  rt_codesrchNopSet();
  // With the switch on, a code that has no entry comes back as it is instead of as 0.
  EXPECT_EQ(rt_codesrch(0x1234), 0x1234);
  EXPECT_EQ(rt_codesrch(0x3021), 0x3021);
  rtcdKnjNoRtn(0);
  EXPECT_EQ(rt_codesrch(0x1234), 0);
  // Any value but 0 is meant to switch it on; 5 stands for those here.
  rtcdKnjNoRtn(5);
  EXPECT_EQ(rt_codesrch(0x1234), 0x1234);
  EXPECT_EQ(rt_codeset(t.c_str(), "JEF_"), 0);
  EXPECT_EQ(rt_codesrch(0x1234), 0);
  // Slot 0 is apart and ignores the switch.
  std::string q = Table("q.tbl", "A    QZR_\nORG_ ORG_\nffff 0001\n");
  EXPECT_EQ(rt_codesetQzr(q.c_str(), "QZR_"), 0);
  rt_codesrchNopSet();
  // Gives 1 from the table although the switch is on, while rt_codesrch below hands 0xFFFF
  // straight back.
  EXPECT_EQ(rt_codesrchQzr(0xFFFF), 1);
  EXPECT_EQ(rt_codesrch(0xFFFF), 0xFFFF);
  rt_codeclrQzr();
  EXPECT_EQ(rt_codesrchQzr(0xFFFF), 0);
  // The stored flags.
  EXPECT_EQ(ek2JmsCodeTblSearch(3), 3);
  EXPECT_EQ(jms2ekCodeTblSearch(4), 4);
  // Reads back the value that the setter stored and returned. 3 and 4 differ, so a mix-up of the
  // two flags would show.
  EXPECT_EQ(isEk2JmsCodeTblSearch(), 3);
  EXPECT_EQ(isJms2ekCodeTblSearch(), 4);
  EXPECT_EQ(WritePrivateProfileStringX(), 0);
}

TEST_F(CodeTables, LazySlotsAndTheKeptPath) {
  // Before any rt_codeset: nothing kept, every lazy search 0.
  EXPECT_EQ(rt_codesrchJEF(0x2121), 0);
  // The three tables map the same code 0x2121 to different values, so the answer tells which file
  // was loaded. The lazy searches reach the others by changing the four characters before ".TBL"
  // in the kept path.
  std::string main = Table("ABCD1234.TBL", "S    JEF_\nJIS_ JIS_\n2121 2222\n");
  Table("ABCDJEF_.TBL", "S    JEF_\nJIS_ JIS_\n2121 3333\n");
  Table("ABCDIBM_.TBL", "S    JEF_\nJIS_ JIS_\n2121 4444\n");
  struct Step {
    const char* what;
    uint16_t (*call)(uint16_t);
    uint16_t want;
  };
  ASSERT_EQ(rt_codeset(main.c_str(), "JEF_"), 0);
  // The order of these steps is part of the test, since a lazy search may rewrite the kept path
  // that the next one starts from.
  const Step steps[] = {
      {"slot 1", rt_codesrch, 0x2222},
      {"JEF by the kept path", rt_codesrchJEF, 0x3333},
      {"IBM from the rewritten path", rt_codesrchIBM, 0x4444},
      // The kept path now names the IBM table; the to-JEF slot loads it as it is.
      {"to-JEF from the rewritten path", rt_codesrchToJEF, 0x4444},
  };
  for (const auto& s : steps) EXPECT_EQ(s.call(0x2121), s.want) << s.what;
  // The loaded marks stay after rt_codeclrAll: the lazy slots answer 0 until rt_codeset or
  // rt_codeclr runs.
  rt_codeclrAll();
  EXPECT_EQ(rt_codesrchJEF(0x2121), 0);
  EXPECT_EQ(rt_codesrchToJEF(0x2121), 0);
  // Drops the loaded marks, so the next lazy search reads its file again.
  rt_codeclr();
  EXPECT_EQ(rt_codesrchJEF(0x2121), 0x3333);  // the kept path still names the IBM table's folder
  // A kept path under 8 characters loads nothing.
  std::string shortPath = Table("A.T", "S    JEF_\nJIS_ JIS_\n2121 5555\n");
  // The load fails, yet "A.T" still replaces the kept path and the JEF table loaded above is
  // dropped; otherwise the next search would still give 0x3333.
  ASSERT_EQ(rt_codeset("A.T", "JEF_"), -3);
  EXPECT_EQ(rt_codesrchJEF(0x2121), 0);
  EXPECT_EQ(rt_codesrchIBM(0x2121), 0);
  (void)shortPath;
}

}  // namespace
