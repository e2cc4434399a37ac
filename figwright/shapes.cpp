// Straight-edged shapes: rectangle, diamond, parallelogram, trapezoid, regular polygons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "figwright/internal.h"

namespace {

using fw::clamp32;

bool same(ZahyoPt a, ZahyoPt b) { return a.x == b.x && a.y == b.y; }

// A flat shape is just two end points: it skips thinPos and goes out with both flags of posToRecs
// set.
ldInfo* emitShape(ldContext* c, const ldInfo* r, ZahyoPt* buf, int32_t n, bool flat, int32_t* count) {
  if (flat) return fw::posToRecs(c, r, buf, n, 1, 1, count);
  n = fw::thinPos(buf, n);
  return fw::posToRecs(c, r, buf, n, 0, 0, count);
}

// Two-point shapes: rectangle and diamond.
ldInfo* twoPointShape(ldContext* c, ldInfo* r, int32_t* count,
                      int (*gen)(int32_t, int32_t, int32_t, int32_t, ZahyoPt*)) {
  *count = 0;
  ZahyoPt in[2] = {{r->x1, r->y1}, {r->x2, r->y2}};
  fw::shiftPos(in, 2, 0);
  ZahyoPt buf[6] = {};
  // gen returns 0 after writing four vertices, or non-zero after writing only the two end points
  // of a line. n follows from that, so unused slots of buf are never emitted.
  int rc = gen(in[0].x, in[0].y, in[1].x, in[1].y, buf);
  int32_t n = rc == 0 ? 4 : 2;
  fw::shiftPos(buf, n, 1);
  return emitShape(c, r, buf, n, rc != 0, count);
}

// Puts the four vertices in clockwise order (on the page) about their centroid, from P0 on.
void orderAboutCentroid(ZahyoPt* v) {
  double cx = 0, cy = 0;
  for (int i = 0; i < 4; ++i) cx += v[i].x, cy += v[i].y;
  cx /= 4;
  cy /= 4;
  // Angles are measured from P0 and wrapped to 0 or more, so P0 comes first and the sort can leave
  // it in place. With P0 at 10 degrees, a vertex at -170 becomes 180.
  double a0 = std::atan2(v[0].y - cy, v[0].x - cx);
  auto ang = [&](const ZahyoPt& p) {
    double a = std::atan2(p.y - cy, p.x - cx) - a0;
    while (a < 0) a += 2 * 3.14159265358979323846;
    return a;
  };
  std::sort(v + 1, v + 4, [&](const ZahyoPt& p, const ZahyoPt& q) { return ang(p) < ang(q); });
}

}  // namespace

namespace fw {

// Tells whether P2 lies near the endless line through P0 and P1, not just the segment. The
// distance is taken along y, or along x for a vertical line. For (0, 0), (10, 5) and (20, 13) the
// line is at y = 10, so d = 3 passes with tol and fails without.
int isOnLine(ZahyoPt P0, ZahyoPt P1, ZahyoPt P2, int tol) {
  double x0 = P0.x, y0 = P0.y, x1 = P1.x, y1 = P1.y, x2 = P2.x, y2 = P2.y;
  double dx = x1 - x0, dy = y1 - y0;
  if (dx == 0) {
    if (trunc32(x0) == trunc32(x2)) return 1;
    return std::abs(static_cast<int64_t>(std::trunc(x0 - x2))) < (tol ? 3 : 2) ? 1 : 0;
  }
  if (dy == 0) {
    if (y0 == y2) return 1;
    return std::abs(static_cast<int64_t>(std::trunc(y0 - y2))) < (tol ? 3 : 2) ? 1 : 0;
  }
  double yl = std::trunc((dy * x2 + dx * y0 - dy * x0) / dx);
  if (std::trunc(y2) == yl) return 1;
  double d = std::fabs(std::trunc(y2 - yl));
  return d < (tol ? 5 : 2) ? 1 : 0;
}

// The integer variant is stricter: without tol the truncated values must match exactly, and with
// it a sloped line allows 2, not 4.
int isOnLineInt(ZahyoPt P0, ZahyoPt P1, ZahyoPt P2, int tol) {
  int64_t x0 = P0.x, y0 = P0.y, x1 = P1.x, y1 = P1.y, x2 = P2.x, y2 = P2.y;
  int64_t dx = x1 - x0, dy = y1 - y0;
  if (dx == 0) return (x0 == x2 || std::llabs(x0 - x2) < (tol ? 2 : 1)) ? 1 : 0;
  if (dy == 0) return (y0 == y2 || std::llabs(y0 - y2) < (tol ? 2 : 1)) ? 1 : 0;
  // The coordinate differences need 33 bits, so their products with a coordinate can exceed 64.
  const __int128 yl = (static_cast<__int128>(dy) * x2 + static_cast<__int128>(dx) * y0 - static_cast<__int128>(dy) * x0) / dx;
  const __int128 d = y2 - yl;
  return (d == 0 || (d < 0 ? -d : d) < (tol ? 3 : 1)) ? 1 : 0;
}

// Starts at the first corner and goes clockwise with y growing downward: (0, 0) and (10, 5) give
// (0, 0), (10, 0), (10, 5), (0, 5). Zero width or height records an error, yet still leaves a
// usable two-point line in out.
int makeRectPos(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ZahyoPt* out) {
  if (x1 == x2 || y1 == y2) {
    setErr(6, x1 == x2 ? 3301 : 3302);
    out[0] = {x1, y1};
    out[1] = {x2, y2};
    return 1;
  }
  if ((x1 < x2 && y1 < y2) || (x1 > x2 && y1 > y2)) {
    out[0] = {x1, y1}, out[1] = {x2, y1}, out[2] = {x2, y2}, out[3] = {x1, y2};
  } else {
    out[0] = {x1, y1}, out[1] = {x1, y2}, out[2] = {x2, y2}, out[3] = {x2, y1};
  }
  return 0;
}

// The first point is one tip and the second a side vertex; the other two are mirror images. (10,
// 0) and (14, 6) give (10, 0), (6, 6), (10, 12), (14, 6), which runs the opposite way round from
// makeRectPos. A flat shape returns 1 without recording an error.
int makeDiamondPos(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ZahyoPt* out) {
  if (x1 == x2 || y1 == y2) {
    out[0] = {x1, y1};
    out[1] = {x2, y2};
    return 1;
  }
  ZahyoPt P{x2, y2};
  ZahyoPt R{clamp32(2 * static_cast<int64_t>(x1) - x2), y2};
  ZahyoPt B{x1, clamp32(2 * static_cast<int64_t>(y2) - y1)};
  out[0] = {x1, y1};
  if (y1 <= y2) {
    out[1] = x2 < x1 ? P : R;
    out[2] = B;
    out[3] = x2 < x1 ? R : P;
  } else {
    out[1] = x2 > x1 ? P : R;
    out[2] = B;
    out[3] = x2 > x1 ? R : P;
  }
  return 0;
}

int makeParallelPos(ZahyoPt P0, ZahyoPt P1, ZahyoPt P2, ZahyoPt* out) {
  std::memset(out, 0, 4 * sizeof(ZahyoPt));
  if (isOnLine(P0, P1, P2, 1)) {
    out[0] = P0;
    out[1] = P1;
    return 1;
  }
  // Q is the corner opposite P1: (0, 0), (10, 0) and (14, 6) give (4, 6).
  ZahyoPt Q{clamp32(static_cast<int64_t>(P2.x) + P0.x - P1.x), clamp32(static_cast<int64_t>(P2.y) + P0.y - P1.y)};
  bool xIsQ;
  // Finds the side of the diagonal P0-P2 on which P1 lies and picks the order that runs clockwise
  // with y downward. In the example the diagonal is at about 4.3 for x = 10 and P1 is above it, so
  // P1 comes before P2.
  if (P0.x != P2.x) {
    double yd = P0.y + (static_cast<double>(P2.y) - P0.y) / (static_cast<double>(P2.x) - P0.x) *
                           (static_cast<double>(P1.x) - P0.x);
    xIsQ = P0.x < P2.x ? P1.y >= yd : P1.y <= yd;
  } else if (P0.y < P2.y) {
    xIsQ = P1.x <= P0.x;
  } else {
    xIsQ = P1.x >= P0.x;
  }
  out[0] = P0;
  out[1] = xIsQ ? Q : P1;
  out[2] = P2;
  out[3] = xIsQ ? P1 : Q;
  return 0;
}

int makeTrapezoidPos(ZahyoPt P0, ZahyoPt P1, ZahyoPt P2, ZahyoPt* out) {
  std::memset(out, 0, 4 * sizeof(ZahyoPt));
  if (isOnLine(P0, P1, P2, 1)) {
    out[0] = P0;
    out[1] = P1;
    return 1;
  }
  const int64_t x0 = P0.x, y0 = P0.y, x1 = P1.x, y1 = P1.y, x2 = P2.x, y2 = P2.y;
  double dx = static_cast<double>(x1 - x0);
  // Avoids dividing by zero in m; a vertical base is treated as leaning by one unit.
  if (dx == 0) dx = 1;
  double dy = static_cast<double>(y1 - y0);
  double L = dx * dx + dy * dy;
  double m = dy == 0 ? 0 : dy / dx;
  // N / L is the x of P2 mirrored across the perpendicular bisector of P0-P1, which makes the two
  // legs equal. For (0, 0), (10, 0) and (8, 4), N = 200 and L = 100, so P3 is (2, 4). Its y uses
  // the untruncated quotient, since a steep m would magnify the lost fraction.
  double N = dx * dx * static_cast<double>(x0 + x1 - x2) + dx * dy * static_cast<double>(y0 + y1 - 2 * y2) +
             dy * dy * static_cast<double>(x2);
  ZahyoPt P3{trunc32(N / L), trunc32(static_cast<double>(y2) + m * (N / L - static_cast<double>(x2)))};
  const int64_t x3 = P3.x, y3 = P3.y;
  const int64_t mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  out[0] = P0;
  // P2 on the bisector is its own mirror image, so the figure is a triangle. swap puts the apex
  // before P1 where that makes the order clockwise.
  if (same(P3, P2)) {
    bool swap = (x0 < x1 && y1 < y0 && x2 <= mx) || (x0 < x1 && y0 < y1 && x2 >= mx) ||
                (x1 < x0 && y0 < y1 && x2 >= mx) || (x1 < x0 && y1 < y0 && x2 <= mx) ||
                (x0 == x1 && y0 < y1 && x2 >= mx) || (x0 == x1 && y1 < y0 && x2 <= mx) ||
                (y0 == y1 && x0 < x1 && y2 <= my) || (y0 == y1 && x1 < x0 && y2 >= my);
    out[1] = swap ? P2 : P1;
    out[2] = swap ? P1 : P2;
    return 2;
  }
  const int64_t m23 = (x2 + x3) / 2;
  bool set = false;
  auto put = [&](ZahyoPt a, ZahyoPt b, ZahyoPt c) {
    out[1] = a, out[2] = b, out[3] = c;
    set = true;
  };
  // These rules don't exclude each other and a later put overwrites an earlier one, so their order
  // matters: the level-edge and vertical-base cases come last and win. The example above ends as
  // P0, P1, P2, P3.
  if (y0 < y2 && x0 < mx) x2 >= m23 ? put(P1, P2, P3) : put(P1, P3, P2);
  if (y0 < y2 && x0 > mx) x2 >= m23 ? put(P2, P3, P1) : put(P3, P2, P1);
  if (y2 < y0 && x0 < mx) x2 >= m23 ? put(P3, P2, P1) : put(P2, P3, P1);
  if (y2 < y0 && x0 > mx) x2 >= m23 ? put(P1, P3, P2) : put(P1, P2, P3);
  if (y0 < my) {
    if (y0 == y2 && x0 < x2) put(P2, P3, P1);
    else if (y0 == y3 && x0 < x3) put(P3, P2, P1);
    else if (y0 == y2 && x2 < x0) put(P1, P3, P2);
    else if (y0 == y3 && x3 < x0) put(P1, P2, P3);
  }
  if (y0 > my) {
    if (y1 == y2 && x3 < x0) put(P3, P2, P1);
    else if (y1 == y3 && x2 < x0) put(P2, P3, P1);
    else if (y1 == y2 && x0 < x3) put(P1, P2, P3);
    else if (y1 == y3 && x0 < x2) put(P1, P3, P2);
  }
  if (x0 == x1) {
    if (y0 < y1) {
      if (x0 < x2) y2 < y3 ? put(P2, P3, P1) : put(P3, P2, P1);
      else y2 < y3 ? put(P1, P3, P2) : put(P1, P2, P3);
    } else {
      if (x0 < x2) y2 < y3 ? put(P1, P2, P3) : put(P1, P3, P2);
      else y2 < y3 ? put(P3, P2, P1) : put(P2, P3, P1);
    }
  }
  if (!set) {
    // No rule covers this configuration: order the vertices round their centre instead of
    // leaving three of them at zero.
    ZahyoPt v[4] = {P0, P1, P2, P3};
    orderAboutCentroid(v);
    std::memcpy(out, v, sizeof v);
  }
  return 0;
}

int makeRegPolyPos(int n, int32_t cx, int32_t cy, int32_t vx, int32_t vy, ZahyoPt* out) {
  if (checkRegPoly(n, cx, cy, vx, vy)) return 1;
  // Only the vertical distance sets the radius: cy = 100 and vy = 60 give 40. vx is used just by
  // the check.
  int32_t r = clamp32(static_cast<int64_t>(cy) - vy);
  makeEllipsePos(n, cx, cy, r, r, out);
  return 0;
}

// The given point fixes the height of a level edge, and the radius is derived from it. For n = 5,
// s = 72 and a0 = 54, so the first vertex is at -54 degrees and the last at 234, level with each
// other at about ey. The loop runs by angle, not by n, so out needs room for 36 points.
int makeRegPolyEdgePos(int n, int32_t cx, int32_t cy, int32_t ex, int32_t ey, ZahyoPt* out) {
  if (checkRegPoly(n, cx, cy, ex, ey)) {
    setErr(6, 3201);
    return 1;
  }
  std::memset(out, 0, static_cast<size_t>(n) * sizeof(ZahyoPt));
  const int s = 360 / n;
  const int a0 = 90 - s / 2;
  double r = std::trunc((static_cast<double>(cy) - ey) / fwSin(a0 * kDeg));
  int i = 0;
  for (int a = 0; a < 360 && i < 36; a += s, ++i) {
    out[i].x = trunc32(fwCos((a - a0) * kDeg) * r + cx);
    out[i].y = trunc32(fwSin((a - a0) * kDeg) * r + cy);
  }
  return 0;
}

ldInfo* convRectZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  return twoPointShape(c, r, count, makeRectPos);
}
ldInfo* convDiamondZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  return twoPointShape(c, r, count, makeDiamondPos);
}

ldInfo* convParallelZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  ZahyoPt in[3] = {{r->x1, r->y1}, {r->x2, r->y2}, {r->x3, r->y3}};
  shiftPos(in, 3, 0);
  ZahyoPt buf[6] = {};
  int rc = makeParallelPos(in[0], in[1], in[2], buf);
  int32_t n = rc == 0 ? 4 : 2;
  shiftPos(buf, n, 1);
  return emitShape(c, r, buf, n, rc != 0, count);
}

ldInfo* convTrapezoidZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  ZahyoPt in[3] = {{r->x1, r->y1}, {r->x2, r->y2}, {r->x3, r->y3}};
  shiftPos(in, 3, 0);
  ZahyoPt buf[6] = {};
  int rc = makeTrapezoidPos(in[0], in[1], in[2], buf);
  // Here 2 means a triangle with three vertices and 1 a plain line, so the result can't be treated
  // as a yes or no.
  int32_t n = rc == 0 ? 4 : rc == 2 ? 3 : 2;
  shiftPos(buf, n, 1);
  n = thinPos(buf, n);
  return posToRecs(c, r, buf, n, rc == 1 ? 1 : 0, rc == 1 ? 1 : 0, count);
}

static ldInfo* regPoly(ldContext* c, ldInfo* r, int32_t* count, bool edge) {
  *count = 0;
  ZahyoPt in[2] = {{r->x1, r->y1}, {r->x2, r->y2}};
  shiftPos(in, 2, 0);
  ZahyoPt buf[38] = {};
  int n = r->cnt;
  int rc = edge ? makeRegPolyEdgePos(n, in[0].x, in[0].y, in[1].x, in[1].y, buf)
                : makeRegPolyPos(n, in[0].x, in[0].y, in[1].x, in[1].y, buf);
  // Unlike the other shapes, a rejected polygon has no line to fall back on: the result is null
  // with a count of 0.
  if (rc) return nullptr;
  shiftPos(buf, n, 1);
  int32_t k = thinPos(buf, n);
  return posToRecs(c, r, buf, k, 0, 0, count);
}

ldInfo* convRegPolyZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) { return regPoly(c, r, count, false); }
ldInfo* convRegPolyEdgeZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) { return regPoly(c, r, count, true); }

}  // namespace fw
