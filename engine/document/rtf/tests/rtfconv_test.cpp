// The RTF converters through the dispatcher over libraries in PC files: a document of
// kanji and decorations and a ruled-line table exported, Word-style RTF imported and read
// back as text, and the failures each reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/osfile_fault.h"
#include "engine/document/lanw.h"
#include "engine/document/rtf/lwrtf.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"
#include "testsupport/driverhosts.h"
#include "testsupport/testsupport.h"

namespace {

// Runs whole conversions through LANW_Init, LANW_Conv and LANW_Term against throwaway copies of
// fixture libraries, then checks the RTF, the directory entry or the exported text. Library makes
// the copy, Block fills the parameter block with defaults a test may alter, and Run drives the
// calls and gathers their results. Imports are checked by reading the stored document back,
// through LwDocReadDir and a second conversion to text. The driver host, the platter state and the
// clock are process-wide, so SetUp and TearDown set and undo them around each test.
class RtfConv : public ::testing::Test {
 protected:
  void SetUp() override {
    // The linked-in driver entry points: no driver libraries and no boxes about them.
    rawfddio::SetHost(&host_);
    platter::ResetAll();
    ibm_drvmod_set(1, 0, 0);
    // The export test expects this moment in the creation time: 2026, 12, 17, 9, 5 come out as
    // \yr2026 \mo12 \dy17 \hr9 \min5.
    sysclock::LocalTime t{2026, 12, 17, 9, 5, 0, 4};
    sysclock::SetFixedTime(&t);
  }
  void TearDown() override {
    sysclock::SetFixedTime(nullptr);
    // Reset comes before the host is detached, the reverse of SetUp. The host is a member of the
    // fixture, so its pointer must be withdrawn before the fixture is destroyed.
    platter::ResetAll();
    rawfddio::SetHost(nullptr);
  }
  // Works on a copy in the temporary directory because imports write into the library; the fixture
  // stays unchanged for the other tests. The size check expects 962 * 1024 = 985088 bytes.
  std::string Library(const std::string& stem) {
    std::string path = dir_.file(stem + ".doc");
    auto bytes = testsupport::ReadFileBytes(testsupport::BinaryDir() + "/rtf-fixtures/" + stem + ".doc");
    EXPECT_EQ(bytes.size(), size_t(962 * 1024));
    EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
    return path;
  }
  // The name field is 10 bytes padded with blanks and has no terminator, so doc must not exceed 10
  // characters. An empty doc leaves the name all blank, as the import tests use it.
  lwdprm_s Block(const std::string& lib, const char* doc, const std::string& pc) {
    lwdprm_s b;
    std::memset(&b, 0, sizeof b);
    b.drive = '*';
    std::snprintf(b.libPath, sizeof b.libPath, "%s", lib.c_str());
    std::memset(b.docName, ' ', 10);
    std::memcpy(b.docName, doc, std::strlen(doc));
    std::snprintf(b.pcFile, sizeof b.pcFile, "%s", pc.c_str());
    b.overwrite = 2;
    b.halfKanji = 1;
    b.lwFormat = 1;
    b.ruled = 1;
    b.decoration = 1;
    b.halfWidth = 1;
    b.lineFeed = 1;
    return b;
  }
  // Init, Conv until it stops, Term: the three results.
  std::vector<int16_t> Run(lwdprm_s& b, int16_t kind) {
    int16_t i = LANW_Init(&b, kind);
    // A refused Init gives a vector of one value, and neither Conv nor Term is called. An expected
    // {-6} therefore also states that the failure came from Init.
    if (i != 0) return {i};
    int16_t c;
    int guard = 0;
    // A result of 1 means there is more to convert. The guard ends a conversion that never
    // finishes: c is then still 1, and the comparison with {0, 2, 0} fails instead of the test
    // hanging.
    do c = LANW_Conv();
    while (c == 1 && ++guard < 100000);
    return {i, c, LANW_Term()};
  }
  std::string File(const std::string& path) {
    auto b = testsupport::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  rawfddio::LinkedHost host_;
  testsupport::TempDir dir_;
};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  // The search resumes one byte after each hit, so overlapping matches would count too.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_F(RtfConv, ExportsKanjiDecorationsAndPages) {
  std::string lib = Library("export"), out = dir_.file("kanji.rtf");
  lwdprm_s b = Block(lib, "KANJI", out);
  ASSERT_EQ(Run(b, LK_TORTF), (std::vector<int16_t>{0, 2, 0}));
  EXPECT_EQ(LANW_Count(), 7);
  std::string rtf = File(out);
  const char* parts[] = {
      "{\\title \\'8a\\'bf\\'8e\\'9a\\'82\\'cc\\'95\\'b6\\'8f\\'91}",
      "{\\creatim\\yr2026 \\mo12 \\dy17 \\hr9 \\min5 }\\version1 ",
      "\\paperw11905\\paperh16837 \\margl1417\\margr1417 \\margt1133\\margb1133 ",
      "{\\f0\\cgird \\'8a\\'bf\\'8e\\'9a\\'82\\'a9\\'82\\'c8\\'83\\'4a\\'83\\'69ABC \xB6\xC5}\\par \r\n",
      "{\\b \\'91\\'be\\b0 }\\'8e\\'9a{\\i \\'8e\\'ce\\i0 }\\'91\\'cc{\\ul \\'89\\'ba\\ul0 }\\'90\\'fc"
      "{\\strike \\'8e\\'e6\\strike0 }\\'8f\\'c1{\\dn \\'89\\'ba\\nosupersub}\\'95\\'74{\\fs42 \\'94\\'7b}",
      "{\\i \\b \\'91\\'be\\i0 \\b0 }\\'8e\\'ce{\\ul \\b \\'8f\\'64\\ul0 \\b0 }\\'82\\'cb\\{",
      "\\'82\\'ed\\'82\\'e8 }\\par \\page \r\n",  // the line-end blank keeps the break
      "{\\f0\\cgird }\\par \r\n",
  };
  for (const char* p : parts) EXPECT_NE(rtf.find(p), std::string::npos) << p;
  EXPECT_EQ(Count(rtf, "\\page "), 1u);
  EXPECT_EQ(Count(rtf, "\\sl-"), 8u);  // the first paragraph and seven lines
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
}

TEST_F(RtfConv, RuledLinesAsRowsOrAsParagraphs) {
  std::string lib = Library("export");
  // The same document in both modes: 1 gives five table rows and no 86 A2 ruled-line characters, 2
  // gives no rows and twelve of those characters. The cell text must survive in either.
  for (uint8_t ruled : {1, 2}) {
    std::string out = dir_.file("table" + std::to_string(ruled) + ".rtf");
    lwdprm_s b = Block(lib, "TABLE", out);
    b.ruled = ruled;
    ASSERT_EQ(Run(b, LK_TORTF), (std::vector<int16_t>{0, 2, 0}));
    std::string rtf = File(out);
    EXPECT_EQ(Count(rtf, "\\trowd"), ruled == 1 ? 5u : 0u);
    EXPECT_EQ(Count(rtf, "\\'86\\'a2"), ruled == 1 ? 0u : 12u);
    EXPECT_NE(rtf.find("\\'8d\\'80\\'96\\'da"), std::string::npos);  // the cell text
  }
}

TEST_F(RtfConv, ExportFailures) {
  std::string lib = Library("export");
  // A document of width 0 is refused rather than written empty.
  lwdprm_s zero = Block(lib, "ZERO", dir_.file("zero.rtf"));
  EXPECT_EQ(Run(zero, LK_TORTF), (std::vector<int16_t>{-6}));
  lwdprm_s none = Block(lib, "NONE", dir_.file("none.rtf"));
  EXPECT_EQ(Run(none, LK_TORTF), (std::vector<int16_t>{-3}));
  // An existing file with the ask mode, then a close that fails.
  std::string out = dir_.file("close.rtf");
  ASSERT_TRUE(testsupport::WriteFileBytes(out, std::string("x")));
  lwdprm_s b = Block(lib, "PA5", out);
  b.overwrite = 1;
  EXPECT_EQ(Run(b, LK_TORTF), (std::vector<int16_t>{-5}));
  b.overwrite = 2;
  // The steps are called by hand instead of through Run, so that the fault can be set after the
  // last Conv and meet only Term.
  ASSERT_EQ(LANW_Init(&b, LK_TORTF), 0);
  EXPECT_EQ(LANW_Conv(), 1);
  EXPECT_EQ(LANW_Conv(), 2);
  {
    osfile::fault::Scope full(osfile::kOpWrite | osfile::kOpClose, 1);
    EXPECT_EQ(LANW_Term(), -10);
  }
}

const char kWordRtf[] =
    "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 "
    "\\'96\\'be\\'92\\'a9;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}\r\n"
    "{\\*\\generator Word;}{\\info{\\title \\'8e\\'8e\\'8c\\'b1}{\\author x}}"
    "\\paperw11906\\paperh16838\\margl1701\\margr1701\\margt1985\\margb1701 \\sectd\r\n"
    "\\pard\\plain \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\par\r\n"
    "{\\b \\'91\\'be\\'8e\\'9a}\\par\r\n"
    "\\uc1\\u12354?\\uc2\\u12356\\'82\\'a2\\par\r\n"
    "{\\pict\\wmetafile8 0102ff}{\\object\\objemb{\\*\\objdata 01}{\\result x}}"
    "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt \\'83\\'8a\\'83\\'93\\'83\\'4e}}\\par\r\n"
    "\\trowd\\trgaph108\\trleft0\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs"
    "\\cellx2180\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4360 "
    "\\pard\\intbl \\'95\\'5c\\cell AB\\cell\\row\r\n"
    "\\pard \\'8f\\'49\\par}\r\n";

TEST_F(RtfConv, ImportsWordRtfAndReadsItBack) {
  std::string lib = Library("empty"), rtf = dir_.file("word.rtf"), txt = dir_.file("word.txt");
  ASSERT_TRUE(testsupport::WriteFileBytes(rtf, std::string(kWordRtf)));
  lwdprm_s in = Block(lib, "WORD", rtf);
  ASSERT_EQ(Run(in, LK_FROMMSW), (std::vector<int16_t>{0, 2, 0}));
  LwDocDirectory dir;
  lwdprm_s b = Block(lib, "WORD", txt);
  ASSERT_EQ(LwDocReadDir(&b, &dir), 0);
  ASSERT_EQ(int(dir.inUse), 1);
  const LwDocEntry& e = dir.ent[0];
  EXPECT_EQ(std::string(e.title, 4), "\x8e\x8e\x8c\xb1");
  const int fields[] = {e.paper, e.chars, e.lines, e.landscape, e.vertical};
  // A4, 38 characters and 29 lines (read back doubled), portrait, horizontal writing.
  EXPECT_EQ(std::vector<int>(fields, fields + 5), (std::vector<int>{0, 76, 58, 0, 0}));
  b.ruled = 2;  // ruled-line pieces as characters
  ASSERT_EQ(Run(b, LK_TOTXT), (std::vector<int16_t>{0, 2, 0}));
  std::string text = File(txt);
  std::vector<std::string> lines;
  // Splits at CR LF. A last piece without one is still kept: for "a\r\nb" the second end is the
  // size 4, at becomes 6 and the loop stops. A closing CR LF adds no empty line.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // Stops the test here if lines are lacking, since the checks below index up to lines[7].
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "\x93\xfa\x96\x7b\x8c\xea");
  EXPECT_EQ(lines[1], "\x91\xbe\x8e\x9a");
  EXPECT_EQ(lines[2], "\x82\xa0\x82\xa2");
  EXPECT_EQ(lines[3], "\x83\x8a\x83\x93\x83\x4e");
  // The table: top, text, bottom.
  EXPECT_EQ(lines[4].substr(0, 2), "\x86\xae");
  EXPECT_NE(lines[5].find("\x95\x5c"), std::string::npos);
  EXPECT_NE(lines[5].find("AB"), std::string::npos);
  EXPECT_EQ(lines[6].substr(0, 2), "\x86\xb6");
  EXPECT_EQ(lines[7], "\x8f\x49");
  // The entry's 76 is a width in bytes, 38 characters of two bytes each, and no line read back may
  // exceed it, table lines included.
  for (const auto& l : lines) EXPECT_LE(l.size(), 76u) << l;
}

TEST_F(RtfConv, ImportFailuresAndEdges) {
  std::string lib = Library("empty");
  struct Case {
    const char* name;
    std::string rtf;
    std::vector<int16_t> result;
  } cases[] = {
      {"notrtf.rtf", "PK\x03\x04 not rtf", {-35}},
      {"nohead.rtf", "{\\rtf1{\\info{\\title x}}}", {-23}},
      {"empty.rtf", "{\\rtf1 \\pard}", {0, 2, 0}},
      {"plain.rtf", "{\\rtf1 \\vertdoc\\pard x\\par}", {0, 2, 0}},
  };
  // The cases share one library and run in order: the refused files must leave no entry, so the
  // two accepted ones become entries 0 and 1.
  for (auto& c : cases) {
    std::string path = dir_.file(c.name);
    ASSERT_TRUE(testsupport::WriteFileBytes(path, c.rtf));
    lwdprm_s b = Block(lib, "", path);
    EXPECT_EQ(Run(b, LK_FROMMSW), c.result) << c.name;
  }
  lwdprm_s missing = Block(lib, "", dir_.file("missing.rtf"));
  EXPECT_EQ(Run(missing, LK_FROMMSW), (std::vector<int16_t>{-15}));
  // The document without a title took its file name; \vertdoc gave vertical writing.
  LwDocDirectory dir;
  lwdprm_s b = Block(lib, "", "");
  ASSERT_EQ(LwDocReadDir(&b, &dir), 0);
  ASSERT_EQ(int(dir.inUse), 2);
  const LwDocEntry& e = dir.ent[1];
  // The nine characters of plain.rtf in their two-byte forms, hence 18 bytes.
  EXPECT_EQ(std::string(e.title, 18), "\x82\x90\x82\x8c\x82\x81\x82\x89\x82\x8e\x81\x44\x82\x92\x82\x94\x82\x86");
  EXPECT_EQ(int(e.vertical), 1);
  // A name that exists, asked about.
  std::string path = dir_.file("again.rtf");
  ASSERT_TRUE(testsupport::WriteFileBytes(path, std::string("{\\rtf1 \\pard y\\par}")));
  lwdprm_s again = Block(lib, "", path);
  // Takes the name stored for the earlier import, which makes this a clash; with overwrite 1, Init
  // answers -12 instead of replacing the document.
  std::memcpy(again.docName, e.name, 10);
  again.overwrite = 1;
  EXPECT_EQ(Run(again, LK_FROMMSW), (std::vector<int16_t>{-12}));
}

TEST_F(RtfConv, EntryFollowsThePage) {
  struct Case {
    const char* head;
    std::vector<int> entry;  // paper, chars x 2, lines x 2, landscape
  } cases[] = {
      {"\\paperw11906\\paperh16838\\margl1701\\margt1985", {0, 76, 58, 0}},
      {"\\paperw16838\\paperh11906\\margl1134\\margt1134", {0, 134, 42, 1}},
      // A3 becomes B4; the margins cut by the excess count as none.
      {"\\paperw23811\\paperh16838\\margl1134\\margt1134", {3, 178, 60, 1}},
      {"\\paperw10318\\paperh14570\\margl1000\\margt1000", {4, 76, 54, 0}},
      // Margins wider than the page leave one character and one line.
      {"\\paperw5000\\paperh7000\\margl90000\\margt90000", {1, 2, 2, 0}},
  };
  std::string lib = Library("empty");
  int16_t n = 0;
  for (const auto& c : cases) {
    std::string path = dir_.file("page" + std::to_string(n) + ".rtf");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, std::string("{\\rtf1 ") + c.head + "\\pard x\\par}"));
    lwdprm_s b = Block(lib, "", path);
    // A failure must end the test, because each case is expected to add exactly one entry and a
    // missing one would shift the index of those after it.
    ASSERT_EQ(Run(b, LK_FROMMSW), (std::vector<int16_t>{0, 2, 0})) << c.head;
    LwDocDirectory dir;
    ASSERT_EQ(LwDocReadDir(&b, &dir), 0);
    // n numbers the file and also picks the entry, so it advances only here, after both uses.
    const LwDocEntry& e = dir.ent[n++];
    const int got[] = {e.paper, e.chars, e.lines, e.landscape};
    EXPECT_EQ(std::vector<int>(got, got + 4), c.entry) << c.head;
  }
}

}  // namespace
