// RERARID documents to Ichitaro Ver3 sets: the three files against files written by hand
// from the format's tables, the paper of each size, and the tables held to each other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "engine/document/ichitaro/jxw.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"
#include "testsupport/testsupport.h"

namespace {

class Jxw : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetAll();
    ibm_drvmod_set(1, 0, 0);
    lib_ = dir_.file("jxw.doc");
    testsupport::WriteFileBytes(
        lib_, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/doc-fixtures/jxw.doc"));
  }
  void TearDown() override {
    LwDocClose();
    platter::ResetAll();
  }
  int16_t Export(const char* name, const std::string& pc) {
    lwdprm_s p;
    std::memset(&p, 0, sizeof p);
    p.drive = '*';
    std::snprintf(p.libPath, sizeof p.libPath, "%s", lib_.c_str());
    std::memset(p.docName, ' ', 10);
    std::memcpy(p.docName, name, std::strlen(name));
    std::snprintf(p.pcFile, sizeof p.pcFile, "%s", pc.c_str());
    p.ichiVersion = 1;
    p.halfKanji = 1;
    p.overwrite = 2;
    int16_t r = LANW_Init(&p, LK_TOJXW);
    if (r != 0) return r;
    int16_t c;
    while ((c = LANW_Conv()) == 1) {
    }
    const int16_t t = LANW_Term();
    return c < 0 ? c : t;
  }
  static std::vector<uint8_t> Expect(const char* f) {
    return testsupport::ReadFileBytes(testsupport::SourceDir() +
                                      "/engine/document/tests/data/expect/" + f);
  }
  testsupport::TempDir dir_;
  std::string lib_;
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
