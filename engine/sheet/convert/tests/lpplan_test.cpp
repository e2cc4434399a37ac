// The macros' cell reader over a LANPLAN sheet: cells of the range from its top-left corner,
// numbers as "%f", formulas as "=" and their text, a blank bordered cell with its borders,
// widths, the steps of message 5892 in order, and a cancel; and the same calls over an
// office-computer record file (the sample PTOS volume's customer master).
#include "engine/sheet/convert/lpplan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"
#include "engine/core/tests/enginetest.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/tests/media.h"
#include "engine/datafile/xfmprm.h"
#include "platterlib/ptos/tests/ptos_image.h"
#include "platterlib/reset.h"
#include "testsupport/testsupport.h"

namespace {

// The main program as the reader sees it: the steps it is sent, and its answers.
struct PlanSys : enginetest::FakeSystem {
  std::vector<uintptr_t> steps;
  int cancelAtSix = -1;  // the n-th step 6 answers a cancel
  uint32_t SendMain(uint32_t msg, uintptr_t w, intptr_t) override {
    if (msg != 5892) return 0;
    steps.push_back(w);
    if (w == 6 && cancelAtSix >= 0 && cancelAtSix-- == 0) return 1;
    return w == 3 ? 33 : 0;
  }
};

class LpPlan : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platter::ResetAll();
    ptosimg::UseImages(dir, {});
    psys_.mainThere = true;
    xfm::SetSystem(&psys_);
    qbnprm_s* p = GetPrmBlock();
    optprm_s* o = GetOptBlock();
    p->PG = 0x83100002u;
    o->IBMFLG = '1';
    o->PTOS_HDD = '0';
    xfm::PutField(p->MIF, testsupport::BinaryDir() + "/plan-fixtures/kinds5.lp");
    xfm::PutField(p->SH, "B2");
    xfm::PutField(p->SO, "E5");
    p->HS = 0;  // references keep the sheet's addresses
    p->MK = 0;
  }
  void TearDown() override {
    PlanEnd();
    xfm::SetSystem(&sys);
    // The engine's end first: it sets the drive mode, which needs the test's driver host.
    EngineTest::TearDown();
    rawfdd::Reset();
    platter::ResetAll();
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      if (e.path().filename().string().compare(0, 3, "$$$") == 0) out.push_back(e.path().filename().string());
    return out;
  }
  PlanSys psys_;
};

TEST_F(LpPlan, TheRangeFromItsCornerWithFormulasBordersAndWidths) {
  ASSERT_EQ(PlanBegin(), 0u);
  // Begin: 1, 2, 4; a 3 and a 6 for each row converted; 2, 5 at the end.
  std::vector<uintptr_t> want = {1, 2, 4};
  for (int k = 0; k < 4; ++k) want.insert(want.end(), {3, 6});
  want.insert(want.end(), {2, 5});
  EXPECT_EQ(psys_.steps, want);
  std::string got;
  int32_t col = -1, row = -1;
  char text[258];
  PlanCellAttr a{};
  uint32_t r;
  while ((r = PlanGet(&col, &row, text, &a)) == 1)
    got += std::to_string(col) + "," + std::to_string(row) + " '" + text + "' t" +
           std::to_string(a.top) + "l" + std::to_string(a.left) + "b" + std::to_string(a.bottom) +
           "r" + std::to_string(a.right) + " x" + std::to_string(a.text) + " p" +
           std::to_string(a.position) + "\n";
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(got,
            "0,0 '1.500000' t0l3b0r0 x0 p1\n"
            "1,1 '=+B2*2+@SUM(B2:B3)' t0l0b0r0 x0 p0\n"  // no format of its own: none given
            "2,2 '=+\"X\"&A1' t0l0b0r0 x0 p0\n"
            "3,3 '' t0l1b2r0 x0 p1\n");
  EXPECT_EQ(PlanWidth(0), 10);
  EXPECT_EQ(PlanCounter(), 33u);
  EXPECT_EQ(PlanEnd(), 0u);
  EXPECT_EQ(psys_.steps.back(), 9u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
}

TEST_F(LpPlan, ACancelAtStepSixIs85) {
  psys_.cancelAtSix = 1;  // the second row
  EXPECT_EQ(PlanBegin(), 85u);
  EXPECT_EQ(PlanEnd(), 0u);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  psys_.cancelAtSix = 4;  // while reading: the fifth step 6 is the first PlanGet's
  ASSERT_EQ(PlanBegin(), 0u);
  int32_t col, row;
  char text[258];
  PlanCellAttr a;
  EXPECT_EQ(PlanGet(&col, &row, text, &a), 85u);
}

// The block of the record-file side: a job's, but with no special-kanji codes, end mark or
// directory hint, a LANFILE file's own kanji code, and 3 and 4 of the output mode exchanged
// in both directions.
TEST(LpPlanRecords, TheBlockOfTheRecordFileSide) {
  struct Case {
    uint32_t code;
    uint8_t dm, kc, want, wantKanji;
  } cases[] = {
      {0x81100005u, 0, 5, 1, '5'}, {0x81100005u, 1, 5, 1, '5'}, {0x81100005u, 2, 5, 2, '5'},
      {0x81100005u, 3, 5, 4, '5'}, {0x81100005u, 4, 5, 3, '5'}, {0x81000005u, 3, 5, 4, '5'},
      {0x81000005u, 4, 5, 3, '5'}, {0x82100002u, 3, 3, 4, '3'},  // LANFILE of standard data
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + "/" + std::to_string(k.dm));
    qbnprm_s p{};
    optprm_s o{};
    p.PG = k.code;
    p.DM = k.dm;
    p.KC = k.kc;
    o.IBMFLG = '0';
    o.EOFWRT = '1';
    std::memcpy(o.internalGaiji, "8A40", 4);
    std::memcpy(o.dosGaiji, "F040", 4);
    const int16_t gm = 1;
    std::memcpy(&o.dosGaijiMode, &gm, sizeof gm);
    const int32_t kind = 7;
    std::memcpy(&p.entryKind, &kind, sizeof kind);
    ibxfmprm_s b;
    lanplan::PlanRecPrm(&p, &o, &b);
    EXPECT_EQ(int(b.outmode), int(k.want));
    EXPECT_EQ(int(b.kanji), int(k.wantKanji));
    EXPECT_EQ(int(b.gaijiofc) + int(b.gaijidos) + int(b.gaijimode), 0);
    EXPECT_EQ(uint32_t(b.endmark), 0u);
    EXPECT_EQ(int(b.lfdirindex), 0);
    // The rest as a job builds it.
    ibxfmprm_s job;
    datafile::BuildRecPrm(&p, &o, &job);
    EXPECT_NE(int(job.gaijiofc), 0);
    EXPECT_EQ(int(b.lanfile), int(job.lanfile));
    EXPECT_STREQ(b.datadir, job.datadir);
  }
}

// The sample PTOS volume's customer master read cell by cell: the field names with an
// apostrophe, numbers as "%f", no attributes; the steps 1, 2, 4, a 3 and a 6 a record,
// 7, 2, 5 and 9 at the end; an empty range is message 90; a cancel 85.
class LpPlanRecordFile : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platter::ResetAll();
    for (const char* f : {"ptos.hdd", "rawfdd.ini"})
      testsupport::WriteFileBytes(Path(f), testsupport::ReadFileBytes(testsupport::BinaryDir() + "/samples/" + f));
    ptosimg::UseImages(dir, {ptosimg::HardDisk(0, Path("ptos.hdd"))});
    sys.hddEntries = {0x0080};
    const std::string zelk = Path("zelk");
    store.strings["Config\\PATH"] = zelk;
    const std::string data = zelk + "\\Data\\";
#ifdef _WIN32
    std::filesystem::create_directories(data);
#endif
    for (const char* t : {"JIS.TBL", "IBM.TBL"})
      testsupport::WriteFileBytes(data + t, testsupport::ReadFileBytes(dftest::TableFolder() + t));
    dftest::UseFields({{"NO", "SU", 6, 3}, {"NAME", "AK", 20}, {"KANJI", "N3", 8}, {"BALANCE", "SP", 9, 2}});
    ASSERT_EQ(fldtblchg(5, 1), 0);
    const std::string fld = Path("cust.fld");
    ASSERT_EQ(fldsav(fld.c_str()), 0);
    dftest::NewRun();
    psys_.mainThere = true;
    xfm::SetSystem(&psys_);
    qbnprm_s* p = GetPrmBlock();
    optprm_s* o = GetOptBlock();
    p->PG = 0x81100002u;  // PTOS to MS-Excel: not of the LANPLAN family
    o->PTOS_HDD = '1';
    o->HDD_NO = 0x0080;
    o->IBMFLG = '0';
    p->ID = 0;
    p->KC = 5;
    p->SR = 1;
    p->ER = 999999;
    p->EV = 5;
    xfm::PutField(p->IF, "CUSTMAST");
    xfm::PutField(p->FF, fld);
  }
  void TearDown() override {
    PlanEnd();
    xfm::SetSystem(&sys);
    dftest::NewRun();
    dftest::ResetConverters();
    EngineTest::TearDown();
    rawfdd::Reset();
    platter::ResetAll();
  }
  std::vector<std::string> Cells() {
    std::vector<std::string> got;
    int32_t col = -1, row = -1;
    char text[258];
    PlanCellAttr a;
    uint32_t r;
    while (true) {
      std::memset(&a, 0x55, sizeof a);
      if ((r = PlanGet(&col, &row, text, &a)) != 1) break;
      EXPECT_EQ(a.top | a.left | a.bottom | a.right | a.text | a.position, 0) << text;
      got.push_back(std::to_string(col) + "," + std::to_string(row) + " " + text);
    }
    EXPECT_EQ(r, 0u);
    return got;
  }
  PlanSys psys_;
};

TEST_F(LpPlanRecordFile, TheRecordsCellByCell) {
  ASSERT_EQ(PlanBegin(), 0u);
  std::vector<uintptr_t> want = {1, 2, 4};
  for (int k = 0; k < 12; ++k) want.insert(want.end(), {3, 6});
  want.insert(want.end(), {7, 2, 5});
  EXPECT_EQ(psys_.steps, want);
  const std::vector<std::string> got = Cells();
  ASSERT_EQ(got.size(), 4u * 13);
  const std::vector<std::string> head(got.begin(), got.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"0,0 'NO", "1,0 'NAME", "2,0 'KANJI", "3,0 'BALANCE",
                                            "0,1 100.001000", "1,1 'TANAKA SHOJI",
                                            "2,1 '\x93\x63\x92\x86\x8f\xa4\x8e\x96",
                                            "3,1 12345.000000"}));
  EXPECT_EQ(got.back(), "3,12 0.180000");
  EXPECT_EQ(PlanWidth(1), 20);
  EXPECT_EQ(PlanWidth(300), 8);
  EXPECT_EQ(PlanCounter(), 33u);
  EXPECT_EQ(PlanEnd(), 0u);
  EXPECT_EQ(psys_.steps.back(), 9u);
}

TEST_F(LpPlanRecordFile, AnEmptyRangeIs90AndACancel85) {
  GetPrmBlock()->SR = 13;  // past the twelve records
  EXPECT_EQ(PlanBegin(), 90u);
  EXPECT_EQ(PlanEnd(), 0u);
  GetPrmBlock()->SR = 1;
  psys_.cancelAtSix = 2;  // after the third record
  EXPECT_EQ(PlanBegin(), 85u);
  EXPECT_EQ(PlanEnd(), 0u);
  psys_.steps.clear();
  psys_.cancelAtSix = 12;  // the first PlanGet's poll
  ASSERT_EQ(PlanBegin(), 0u);
  int32_t col, row;
  char text[258];
  PlanCellAttr a;
  EXPECT_EQ(PlanGet(&col, &row, text, &a), 85u);
  EXPECT_EQ(PlanEnd(), 0u);
}

}  // namespace
