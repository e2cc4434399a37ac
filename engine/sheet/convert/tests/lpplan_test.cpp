// The macros' cell reader over a LANPLAN sheet: cells of the range from its top-left corner,
// numbers as "%f", formulas as "=" and their text, a blank bordered cell with its borders,
// widths, the steps of message 5892 in order, and a cancel.
#include "engine/sheet/convert/lpplan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/prmblock.h"
#include "engine/core/tests/enginetest.h"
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

}  // namespace
