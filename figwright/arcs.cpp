// Circular arcs through three points, fans and ellipse arcs.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "figwright/internal.h"

namespace {

using fw::clamp32;

bool same(ZahyoPt a, ZahyoPt b) { return a.x == b.x && a.y == b.y; }

// Returns 2 if all three points coincide, 1 if they lie on a line or nearly so, and 0 if they make
// a real arc.
int isArcOnLine(ZahyoPt p1, ZahyoPt p2, ZahyoPt p3) {
  ZahyoPt base = p1, o1 = p2, o2 = p3;
  // With a right angle at p1 both slopes below would come out as 0 and look straight. For (0,0),
  // (10,0), (0,10) the base therefore moves to p2, where the slopes are 0 and -1.
  if ((p1.x == p3.x && p1.y == p2.y) || (p1.x == p2.x && p1.y == p3.y)) {
    base = p2;
    o1 = p1;
    o2 = p3;
  }
  if (same(base, o1) && same(base, o2)) return 2;
  int64_t d1x = static_cast<int64_t>(o1.x) - base.x, d1y = static_cast<int64_t>(o1.y) - base.y;
  int64_t d2x = static_cast<int64_t>(o2.x) - base.x, d2y = static_cast<int64_t>(o2.y) - base.y;
  // Differences of 32-bit coordinates need 33 bits, so their products are taken in 128 bits. A
  // zero cross product means exactly in line.
  if (static_cast<__int128>(d1x) * d2y - static_cast<__int128>(d1y) * d2x == 0) return 1;
  double s1 = d1x ? static_cast<double>(d1y) / static_cast<double>(d1x) : 0.0;
  double s2 = d2x ? static_cast<double>(d2y) / static_cast<double>(d2x) : 0.0;
  // Slopes less than 0.02 apart count as straight: (0,0), (1000,0), (2000,30) gives 0 and 0.015,
  // hence 1.
  return std::fabs(s1 - s2) < 0.02 ? 1 : 0;
}

// Solves the two perpendicular bisectors for the centre and returns its distance to c, cut to a
// whole number. For (0,0), (10,0), (0,10) the centre is (5,5) and the radius 7. Points in line
// make D zero and give 0.
int32_t getArcRadius(ZahyoPt a, ZahyoPt b, ZahyoPt c) {
  double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y, x3 = c.x, y3 = c.y;
  double e = (x1 + x2) * (x1 - x2) + (y1 + y2) * (y1 - y2);
  double f = (x1 + x3) * (x1 - x3) + (y1 + y3) * (y1 - y3);
  double D = (x1 - x2) * (y1 - y3) - (y1 - y2) * (x1 - x3);
  if (D == 0) return 0;
  double cx = (e * (y1 - y3) - f * (y1 - y2)) / D / 2;
  double cy = (f * (x1 - x2) - e * (x1 - x3)) / D / 2;
  return fw::trunc32(std::sqrt((x3 - cx) * (x3 - cx) + (y3 - cy) * (y3 - cy)));
}

// Takes the point with the smallest y as origin, counts y the other way, and solves the circle
// through the origin and the other two points. Callers must first rule out points in line with
// isArcOnLine, as the divisors may be zero for them.
ZahyoPt getArcCenter(ZahyoPt p1, ZahyoPt p2, ZahyoPt p3) {
  ZahyoPt O, Q1, Q2;
  if (p1.y <= p2.y && p1.y <= p3.y) {
    O = p1, Q1 = p2, Q2 = p3;
  } else if (p2.y <= p1.y && p2.y <= p3.y) {
    O = p2, Q1 = p1, Q2 = p3;
  } else {
    O = p3, Q1 = p1, Q2 = p2;
  }
  int64_t P1 = static_cast<int64_t>(Q1.x) - O.x, q1 = static_cast<int64_t>(O.y) - Q1.y;
  int64_t P2 = static_cast<int64_t>(Q2.x) - O.x, q2 = static_cast<int64_t>(O.y) - Q2.y;
  double A1 = static_cast<double>(-2 * P1), B1 = static_cast<double>(-2 * q1);
  double A2 = static_cast<double>(-2 * P2), B2 = static_cast<double>(-2 * q2);
  // Squares of 33-bit differences do not fit 64 bits: they are taken in double.
  double pp1 = static_cast<double>(P1) * static_cast<double>(P1), qq1 = static_cast<double>(q1) * static_cast<double>(q1);
  double pp2 = static_cast<double>(P2) * static_cast<double>(P2), qq2 = static_cast<double>(q2) * static_cast<double>(q2);
  double C1 = pp1 + qq1, C2 = pp2 + qq2;
  double X = 0, Y = 0;
  // The general case divides by B1. A point level with the origin has q 0 and one straight above
  // or below has P 0, so the branches after this one get one coordinate directly as half a
  // distance. For (0,0), (10,0), (0,10) the last branch gives Y -5 and X 5.
  if (P1 != 0 && P2 != 0 && q1 != 0 && q2 != 0) {
    double D = A1 * B2 - A2 * B1;
    X = D == 0 ? 0 : (C2 * B1 - C1 * B2) / D;
    Y = -(C1 + A1 * X) / B1;
  } else if (P1 != 0 && P2 != 0 && q1 == 0) {
    X = -pp1 / A1;
    Y = -(C2 + A2 * X) / B2;
  } else if (P1 != 0 && P2 != 0) {
    X = -pp2 / A2;
    Y = -(C1 + A1 * X) / B1;
  } else if (P1 == 0) {
    Y = -qq1 / B1;
    X = -(C2 + B2 * Y) / A2;
  } else {
    Y = -qq2 / B2;
    X = -(C1 + B1 * Y) / A1;
  }
  // Y was counted against the drawing's direction, so it is negated on the way back: -5 becomes 5
  // below the origin.
  return {clamp32(static_cast<int64_t>(O.x) + fw::trunc32(X)), clamp32(static_cast<int64_t>(O.y) + fw::trunc32(-Y))};
}

// Tells by the sign of the cross product on which side of p1-p2 the third point lies. For (0,0),
// (10,0), (0,10) it is 100, so true.
bool orderArcEnds(ZahyoPt p1, ZahyoPt p2, ZahyoPt p3) {
  __int128 cr = static_cast<__int128>(static_cast<int64_t>(p2.x) - p1.x) * (static_cast<int64_t>(p3.y) - p1.y) -
                static_cast<__int128>(static_cast<int64_t>(p2.y) - p1.y) * (static_cast<int64_t>(p3.x) - p1.x);
  return cr > 0;
}

// Keeps the arrow at the same place on the drawing when the arc is run from its other end; values
// other than 1 and 2 stay as they are.
void swapArrowEnds(ldInfo* r) {
  if (r->arrow.arrowEnds == 1)
    r->arrow.arrowEnds = 2;
  else if (r->arrow.arrowEnds == 2)
    r->arrow.arrowEnds = 1;
}

// The arc of a type-11 record into buf (39 points). -1 coinciding points, else the count.
int32_t arcPoints(ldInfo* r, ZahyoPt* buf) {
  std::memset(buf, 0, 39 * sizeof(ZahyoPt));
  ZahyoPt p1{r->x1, r->y1}, p2{r->x2, r->y2}, p3{r->x3, r->y3};
  // Two equal points do not determine a circle, so this is refused before any geometry is done.
  if (same(p1, p2) || same(p1, p3) || same(p3, p2)) {
    fw::setErr(6, 1701);
    return -1;
  }
  int32_t n;
  // A straight or nearly straight arc becomes the line between its ends p1 and p2; p3 only serves
  // to find the circle.
  if (isArcOnLine(p1, p2, p3) != 0) {
    buf[0] = p1;
    buf[1] = p2;
    n = 2;
  } else {
    int32_t rad = getArcRadius(p1, p2, p3);
    ZahyoPt C = getArcCenter(p1, p2, p3);
    ZahyoPt a = p1, b = p2;
    if (orderArcEnds(p1, p2, p3)) {
      std::swap(a, b);
      // This changes the caller's record, so whoever needs it unchanged must pass a copy, as
      // getArcSize does.
      swapArrowEnds(r);
    }
    // The generator takes the circle as its centre and a point one radius away in y, followed by
    // the two ends.
    ZahyoPt in[4] = {C, {C.x, clamp32(static_cast<int64_t>(C.y) - rad)}, a, b};
    fw::shiftPos(in, 4, 0);
    n = fw::makeCircleArcPos(36, in[0].x, in[0].y, in[1].x, in[1].y, in[2], in[3], buf);
    // A refusal by the generator gives 0 points, not -1, which is kept for coinciding points.
    if (n < 0) return 0;
    fw::shiftPos(buf, n, 1);
  }
  return fw::thinPos(buf, n);
}

// Distance from the centre x1, y1 to the end x3, y3. Along an axis it is taken directly without a
// root; 30 across and 40 down gives 50.
int32_t fanRadiusFromEnd(const ldInfo* r) {
  int64_t dx = std::llabs(static_cast<int64_t>(r->x1) - r->x3), dy = std::llabs(static_cast<int64_t>(r->y1) - r->y3);
  if (dx == 0) return clamp32(dy);
  if (dy == 0) return clamp32(dx);
  return fw::trunc32(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// Arc of a fan written from `at`; the number of points, or -1 when the generator refused.
int32_t fanArc(const ldInfo* r, int32_t rad, ZahyoPt* at) {
  ZahyoPt in[4] = {{r->x1, r->y1}, {r->x1, clamp32(static_cast<int64_t>(r->y1) - rad)}, {r->x2, r->y2}, {r->x3, r->y3}};
  fw::shiftPos(in, 4, 0);
  int32_t n = fw::makeCircleArcPos(36, in[0].x, in[0].y, in[1].x, in[1].y, in[2], in[3], at);
  if (n > 0) fw::shiftPos(at, n, 1);
  return n;
}

// Whole circle with one radius (start = end). -1 when nothing came.
int32_t fanCirclePoints(const ldInfo* r, ZahyoPt* buf) {
  std::memset(buf, 0, 41 * sizeof(ZahyoPt));
  int32_t rad = clamp32(std::llabs(static_cast<int64_t>(r->x1) - r->x2));
  if (rad == 0) rad = clamp32(std::llabs(static_cast<int64_t>(r->y1) - r->y2));
  int32_t n = fanArc(r, rad, buf);
  if (n < 1) return -1;
  // The centre is added once, behind the circle's points, whereas fanPoints puts it at both ends.
  buf[n] = {r->x1, r->y1};
  return fw::thinPos(buf, n + 1);
}

int32_t fanPoints(const ldInfo* r, ZahyoPt* buf) {
  std::memset(buf, 0, 41 * sizeof(ZahyoPt));
  // The arc starts at buf + 1 to leave the first place for the centre. With 36 arc points the
  // centre stands at 0 and 37, and 38 points go to thinPos.
  int32_t n = fanArc(r, fanRadiusFromEnd(r), buf + 1);
  // With -1 the closing centre falls on buf[0] itself and the count becomes 1.
  if (n < 0) n = -1;  // only the centre is left
  buf[0] = {r->x1, r->y1};
  buf[n + 1] = buf[0];
  return fw::thinPos(buf, n + 2);
}

// An end that lies on the centre gives no direction for the fan's side, so callers refuse such a
// record with error 1702.
bool fanOnCentre(const ldInfo* r) {
  return (r->x1 == r->x2 && r->y1 == r->y2) || (r->x1 == r->x3 && r->y1 == r->y3);
}

int32_t ellipseArcPoints(const ldInfo* r, ZahyoPt* buf) {
  std::memset(buf, 0, 39 * sizeof(ZahyoPt));
  // The first two points span the ellipse's box. If it has no width or no height, the arc becomes
  // a line from the third point to the fourth.
  if (r->x1 != r->x2 && r->y1 != r->y2) {
    ZahyoPt in[4] = {{r->x1, r->y1}, {r->x2, r->y2}, {r->x3, r->y3}, {r->x4, r->y4}};
    fw::shiftPos(in, 4, 0);
    int32_t n = fw::makeEllipseArcPosChk(36, in[0].x, in[0].y, in[1].x, in[1].y, in[2], in[3], buf);
    if (n < 0) return 0;
    fw::shiftPos(buf, n, 1);
    return fw::thinPos(buf, n);
  }
  buf[0] = {r->x3, r->y3};
  buf[1] = {r->x4, r->y4};
  return fw::thinPos(buf, 2);
}

}  // namespace

namespace fw {

ldInfo* convArcZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  ZahyoPt buf[40];
  int32_t n = arcPoints(r, buf);
  if (n < 0) return nullptr;
  // By now arcPoints may have swapped the arrow ends in r, so the records are made from the
  // swapped state, matching the point order.
  return posToRecs(c, r, buf, n, 1, 1, count);
}

ldInfo* convFanZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  if (fanOnCentre(r)) {
    setErr(6, 1702);
    return nullptr;
  }
  ZahyoPt buf[42];
  // Equal start and end mean a whole circle, which has its own point builder.
  if (r->x2 == r->x3 && r->y2 == r->y3) {
    int32_t n = fanCirclePoints(r, buf);
    if (n < 1) return nullptr;
    return posToRecs(c, r, buf, n, 1, 1, count);
  }
  int32_t n = fanPoints(r, buf);
  return posToRecs(c, r, buf, n, 0, 1, count);
}

ldInfo* convEllipseArcZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  ZahyoPt buf[40];
  int32_t n = ellipseArcPoints(r, buf);
  return posToRecs(c, r, buf, n, 1, 1, count);
}

// The box is that of the whole circle, not just of the arc drawn: centre (5,5) and radius 7 give
// (-2,-2) to (12,12). A straight arc gives the box of its two ends. Coinciding points return 1
// with a zero box.
int getArcCircleBox(ldContext*, const ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  *a = *b = {0, 0};
  ZahyoPt p1{r->x1, r->y1}, p2{r->x2, r->y2}, p3{r->x3, r->y3};
  if (same(p1, p2) || same(p1, p3) || same(p3, p2)) {
    setErr(6, 1701);
    return 1;
  }
  if (isArcOnLine(p1, p2, p3) == 0) {
    ZahyoPt C = getArcCenter(p1, p2, p3);
    int64_t rad = getArcRadius(p1, p2, p3);
    *a = {clamp32(C.x - rad), clamp32(C.y - rad)};
    *b = {clamp32(C.x + rad), clamp32(C.y + rad)};
  } else {
    *a = {std::min(p1.x, p2.x), std::min(p1.y, p2.y)};
    *b = {std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
  }
  return 0;
}

// Sizes measure a copy: the conversion may swap the arrow ends of the record it works on.
int getArcSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  ldInfo tmp = *r;
  int32_t n = 0;
  ldInfo* recs = convArcZukei(c, &tmp, &n, 0);
  return convertedBox(c, recs, n, a, b);
}

int getTurnArcSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b, ZahyoPt* pivot) {
  // The pivot comes from the box before turning; the turned size may then replace a and b, but the
  // pivot must not follow it.
  getArcCircleBox(c, r, a, b);
  *pivot = getBoxCenter(*a, *b);
  if (r->angle != 0) turnedSizeFromConversion(c, r, a, b);
  return 0;
}

int getFanSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  int32_t n = 0;
  ldInfo* recs = convFanZukei(c, r, &n, 0);
  return convertedBox(c, recs, n, a, b);
}

int getEllipseArcSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  int32_t n = 0;
  ldInfo* recs = convEllipseArcZukei(c, r, &n, 0);
  return convertedBox(c, recs, n, a, b);
}

}  // namespace fw

extern "C" {

int16_t ld_convArc(ldInfo* r, ZahyoPt* buf, int32_t* count) {
  // Cleared before the other checks, so that a refused call leaves a count of 0.
  if (count) *count = 0;
  if (!r || !buf || !count) return -1;
  // buf must hold at least 39 points, since arcPoints clears that many even for a line of two.
  int32_t n = arcPoints(r, buf);
  if (n < 0) return -1;
  *count = n;
  return 0;
}

int16_t ld_convFanShape2(ldInfo* r, ZahyoPt* buf, int32_t* count) {
  if (count) *count = 0;
  if (!r || !buf || !count) return 1;
  int32_t n = fanCirclePoints(r, buf);
  if (n < 0) return 1;
  *count = n;
  return 0;
}

int16_t ld_convFanShape(ldInfo* r, ZahyoPt* buf, int32_t* count) {
  if (count) *count = 0;
  if (!r || !buf || !count) return -1;
  // Room for 41 points is needed, and they are cleared before the centre check, so a refused fan
  // leaves zeros.
  std::memset(buf, 0, 41 * sizeof(ZahyoPt));
  if (fanOnCentre(r)) {
    fw::setErr(6, 1702);
    return -1;
  }
  // A failure of the whole circle is passed on as 1, while the other failures here return -1.
  if (r->x2 == r->x3 && r->y2 == r->y3) return ld_convFanShape2(r, buf, count);
  *count = fanPoints(r, buf);
  return 0;
}

// Returns 0 on each path, null arguments included; a refused arc shows only in a count of 0.
int16_t ld_convEllipseArc(ldInfo* r, ZahyoPt* buf, int32_t* count) {
  if (count) *count = 0;
  if (!r || !buf || !count) return 0;
  *count = ellipseArcPoints(r, buf);
  return 0;
}

}  // extern "C"
