// RERARID documents to and from MS-DOS text through the dispatcher: exports with each
// option against files written by hand beside the descriptions, imports read back as units.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/osfile_fault.h"
#include "engine/core/jobrun.h"
#include "engine/document/docfile.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/lwtxt.h"
#include "engine/document/tests/doclibtest.h"
#include "platterlib/record/record.h"
#include "testsupport/testsupport.h"

namespace {

using Units = std::vector<uint16_t>;

class LwTxt : public DocLibTest {
 protected:
  void Use(const std::string& stem) { UseLibrary(stem, stem + ".doc"); }
  lwdprm_s Block(const char* name, const std::string& pc) {
    lwdprm_s p = BaseBlock(name, pc);
    p.halfWidth = p.lineFeed = p.ruled = p.decoration = p.halfKanji = 1;
    p.overwrite = 2;
    p.paper = p.orientation = 1;
    p.direction = 2;
    p.charsPerLine = 40;
    p.linesPerPage = 30;
    p.lwFormat = 1;
    return p;
  }
  static std::string Bytes(const std::string& path) {
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  // The units of a document, the line starts included.
  Units Read(const char* name, LwDocEntry* entry = nullptr) {
    return ReadUnits(Block(name, ""), name, entry);
  }
};

TEST_F(LwTxt, ExportsEqualTheFilesWrittenByHand) {
  struct Case {
    const char* doc;
    const char* expect;
    void (*set)(lwdprm_s&);
  };
  const Case cases[] = {
      {"MIX", "mix-default.txt", [](lwdprm_s&) {}},
      {"MIX", "mix-ff.txt", [](lwdprm_s& p) { p.lineFeed = 2; }},
      {"MIX", "mix-ruled.txt", [](lwdprm_s& p) { p.ruled = 2; }},
      {"MIX", "mix-deco.txt", [](lwdprm_s& p) { p.decoration = 2; }},
      {"MIX", "mix-half.txt", [](lwdprm_s& p) { p.halfWidth = 2; }},
      {"MIX", "mix-hkblank.txt", [](lwdprm_s& p) { p.halfKanji = 2; }},
      {"WIDE", "wide.txt", [](lwdprm_s&) {}},
      // The character after the double-width code is kept in both modes: only the code
      // goes, or becomes one blank.
      {"DWID", "dw-default.txt", [](lwdprm_s&) {}},
      {"DWID", "dw-deco.txt", [](lwdprm_s& p) { p.decoration = 2; }},
  };
  Use("text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    const std::string out = dir_.file(c.expect);
    lwdprm_s p = Block(c.doc, out);
    c.set(p);
    EXPECT_EQ(Run(&p, LK_TOTXT), 0);
    EXPECT_EQ(Bytes(out), Bytes(testsupport::SourceDir() + "/engine/document/tests/data/expect/" +
                                c.expect));
  }
}

TEST_F(LwTxt, ExportFailures) {
  Use("text");
  const std::string out = dir_.file("o.txt");
  testsupport::WriteFileBytes(out, "x");
  lwdprm_s p = Block("MIX", out);
  p.overwrite = 1;
  EXPECT_EQ(Run(&p, LK_TOTXT), LW_PCEXISTS);
  // No width: the export would be an empty file for any text.
  p = Block("ZERO", dir_.file("zero.txt"));
  EXPECT_EQ(Run(&p, LK_TOTXT), LW_NOTEXT);
  p = Block("MIX", dir_.file("no/such/folder.txt"));
  EXPECT_EQ(Run(&p, LK_TOTXT), LW_PCCREATE);
  // After a failed Init the converter answers without its released state.
  EXPECT_EQ(LANW_Conv(), LW_KIND);
  EXPECT_EQ(LANW_Term(), 0);
  // The last write, which only the close makes, fails: the export is no success.
  {
    osfile::fault::Scope fail(osfile::kOpWrite, 1);
    p = Block("MIX", out);
    EXPECT_EQ(Run(&p, LK_TOTXT), LW_PCWRITE);
  }
}

TEST_F(LwTxt, ImportsBecomeTheseUnits) {
  constexpr uint16_t LS = 0x6774, LE = 0x673E, PB = 0x6759, HB = 0x6A21;
  auto h = [](char c) { return uint16_t(0x6800 | uint8_t(c)); };
  struct Case {
    const char* what;
    std::string text;
    int chars;
    Units units;
  };
  std::string split(960, 'x');
  for (int i = 78; i < 960; i += 80) split[i] = '\r', split[i + 1] = '\n';
  split += std::string(63, 'y') + "\r\nz\r\n";  // the CR is byte 1023, its LF byte 1024
  std::string bare = split;
  for (size_t i = 0; i + 1 < bare.size(); ++i)
    if (bare[i] == '\r' && bare[i + 1] == '\n') bare.erase(i + 1, 1);
  const Case cases[] = {
      {"CR LF", "ab\r\nc\r\n", 40, {LS, h('a'), h('b'), LE, LS, h('c'), HB, LE, LS}},
      {"bare CR", "ab\rc\r", 40, {LS, h('a'), h('b'), LE, LS, h('c'), HB, LE, LS}},
      {"tab at position 3", "abc\tz\r\n", 40,
       {LS, h('a'), h('b'), h('c'), HB, HB, HB, HB, HB, h('z'), LE, LS}},
      {"form feed alone", "a\r\n\f\r\nb", 40, {LS, h('a'), HB, LE, LS, PB, LS, LE, LS, h('b'), HB, LS}},
      {"0x1A ends the text", "a\r\n\x1A" "b\r\n", 40, {LS, h('a'), HB, LE, LS}},
      {"longer than the width", "abcdefghijkl\r\n", 5,
       {LS, h('a'), h('b'), h('c'), h('d'), h('e'), h('f'), h('g'), h('h'), h('i'), h('j'), LS,
        h('k'), h('l'), LE, LS}},
      {"exactly the width", "abcdefghij\r\nk\r\n", 5,
       {LS, h('a'), h('b'), h('c'), h('d'), h('e'), h('f'), h('g'), h('h'), h('i'), h('j'), LS,
        h('k'), HB, LE, LS}},
      {"katakana before kanji", "\xB6\x8A\xBF\r\n", 40, {LS, 0x6936, HB, 0x7341, LE, LS}},
      {"backquote", "`\r\n", 40, {LS, HB, HB, LE, LS}},
  };
  Use("empty");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use("empty");
    const std::string in = dir_.file("in.txt");
    testsupport::WriteFileBytes(in, c.text);
    lwdprm_s p = Block("TXT", in);
    p.charsPerLine = int8_t(c.chars);
    EXPECT_EQ(Run(&p, LK_FROMTXT), 0);
    EXPECT_EQ(Read("TXT"), c.units);
  }
  // A CR LF split across the reader's blocks reads as the same lines as bare CRs.
  Units a, b;
  for (const std::string* t : {&split, &bare}) {
    Use("empty");
    const std::string in = dir_.file("in.txt");
    testsupport::WriteFileBytes(in, *t);
    lwdprm_s p = Block("TXT", in);
    EXPECT_EQ(Run(&p, LK_FROMTXT), 0);
    (t == &split ? a : b) = Read("TXT");
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), 12u * 80 + 66 + 4 + 1);
}

TEST_F(LwTxt, ImportNamesEntryAndReplacement) {
  Use("lib");
  const std::string in = dir_.file("memo.txt");
  testsupport::WriteFileBytes(in, "a\r\n");
  // No name: the media name, "0000" and the first free slot + 1.
  lwdprm_s p = Block("", in);
  std::memset(p.docName, 0, 10);
  p.paper = 5;
  p.orientation = 2;
  p.direction = 1;
  p.charsPerLine = 33;
  p.linesPerPage = 20;
  p.topMargin = 4;
  p.leftMargin = 6;
  EXPECT_EQ(Run(&p, LK_FROMTXT), 0);
  LwDocEntry e;
  EXPECT_EQ(Read("TEST000002", &e).size(), 5u);
  EXPECT_EQ(std::string(e.title, 10), "ｍｅｍｏ．");
  EXPECT_EQ(+e.paper, 4);
  EXPECT_EQ(+e.landscape, 1);
  EXPECT_EQ(+e.vertical, 1);
  EXPECT_EQ(+e.chars, 66);
  EXPECT_EQ(+e.lines, 40);
  EXPECT_EQ(+e.topLines, 4);
  EXPECT_EQ(+e.leftChars, 6);
  // The given name exists: asked, or replaced.
  p = Block("first", in);
  p.overwrite = 1;
  EXPECT_EQ(Run(&p, LK_FROMTXT), LW_DOCEXISTS);
  p.overwrite = 2;
  testsupport::WriteFileBytes(in, "zz\r\n");
  EXPECT_EQ(Run(&p, LK_FROMTXT), 0);
  EXPECT_EQ(Read("FIRST").size(), 5u);
  p = Block("NEW", dir_.file("none.txt"));
  EXPECT_EQ(Run(&p, LK_FROMTXT), LW_PCOPEN);
  // No characters per line: refused, as no byte of a line would ever be taken.
  p = Block("NEW", in);
  p.charsPerLine = 0;
  EXPECT_EQ(Run(&p, LK_FROMTXT), LW_NOTEXT);
}

// A text file that cannot be read to its end (its first or second page failing): the
// import ends with the PC read error (message 27, "cannot be read") after the lines before
// the failure, which Term still finishes as the document; its units are those of an import
// of just those lines. The line the failure cuts is not taken.
class ReadFail : public LwTxt {};

TEST_F(ReadFail, DocumentTextImportOfAFileThatFailsPartWayReportsTheReadError) {
  std::string text;
  char b[32];
  for (int i = 0; text.size() < 70000; ++i) {
    std::snprintf(b, sizeof b, "line %06d of the text\r\n", i);
    text += b;
  }
  const size_t len = text.find('\n') + 1, page = 65536;
  const size_t whole = page - page % len;  // the lines within the first page
  const std::string in = dir_.file("in.txt"), part = dir_.file("part.txt");
  // An import, the reads of its Conv counted (the n-th of them failing once).
  auto import = [&](const std::string& pc, uint32_t failAt, int16_t* conv, uint32_t* reads) {
    Use("empty");
    lwdprm_s p = Block("TXT", pc);
    EXPECT_EQ(LANW_Init(&p, LK_FROMTXT), 0);
    int16_t c;
    {
      osfile::fault::Scope fault(osfile::kOpRead, failAt, osfile::kErrGenFailure, false);
      while ((c = LANW_Conv()) == 1) {
      }
      *reads = osfile::fault::Seen();
    }
    *conv = c;
    EXPECT_EQ(LANW_Term(), 0);
    return Read("TXT");
  };
  testsupport::WriteFileBytes(in, text);
  int16_t c;
  uint32_t reads;
  const Units all = import(in, 0, &c, &reads);
  EXPECT_EQ(c, LW_END);
  // Conv reads the text's two pages and, between them, sectors of the library. Each of its
  // reads failed in turn: the two of the text give the read error, first with no line,
  // then with the lines of the first page.
  ASSERT_GE(reads, 2u);
  testsupport::WriteFileBytes(part, "");
  int16_t pc;
  uint32_t partReads;
  std::vector<Units> want = {import(part, 0, &pc, &partReads)};
  testsupport::WriteFileBytes(part, text.substr(0, whole));
  want.push_back(import(part, 0, &pc, &partReads));
  EXPECT_EQ(pc, LW_END);
  size_t failedText = 0;
  for (uint32_t failAt = 1; failAt <= reads; ++failAt) {
    SCOPED_TRACE(failAt);
    uint32_t n;
    const Units got = import(in, failAt, &c, &n);
    if (c != LW_PCREAD) continue;  // a read of the library
    ASSERT_LT(failedText, want.size());
    EXPECT_EQ(got, want[failedText]);
    EXPECT_LT(got.size(), all.size());
    ++failedText;
  }
  EXPECT_EQ(failedText, 2u);
  // The line reader itself: the failure again on the next call, not the end.
  CBufFile* h = nullptr;
  ASSERT_EQ(DocFileOpenRead(&h, in.c_str()), 0);
  DocLineReset();
  std::vector<char> line(100);
  {
    osfile::fault::Scope fault(osfile::kOpRead, 2, osfile::kErrGenFailure, false);
    int lines = 0;
    int32_t n;
    while ((n = DocLineRead(&h, line.data(), 80)) > 0) ++lines;
    EXPECT_EQ(n, DOC_LINE_READ_ERROR);
    EXPECT_EQ(lines, int(whole / len));
  }
  EXPECT_EQ(DocLineRead(&h, line.data(), 80), DOC_LINE_READ_ERROR);
  DocLineReset();
  EXPECT_EQ(DocFileClose(&h), 0);
}

TEST_F(LwTxt, RoundTripKeepsPlainText) {
  // Text without tabs, trailing blanks, odd half-width runs before full-width characters,
  // backquotes or tildes comes back as it was.
  const std::string text =
      "漢字かな交じりの文章です。\r\nABCD efgh 1234\r\n\r\n半角ｶﾀｶﾅ.\r\n最後の行\r\n";
  Use("empty");
  const std::string in = dir_.file("in.txt"), out = dir_.file("out.txt");
  testsupport::WriteFileBytes(in, text);
  lwdprm_s p = Block("BACK", in);
  EXPECT_EQ(Run(&p, LK_FROMTXT), 0);
  p = Block("BACK", out);
  EXPECT_EQ(Run(&p, LK_TOTXT), 0);
  EXPECT_EQ(Bytes(out), text);
}

TEST_F(LwTxt, EmptyLinesSurviveEveryExport) {
  // GAPS holds empty lines both ways: a line of only its line start, and a line end alone;
  // its last line is empty too. Every export keeps them, and each import brings them back
  // (as line ends) so that the text export of the copy is the text export of the original.
  const std::string golden = Bytes(testsupport::SourceDir() +
                                   "/engine/document/tests/data/expect/gaps.txt");
  Use("gaps");
  const std::string txt = dir_.file("gaps.txt");
  lwdprm_s p = Block("GAPS", txt);
  ASSERT_EQ(Run(&p, LK_TOTXT), 0);
  EXPECT_EQ(Bytes(txt), golden);
  p = Block("GAPS", dir_.file("set.txt"));
  p.ichiVersion = 1;
  ASSERT_EQ(Run(&p, LK_TOJXW), 0);
  EXPECT_EQ(Bytes(dir_.file("set.JXW")), "a\r\n\r\nb\r\n\r\n\r\nc\r\n\r\n\x1a");
  struct Kind {
    int16_t to, from;
    const char* file;  // as the export names it
  };
  const Kind kinds[] = {{LK_TOTXT, LK_FROMTXT, "k.txt"}, {LK_TOJXW, LK_FROMJXW, "k.JXW"},
                        {LK_TOJBW, LK_FROMJBW, "k.JBW"}, {LK_TOJAW, LK_FROMJAW, "k.JAW"},
                        {LK_TOJSW, LK_FROMJSW, "k.JSW"}, {LK_TORTF, LK_FROMMSW, "k.rtf"}};
  int n = 0;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.file);
    const std::string out = dir_.file(k.file);
    p = Block("GAPS", out);
    p.ichiVersion = 1;
    ASSERT_EQ(Run(&p, k.to), 0);
    const std::string copy = "BACK" + std::to_string(n++);
    p = Block(copy.c_str(), out);
    p.ichiVersion = 1;
    ASSERT_EQ(Run(&p, k.from), 0);
    const std::string back = dir_.file(copy + ".txt");
    p = Block(copy.c_str(), back);
    ASSERT_EQ(Run(&p, LK_TOTXT), 0);
    EXPECT_EQ(Bytes(back), golden);
  }
}

// A run that ends half-way (a caller that fails between a converter's Conv calls and never
// makes its Term call) leaves nothing to the next run: the library, the files and the
// converter's state end with it (the sanitizer build finds any of them left), and the next run's export gives the bytes a fresh
// process's export gives; a document it was importing was never entered, so the next run
// imports it under the same name and reads it back whole.
TEST_F(LwTxt, RunsEndedHalfWayLeaveTheNextRunFresh) {
  sysclock::LocalTime t{2026, 12, 17, 9, 5, 0, 4};
  sysclock::SetFixedTime(&t);
  const std::string golden = Bytes(testsupport::SourceDir() +
                                   "/engine/document/tests/data/expect/gaps.txt");
  Use("gaps");
  struct Kind {
    int16_t to, from;
    const char* ext;
  };
  const Kind kinds[] = {{LK_TOTXT, LK_FROMTXT, "txt"}, {LK_TOJXW, LK_FROMJXW, "JXW"},
                        {LK_TOJBW, LK_FROMJBW, "JBW"}, {LK_TOJAW, LK_FROMJAW, "JAW"},
                        {LK_TOJSW, LK_FROMJSW, "JSW"}, {LK_TORTF, LK_FROMMSW, "rtf"}};
  int n = 0;
  auto inRun = [](const std::function<void()>& work) {
    xfm::JobRun run;
    xfm::JobRun::Scope in(run);
    work();
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.ext);
    const std::string fresh = dir_.file(std::string("fresh.") + k.ext);
    // The next run writes the file the half run was writing: it finds it closed (files are
    // opened without sharing on Windows).
    const std::string half = dir_.file(std::string("half.") + k.ext), again = half;
    lwdprm_s p = Block("GAPS", fresh);
    p.ichiVersion = 1;
    inRun([&] { ASSERT_EQ(Run(&p, k.to), 0); });
    p = Block("GAPS", half);
    p.ichiVersion = 1;
    inRun([&] {
      ASSERT_EQ(LANW_Init(&p, k.to), 0);
      ASSERT_EQ(LANW_Conv(), 1);
    });
    p = Block("GAPS", again);
    p.ichiVersion = 1;
    inRun([&] { ASSERT_EQ(Run(&p, k.to), 0); });
    EXPECT_EQ(Bytes(again), Bytes(fresh));

    const std::string name = "HALF" + std::to_string(n++);
    p = Block(name.c_str(), fresh);
    p.ichiVersion = 1;
    inRun([&] {
      ASSERT_EQ(LANW_Init(&p, k.from), 0);
      ASSERT_GE(LANW_Conv(), 0);
    });
    inRun([&] {
      lwdprm_s q = p;
      ASSERT_EQ(Run(&q, k.from), 0);
      const std::string back = dir_.file(name + ".txt");
      q = Block(name.c_str(), back);
      ASSERT_EQ(Run(&q, LK_TOTXT), 0);
      EXPECT_EQ(Bytes(back), golden);
    });
  }
  sysclock::SetFixedTime(nullptr);
}

TEST(DocFile, ZenToHanAndExtensions) {
  struct Z {
    uint16_t l, t, hl, ht;
  };
  const Z cases[] = {{0x83, 0x4B, 0xB6, 0xDE}, {0x82, 0xCF, 0xCA, 0xDF}, {0x82, 0x60, 0x41, 0},
                     {0x82, 0x4F, 0x30, 0},    {0x82, 0x81, 0x61, 0},    {0x83, 0x94, 0xB3, 0xDE},
                     {0x83, 0x8E, 0x20, 0},    {0x81, 0x41, 0xA4, 0},    {0x81, 0x4E, 0x20, 0},
                     {0x83, 0x93, 0xDD, 0},    {0x83, 0x64, 0xC2, 0xDE}, {0x83, 0x62, 0xAF, 0},
                     // ○ ● and the arrows have no safe half-width byte: kept
                     {0x81, 0x9B, 0x81, 0x9B}, {0x81, 0xA8, 0x81, 0xA8}, {0x88, 0x9F, 0x88, 0x9F}};
  for (const Z& z : cases) {
    uint16_t l = z.l, t = z.t;
    DocZenToHan(&l, &t);
    EXPECT_EQ(l, z.hl) << std::hex << z.l << z.t;
    EXPECT_EQ(t, z.ht) << std::hex << z.l << z.t;
  }
  EXPECT_EQ(DocExtIs("C:\\A.B\\DOC.jbw", "JBW"), 0);
  EXPECT_EQ(DocExtIs("C:\\A.B\\DOC", "JBW"), -1);
  EXPECT_EQ(DocExtIs("DOC.JXW", "JBW"), 1);
  // A trail byte 0x5C is no folder separator.
  EXPECT_EQ(DocExtIs("X.jbw\x83\x5C", "JBW"), 0);
}

}  // namespace
