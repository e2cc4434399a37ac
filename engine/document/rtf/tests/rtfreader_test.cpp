// The RTF reader: the head, paragraphs with their decorations and line breaking, tables as
// ruled lines. Lines are shown readably: half-width letters as themselves, double-byte
// characters in Shift-JIS, "_" a full-width blank, <xx> a decoration or line-end code,
// [xx] a ruled-line code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/document/rtf/rtfreader.h"
#include "platterlib/codes/kanjifld.h"
#include "testsupport/testsupport.h"

namespace {

// The lead bytes 'g' and 'k' are tested before the conversion, because their pairs are codes and
// not characters.
std::string Show(const std::string& line) {
  std::string out;
  for (size_t i = 0; i + 1 < line.size(); i += 2) {
    uint8_t a = static_cast<uint8_t>(line[i]), b = static_cast<uint8_t>(line[i + 1]);
    char tmp[8];
    if (a == 'g' || a == 'k') {
      std::snprintf(tmp, sizeof tmp, a == 'g' ? "<%02X>" : "[%02X]", b);
      out += tmp;
      continue;
    }
    if (a == 0x60 && b == 0x21) {
      out += '_';
      continue;
    }
    char sj[4] = {};
    inttosj(sj, reinterpret_cast<const uint8_t*>(line.data() + i), 2, 0);
    uint8_t s0 = static_cast<uint8_t>(sj[0]), s1 = static_cast<uint8_t>(sj[1]);
    // 0x8540 to 0x857E become '!' to '_' (0x40 - 0x1F = 0x21) and 0x8581 to 0x859E become 'a' to
    // '~'. A half-width '_' therefore looks the same as a full-width blank.
    if (s0 == 0x85 && s1 >= 0x40 && s1 <= 0x7E) out += static_cast<char>(s1 - 0x1F);
    else if (s0 == 0x85 && s1 >= 0x81 && s1 <= 0x9E) out += static_cast<char>(s1 - 0x20);
    else if (s0 == 0x86 && s1 == 0x40) out += ' ';
    else out.append(sj, 2);
  }
  return out;
}

class RtfRead : public ::testing::Test {
 protected:
  std::string Path(const std::string& rtf) {
    std::string p = tmp_.file("doc" + std::to_string(n_++) + ".rtf");
    testsupport::WriteFileBytes(p, rtf);
    return p;
  }
  // All lines of a document read at width w, or the first error.
  std::vector<std::string> Lines(const std::string& rtf, int16_t w, int32_t* err = nullptr) {
    // The calls need this order: the head, the header up to the body, then the page width before
    // the first unit. ASSERT cannot stand here, as it needs a function returning void.
    CRtfReader r;
    EXPECT_EQ(r.OpenFile(Path(rtf).c_str(), 2), 0);
    EXPECT_EQ(r.CheckHead(), 0);
    EXPECT_EQ(r.ReadHeader(), 0);
    r.SetPage(w);
    std::vector<std::string> out;
    // ReadUnit gives -6 at the end of the document; another nonzero value is an error. The guard
    // stops a document whose end never comes.
    for (int guard = 0; guard < 10000; ++guard) {
      int32_t u = r.ReadUnit();
      if (u == -6) break;
      if (u != 0) {
        if (err) *err = u;
        break;
      }
      int32_t l;
      // A unit can give several lines: NextLine answers -5 while more follow, so the line is taken
      // before -5 is tested.
      do {
        l = r.NextLine();
        if (l == -7) {
          if (err) *err = -7;
          return out;
        }
        if (!r.GetLine().empty()) out.push_back(Show(r.GetLine()));
      } while (l == -5);
    }
    r.CloseFile();
    return out;
  }
  testsupport::TempDir tmp_;
  int n_ = 0;
};

using V = std::vector<std::string>;

TEST_F(RtfRead, HeadCheckTitleAndPage) {
  // \rtf must be the first word of its group, but a \* group ahead of it is passed over.
  struct Check {
    const char* rtf;
    int32_t result;
  } checks[] = {{"{\\rtf1\\ansi \\pard}", 0}, {"\\rtf1 \\pard", -900}, {"{\\ansi\\rtf1}", -900},
                {"{\\*\\generator x}{\\rtf1 }", 0}, {"", -900}, {"PK\x03\x04", -900}};
  for (const auto& c : checks) {
    CRtfReader r;
    ASSERT_EQ(r.OpenFile(Path(c.rtf).c_str(), 2), 0);
    EXPECT_EQ(r.CheckHead(), c.result) << c.rtf;
  }
  CRtfReader r;
  ASSERT_EQ(r.OpenFile(Path("{\\rtf1{\\fonttbl{\\f0 Mincho;}}{\\info{\\title Report \\'82\\'a0}"
                            "{\\author me}}\\paperw11906\\paperh16838\\margl1701\\margt1985"
                            "\\margr1701{\\*\\generator x\\pard}\\pard x}").c_str(), 2), 0);
  ASSERT_EQ(r.CheckHead(), 0);
  ASSERT_EQ(r.ReadHeader(), 0);
  EXPECT_EQ(r.GetInfo().title, "Report \x82\xA0");
  EXPECT_EQ(r.GetInfo().paperW, 11906);
  EXPECT_EQ(r.GetInfo().paperH, 16838);
  EXPECT_EQ(r.GetInfo().margL, 1701);
  EXPECT_EQ(r.GetInfo().margT, 1985);
  CRtfReader none;
  ASSERT_EQ(none.OpenFile(Path("{\\rtf1{\\info{\\title T}}\\paperw100 }").c_str(), 2), 0);
  ASSERT_EQ(none.CheckHead(), 0);
  EXPECT_EQ(none.ReadHeader(), -1);
  EXPECT_EQ(CRtfReader().OpenFile(tmp_.file("missing.rtf").c_str(), 2), RTFT_NOT_OPENED);
}

TEST_F(RtfRead, ParagraphsDecorationsAndAlignment) {
  struct Case {
    const char* body;
    // Counted in half-width columns, of which a "_" fills two: "ef_" fills width 4. Centred text
    // of 10 columns in 20 leaves room for five blanks, three on the left and two on the right.
    int16_t width;
    // Codes such as <DA> take no column, so four bold letters and 8 blanks make 20, but <47> and
    // <48> take two: <48>, one full-width character and 8 blanks. A half-width blank completes an
    // odd run of letters before a full-width character or \par, as in "z _".
    V lines;
  } cases[] = {
      {"{\\b Bold}\\par", 20, {"<DA>B<DA>o<DA>l<DA>d________"}},
      {"a\\'82\\'a0\\par", 20, {"a \x82\xA0________"}},
      {"abcdef\\par", 4, {"abcd", "ef_"}},
      {"\\qc abcdefghij\\par", 20, {"___abcdefghij__"}},
      {"\\qr ab\\par", 8, {"___ab"}},
      {"\\fs32 \\'82\\'a0\\fs30 \\'82\\'a0\\par", 20, {"<47>\x82\xA0\x82\xA0_______"}},
      {"{\\up6 \\'82\\'a0 a}\\par", 20, {"<F3>\x82\xA0 a________"}},
      {"\\charscalex200 \\'82\\'a0\\par", 20, {"<48>\x82\xA0________"}},
      {"{\\b\\i x}{\\i\\ul y}\\par", 20, {"<52>x<4C><71>y_________"}},
      // Formatting that ends: \ulnone, \plain, \up0 and \dn0.
      {"\\ul a\\ulnone b\\b c\\plain d\\up6 \\'82\\'a0\\up0 \\'82\\'a0\\dn4 \\'82\\'a0\\dn0 \\'82\\'a0\\par",
       40, {"<71>ab<DA>cd<F3>\x82\xA0\x82\xA0<F3>\x82\xA0\x82\xA0______________"}},
      // Characters given as \u with a "?" fallback, or with \'hh fallbacks of \uc2.
      {"\\uc1\\u12354?\\uc2 \\u12356\\'82\\'a2\\par", 20, {"\x82\xA0\x82\xA2________"}},
      {"\\pard\\li456 abc\\par", 10, {"____ab", "____c "}},
      {"x\\page y}", 20, {"x _________<59>", "y_________"}},
      {"{\\pict 0123}{\\*\\fldinst HYPERLINK}{\\fldrslt z}\\par", 4, {"z _"}},
      {"last}", 20, {"last________"}},
  };
  // The \pard in front ends the header; ReadHeader fails on a document without one.
  for (const auto& c : cases) {
    std::string doc = std::string("{\\rtf1\\ansi\\ansicpg932 \\pard ") + c.body + "}";
    EXPECT_EQ(Lines(doc, c.width), c.lines) << c.body;
  }
}

// If a line could come out without taking any text, NextLine would go on answering -5. So the
// indent is cut until two columns are left ("__ab" in 6), the size code is dropped where it and
// its character would need 4 columns of 2, and width 0 still takes one full-width character.
TEST_F(RtfRead, LinesAlwaysMakeProgress) {
  // An indent wider than the line, a size code wider than an empty line, a width of 0.
  struct Case {
    const char* body;
    int16_t width;
    V lines;
  } cases[] = {
      {"\\li20000 abcdef\\par", 6, {"__ab", "__cd", "__ef"}},
      {"\\fs40 \\'82\\'a0\\'82\\'a0\\par", 2, {"\x82\xA0", "\x82\xA0"}},
      {"\\'82\\'a0\\'82\\'a0\\par", 0, {"\x82\xA0", "\x82\xA0"}},
  };
  for (const auto& c : cases) {
    std::string doc = std::string("{\\rtf1 \\pard ") + c.body + "}";
    EXPECT_EQ(Lines(doc, c.width), c.lines) << c.body;
  }
}

TEST_F(RtfRead, LongParagraphsDeepGroupsAndStrayBraces) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += "\\'82\\'a0";
  // 100 groups open inside the document's own, so 103 closing braces leave two with nothing to
  // close. The text after them must still be read, and without the bold of the inner group.
  std::string groups(100, '{');
  std::string doc = "{\\rtf1 \\pard " + groups + "\\b " + body + std::string(103, '}') + "\\par x\\par}";
  // Width 76 holds 38 full-width characters: 3000 / 38 is 78 with 36 over, so 78 full lines, one
  // of 36 and the line of x make 80.
  auto lines = Lines(doc, 76);
  ASSERT_EQ(lines.size(), 3000u / 38 + 2);  // 79 lines of 38 characters, the rest, then x
  size_t chars = 0;
  for (const auto& l : lines)
    for (size_t i = 0; i + 1 < l.size(); ++i)
      if (l.compare(i, 2, "\x82\xA0") == 0) ++chars, ++i;
  EXPECT_EQ(chars, 3000u);
  EXPECT_EQ(lines.back().substr(0, 2), "x ");
}

// Four thin borders for the \cellx that follows; a row repeats them before each cell that is to
// have them.
const char* kBox = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";

TEST_F(RtfRead, OneRowTable) {
  std::string doc = std::string("{\\rtf1 \\pard x\\par\\trowd\\trleft0") + kBox +
                    "\\cellx2180 \\pard\\intbl AB\\cell\\row\\pard y\\par}";
  // A boundary lies at its twips / 218: 2180 gives 10, so the pieces stand at 0 to 10, eleven in
  // all. Between the two walls are 18 columns: AB and 8 blanks.
  const std::string pad(19, '_');
  V want = {"x " + pad,
            "[30][24][24][24][24][24][24][24][24][24][34]",
            "[26]AB________[26]",
            "[38][24][24][24][24][24][24][24][24][24][3C]",
            "y " + pad};
  EXPECT_EQ(Lines(doc, 40), want);
  // Narrower pages cut the table at the line width.
  V narrow = Lines(doc, 12);
  ASSERT_EQ(narrow.size(), 5u);
  EXPECT_EQ(narrow[1], "[30][24][24][24][24][34]");
}

TEST_F(RtfRead, TableBordersRowsAndNarrowCells) {
  std::string thin = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
  std::string thick = "\\clbrdrt\\brdrth\\clbrdrl\\brdrth\\clbrdrb\\brdrth\\clbrdrr\\brdrth";
  std::string dot = "\\clbrdrt\\brdrdot\\clbrdrl\\brdrdot\\clbrdrb\\brdrdot\\clbrdrr\\brdrdot";
  struct Case {
    // In the last table 1635 / 218 is 7.5 and the wall stands at 7. The separator therefore closes
    // the upper wall with [58] at 5 and opens the lower one with [50] at 7.
    std::string rows;
    V lines;
  } cases[] = {
      {"\\trowd" + thick + "\\cellx436 \\pard\\intbl\\cell\\row",
       {"[33][25][37]", "[27]_[27]", "[3B][25][3F]"}},
      {"\\trowd" + dot + "\\cellx436 \\pard\\intbl\\cell\\row",
       {"[A3][A1][A4]", "[A2]_[A2]", "[A5][A1][A6]"}},
      // No \trleft: both boundaries are cells, the left edge is 0.
      {"\\trowd" + thin + "\\cellx436" + thin + "\\cellx872 \\pard\\intbl a\\cell b\\cell\\row",
       {"[30][24][50][24][34]", "[26]a [26]b [26]", "[38][24][58][24][3C]"}},
      // A cell narrower than two columns is widened to 436 twips.
      {"\\trowd\\trleft0" + thin + "\\cellx100 \\pard\\intbl\\cell\\row",
       {"[30][24][34]", "[26]_[26]", "[38][24][3C]"}},
      // Two rows of different boundaries: the separator has U, D and P junctions.
      {"\\trowd\\trleft0" + thin + "\\cellx1090" + thin + "\\cellx2180 \\pard\\intbl\\cell\\cell\\row"
       "\\trowd\\trleft0" + thin + "\\cellx1635" + thin + "\\cellx2180 \\pard\\intbl\\cell\\cell\\row",
       {"[30][24][24][24][24][50][24][24][24][24][34]",
        "[26]____[26]____[26]",
        "[40][24][24][24][24][58][24][50][24][24][48]",
        "[26]______[26]__[26]",
        "[38][24][24][24][24][24][24][58][24][24][3C]"}},
  };
  for (const auto& c : cases) {
    std::string doc = "{\\rtf1 \\pard " + c.rows + "\\pard}";
    EXPECT_EQ(Lines(doc, 40), c.lines) << c.rows;
  }
}

TEST_F(RtfRead, CellTextWrapsInsideItsCell) {
  // No \pard stands before \trowd, and the row's definition must still reach the table. 872 and
  // 1744 give walls at 4 and 8, so each cell holds 6 columns: "gh" goes to a second line, and the
  // shorter cell is filled with blanks to the same height.
  std::string doc = std::string("{\\rtf1 \\trowd\\trleft0") + kBox + "\\cellx872" + kBox +
                    "\\cellx1744 \\pard\\intbl abcdefgh\\cell xy\\cell\\row\\pard}";
  V want = {"[30][24][24][24][50][24][24][24][34]",
            "[26]abcdef[26]xy__[26]",
            "[26]gh__[26]___[26]",
            "[38][24][24][24][58][24][24][24][3C]"};
  EXPECT_EQ(Lines(doc, 40), want);
}

}  // namespace
