// RERARID documents to and from Ichitaro block documents (JBW, JAW, JSW): the ruled-piece
// tables held to each other, the file layout, round trips and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/osfile_fault.h"
#include "engine/document/docfile.h"
#include "engine/document/ichitaro/ichiconv.h"
#include "engine/document/ichitaro/ichidoc.h"
#include "engine/document/lanw.h"
#include "engine/document/lwdoc.h"
#include "platterlib/record/record.h"
#include "platterlib/reset.h"
#include "testsupport/driverhosts.h"
#include "testsupport/testsupport.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24)
                            : 0xDEADBEEF;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0xDEAD;
}

struct Kinds {
  const char* ext;
  int16_t to, from;
};
const Kinds kKinds[3] = {{"JBW", LK_TOJBW, LK_FROMJBW}, {"JAW", LK_TOJAW, LK_FROMJAW},
                         {"JSW", LK_TOJSW, LK_FROMJSW}};

class Ichitaro : public ::testing::Test {
 protected:
  void SetUp() override {
    platter::ResetAll();
    static rawfddio::LinkedHost host;
    rawfddio::SetHost(&host);
    ibm_drvmod_set(1, 0, 0);
    lib_ = dir_.file("ichi.doc");
    testsupport::WriteFileBytes(
        lib_, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/doc-fixtures/ichitaro.doc"));
  }
  void TearDown() override {
    LwDocClose();
    rawfddio::SetHost(nullptr);
    platter::ResetAll();
  }
  lwdprm_s Block(const char* name, const std::string& pc) {
    lwdprm_s p;
    std::memset(&p, 0, sizeof p);
    p.drive = '*';
    std::snprintf(p.libPath, sizeof p.libPath, "%s", lib_.c_str());
    std::memset(p.docName, ' ', 10);
    std::memcpy(p.docName, name, std::strlen(name));
    std::snprintf(p.pcFile, sizeof p.pcFile, "%s", pc.c_str());
    p.halfKanji = 1;
    p.overwrite = 2;
    p.lwFormat = 2;
    return p;
  }
  int16_t Run(lwdprm_s p, int16_t kind) {
    int16_t r = LANW_Init(&p, kind);
    if (r != 0) return r;
    int16_t c;
    while ((c = LANW_Conv()) == 1) {
    }
    const int16_t t = LANW_Term();
    return c < 0 ? c : t;
  }
  std::vector<uint16_t> Units(const char* name, LwDocEntry* entry) {
    lwdprm_s p = Block("", "");
    LwDocDirectory* d = new LwDocDirectory;
    std::vector<uint16_t> u;
    EXPECT_EQ(LwDocReadDir(&p, d), 0);
    char n[10];
    std::memset(n, ' ', 10);
    std::memcpy(n, name, std::strlen(name));
    const int16_t e = LwDocFind(d, n);
    EXPECT_GE(e, 0) << name;
    if (e >= 0) {
      *entry = d->ent[e];
      EXPECT_EQ(LwDocOpen(&p, 0), 0);
      EXPECT_EQ(LwDocTextOpen(d, e), 0);
      uint8_t a, b;
      while (LwDocTextGet(d, e, &a, &b) == 0) u.push_back(uint16_t(a << 8 | b));
      LwDocClose();
    }
    delete d;
    return u;
  }
  static int Find(const std::vector<uint16_t>& u, std::vector<uint16_t> seq) {
    for (size_t i = 0; i + seq.size() <= u.size(); ++i)
      if (std::equal(seq.begin(), seq.end(), u.begin() + long(i))) return int(i);
    return -1;
  }
  testsupport::TempDir dir_;
  std::string lib_;
};

TEST(IchitaroTables, RuledPiecesAgreeWithEachOther) {
  // Every ruled cell: its shape draws the arms its styles name, the reverse table gives a
  // cell of the same arms, and its character is the one the shape reads back as.
  std::vector<uint8_t> cells;
  for (int c = 0x24; c <= 0x6F; ++c) cells.push_back(uint8_t(c));
  for (int c = 0xA1; c <= 0xBB; ++c) cells.push_back(uint8_t(c));
  for (uint8_t c : cells) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c));
    const uint8_t arms = IchiArmsOfCell(c);
    const int shape = IchiShapeOfCell(c);
    int present = 0;
    for (int k = 0; k < 4; ++k)
      if ((arms >> (6 - 2 * k)) & 3) present |= 1 << k;
    EXPECT_EQ(present, shape);
    const uint8_t back = IchiCellOfArms(arms);
    EXPECT_EQ(IchiArmsOfCell(back), arms) << std::hex << int(back);
    uint8_t sj[2];
    LwdKeisenCode(sj, c);
    EXPECT_EQ(uint16_t(sj[0] << 8 | sj[1]), IchiShapeChar(shape));
  }
}

TEST(IchitaroLayer, ScramblingUndoesItself) {
  std::vector<uint8_t> b(1024);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<uint8_t> s = b;
    IchiScramble(s.data(), 1024, 230, mode);
    EXPECT_NE(s, b);
    IchiScramble(s.data(), 1024, 230, mode);
    EXPECT_EQ(s, b);
  }
  // The first word is XORed with 0x62A9 ^ p.
  uint8_t w[2] = {0, 0};
  IchiScramble(w, 2, 230, 0);
  EXPECT_EQ(w[0] | w[1] << 8, 0x62A9 ^ 230);
}

TEST(IchitaroLayer, AttributesComeBackAsWritten) {
  for (int a = 0; a < 256; ++a) {
    uint8_t w[4];
    IchiAttrWord(uint8_t(a), false, w);
    // 0x08 and 0x10 trade places on the way, as the office computer's codes do.
    const uint8_t swapped = uint8_t((a & ~0x18) | (a & 0x08 ? 0x10 : 0) | (a & 0x10 ? 0x08 : 0));
    if ((a & 0x18) != 0x18) EXPECT_EQ(IchiAttrFromWord(w, false), swapped) << a;
  }
  // Arm styles: 3 is written as 4 and read back; 2 and 3 are both the double line.
  for (int a = 0; a < 256; ++a) {
    uint8_t w[4];
    IchiAttrWord(uint8_t(a), true, w);
    EXPECT_EQ(IchiAttrFromWord(w, true), a) << a;
  }
}

}  // namespace

namespace {

TEST_F(Ichitaro, RoundTripKeepsTextDecorationsRuledPiecesAndPaper) {
  for (const Kinds& k : kKinds) {
    SCOPED_TRACE(k.ext);
    const std::string pc = dir_.file(std::string("doc.") + k.ext);
    ASSERT_EQ(Run(Block("ICHI", dir_.file("doc.txt")), k.to), 0);
    ASSERT_EQ(Run(Block("BACK", pc), k.from), 0);
    LwDocEntry e;
    std::vector<uint16_t> u = Units("BACK", &e);
    // Each decoration with its character, half-width text completed to an even column.
    EXPECT_GE(Find(u, {0x6771, 0x713C, 0x817E, 0x67D5, 0x8D56, 0x67D6, 0x7046, 0x67D1, 0x8340,
                       0x67D2, 0x7B50, 0x674C, 0x9048, 0x6861, 0x6862, 0x6A21, 0x6936, 0x6945,
                       0x6A21, 0x673E}),
              0);
    // Double size, the page break, the ruled pieces of both ranges with the piece of the
    // same arms, and a ruled row filled with blanks to the width.
    EXPECT_GE(Find(u, {0x6747, 0x885C, 0x6748, 0x8A7D, 0x6759}), 0);
    EXPECT_GE(Find(u, {0x6B24, 0x6B25, 0x6BA1, 0x6B30, 0x6B60, 0x6BA2, 0x6A21}), 0);
    EXPECT_GE(Find(u, {0x6B26, 0x6BA6, 0x7341, 0x7A7A, 0x6A21}), 0);
    EXPECT_EQ(e.chars, 80);  // as read: half-width columns
    EXPECT_EQ(e.lines, 60);  // and lines x 2
    EXPECT_EQ(e.paper, 0);
    ASSERT_EQ(Run(Block("LAND", dir_.file("land.txt")), k.to), 0);
    ASSERT_EQ(Run(Block("BACK2", dir_.file(std::string("land.") + k.ext)), k.from), 0);
    u = Units("BACK2", &e);
    EXPECT_GE(Find(u, {0x6878, 0x6879, 0x687A, 0x6A21, 0x673E}), 0);
    EXPECT_EQ(e.paper, 3);  // A3 is B4 on the office computer
    EXPECT_EQ(e.landscape, 1);
    // Only the JSW format keeps the writing direction.
    EXPECT_EQ(e.vertical, std::string(k.ext) == "JSW" ? 1 : 0);
  }
}

}  // namespace
