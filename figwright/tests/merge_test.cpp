// Region rectangles, the outline tracer, the overlap test and the composite merge.
#include <cmath>
#include <set>

#include "figwright/region.h"
#include "figwright/trace.h"
#include "fwtest.h"

using namespace fwt;
using figwright::RgnRect;

namespace {

// Checks the path that merges grouped figures: polygons become banded rectangles, rectangles are
// traced into outlines, and a group written to a file is read back as merged records. Outlines are
// compared as text of their segment start points, one string per outline, so both the starting
// corner and the direction count. The Merge tests need a strict order: write the members, close
// the writer, reopen for reading, set the drawable types, then read the first record.
std::vector<std::string> Trace(const std::vector<RgnRect>& rects, std::vector<int>* steps = nullptr) {
  int32_t n = 0;
  fw::Outline* ol = fw::rgnToOutlines(rects.data(), static_cast<int32_t>(rects.size()), &n);
  std::vector<std::string> out;
  for (int32_t o = 0; o < n; ++o) {
    std::vector<ZahyoPt> v;
    for (int32_t k = 0; k < ol[o].segCnt; ++k) {
      v.push_back({ol[o].segs[k].startX, ol[o].segs[k].startY});
      if (steps) steps->push_back(ol[o].segs[k].stepCnt);
    }
    out.push_back(Str(v));
  }
  fw::outlineListFree(ol);
  return out;
}

using V = std::vector<std::string>;

// Returns twice the signed area: a 10 by 10 square gives 200 or -200, depending on its direction.
// Rings running opposite ways therefore subtract when summed.
int64_t Area2(const std::vector<ZahyoPt>& p) {
  int64_t a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const ZahyoPt &u = p[i], &w = p[(i + 1) % p.size()];
    a += static_cast<int64_t>(u.x) * w.y - static_cast<int64_t>(w.x) * u.y;
  }
  return a;
}

}  // namespace

TEST(Trace, TheTenExamples) {
  EXPECT_EQ(Trace({{0, 0, 10, 10}}), V{"(0,0)(10,0)(10,10)(0,10)"});
  std::vector<int> steps;
  EXPECT_EQ(Trace({{0, 0, 10, 10}, {0, 10, 8, 20}}, &steps), V{"(0,0)(10,0)(10,10)(8,10)(8,20)(0,20)"});
  EXPECT_EQ(steps.back(), 1);
  EXPECT_EQ(Trace({{0, 0, 10, 10}, {2, 10, 8, 20}}), V{"(0,0)(10,0)(10,10)(8,10)(8,20)(2,20)(2,10)(0,10)"});
  EXPECT_EQ(Trace({{10, 0, 20, 10}, {5, 10, 25, 20}}), V{"(10,0)(20,0)(20,10)(25,10)(25,20)(5,20)(5,10)(10,10)"});
  // A gap of one row, from 10 to 11, is still traced as one figure.
  EXPECT_EQ(Trace({{0, 0, 10, 10}, {0, 11, 10, 20}}), V{"(0,0)(10,0)(10,20)(0,20)"});
  // Rectangles that meet only at a corner stay separate outlines.
  EXPECT_EQ(Trace({{0, 0, 10, 10}, {10, 10, 20, 20}}).size(), 2u);
  EXPECT_EQ(Trace({{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}}),
            (V{"(0,0)(30,0)(30,20)(20,20)(20,10)(10,10)(10,20)(0,20)", "(0,20)(30,20)(30,30)(0,30)"}));
  std::vector<RgnRect> stairs;
  // Six rows, each shifted by one, make a staircase on both sides. The tracer joins the steps into
  // slopes, so (20,1) runs straight to (25,6).
  for (int k = 0; k <= 5; ++k) stairs.push_back({k, k, 20 + k, k + 1});
  steps.clear();
  EXPECT_EQ(Trace(stairs, &steps), V{"(0,0)(20,0)(20,1)(25,6)(5,6)(0,1)"});
  EXPECT_EQ(steps[2], 4);
  EXPECT_EQ(steps[4], 4);
  std::vector<RgnRect> disc;
  for (int k = -20; k <= 19; ++k) {
    // The half width is taken at the middle of each row, which makes the disc symmetrical about x
    // = 50. A vertex at x must then have a partner at 100 - x.
    int w = static_cast<int>(std::sqrt(400 - (k + 0.5) * (k + 0.5)));
    disc.push_back({50 - w, 50 + k, 50 + w, 51 + k});
  }
  int32_t n = 0;
  fw::Outline* ol = fw::rgnToOutlines(disc.data(), static_cast<int32_t>(disc.size()), &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ol[0].segCnt, 26);
  std::set<std::pair<int32_t, int32_t>> vs;
  for (int k = 0; k < ol[0].segCnt; ++k) vs.insert({ol[0].segs[k].startX, ol[0].segs[k].startY});
  for (auto& v : vs) EXPECT_EQ(vs.count({100 - v.first, v.second}), 1u) << v.first << "," << v.second;
  fw::outlineListFree(ol);
  EXPECT_TRUE(Trace({}).empty());
}

TEST(Trace, SegmentOverlap) {
  auto S = [](int a, int b, int c, int d) { return fw::OutlineSeg{a, b, c, d, 0, 0, 0}; };
  // This segment runs leftwards on row 5. The same span reversed gives code 4 and a partial or
  // wider overlap gives 5, with one point when only the ends touch. Another row gives 0, as does a
  // zero-length segment on its start.
  const fw::OutlineSeg a = S(10, 5, 0, 5);
  struct {
    fw::OutlineSeg b;
    int code, points;
  } cases[] = {{S(0, 5, 10, 5), 4, 2},  {S(0, 5, 8, 5), 5, 2}, {S(-5, 5, 15, 5), 5, 2}, {S(10, 5, 20, 5), 5, 1},
               {S(0, 6, 10, 6), 0, 0},  {S(3, 5, 3, 5), 5, 2}, {S(10, 5, 10, 5), 0, 0}};
  for (auto& k : cases) {
    fw::Overlap o = fw::segOverlap(a, k.b);
    EXPECT_EQ(o.code, k.code) << k.b.startX << "," << k.b.endX;
    EXPECT_EQ(o.points, k.points);
  }
  // One-way checking misses a segment that reaches past both ends, which the two-way check reports
  // as 5.
  EXPECT_EQ(fw::segOverlapOneWay(a, S(-5, 5, 15, 5)).code, 0);
  EXPECT_EQ(fw::segOverlapOneWay(a, S(10, 5, 10, 5)).code, -1);
}

TEST(Region, PolygonCellsAndBands) {
  ZahyoPt sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto r = figwright::Region::FromPolygon(sq, 4).Rects();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE((r[0] == RgnRect{0, 0, 10, 10}));
  // Even-odd: a self-overlapping star leaves its centre out.
  ZahyoPt a[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  ZahyoPt b[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  auto x = figwright::Region::FromPolygon(a, 4).Xor(figwright::Region::FromPolygon(b, 4)).Rects();
  // The common square from (10,10) to (20,20) is missing, so the middle band has two rectangles
  // with a gap between them.
  std::vector<RgnRect> want = {{0, 0, 20, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {10, 20, 30, 30}};
  EXPECT_EQ(x, want);
  auto same = figwright::Region::FromPolygon(a, 4).Xor(figwright::Region::FromPolygon(a, 4));
  EXPECT_TRUE(same.Empty());
}

namespace {

// Holds a writer that is open from SetUp and a reader that a test opens after closing the writer.
// The reader stays open until TearDown, because the tests look at its rdRecs after the read, and
// it is closed before the file system is taken away.
struct Merge : MemFs {
  ldContext* w = nullptr;
  ldContext* r = nullptr;
  void SetUp() override {
    MemFs::SetUp();
    w = ld_open("AB1.TMP", 0, 1);
    ld_wStart(0, w);
  }
  void Member(ldInfo m) { ASSERT_EQ(ld_wZukei(w, &m), 0); }
  // Finishes the file, reopens it and returns the count from the first read, or -1 when nothing
  // comes out. Types and fill mode must be set before that read, since the conversion depends on
  // them.
  int32_t Read(std::vector<uint16_t> types, uint16_t fillFlg = 0) {
    ld_wEnd(w);
    EXPECT_EQ(ld_close(w), 0);
    r = ld_open("AB1.TMP", 0, 0);
    ld_setSupZukeiPat(static_cast<int16_t>(types.size()), types.data(), r);
    ld_setFillFlg(fillFlg, r);
    ldInfo rec{};
    int32_t n = ld_rFirst(r, &rec, 0);
    ld_rFlash(&rec);
    return n;
  }
  void TearDown() override {
    if (r) ld_close(r);
    MemFs::TearDown();
  }
};

ldInfo Filled(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t red) {
  ldInfo m = Rec(3, x1, y1, x2, y2);
  m.fillPat = 1;
  m.fillR = red;
  return m;
}

}  // namespace

TEST_F(Merge, OverlapIsLeftOutOfTheArea) {
  ld_wJfGrpStartN(w, 2, 7);
  Member(Filled(0, 0, 2000, 2000, 200));
  ldInfo second = Filled(1000, 1000, 3000, 3000, 9);
  // Only the second member has a tag, yet all the resulting records are expected to carry it.
  second.tagN = 3;
  Member(second);
  ld_wJfGrpEnd(w);
  int32_t n = Read({0, 13});
  ASSERT_EQ(n, 4);  // start, the outer ring, the hole's outline, end
  ldInfo* l = r->rdRecs;
  EXPECT_EQ(l[0].type, 0);
  EXPECT_EQ(l[0].cnt, 2);
  int64_t area = 0;
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(l[i].type, 13);
    EXPECT_EQ(l[i].fillR, 200);  // the first filled member's fill
    EXPECT_EQ(l[i].linePat, 1);
    EXPECT_EQ(l[i].tagN, 3);
    // The signs matter: the outer ring covers 7,000,000 and the hole 1,000,000, so opposite
    // directions give 6,000,000, where equal ones would give 8,000,000.
    area += Area2(Points(l[i]));
  }
  EXPECT_EQ(l[0].tagN, 3);  // the group records take the inherited tag too
  EXPECT_EQ(l[3].tagN, 3);
  // Two 2000-square members overlapping in a 1000-square: 6,000,000 of symmetric difference.
  EXPECT_NEAR(std::llabs(area) / 2.0, 6000000.0, 6000000.0 * 0.01);
}

TEST_F(Merge, LineArtKeepsItsLine) {
  ld_wJfGrpStart(w, 1);
  ldInfo m = Rec(3, 0, 0, 1000, 1000);
  m.lineWidth = 7;
  m.lineR = 10;
  Member(m);
  ld_wJfGrpEnd(w);
  ASSERT_EQ(Read({13}), 1);  // no groups drawn: only the outline
  EXPECT_EQ(r->rdRecs[0].lineWidth, 7);
  EXPECT_EQ(r->rdRecs[0].lineR, 10);
  EXPECT_EQ(r->rdRecs[0].fillPat, 0);
}

TEST_F(Merge, SecondFillColourOnlyDrawsLines) {
  ld_wJfGrpStart(w, 1);
  ldInfo m = Rec(3, 0, 0, 1000, 1000);
  // With only the second fill set, its colour becomes the line colour of the outline.
  m.fill2Flg = 1;
  m.fill2G = 99;
  Member(m);
  ld_wJfGrpEnd(w);
  ASSERT_EQ(Read({13}), 1);
  EXPECT_EQ(r->rdRecs[0].linePat, 0);
  EXPECT_EQ(r->rdRecs[0].lineG, 99);
  EXPECT_EQ(r->rdRecs[0].lineWidth, 5);
}

TEST_F(Merge, CancellingMembersLeaveAnEmptyGroup) {
  ld_wJfGrpStart(w, 2);
  Member(Filled(0, 0, 1000, 1000, 1));
  // Identical members cancel under exclusive or, so only the start and end records remain, with a
  // count of 0.
  Member(Filled(0, 0, 1000, 1000, 1));
  ld_wJfGrpEnd(w);
  ASSERT_EQ(Read({0, 13}), 2);
  EXPECT_EQ(r->rdRecs[0].cnt, 0);
}

TEST_F(Merge, FillModePassesMembersThrough) {
  ld_wJfGrpStart(w, 2);
  Member(Filled(0, 0, 1000, 1000, 1));
  Member(Rec(2, 0, 0, 5, 5));
  ld_wJfGrpEnd(w);
  // Fill mode skips the merge, so both members come out between the start and end records. The
  // rectangle turns into type 14 because type 3 isn't listed.
  ASSERT_EQ(Read({0, 2, 14}, 1), 4);
  EXPECT_EQ(r->rdRecs[1].type, 14);
  EXPECT_EQ(r->rdRecs[1].fillPat, 0);  // reduced to an outline
  EXPECT_EQ(r->rdRecs[2].type, 2);
}

TEST_F(Merge, MissingEndOrNoPolylinesGiveNothing) {
  ld_wJfGrpStart(w, 1);
  Member(Filled(0, 0, 1000, 1000, 1));
  // No group end was written, so the read yields nothing.
  EXPECT_EQ(Read({0, 13}), -1);
}

TEST_F(Merge, NoPolylinesNoOutlines) {
  ld_wJfGrpStart(w, 1);
  Member(Filled(0, 0, 1000, 1000, 1));
  ld_wJfGrpEnd(w);
  // Merged outlines are type 13, so listing type 14 doesn't help.
  EXPECT_EQ(Read({0, 14}), -1);
}

TEST_F(Merge, MembersMoveWithTheReadAdjustment) {
  ld_wJfGrpStart(w, 1);
  Member(Filled(0, 0, 1000, 1000, 1));
  ld_wJfGrpEnd(w);
  ld_wEnd(w);
  ASSERT_EQ(ld_close(w), 0);
  r = ld_open("AB1.TMP", 0, 0);
  const uint16_t types[] = {13};
  ld_setSupZukeiPat(1, types, r);
  // The shift has to be set between opening and the first read, so this test can't use Read.
  // Moving x by 5000 takes 0 to 1000 into 5000 to 6000.
  ld_setAjustPos(0xFFFF, 0xFFFF, 5000, 0, r);
  ldInfo rec{};
  ASSERT_EQ(ld_rFirst(r, &rec, 0), 1);
  ZahyoPt a, b;
  fw::getTpxyBox(&rec, &a, &b);
  EXPECT_GE(a.x, 5000);
  EXPECT_LE(b.x, 6000);
  ld_rFlash(&rec);
  w = nullptr;
}

TEST_F(Merge, LongOutlinesAreSplitAndCounted) {
  ld_wJfGrpStart(w, 1);
  ldInfo e = Rec(5, 0, 0, 40000, 30000);
  e.fillPat = 1;
  Member(e);
  ld_wJfGrpEnd(w);
  ld_wEnd(w);
  ASSERT_EQ(ld_close(w), 0);
  w = nullptr;
  r = ld_open("AB1.TMP", 0, 0);
  const uint16_t types[] = {0, 13};
  ld_setSupZukeiPat(2, types, r);
  // A limit of 10 points forces the long ellipse outline into several records.
  ld_setZahyoMax(10, r);
  ldInfo rec{};
  int32_t n = ld_rFirst(r, &rec, 0);
  ld_rFlash(&rec);
  ASSERT_GT(n, 3);
  // The group count covers the split pieces but not the start and end records, hence n - 2.
  EXPECT_EQ(r->rdRecs[0].cnt, n - 2);
  for (int32_t i = 1; i < n - 1; ++i) EXPECT_LE(r->rdRecs[i].cnt, 10);
}
