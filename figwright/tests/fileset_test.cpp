// The file set: writing, reading back, names, the open error table and the close.
#include <cstring>
#include <functional>

#include "fwtest.h"
#include "sample_set.h"
#include "testsupport/testsupport.h"

using namespace fwt;

namespace {

// Naming these as supported lets the figures come back in the type they were written in, not
// converted to another.
std::vector<uint16_t> allTypesBut29() {
  std::vector<uint16_t> t;
  for (uint16_t i = 0; i <= 30; ++i)
    if (i != 29) t.push_back(i);
  return t;
}

// The records own arrays, which the destructor releases even when an ASSERT leaves the test early.
// Pass it by reference: a copy would release the same arrays twice.
struct Read {
  std::vector<ldInfo> recs;
  ~Read() {
    for (auto& r : recs) ld_ldInfoRelease(&r);
  }
};

// The ASSERTs here return only from this helper, so the tests check the size again before they
// index the records.
void readGroup(ldContext* c, int16_t g, Read& out) {
  ldInfo r{};
  int32_t n = ld_rFirst(c, &r, g);
  ASSERT_GT(n, 0);
  out.recs.push_back(r);
  for (;;) {
    ldInfo q{};
    int16_t rc = ld_rNext(c, &q);
    if (rc != 0) {
      EXPECT_EQ(rc, 1);
      // At the end of the group seqNo holds the record count, not a position.
      EXPECT_EQ(q.seqNo, n);
      break;
    }
    out.recs.push_back(q);
  }
  ASSERT_EQ(static_cast<int32_t>(out.recs.size()), n);
}

}  // namespace

TEST(FileSet, SampleSetReadsBackAsWritten) {
  testsupport::TempDir dir;
  const std::string path = dir.file("AB123.TMP");
  // Counting from zero lets the later checks show that writing, reading and closing gave back what
  // they allocated.
  memCntReset();
  ASSERT_TRUE(WriteSampleSet(path));
  EXPECT_EQ(memCntGet(), 0u);
  EXPECT_TRUE(testsupport::ReadFileBytes(dir.file("L1123.TMP")).empty());  // temporaries removed
  EXPECT_TRUE(testsupport::ReadFileBytes(dir.file("L2123.TMP")).empty());

  ldContext* c = ld_open(path.c_str(), 0, 0);
  ASSERT_NE(c, nullptr);
  auto types = allTypesBut29();
  ld_setSupZukeiPat(static_cast<int16_t>(types.size()), types.data(), c);
  ld_setGrpPosFlg(1, c);
  EXPECT_EQ(ld_rGetZukeiGrpCnt(c), 2u);
  EXPECT_EQ(ld_rGetZukeiCnt(c), 10u);

  {
    // The inner scope releases the records before the final allocation check, which would
    // otherwise count them.
    Read g;
    readGroup(c, 0, g);
    ASSERT_EQ(g.recs.size(), 5u);
    const ldInfo& pl = g.recs[0];
    EXPECT_EQ(pl.type, 13);
    EXPECT_EQ(Str(Points(pl)), "(0,0)(100,0)(100,100)");
    EXPECT_EQ(pl.carryWord, 0x1234);
    EXPECT_EQ(pl.horPos, 2);
    EXPECT_EQ(pl.perPos, 5);
    const ldInfo& rect = g.recs[1];
    EXPECT_EQ(rect.type, 3);
    EXPECT_EQ(rect.x2, 200);
    EXPECT_EQ(rect.fillPat, 101);
    ASSERT_NE(rect.fillInfo, nullptr);
    EXPECT_EQ(rect.fillInfo->grCnt, 3);
    EXPECT_EQ(std::memcmp(rect.fillInfo->head, "HDR-carry!", 10), 0);
    EXPECT_EQ(rect.fillInfo->grEntries[23], 24);
    EXPECT_EQ(g.recs[2].type, 0);
    EXPECT_EQ(g.recs[2].cnt, 1);       // direct members, counted on reading
    EXPECT_EQ(g.recs[2].zValue, 3);    // raised to its member's value
    EXPECT_EQ(g.recs[2].span, 1);
    EXPECT_EQ(g.recs[3].cnt, 5);
    EXPECT_EQ(g.recs[4].type, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.recs[static_cast<size_t>(i)].seqNo, i);
  }
  {
    Read g;
    readGroup(c, 1, g);
    ASSERT_EQ(g.recs.size(), 5u);
    EXPECT_EQ(g.recs[0].type, 24);
    EXPECT_EQ(g.recs[0].cnt, 2);
    EXPECT_EQ(g.recs[0].horPos, 3);
    EXPECT_EQ(g.recs[0].perPos, 4);
    // Characters 200 high; the double-byte one 200 wide, the single-byte one 100.
    EXPECT_EQ(g.recs[0].x2, 1300);
    EXPECT_EQ(g.recs[0].y2, 2200);
    EXPECT_EQ(g.recs[1].mojiCode, 0x82A0);  // JIS 0x2422
    EXPECT_EQ(g.recs[1].lineG, 5);
    ASSERT_NE(g.recs[1].kazari, nullptr);
    EXPECT_EQ(g.recs[1].kazari[4], 100);
    EXPECT_EQ(g.recs[1].kazari[33], 0xA0 + 33);
    EXPECT_EQ(g.recs[2].mojiCode, 0x41);
    EXPECT_EQ(g.recs[3].type, 25);
    EXPECT_EQ(Str(Points(g.recs[4])), "(1,1)(500,500)");
    // z-order numbers continue from the first group's three items.
    EXPECT_EQ(g.recs[0].zOrder, 3);
    EXPECT_EQ(g.recs[4].zOrder, 4);
  }
  int32_t n = 0;
  // n counts pairs, while e points at single numbers, so the keys sit at even places: 1, 2, 5, 5
  // in the full list asked for with -1. Key 5 matches two pairs; key 3 matches none and gives null
  // with n = 0.
  const int32_t* e = ld_rGetLdIndxTbl(5, &n, c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(n, 2);
  e = ld_rGetLdIndxTbl(-1, &n, c);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(e[0], 1);
  EXPECT_EQ(e[2], 2);
  EXPECT_EQ(e[4], 5);
  EXPECT_EQ(e[6], 5);
  EXPECT_EQ(ld_rGetLdIndxTbl(3, &n, c), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ld_close(c), 0);
  EXPECT_EQ(memCntGet(), 0u);
}

using FileSetMem = MemFs;

// The first two bytes after the last separator, of either kind, give way to LD, L1, L2 and LI.
// With 1 as second argument the main file keeps its name, KEEP.TMP, while the index still becomes
// LIEP.TMP.
TEST_F(FileSetMem, NamesComeFromTheFirstTwoBytes) {
  ldContext* c = ld_open("dir\\sub/AB123.TMP", 0, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->ldPath, "dir\\sub/LD123.TMP");
  EXPECT_STREQ(c->l1Path, "dir\\sub/L1123.TMP");
  EXPECT_STREQ(c->l2Path, "dir\\sub/L2123.TMP");
  EXPECT_STREQ(c->liPath, "dir\\sub/LI123.TMP");
  EXPECT_EQ(c->FillFlg, 0);
  ld_close(c);
  c = ld_open("X\\KEEP.TMP", 1, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->ldPath, "X\\KEEP.TMP");
  EXPECT_STREQ(c->liPath, "X\\LIEP.TMP");
  ld_close(c);
  for (const char* name : {"ST$$9999.000", "ST$$9998.000"}) {
    c = ld_open(name, 0, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FillFlg, 1) << name;
    ld_close(c);
  }
  // Lower case does not set FillFlg, so the name is matched by exact case.
  c = ld_open("st$$9999.000", 0, 1);
  EXPECT_EQ(c->FillFlg, 0);
  ld_close(c);
}

// With the name kept, a main file starting with L1, L2 or LI could be the same file as one of its
// own companions. The refusal ignores case, as li000.tmp shows, and comes before the file is
// truncated, so the three bytes survive.
TEST_F(FileSetMem, KeptNamesThatWouldHitTheTemporariesAreRefused) {
  for (const char* name : {"L1ABC.TMP", "L2ABC.TMP", "LIABC.TMP", "li000.tmp"}) {
    file(name) = {1, 2, 3};
    ld_errInit();
    EXPECT_EQ(ld_open(name, 1, 1), nullptr) << name;
    EXPECT_EQ(ld_getLastErr2(), 105);
    EXPECT_EQ(file(name).size(), 3u) << "the file is left alone";
  }
  std::string longPath(300, 'a');
  EXPECT_EQ(ld_open(longPath.c_str(), 0, 1), nullptr);
}

// Each case writes a set, may damage it, and checks whether it opens and which error is last. In
// these cases the open succeeds when either the figures or the index can be used. Later errors
// replace earlier ones: a bad magic without an index ends at 104, not 102.
TEST_F(FileSetMem, OpenErrorTable) {
  auto writeSet = [&](bool figures, bool index) {
    ldContext* c = ld_open("AB1.TMP", 0, 1);
    ld_wStart(0, c);
    if (figures) {
      ldInfo r = Rec(2, 0, 0, 10, 10);
      ld_wZukei(c, &r);
    }
    ld_wEnd(c);
    if (index) ld_wLdIndx(1, 2, c);
    EXPECT_EQ(ld_close(c), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool opens;
    uint16_t cat, detail;
  } cases[] = {
      {"empty set", [&] { writeSet(false, false); }, false, 2, 104},
      {"no LI", [&] { writeSet(true, false); }, true, 2, 104},
      {"LD missing, LI present", [&] { writeSet(true, true); fs.files.erase("LD1.TMP"); }, true, 2, 104},
      {"bad magic", [&] { writeSet(true, false); file("LD1.TMP")[4] = 'X'; }, false, 2, 104},
      {"other version digit", [&] { writeSet(true, true); file("LD1.TMP")[5] = '9'; }, true, 0, 0},
      {"index only", [&] { writeSet(false, true); }, true, 2, 101},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    fs.files.clear();
    k.prepare();
    // Cleared after prepare so that the codes below come from the open alone.
    ld_errInit();
    ldContext* c = ld_open("AB1.TMP", 0, 0);
    EXPECT_EQ(c != nullptr, k.opens);
    EXPECT_EQ(ld_getLastErr(), k.cat);
    EXPECT_EQ(ld_getLastErr2(), k.detail);
    if (c) {
      ldInfo r{};
      std::string w = k.what;
      if (w == "index only" || w == "LD missing, LI present") {
        EXPECT_EQ(ld_rFirst(c, &r, 0), 0);
      }
      ld_rFlash(&r);
      EXPECT_EQ(ld_close(c), 0);  // only open files are closed
    }
  }
  // The empty set: 2/101 comes first, then the missing index.
  fs.files.clear();
  writeSet(false, false);
  EXPECT_TRUE(file("LD1.TMP").empty());
  EXPECT_EQ(fs.files.count("LI1.TMP"), 0u);
  // A bad magic is reported as 2/102 before the index read.
  fs.files.clear();
  writeSet(true, false);
  file("LD1.TMP")[4] = 'X';
  // Four zero bytes are an index with no entries, so the index read raises no error that would
  // replace 102.
  file("LI1.TMP") = {0, 0, 0, 0};
  ld_errInit();
  ldContext* c = ld_open("AB1.TMP", 0, 0);  // an empty index is an index
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ld_getLastErr2(), 102);
  ld_close(c);
}

// The file holds a four-byte count and one eight-byte pair. A count of 3 asks for 24 bytes. The
// two large ones wrap when multiplied by 8 in 32 bits, 0x20000000 to exactly 0, so the bound must
// not rest on such a product.
TEST_F(FileSetMem, IndexCountIsBoundedByTheFile) {
  ldContext* w = ld_open("AB1.TMP", 0, 1);
  ld_wStart(0, w);
  ldInfo r = Rec(2, 0, 0, 10, 10);
  ld_wZukei(w, &r);
  ld_wEnd(w);
  ld_close(w);
  for (uint32_t count : {0xFFFFFFFFu, 0x20000000u, 3u}) {
    file("LI1.TMP") = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                       static_cast<uint8_t>(count >> 24), 1, 0, 0, 0, 2, 0, 0, 0};
    ld_errInit();
    ldContext* c = ld_open("AB1.TMP", 0, 0);
    ASSERT_NE(c, nullptr);  // the LD file is sound
    EXPECT_EQ(ld_getLastErr2(), 104) << count;
    // Starting at -1 proves that the call itself writes the 0.
    int32_t n = -1;
    EXPECT_EQ(ld_rGetLdIndxTbl(-1, &n, c), nullptr);
    EXPECT_EQ(n, 0);
    ld_close(c);
  }
}

// The failure has to be remembered: writes work again once the budget is lifted, yet the close
// returns 1, leaves the LD file empty and keeps no index or temporaries, so a reader can't meet a
// partial set.
TEST_F(FileSetMem, AFailedRecordWriteLeavesNoHalfSet) {
  ldContext* c = ld_open("AB1.TMP", 0, 1);
  ld_wStart(0, c);
  ldInfo r = Rec(2, 0, 0, 10, 10);
  ASSERT_EQ(ld_wZukei(c, &r), 0);
  fs.writeBudget = 100;  // the next record's 158 bytes fall short
  EXPECT_EQ(ld_wZukei(c, &r), 1);
  EXPECT_EQ(ld_getLastErr2(), 1005);
  fs.writeBudget = -1;
  ld_wEnd(c);
  ld_wLdIndx(1, 1, c);
  EXPECT_EQ(ld_close(c), 1);
  EXPECT_TRUE(file("LD1.TMP").empty());
  EXPECT_EQ(fs.files.count("LI1.TMP"), 0u);
  EXPECT_EQ(fs.files.count("L11.TMP"), 0u);
  EXPECT_EQ(fs.files.count("L21.TMP"), 0u);
}

TEST_F(FileSetMem, WriterTablesAndRecords) {
  ldContext* c = ld_open("AB1.TMP", 0, 1);
  ld_wStart(0, c);
  ldInfo r = Rec(2, 0, 0, 10, 10);
  // A wrong value on purpose, to show that the writer replaces it.
  r.horPos = 9;
  for (int i = 0; i < 1001; ++i) ASSERT_EQ(ld_wZukei(c, &r), 0);
  EXPECT_EQ(r.horPos, 2);  // stamped by the writer
  EXPECT_EQ(c->memberGrow, 2);
  EXPECT_EQ(c->figTblGrow, 1);
  EXPECT_EQ(ld_wEnd(c), 0);
  // 8 bytes for the group and 4 for each record: 4012 here, and 4020 after the empty group below.
  EXPECT_EQ(c->grpDatBytes, 8 + 4 * 1001);
  ld_wStart(0, c);
  EXPECT_EQ(ld_wEnd(c), 0);  // a group with no records: 8 bytes
  EXPECT_EQ(c->grpDatBytes, 8 + 4 * 1001 + 8);
  // The 101st entry is the one that takes idxCap to 200.
  for (int i = 0; i < 101; ++i) ld_wLdIndx(i, i, c);
  EXPECT_EQ(c->idxCap, 200);
  EXPECT_EQ(ld_wCharKazari(nullptr, nullptr), 0);
  ld_wCharStart(0, 0, 0, c);
  ldCharInfo ch{};
  // Each pair is the code passed in and the code stored. 0x8120 is no valid JIS code and becomes
  // 0x81AC; 0x0081 and 0 become a space; 0x41 and 0xB1 pass unchanged.
  const uint16_t codes[][2] = {{0x2422, 0x82A0}, {0x8120, 0x81AC}, {0x0081, 0x20},
                               {0x0041, 0x41},   {0x0000, 0x20},   {0x00B1, 0xB1}};
  for (auto& k : codes) {
    ch.code = k[0];
    ASSERT_EQ(ld_wChar(&ch, c), 0);
  }
  EXPECT_EQ(ld_close(c), 0);
  const auto& ld = file("LD1.TMP");
  ASSERT_GE(ld.size(), 22u);
  EXPECT_EQ(std::string(ld.begin(), ld.begin() + 6), "ZQLDv3");
  // The characters are the last six records: 158 bytes and a 34-byte decoration each.
  for (size_t i = 0; i < 6; ++i) {
    // Each character takes 192 bytes, so the first of the six starts 1152 bytes before the end.
    // Its code sits at offset 144, low byte first.
    size_t at = ld.size() - (6 - i) * (158 + 34);
    EXPECT_EQ(ld[at + 144] | (ld[at + 145] << 8), codes[i][1]) << i;
    EXPECT_EQ(ld[at + 158 + 4], 6) << "default decoration size";
  }
}
