// RERARID documents to Ichitaro Ver3 sets: the three files against files written by hand
// from the format's tables, the paper of each size, and the tables held to each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "engine/document/ichitaro/jxw.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "engine/document/tests/doclibtest.h"
#include "platterlib/record/record.h"
#include "testsupport/testsupport.h"

namespace {

class Jxw : public DocLibTest {
 protected:
  void SetUp() override {
    DocLibTest::SetUp();
    UseLibrary("jxw", "jxw.doc");
  }
  int16_t Export(const char* name, const std::string& pc) {
    lwdprm_s p = BaseBlock(name, pc);
    p.ichiVersion = 1;
    p.halfKanji = 1;
    p.overwrite = 2;
    return Run(&p, LK_TOJXW);
  }
  static std::vector<uint8_t> Expect(const char* f) {
    return testsupport::ReadFileBytes(testsupport::SourceDir() +
                                      "/engine/document/tests/data/expect/" + f);
  }
};

TEST_F(Jxw, SetsEqualTheFilesWrittenByHand) {
  ASSERT_EQ(Export("PLAIN", dir_.file("plain.txt")), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("plain.JXW")), Expect("plain.jxw"));
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("plain.ATR")), Expect("plain.atr"));
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("plain.CTL")), Expect("plain.ctl"));
  ASSERT_EQ(Export("LAND", dir_.file("land")), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("land.CTL")), Expect("land.ctl"));
  // The runs cover every text byte before the end mark.
  std::vector<uint8_t> atr = testsupport::ReadFileBytes(dir_.file("land.ATR"));
  size_t covered = 0;
  for (size_t i = 4; i < atr.size(); i += 5) covered += atr[i];
  EXPECT_EQ(covered + 1, testsupport::ReadFileBytes(dir_.file("land.JXW")).size());
}

TEST_F(Jxw, FailedLastWriteLeavesNoControlFile) {
  {
    osfile::fault::Scope fail(osfile::kOpWrite, 1);
    EXPECT_EQ(Export("PLAIN", dir_.file("w.txt")), LW_PCWRITE);
  }
  EXPECT_TRUE(testsupport::ReadFileBytes(dir_.file("w.CTL")).empty());
}

TEST(JxwCtl, EachPaperKeepsItsSize) {
  struct Case {
    int16_t paper, landscape;
    uint16_t code, width, height;
  };
  const Case cases[] = {{0, 0, 0, 2100, 2970}, {1, 0, 6, 1480, 2100}, {2, 0, 6, 1050, 1480},
                        {3, 1, 2, 3640, 2570}, {4, 1, 1, 2570, 1820}, {5, 1, 3, 4200, 2970}};
  for (const Case& c : cases) {
    LwDocEntry e{};
    e.paper = c.paper;
    e.landscape = c.landscape;
    JxwCtl ctl;
    JxwCtlInit(&ctl);
    JxwCtlFromEntry(e, &ctl);
    EXPECT_EQ(ctl.paper, c.code) << c.paper;
    EXPECT_EQ(ctl.width, c.width) << c.paper;
    EXPECT_EQ(ctl.height, c.height) << c.paper;
  }
}

TEST(JxwTables, RuledPiecesAgreeWithTheirCharacters) {
  // A piece drawn as the vertical bar has arms only up and down, the horizontal bar only
  // left and right; every other piece has three or four arms, never one alone.
  for (int i = 0; i < 76 + 27; ++i) {
    uint8_t sj[2];
    const uint16_t code = uint16_t(i < 76 ? 0x24 + i : 0xA1 + (i - 76));
    LwdKeisenCode(sj, code);
    const uint32_t v = i < 76 ? JxwTableA(i) : JxwTableB(i - 76);
    const bool lr = (v >> 16) != 0, ud = (v & 0xFFFF) != 0;
    const uint16_t ch = uint16_t(sj[0] << 8 | sj[1]);
    if (ch == 0x86A2) EXPECT_TRUE(lr && !ud) << std::hex << code;
    if (ch == 0x86A4) EXPECT_TRUE(ud && !lr) << std::hex << code;
    for (int k = 0; k < i; ++k) {
      if (k < 76 && i < 76) {
        // Table A holds every combination once, its double and thick lines in pairs.
        if (code != 0x2C && code != 0x2D && code != 0x2E && code != 0x2F)
          EXPECT_NE(JxwTableA(k), v) << std::hex << code << " " << (0x24 + k);
      }
    }
  }
}

}  // namespace

namespace {

class JxwBack : public Jxw {
 protected:
  int16_t Import(const char* name, const std::string& pc, lwdprm_s* out = nullptr) {
    lwdprm_s p = BaseBlock(name, pc);
    p.overwrite = 2;
    if (out) *out = p;
    return Run(&p, LK_FROMJXW);
  }
  std::vector<uint16_t> Units(const char* name, LwDocEntry* entry) {
    return ReadUnits(BaseBlock("", ""), name, entry);
  }
};

TEST_F(JxwBack, RoundTripKeepsTextDecorationsRuledPiecesAndPaper) {
  ASSERT_EQ(Export("PLAIN", dir_.file("plain.txt")), 0);
  ASSERT_EQ(Import("BACK", dir_.file("plain.JXW")), 0);
  LwDocEntry e;
  std::vector<uint16_t> u = Units("BACK", &e);
  // 下 with its underline, 線, 網 with 0xD5 (not 0xD6), the double-size 倍 and the break.
  EXPECT_GE(Find(u, {0x6774, 0x6771, 0x713C, 0x817E, 0x67D5, 0x8D56, 0x673E}), 0);
  EXPECT_GE(Find(u, {0x6748, 0x885C, 0x6759}), 0);
  // The thin and thick JIS pieces come back as they were; the native double line as the
  // JIS piece of the same arms.
  EXPECT_GE(Find(u, {0x6B24, 0x6B25, 0x6B28}), 0);
  EXPECT_EQ(e.chars, 80);
  EXPECT_EQ(e.paper, 0);
  ASSERT_EQ(Export("LAND", dir_.file("land")), 0);
  ASSERT_EQ(Import("BACK2", dir_.file("land.jxw")), 0);
  u = Units("BACK2", &e);
  EXPECT_GE(Find(u, {0x6774, 0x6861, 0x6862, 0x673E}), 0);
  EXPECT_EQ(e.paper, 4);
  EXPECT_EQ(e.landscape, 1);
  EXPECT_EQ(e.vertical, 1);
  EXPECT_EQ(e.lines, 40);
}

TEST_F(JxwBack, BrokenControlFilesAreRefused) {
  ASSERT_EQ(Export("PLAIN", dir_.file("plain.txt")), 0);
  std::vector<uint8_t> ctl = testsupport::ReadFileBytes(dir_.file("plain.CTL"));
  struct Case {
    const char* what;
    int at;
    uint8_t lo, hi;
    int16_t result;
  };
  const Case cases[] = {{"5000 tabs", 408, 0x88, 0x13, -28},
                        {"no line width", 40, 0, 0, -28},
                        {"not V03.01", 0, 'X', 'X', -11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = ctl;
    b[size_t(c.at)] = c.lo;
    b[size_t(c.at) + 1] = c.hi;
    testsupport::WriteFileBytes(dir_.file("plain.CTL"), b);
    EXPECT_EQ(Import("BAD", dir_.file("plain.JXW")), c.result);
  }
  // A tab in the text and no tab widths in the control file.
  testsupport::WriteFileBytes(dir_.file("plain.CTL"), ctl);
  testsupport::WriteFileBytes(dir_.file("plain.JXW"), std::string("a\tb\r\n\x1A"));
  EXPECT_EQ(Import("TAB", dir_.file("plain.JXW")), -29);
  std::remove(dir_.file("plain.CTL").c_str());
  EXPECT_EQ(Import("BAD", dir_.file("plain.JXW")), -11);
}

}  // namespace

namespace {

TEST(LanwDispatch, IchitaroImportPicksTheReaderByExtension) {
  struct Case {
    const char* file;
    int16_t kind;
  };
  const Case cases[] = {{"C:\\D\\A.jbw", 24}, {"A.JAW", 23}, {"a.Jsw", 22}, {"A.JXW", 21},
                        {"A.TXT", 21},        {".JBW", 21},  {"", 21}};
  for (const Case& c : cases) {
    lwdprm_s p;
    std::memset(&p, 0, sizeof p);
    std::snprintf(p.pcFile, sizeof p.pcFile, "%s", c.file);
    LANW_Init(&p, LK_FROMJXW);
    EXPECT_EQ(LanwSelectedKind(), c.kind) << c.file;
  }
  // A kind nobody registered selects nothing usable.
  lwdprm_s p{};
  EXPECT_EQ(LANW_Init(&p, 99), LW_KIND);
  EXPECT_EQ(LANW_Conv(), LW_KIND);
  EXPECT_EQ(LANW_Count(), LW_KIND);
  EXPECT_EQ(LANW_Term(), LW_KIND);
}

}  // namespace

// A file written by hand as "OFFSET: hex bytes" lines after "size N"; the rest zero.
std::vector<uint8_t> DocTestFromHex(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return out;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    s = s.substr(0, s.find('#'));
    unsigned v;
    if (std::sscanf(s.c_str(), "size %u", &v) == 1) {
      out.assign(v, 0);
      continue;
    }
    const size_t colon = s.find(':');
    if (colon == std::string::npos) continue;
    size_t at = std::stoul(s.substr(0, colon));
    const char* p = s.c_str() + colon + 1;
    int used;
    while (std::sscanf(p, "%2x%n", &v, &used) == 1) {
      EXPECT_LT(at, out.size()) << path;
      if (at < out.size()) out[at] = uint8_t(v);
      ++at;
      p += used;
    }
  }
  std::fclose(f);
  return out;
}

namespace {

TEST_F(JxwBack, HandWrittenSetsImport) {
  const std::string data = testsupport::SourceDir() + "/engine/document/tests/data/sets/";
  for (const char* set : {"small", "land"}) {
    for (const char* ext : {"ctl", "jxw", "atr"}) {
      std::string up(ext);
      for (char& c : up) c = char(c - 32);
      testsupport::WriteFileBytes(dir_.file(std::string(set) + "." + up),
                                  DocTestFromHex(data + set + "." + ext + ".hex"));
    }
  }
  ASSERT_EQ(Import("SMALL", dir_.file("small.JXW")), 0);
  LwDocEntry e;
  std::vector<uint16_t> u = Units("SMALL", &e);
  // The underlined a, b, the tab of width 4 as its blanks, c.
  EXPECT_GE(Find(u, {0x6771, 0x6861, 0x6862}), 0);
  EXPECT_GE(Find(u, {0x6862, 0x6A21, 0x6A21, 0x6A21, 0x6A21, 0x6A21, 0x6863}), 0);
  // 漢 double size, 字 shaded (0xD5), the page break, the thin and the thick piece.
  EXPECT_GE(Find(u, {0x6748, 0x7341, 0x67D5, 0x7A7A}), 0);
  EXPECT_GE(Find(u, {0x6759}), 0);
  EXPECT_GE(Find(u, {0x6B24, 0x6B25}), 0);
  EXPECT_EQ(e.chars, 40);
  EXPECT_EQ(e.lines, 60);
  EXPECT_EQ(e.paper, 0);
  EXPECT_EQ(std::string(e.title, 4), "試験");
  ASSERT_EQ(Import("LAND", dir_.file("land.jxw")), 0);
  u = Units("LAND", &e);
  EXPECT_GE(Find(u, {0x6878, 0x6879, 0x673E}), 0);
  // The long line is cut at the 20 columns and goes on.
  EXPECT_GE(Find(u, {0x6839, 0x6774, 0x6841}), 0);
  EXPECT_EQ(e.paper, 4);
  EXPECT_EQ(e.landscape, 1);
  EXPECT_EQ(e.vertical, 1);
  EXPECT_EQ(e.lines, 40);
}

}  // namespace
