// Figure conversion: the worked examples of every figure type as exact point lists.
#include <cmath>
#include <set>

#include "fwtest.h"

using namespace fwt;

namespace {

// Checks how figure records turn into point lists and simpler records, from the bottom up. The
// generator tests cover ellipse, arc and capsule points, the emitter tests cover thinning and the
// choice of record type, and the later tests run whole conversions through zukeiConvByType or a
// single converter. A context's list of drawable types steers the result, so the same figure may
// be kept, become a polygon or fall apart into lines. Results are mostly compared as exact text,
// which pins down point order and rounding too. Error codes persist between calls, hence the
// ld_errInit calls before many failure checks.
const std::vector<uint16_t> kPolys = {0, 13, 14};

// Returns the whole result as text, or "null" when the conversion gives no block. The block is
// freed here, while point arrays inside r still belong to the caller, because passing r by value
// copies only the pointers.
std::string Conv(ldContext* c, ldInfo r, int16_t force = 1) {
  int32_t n = 0;
  ldInfo* b = fw::zukeiConvByType(c, &r, &n, force);
  std::string s = b ? Describe(b, n) : "null";
  fw::ldInfoBlockFree(b, true);
  return s;
}

std::vector<ZahyoPt> Buf(const ZahyoPt* p, int32_t n) { return std::vector<ZahyoPt>(p, p + n); }

}  // namespace

TEST(Generators, EllipseTable) {
  ZahyoPt t[36];
  // The table starts at the top and runs clockwise on a y-down plane in 10 degree steps, so entry
  // 9 is the rightmost point at 90 degrees.
  fw::makeEllipsePos(36, 70000, 70000, 100, 100, t);
  EXPECT_EQ(t[0].x, 70000);
  EXPECT_EQ(t[0].y, 69900);
  EXPECT_EQ(t[9].x, 70100);
  EXPECT_EQ(t[9].y, 70000);
  // Round the origin the top comes out at -99, not -100, which fits a fraction dropped toward
  // zero. The other cases use a centre of 70000, where the coordinates stay positive.
  fw::makeEllipsePos(36, 0, 0, 100, 100, t);
  EXPECT_EQ(Str(Buf(t, 1)), "(0,-99)");
  fw::makeEllipsePos(7, 70000, 70000, 100, 100, t);
  EXPECT_NE(t[7].x, 0);  // 0, 51, ... 357 degrees: eight points
  // The 36-point call before left a non-zero x at 80 degrees in this entry, so zero shows that the
  // unused tail is cleared.
  EXPECT_EQ(t[8].x, 0);
}

TEST(Generators, ArcsCutFromTheTable) {
  ZahyoPt t[36], out[38];
  fw::makeEllipsePos(36, 70000, 70000, 1000, 1000, t);
  // The count includes both ends: 0 to 9 gives 10 points, 27 to 0 wraps past entry 35 and gives 10
  // as well, and equal ends mean the full turn, 36 points plus the repeated start.
  struct {
    int s, e;
    int32_t n;
  } cases[] = {{0, 9, 10}, {27, 0, 10}, {5, 5, 37}};
  for (auto& k : cases) {
    int32_t n = fw::makeCircleArcPos(36, 70000, 70000, 70000, 69000, t[k.s], t[k.e], out);
    EXPECT_EQ(n, k.n) << k.s << "->" << k.e;
    EXPECT_EQ(out[0].x, t[k.s].x);
    EXPECT_EQ(out[n - 1].y, t[k.e].y);
  }
  // An end between two table points keeps the table point just before it.
  ZahyoPt e{(t[3].x + t[4].x) / 2, (t[3].y + t[4].y) / 2};
  int32_t n = fw::makeCircleArcPos(36, 70000, 70000, 70000, 69000, t[0], e, out);
  // Entries 0 to 3 plus the end itself make five points.
  ASSERT_EQ(n, 5);
  EXPECT_EQ(out[3].x, t[3].x);
  EXPECT_EQ(out[4].x, e.x);
  // Start and end between the same two table points: the chord.
  ZahyoPt s2{t[3].x + 1, t[3].y + 1};
  EXPECT_EQ(fw::makeCircleArcPos(36, 70000, 70000, 70000, 69000, s2, e, out), 2);
  ld_errInit();
  // The three refused calls all return -1, so only the second error code tells them apart: too few
  // divisions, a zero radius, and a last case with radii 3 and 5.
  EXPECT_EQ(fw::makeEllipseArcPosChk(2, 0, 0, 5, 5, t[0], t[1], out), -1);
  EXPECT_EQ(ld_getLastErr2(), 2801);
  EXPECT_EQ(fw::makeEllipseArcPosChk(36, 0, 0, 0, 5, t[0], t[1], out), -1);
  EXPECT_EQ(ld_getLastErr2(), 2802);
  EXPECT_EQ(fw::makeEllipseArcPosChk(36, 0, 0, 3, 5, t[0], t[0], out), -1);
  EXPECT_EQ(ld_getLastErr2(), 2803);
  // A point left of the top table point on its row never reads before the table.
  int idx = -1;
  EXPECT_EQ(fw::findEllipsePos(t, t[0].x - 5, t[0].y - 3, 70000, 70000, &idx), 1);
  EXPECT_GE(idx, 0);
}

TEST(Generators, Capsule) {
  ZahyoPt out[38];
  ASSERT_EQ(fw::makeCapsuleHPos(0, 0, 300, 100, out), 0);
  // The list opens with the flat top edge. Its last point (-259,1) is one table step short of the
  // first, so the generator leaves the outline unclosed.
  EXPECT_EQ(Str(Buf(out, 2)), "(-250,0)(250,0)");
  EXPECT_EQ(Str(Buf(out + 37, 1)), "(-259,1)");
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (auto& p : out) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  EXPECT_EQ(minX, -300);
  EXPECT_EQ(maxX, 300);
  // The lower edge would be at 200; truncation makes it 199.
  EXPECT_EQ(maxY, 199);
  ld_errInit();
  // Here the third argument, 5, is less than the first, 10. This failure returns 1, not the -1 of
  // the arc check.
  EXPECT_EQ(fw::makeCapsuleHPos(10, 0, 5, 100, out), 1);
  EXPECT_EQ(ld_getLastErr2(), 2302);
}

TEST(Emitter, RecordsFromPointLists) {
  Ctx none({});
  Ctx lines({13});
  Ctx polys({14});
  ldInfo src = Rec(3);
  struct Case {
    ldContext* c;
    std::vector<ZahyoPt> pts;
    int openFlg, closedFlg;
    std::string want;
  } cases[] = {
      {none, {{10, 10}}, 0, 0, "2:(10,10)(56,56) "},
      {lines, {{0, 0}, {9, 0}}, 0, 0, "2:(0,0)(9,0) "},
      {none, {{0, 0}, {9, 0}}, 0, 0, "2:(0,0)(9,0) 2:(9,0)(0,0) "},
      {polys, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, 0, 0, "14:(0,0)(9,0)(9,9)(0,9)(0,0) "},
      {polys, {{0, 0}, {9, 0}, {9, 9}}, 1, 1, "2:(0,0)(9,0) 2:(9,0)(9,9) "},
  };
  for (auto& k : cases) {
    std::vector<ZahyoPt> p = k.pts;
    // One spare element leaves room for the closing point: the fourth case passes 4 points and
    // gets 5 back.
    p.resize(p.size() + 1);
    int32_t n = 0;
    ldInfo* b = fw::posToRecs(k.c, &src, p.data(), static_cast<int32_t>(k.pts.size()), k.openFlg, k.closedFlg, &n);
    EXPECT_EQ(Describe(b, n), k.want);
    fw::ldInfoBlockFree(b, true);
  }
  ld_errInit();
  // Starting at 5 shows that the failing call resets the count to 0.
  int32_t n = 5;
  EXPECT_EQ(fw::posToRecs(none, &src, nullptr, 0, 0, 0, &n), nullptr);
  EXPECT_EQ(ld_getLastErr2(), 2201);
  EXPECT_EQ(n, 0);
  // An open arc of 30 points as lines: the arrow heads go to the two ends.
  std::vector<ZahyoPt> arc;
  // Only 30 of the 31 points are passed; the last one is the spare element. Thirty points joined
  // in a row make 29 lines.
  for (int i = 0; i < 31; ++i) arc.push_back({i * 30, 0});
  ldInfo a = Rec(11);
  a.arrow.arrowEnds = 3;
  ldInfo* b = fw::posToRecs(none, &a, arc.data(), 30, 1, 1, &n);
  ASSERT_EQ(n, 29);
  // Value 3 asks for heads at both ends. It is split into 1 on the first line and 2 on the last,
  // and the lines between get none.
  EXPECT_EQ(b[0].arrow.arrowEnds, 1);
  EXPECT_EQ(b[14].arrow.arrowEnds, 0);
  EXPECT_EQ(b[28].arrow.arrowEnds, 2);
  fw::ldInfoBlockFree(b, true);
}

TEST(Emitter, Thinning) {
  // Points too near the last kept one are dropped, as (10,10) is after (0,0). If only a near pair
  // is left, its end is moved 46 units from the start on each axis, so (5,5) gives (51,51). A
  // single point gives an empty list, and a repeated end is not kept twice.
  struct {
    std::vector<ZahyoPt> in;
    std::string want;
  } cases[] = {
      {{{0, 0}, {10, 10}, {30, 0}, {31, 1}, {60, 0}}, "(0,0)(30,0)(60,0)"},
      {{{5, 5}, {10, 10}}, "(5,5)(51,51)"},
      {{{5, 5}}, ""},
      // The true end of a curve stays even when it is close to the last kept point.
      {{{0, 0}, {30, 0}, {40, 0}}, "(0,0)(30,0)(40,0)"},
      {{{0, 0}, {30, 0}, {30, 0}}, "(0,0)(30,0)"},
  };
  for (auto& k : cases) {
    // Thinning works in place, so it gets a copy of the input.
    auto p = k.in;
    int32_t n = fw::thinPos(p.data(), static_cast<int32_t>(p.size()));
    EXPECT_EQ(Str(Buf(p.data(), n)), k.want);
  }
}

TEST(Converters, WorkedExamples) {
  Ctx c(kPolys);
  // These two contexts also list a curve type, so a figure can stay a curve when conversion isn't
  // forced.
  Ctx with8({8, 13, 14});
  Ctx with5({5, 13, 14});
  // Rec leaves cnt at 0, but a regular polygon takes its number of corners from it.
  auto capped = [](ldInfo r, int16_t cnt) {
    r.cnt = cnt;
    return r;
  };
  // Missing corners are derived from the given ones. The parallelogram's fourth is first + third -
  // second: (0 + 150 - 100, 0 + 100 - 0) = (50,100). The trapezoid's is mirrored about the middle
  // of the base: 0 + 100 - 80 = 20. Shapes with almost no height, such as the trapezoid of height
  // 2, shrink to one line. An empty want means that only the type is checked.
  struct Case {
    const char* what;
    ldContext* ctx;
    ldInfo rec;
    std::string want;
  } cases[] = {
      {"rectangle", c, Rec(3, 0, 0, 100, 50), "14:(0,0)(100,0)(100,50)(0,50)(0,0) "},
      {"rectangle other way", c, Rec(3, 0, 50, 100, 0), "14:(0,50)(0,0)(100,0)(100,50)(0,50) "},
      {"flat rectangle", c, Rec(3, 0, 0, 100, 0), "2:(0,0)(100,0) "},
      {"diamond", c, Rec(17, 50, 0, 0, 40), "14:(50,0)(0,40)(50,80)(100,40)(50,0) "},
      {"diamond from below", c, Rec(17, 50, 80, 0, 40), "14:(50,80)(100,40)(50,0)(0,40)(50,80) "},
      {"parallelogram", c, Rec(18, 0, 0, 100, 0, 150, 100), "14:(0,0)(100,0)(150,100)(50,100)(0,0) "},
      {"parallelogram in a row", c, Rec(18, 0, 0, 100, 100, 200, 203), "2:(0,0)(100,100) "},
      {"trapezoid", c, Rec(19, 0, 100, 100, 100, 80, 0), "14:(0,100)(20,0)(80,0)(100,100)(0,100) "},
      {"trapezoid triangle", c, Rec(19, 0, 100, 100, 100, 50, 0), "14:(0,100)(50,0)(100,100)(0,100) "},
      {"trapezoid flat", c, Rec(19, 0, 0, 100, 0, 50, 2), "2:(0,0)(100,0) "},
      {"regular polygon", c, capped(Rec(21, 0, 0, 0, -100), 4), "14:(0,-100)(100,0)(0,99)(-100,0)(0,-100) "},
      {"regular polygon by edge", c, capped(Rec(22, 0, 0, 0, -100), 4),
       "14:(99,-100)(99,99)(-100,99)(-100,-100)(99,-100) "},
      {"regular polygon of 37", c, capped(Rec(21, 0, 0, 0, -100), 37), "null"},
      {"ellipse in box", c, Rec(5, 100, 100, 0, 0), ""},
      {"flat ellipse", c, Rec(5, 0, 0, 0, 100), "2:(0,0)(0,100) "},
      {"circle by centre kept as type 5", with5, Rec(4, 50, 50, 20, 20), "5:(30,30)(70,70) "},
      {"half ellipse split", with8, Rec(6, 0, 100, 100, 50), "8:(0,100)(50,50) 8:(50,50)(100,100) "},
      {"quarter ellipse flat", c, Rec(8, 0, 0, 0, 100), "2:(0,0)(0,100) "},
      {"capsule refused", c, Rec(9, 100, 100, 0, 0), "null"},
      {"ellipse arc flat", c, Rec(12, 0, 0, 0, 100, 5, 5, 60, 60), "2:(5,5)(60,60) "},
      {"ellipse arc refused", c, Rec(12, 0, 0, 100, -100, 5, 5, 5, 5), "null"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The case name chooses the mode: "split" or "kept" in it runs the conversion unforced, and
    // other names force it. Renaming a case can therefore change what it tests.
    std::string got = Conv(k.ctx, k.rec, std::string(k.what).find("split") != std::string::npos ||
                                            std::string(k.what).find("kept") != std::string::npos
                                        ? 0
                                        : 1);
    if (k.want.empty()) {
      EXPECT_EQ(got.substr(0, 3), "14:");
    } else {
      EXPECT_EQ(got, k.want);
    }
  }
  // The type-5 ellipse lies in the same box for either corner order.
  for (auto corners : {Rec(5, 100, 100, 0, 0), Rec(5, 0, 0, 100, 100)}) {
    int32_t n = 0;
    ldInfo* b = fw::zukeiConvByType(c, &corners, &n, 1);
    ASSERT_EQ(n, 1);
    ZahyoPt lo, hi;
    fw::getTpxyBox(&b[0], &lo, &hi);
    // The far side is 99 instead of 100 because of truncation.
    EXPECT_EQ(Str({lo, hi}), "(0,0)(99,99)");
    fw::ldInfoBlockFree(b, true);
  }
}

TEST(Converters, ArcThroughThreePoints) {
  ZahyoPt buf[39];
  int32_t n = 0;
  // The record holds the start, the end and a point the arc passes through. Here that point is the
  // top of a half circle of radius 50.
  ldInfo r = Rec(11, 0, 0, 100, 0, 50, -50);
  r.arrow.arrowEnds = 1;
  ASSERT_EQ(ld_convArc(&r, buf, &n), 0);
  EXPECT_EQ(Str(Buf(buf, 1)), "(0,0)");
  EXPECT_EQ(Str(Buf(buf + n - 1, 1)), "(100,0)");
  int32_t top = 0;
  for (int i = 0; i < n; ++i) top = std::min(top, buf[i].y);
  EXPECT_EQ(top, -50);
  EXPECT_EQ(r.arrow.arrowEnds, 1);
  for (int16_t ends : {1, 2, 3}) {
    // With the third point below the chord the points come out from the other end, so the
    // converter swaps the arrow ends in the record: 1 becomes 2, 2 becomes 1, and 3 stays. It
    // writes to the record, so each round builds a new one.
    ldInfo d = Rec(11, 0, 0, 100, 0, 50, 50);
    d.arrow.arrowEnds = ends;
    ASSERT_EQ(ld_convArc(&d, buf, &n), 0);
    EXPECT_EQ(Str(Buf(buf, 1)), "(100,0)");
    EXPECT_EQ(Str(Buf(buf + n - 1, 1)), "(0,0)");
    EXPECT_EQ(d.arrow.arrowEnds, ends == 3 ? 3 : 3 - ends);
  }
  // Both inputs collapse to a two-point line. In the first, (200,1) lies almost on the line
  // through the ends; in the second, (100,1) is one unit off the start's row.
  struct {
    ldInfo r;
    int32_t n;
  } lines[] = {{Rec(11, 0, 0, 100, 0, 200, 1), 2}, {Rec(11, 0, 0, 0, 100, 100, 1), 2}};
  for (auto& k : lines) {
    ASSERT_EQ(ld_convArc(&k.r, buf, &n), 0);
    EXPECT_EQ(n, k.n);
  }
  // A third point straight below the start still gives a real arc.
  ldInfo corner = Rec(11, 0, 0, 100, 0, 0, 100);
  ASSERT_EQ(ld_convArc(&corner, buf, &n), 0);
  EXPECT_GT(n, 2);
  // Equal ends define no arc, so the call fails and the count is reset.
  ldInfo same = Rec(11, 0, 0, 0, 0, 5, 5);
  ld_errInit();
  EXPECT_EQ(ld_convArc(&same, buf, &n), -1);
  EXPECT_EQ(ld_getLastErr2(), 1701);
  EXPECT_EQ(n, 0);
}

TEST(Converters, Fans) {
  ZahyoPt buf[41];
  int32_t n = 0;
  // The record holds the centre, the start and the end of the arc. The outline runs centre, start,
  // arc, and back to the centre.
  ldInfo q = Rec(20, 100, 100, 200, 100, 100, 200);
  ASSERT_EQ(ld_convFanShape(&q, buf, &n), 0);
  EXPECT_EQ(Str(Buf(buf, 2)), "(100,100)(200,100)");
  EXPECT_EQ(Str(Buf(buf + n - 1, 1)), "(100,100)");
  bool nearEnd = false;
  // The arc's end is only looked for within 22 units on each axis, not as an exact point.
  for (int i = 0; i < n; ++i) nearEnd = nearEnd || (std::abs(buf[i].x - 100) < 23 && std::abs(buf[i].y - 200) < 23);
  EXPECT_TRUE(nearEnd);
  // Equal start and end mean a full turn, so the list returns to the start before it goes back to
  // the centre.
  ldInfo circle = Rec(20, 100, 100, 200, 100, 200, 100);
  ASSERT_EQ(ld_convFanShape(&circle, buf, &n), 0);
  EXPECT_EQ(Str(Buf(buf + n - 2, 2)), "(200,100)(100,100)");
  EXPECT_GT(n, 15);
  Ctx c(kPolys);
  EXPECT_EQ(Conv(c, circle).substr(0, 3), "13:");  // a circle with a radius stays open
  EXPECT_EQ(Conv(c, q).substr(0, 3), "14:");
  // The start is 70.7 from the centre and the end 100, yet the given start is still output
  // unchanged.
  ldInfo off = Rec(20, 100, 100, 150, 150, 100, 200);
  ASSERT_EQ(ld_convFanShape(&off, buf, &n), 0);
  EXPECT_EQ(Str(Buf(buf + 1, 1)), "(150,150)");
  // A start on the centre leaves no radius, so the call fails.
  ldInfo bad = Rec(20, 100, 100, 100, 100, 100, 200);
  EXPECT_EQ(ld_convFanShape(&bad, buf, &n), -1);
  EXPECT_EQ(ld_getLastErr2(), 1702);
}

TEST(Converters, Splines) {
  ldInfo one = PolyRec(15, {{0, 0}});
  ldInfo two = PolyRec(15, {{0, 0}, {100, 0}});
  ldInfo three = PolyRec(15, {{0, 0}, {100, 0}, {100, 100}});
  // The size is ten points for each span between control points plus one: 1 * 10 + 1 = 11 and 2 *
  // 10 + 1 = 21. A single point has no span and gives -1.
  EXPECT_EQ(ld_getSpxxxPosSize(&one), -1);
  EXPECT_EQ(ld_getSpxxxPosSize(&two), 11);
  EXPECT_EQ(ld_getSpxxxPosSize(&three), 21);
  std::vector<ZahyoPt> out(60);
  int32_t n = 0;
  // Two control points need no curve, so only 2 of the 11 reserved points are used.
  ASSERT_EQ(ld_convSpline(nullptr, &two, out.data(), &n), 0);
  EXPECT_EQ(Str(Buf(out.data(), n)), "(0,0)(100,0)");
  ASSERT_EQ(ld_convSpline(nullptr, &three, out.data(), &n), 0);
  // The curve first runs straight to the middle of the first span, (50,0), and ends on the last
  // control point.
  EXPECT_EQ(Str(Buf(out.data(), 2)), "(0,0)(50,0)");
  EXPECT_EQ(Str(Buf(out.data() + n - 1, 1)), "(100,100)");
  ld_errInit();
  EXPECT_EQ(ld_convSpline(nullptr, &one, out.data(), &n), 1);
  EXPECT_EQ(ld_getLastErr2(), 1901);
  EXPECT_EQ(ld_convSpline2(nullptr, &one, out.data(), &n), 1);
  EXPECT_EQ(ld_getLastErr2(), 1901);
  // The loop converters refuse three points with 1902, while the open ones refuse a single point
  // with 1901.
  EXPECT_EQ(ld_convSploop(nullptr, &three, out.data(), &n), 1);
  EXPECT_EQ(ld_getLastErr2(), 1902);
  EXPECT_EQ(ld_convSploop2(nullptr, &three, out.data(), &n), 1);
  EXPECT_EQ(ld_getLastErr2(), 1902);
  ldInfo loop = PolyRec(16, {{0, 0}, {200, 0}, {200, 200}, {0, 0}});
  ASSERT_EQ(ld_convSploop(nullptr, &loop, out.data(), &n), 0);
  // A loop starts and ends at the middle of its last span, here between (200,200) and (0,0).
  EXPECT_EQ(Str(Buf(out.data(), 1)), "(100,100)");
  EXPECT_EQ(Str(Buf(out.data() + n - 1, 1)), "(100,100)");
  ASSERT_EQ(ld_convSploop2(nullptr, &loop, out.data(), &n), 0);
  EXPECT_EQ(Str(Buf(out.data(), 1)), "(100,100)");
  ldInfo cluster = PolyRec(27, {{0, 0}, {5, 5}, {10, 3}});
  Ctx c(kPolys);
  ld_errInit();
  EXPECT_EQ(Conv(c, cluster), "null");
  EXPECT_EQ(ld_getLastErr2(), 3401);
  // The same three close points that fail as type 27 become a minimum-length line as type 13.
  ldInfo tiny = PolyRec(13, {{0, 0}, {5, 5}, {10, 3}});
  EXPECT_EQ(Conv(c, tiny), "2:(0,0)(46,46) ");
  // PolyRec arrays belong to the test, and Conv frees only the converted block.
  for (ldInfo* r : {&one, &two, &three, &loop, &cluster, &tiny}) ld_ldInfoRelease(r);
}

TEST(Dispatch, KeptConvertedTurnedAndWrapped) {
  Ctx c({0, 3, 13, 14});
  ldInfo rect = Rec(3, 0, 0, 100, 50);
  EXPECT_EQ(Conv(c, rect, 0), "3:(0,0)(100,50) ");
  rect.angle = 90;
  // The rectangle turns about its centre (50,25). The exact first corner is (75,-25), and
  // truncation gives 74.
  EXPECT_EQ(Conv(c, rect, 0), "14:(74,-25)(75,74)(25,75)(24,-24)(74,-25) ");
  // With the turn flag set the record passes unturned although its angle is 90.
  ld_setTurnFlg(1, c);
  EXPECT_EQ(Conv(c, rect, 0), "3:(0,0)(100,50) ");
  ld_setTurnFlg(0, c);
  // Negative angles turn the other way instead of being dropped.
  ldInfo line = Rec(2, 0, 0, 100, 0);
  line.angle = -90;
  ldInfo line270 = line;
  line270.angle = 270;
  EXPECT_EQ(Conv(c, line, 0), Conv(c, line270, 0));
  EXPECT_EQ(Conv(c, line, 0), "2:(50,49)(49,-49) ");
  // With only groups listed, the square becomes four lines between a start record of type 0, which
  // carries the box, and an end record of type 1.
  Ctx groups({0});
  ldInfo sq = Rec(3, 0, 0, 100, 100);
  EXPECT_EQ(Conv(groups, sq, 0),
            "0:(0,0)(100,100) 2:(0,0)(100,0) 2:(100,0)(100,100) 2:(100,100)(0,100) 2:(0,100)(0,0) 1:(0,0)(0,0) ");
  // Four lines exceed a limit of three, so the group records are left out.
  ld_setGrpOneMax(3, groups);
  EXPECT_EQ(Conv(groups, sq, 0).substr(0, 2), "2:");
  rect.angle = 0;
  // This entry point converts to a polygon even though type 3 is listed, but it returns null once
  // the figure has an angle.
  ldInfo* forced = ld_zukeiConvPoly(c, &rect);
  ASSERT_NE(forced, nullptr);
  EXPECT_EQ(forced[0].type, 14);
  fw::ldInfoBlockFree(forced, true);
  rect.angle = 30;
  EXPECT_EQ(ld_zukeiConvPoly(c, &rect), nullptr);
  // These types pass through even when forced, and the context doesn't list them.
  for (int16_t t : {23, 24, 25, 26, 29, 30}) {
    ldInfo k = Rec(t, 5, 5, 6, 6);
    EXPECT_EQ(Conv(c, k, 1).substr(0, 3), std::to_string(t) + ":") << t;
  }
}

TEST(Dispatch, ZahyoMaxSplit) {
  Ctx c({13});
  // Neighbouring pieces share their joint point, so 601 points split into 600 + 2 and 1199 into
  // 600 + 600.
  for (auto [n, want] : {std::pair<int, std::string>{601, "600 2 "}, {1199, "600 600 "}, {600, "600 "}}) {
    std::vector<ZahyoPt> pts;
    for (int i = 0; i < n; ++i) pts.push_back({i * 30, 0});
    ldInfo r = PolyRec(13, pts);
    int32_t k = 0;
    ldInfo* b = fw::zukeiConvByType(c, &r, &k, 0);
    std::string got;
    for (int i = 0; i < k; ++i) got += std::to_string(b[i].cnt) + " ";
    EXPECT_EQ(got, want);
    if (k == 2) {
      // The second piece starts on the last point of the first, index 599.
      EXPECT_EQ(b[1].xArray[0], 599 * 30);
    }
    fw::ldInfoBlockFree(b, true);
    ld_ldInfoRelease(&r);
  }
}

TEST(Dispatch, OutlinesForTheMerge) {
  Ctx c({13});
  // A line has no area, so it becomes a thin triangle with its third point 20 below the end. This
  // one is only 5 long and is first stretched to 20, from (15,10) to (30,10).
  ldInfo shortLine = Rec(2, 10, 10, 15, 10);
  ldInfo* b = eZukeiConvPoly2(c, &shortLine);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Describe(b, 1), "13:(10,10)(30,10)(30,30)(10,10) ");
  fw::ldInfoBlockFree(b, true);
  ldInfo line = Rec(2, 0, 0, 100, 0);
  b = eZukeiConvPoly2(c, &line);
  EXPECT_EQ(Describe(b, 1), "13:(0,0)(100,0)(100,20)(0,0) ");
  fw::ldInfoBlockFree(b, true);
  // Type 14 alone isn't enough here: without type 13 there is no outline.
  Ctx no13({14});
  EXPECT_EQ(eZukeiConvPoly2(no13, &line), nullptr);
}

TEST(Sizes, BoxesAndTurning) {
  Ctx c({13, 14});
  ZahyoPt a, b;
  // For type 0 the second pair is a size, so the box ends at (100 + 50, 200 + 20). The rectangle's
  // corners come back unsorted, and type 23 reports 1 with a zero box. Type 9 spreads 300 to both
  // sides of x1 and twice 100 downwards.
  struct Case {
    ldInfo r;
    int16_t rotated;
    int16_t rc;
    std::string box;
  } cases[] = {
      {Rec(0, 100, 200, 50, 20), 0, 0, "(100,200)(150,220)"},
      {Rec(3, 0, 50, 100, 0), 0, 0, "(0,50)(100,0)"},
      {Rec(23), 0, 1, "(0,0)(0,0)"},
      {Rec(17, 50, 0, 50, 100), 0, 0, "(50,0)(50,100)"},
      {Rec(19, 0, 100, 100, 100, 80, 0), 0, 0, "(0,0)(100,100)"},
      {Rec(9, 0, 0, 300, 100), 0, 0, "(-300,0)(300,200)"},
  };
  for (auto& k : cases) {
    EXPECT_EQ(ld_getZukeiSize(c, &k.r, &a, &b, k.rotated), k.rc);
    EXPECT_EQ(Str({a, b}), k.box);
  }
  ldInfo empty{};
  empty.type = 13;
  fw::getTpxyBox(&empty, &a, &b);
  // With no points the search limits stay at their inverted starting values.
  EXPECT_EQ(Str({a, b}), "(70000,70000)(-70000,-70000)");
  // An inverted box still has its midpoint as centre.
  EXPECT_EQ(Str({fw::getBoxCenter({0, 50}, {100, 0})}), "(50,25)");
  // Positive angles turn clockwise on a y-down plane; the exact result would be (0,100).
  EXPECT_EQ(Str({fw::turnPos(90, {0, 0}, {100, 0})}), "(0,99)");
  EXPECT_EQ(Str({fw::turnPos(360, {0, 0}, {100, 0})}), "(100,0)");
  EXPECT_EQ(Str({fw::turnPos(-90, {0, 0}, {100, 0})}), Str({fw::turnPos(270, {0, 0}, {100, 0})}));
  ldInfo sq = PolyRec(14, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  sq.angle = 45;
  ASSERT_EQ(ld_getZukeiSize(c, &sq, &a, &b, 1), 0);
  // Half the diagonal is 70.7, so the turned square spans 50 - 70.7 to 50 + 70.7, truncated to -20
  // and 120.
  EXPECT_EQ(Str({a, b}), "(-20,-20)(120,120)");
  ld_ldInfoRelease(&sq);
}

TEST(Converters, ExtremeCoordinatesStayDefined) {
  // Under the sanitizers: no signed overflow and no out-of-range conversion for any type.
  Ctx c({0, 13, 14});
  const int32_t big = INT32_MAX, small = INT32_MIN;
  const int32_t sets[][8] = {{big, big, small, small, big, 0, 0, small},
                             {small, 0, big, 1, 0, big, small, small},
                             {0, 0, big, big, big - 5, big, 7, -7},
                             {big, small, big, small, 1, 2, 3, 4}};
  // Nothing is asserted in this loop: a type passes when no call crashes or trips a sanitizer.
  for (int16_t t = 0; t <= 30; ++t) {
    for (auto& p : sets) {
      ldInfo r = Rec(t, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
      r.angle = 45;
      // Types 21 and 22 need a corner count, or they would not reach the polygon arithmetic.
      r.cnt = t == 21 || t == 22 ? 6 : 0;
      if (ld_IsAllocTpxy(t)) r = PolyRec(t, {{big, small}, {small, big}, {0, 0}, {big, big}, {big, small}});
      r.angle = -30;
      for (int16_t force : {0, 1}) {
        int32_t n = 0;
        fw::ldInfoBlockFree(fw::zukeiConvByType(c, &r, &n, force), true);
      }
      ZahyoPt a, b;
      ld_getZukeiSize(c, &r, &a, &b, 1);
      ld_ldZukeiPosAjust(&r, big, small, 1);
      ZahyoPt buf[64];
      int32_t n = 0;
      // The converters are called for each type, so they also meet records that were not made for
      // them.
      ld_convArc(&r, buf, &n);
      ld_convFanShape(&r, buf, &n);
      ld_convEllipseArc(&r, buf, &n);
      ld_ldInfoRelease(&r);
    }
  }
}

TEST(Converters, TrapezoidNoRuleCoversIsOrderedRoundItsCentre) {
  // A base one unit wide in x: no ordering rule applies; the vertices must still be the four
  // corners, each once, in one turning direction.
  Ctx c({14});
  ldInfo r = Rec(19, 0, 0, 1, 100, 60, 30);
  int32_t n = 0;
  ldInfo* b = fw::zukeiConvByType(c, &r, &n, 1);
  ASSERT_EQ(n, 1);
  auto v = Points(b[0]);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(Str({v[0]}), "(0,0)");
  EXPECT_EQ(Str({v[4]}), "(0,0)");
  // A set drops duplicates, so four entries prove that the first four points differ.
  std::set<std::pair<int32_t, int32_t>> corners;
  for (int i = 0; i < 4; ++i) corners.insert({v[i].x, v[i].y});
  EXPECT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners.count({1, 100}), 1u);
  EXPECT_EQ(corners.count({60, 30}), 1u);
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    // The cross product of two successive edges has the same sign at each corner of a convex
    // outline. For i = 3 the edges are v[3] to v[4] and v[4] to v[1], because v[4] repeats v[0].
    // The products are 64-bit to avoid overflow.
    const ZahyoPt &a = v[i], &p = v[i + 1], &q = v[(i + 2) % 4];
    int64_t cr = static_cast<int64_t>(p.x - a.x) * (q.y - p.y) - static_cast<int64_t>(p.y - a.y) * (q.x - p.x);
    int s = cr > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    EXPECT_EQ(s, sign) << "corner " << i;
  }
  fw::ldInfoBlockFree(b, true);
}

TEST(Converters, HalfEllipseSplitAndSides) {
  Ctx c({8, 13, 14});
  // A head at the start goes to the first half and one at the end to the second, so 3 splits into
  // 1 and 2.
  struct {
    int16_t ends;
    int16_t first, second;
  } arrows[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 2}, {3, 1, 2}};
  for (auto& k : arrows) {
    ldInfo r = Rec(6, 0, 100, 101, 50);
    r.arrow.arrowEnds = k.ends;
    r.arrow.mid[0] = 9;
    int32_t n = 0;
    ldInfo* b = fw::zukeiConvByType(c, &r, &n, 0);
    ASSERT_EQ(n, 2);
    // The middle of 0 and 101 is 50.5, which this argument order rounds up to 51.
    EXPECT_EQ(Describe(b, 2), "8:(0,100)(51,50) 8:(51,50)(101,100) ");  // mid(x2, x1) as y1 > y2
    EXPECT_EQ(b[0].arrow.arrowEnds, k.first) << k.ends;
    EXPECT_EQ(b[1].arrow.arrowEnds, k.second) << k.ends;
    fw::ldInfoBlockFree(b, true);
  }
  ldInfo turned = Rec(6, 0, 100, 100, 50);
  turned.angle = 10;
  int32_t n = 0;
  ldInfo* b = fw::zukeiConvByType(c, &turned, &n, 0);
  ASSERT_EQ(n, 1);  // never split while it still has to be turned
  EXPECT_EQ(b[0].type, 13);
  fw::ldInfoBlockFree(b, true);
  // Type 7 with x1 <= x2 and y1 > y2: the left half, its points from the (x1, y2) end.
  ldInfo left = Rec(7, 100, 1000, 300, 0);
  b = fw::zukeiConvByType(c, &left, &n, 1);
  ASSERT_EQ(n, 1);
  auto v = Points(b[0]);
  EXPECT_EQ(Str({v.front()}), "(100,0)");
  EXPECT_EQ(v.back().x, 100);
  EXPECT_NEAR(v.back().y, 1000, 1);  // the mirrored table's point, truncated downwards
  int32_t minX = 100;
  for (auto& p : v) minX = std::min(minX, p.x);
  // The half width is 300 - 100 = 200, so the left half reaches 100 - 200 = -100.
  EXPECT_EQ(minX, -100);
  fw::ldInfoBlockFree(b, true);
}
