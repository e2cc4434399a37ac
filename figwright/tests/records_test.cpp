// Records, fill info, options, the drawable test, the error state and the growable arrays.
#include "figwright/trace.h"
#include "fwtest.h"

using namespace fwt;

TEST(Records, TypeTablesAnswerEveryType) {
  // type: point arrays, fill, rotation
  const int16_t rows[][4] = {{0, 0, 0, 0},  {1, 0, 0, 0},  {2, 0, 0, 1},  {3, 0, 1, 1},  {4, 0, 1, 0},
                             {12, 0, 1, 1}, {13, 1, 1, 1}, {16, 1, 1, 1}, {17, 0, 1, 1}, {22, 0, 1, 1},
                             {23, 0, 0, 0}, {24, 0, 0, 0}, {26, 0, 0, 0}, {27, 1, 1, 1}, {28, 1, 1, 1},
                             {29, 0, 0, 0}, {30, 0, 0, 0}, {31, 0, 0, 0}, {-1, 0, 0, 0}};
  for (auto& r : rows) {
    SCOPED_TRACE(r[0]);
    EXPECT_EQ(ld_IsAllocTpxy(r[0]), r[1]);
    EXPECT_EQ(ld_IsFillPat(r[0]), r[2]);
    EXPECT_EQ(ld_IsTurnPat(r[0]), r[3]);
  }
}

// A count of 0 leaves the arrays null, and type 23 gets its kazari buffer but no point arrays
// whatever the count. The memory counter must be back at 0 after the releases.
TEST(Records, CreateAllocatesWhatTheTypeOwns) {
  memCntReset();
  ldInfo r{};
  EXPECT_EQ(ld_ldInfoCreate(&r, 13, 0), 0);
  EXPECT_EQ(r.xArray, nullptr);
  EXPECT_EQ(ld_ldInfoCreate(&r, 23, 5), 0);
  EXPECT_EQ(r.xArray, nullptr);
  EXPECT_NE(r.kazari, nullptr);
  ld_ldInfoRelease(&r);
  EXPECT_EQ(ld_ldInfoCreate(&r, 14, 3), 0);
  EXPECT_NE(r.xArray, nullptr);
  EXPECT_NE(r.yArray, nullptr);
  ld_ldInfoRelease(&r);
  EXPECT_EQ(memCntGet(), 0u);
}

// One entry, or type 2 which has no fill, gives 1 but sets no error. Three entries fill 24 bytes,
// so index 23 is the last. The copy has a block of its own, and both records must be released.
TEST(Records, FillInfoNeedsTwoEntriesAndAFillType) {
  ld_errInit();
  ldInfo r{};
  EXPECT_EQ(ld_grInfoCreate(&r, 3, 1), 1);
  EXPECT_EQ(r.fillInfo, nullptr);
  EXPECT_EQ(ld_grInfoCreate(&r, 2, 4), 1);
  EXPECT_EQ(ld_getLastErr(), 0);
  ASSERT_EQ(ld_grInfoCreate(&r, 3, 3), 0);
  EXPECT_EQ(r.fillInfo->grCnt, 3);
  r.fillInfo->grEntries[23] = 7;
  ldInfo copy{};
  ASSERT_EQ(fw::ldInfoCopy(&copy, &r), 0);
  EXPECT_NE(copy.fillInfo, r.fillInfo);
  EXPECT_EQ(copy.fillInfo->grEntries[23], 7);
  ld_ldInfoRelease(&r);
  ld_ldInfoRelease(&copy);
}

// Being in the type list is not enough: an arrow needs the arrow flag, and an angle makes a type 5
// record undrawable here. An empty list is stored as a lone -1 terminator.
TEST(Records, DrawableTest) {
  Ctx c({5, 13, 14});
  ldInfo r = Rec(5);
  EXPECT_EQ(fw::isDrawable(c, 5, &r), 1);
  EXPECT_EQ(fw::isDrawable(c, 3, &r), 0);
  r.arrow.arrowKind = 1;
  EXPECT_EQ(fw::isDrawable(c, 5, &r), 0);
  ld_setArrowFlg(1, c);
  EXPECT_EQ(fw::isDrawable(c, 5, &r), 1);
  r.angle = 30;
  EXPECT_EQ(fw::isDrawable(c, 5, &r), 0);
  r.type = 4;
  uint16_t four = 4;
  ld_setSupZukeiPat(1, &four, c);
  EXPECT_EQ(fw::isDrawable(c, 4, &r), 1);  // type 4 cannot be rotated
  ld_setSupZukeiPat(0, nullptr, c);
  EXPECT_EQ(fw::isDrawable(c, 4, nullptr), 0);
  EXPECT_EQ(c.c->supZukeiList[0], -1);
}

// Codes 2 and 3 share -46, and a code outside the table, such as 7, reads as 0 just like no error.
TEST(Records, RtfjErrorMapping) {
  const int16_t map[][2] = {{0, 0}, {1, -200}, {2, -46}, {3, -46}, {4, -47}, {5, -48}, {6, -49}, {7, 0}};
  for (auto& m : map) {
    fw::setErr(static_cast<uint16_t>(m[0]), 1);
    EXPECT_EQ(ld_getLastRtfjErr(), m[1]) << m[0];
  }
  ld_errInit();
  EXPECT_EQ(ld_getLastErr(), 0);
  EXPECT_EQ(ld_getLastErr2(), 0);
}

// Setters given a null context do nothing, or return 1 where they have a result. A negative nest
// limit leaves the earlier 3 in place. The position code 0xFFFF is stored as -1.
TEST(Records, SettersIgnoreAMissingContextAndANegativeNestLimit) {
  ld_setZahyoMax(5, nullptr);
  Ctx c({});
  ld_setGrpNestMax(3, c);
  ld_setGrpNestMax(-2, c);
  EXPECT_EQ(c.c->GrpNestMax, 3);
  ld_setAjustPos(0xFFFF, 4, 10, 20, c);
  EXPECT_EQ(c.c->ajHorPos, -1);
  EXPECT_EQ(c.c->ajPerPos, 4);
  EXPECT_EQ(ld_setSupFillPat(2, nullptr, nullptr), 1);
  EXPECT_EQ(ld_getNextZOrder(c), 0);
  ld_upZOrder(c);
  EXPECT_EQ(ld_getNextZOrder(c), 1);
}

// The capacity is kept in element 0, which is why it is read through a. Adding one to 100 gives
// ((101 + 99) / 100 + 1) * 100 = 300. The insert at 0 moves the 9 from index 100 to 101, and
// adding zero elements succeeds without a change.
TEST(Records, GrowableArraysGrowInHundreds) {
  fw::OutlineSeg* a = nullptr;
  int32_t n = 0;
  std::vector<fw::OutlineSeg> hundred(100, fw::OutlineSeg{1, 2, 3, 4, 0, 0, 0});
  ASSERT_EQ(fw::segArrayAppend(&a, &n, hundred.data(), 100), 0);
  EXPECT_EQ(a->segCap, 100);  // first allocation is exact
  fw::OutlineSeg one{9, 9, 9, 9, 0, 0, 0};
  ASSERT_EQ(fw::segArrayAppend(&a, &n, &one, 1), 0);
  EXPECT_EQ(a->segCap, 300);
  EXPECT_EQ(n, 101);
  fw::OutlineSeg front{7, 7, 7, 7, 0, 0, 0};
  ASSERT_EQ(fw::segArrayInsert(&a, &n, 0, &front, 1), 0);
  EXPECT_EQ(a[0].startX, 7);
  EXPECT_EQ(a[1].startX, 1);
  EXPECT_EQ(a[101].startX, 9);
  EXPECT_EQ(fw::segArrayAppend(&a, &n, &one, 0), 0);
  EXPECT_EQ(n, 102);
  fw::segArrayFree(a);
}
