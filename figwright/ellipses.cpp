// Ellipses, half and quarter ellipses and capsules (record types 4 to 10).
#include <cstring>

#include "figwright/internal.h"

namespace {

using fw::clamp32;
using fw::mid;

// Thinning can leave a single point replaced by a pair, or return 0, which posToRecs reports as an
// error. An openFlg of 1 rules out a polygon, and a closedFlg of 1 means no closing point is
// added.
ldInfo* finish(ldContext* c, const ldInfo* r, ZahyoPt* buf, int32_t n, int openFlg, int closedFlg, int32_t* count) {
  n = fw::thinPos(buf, n);
  return fw::posToRecs(c, r, buf, n, openFlg, closedFlg, count);
}

// An open elliptic arc from S clockwise to E about C, R giving the half-axes.
ldInfo* arcOf(ldContext* c, const ldInfo* r, ZahyoPt C, ZahyoPt R, ZahyoPt S, ZahyoPt E, int32_t* count) {
  ZahyoPt buf[40] = {};
  int32_t n;
  // A shared x or y means one half-axis is zero, so the arc collapses to the straight line from C
  // to R and the ellipse maker is not called.
  if (C.x == R.x || C.y == R.y) {
    buf[0] = C;
    buf[1] = R;
    n = 2;
  } else {
    ZahyoPt in[4] = {C, R, S, E};
    // All four points move by the same offset, which keeps the shape, and the computed points are
    // moved back afterwards.
    fw::shiftPos(in, 4, 0);
    n = fw::makeEllipseArcPosChk(36, in[0].x, in[0].y, in[1].x, in[1].y, in[2], in[3], buf);
    if (n < 1) return nullptr;
    fw::shiftPos(buf, n, 1);
  }
  return finish(c, r, buf, n, 1, 1, count);
}

// Decides whether a half ellipse may go out as two type 8 records instead of points. A forced
// conversion never splits, nor does an angled figure while TurnFlg is clear, the setting in which
// zukeiConvByType turns the output itself.
bool splitAllowed(ldContext* c, const ldInfo* r, int16_t force) {
  if (force || !c) return false;
  if (!c->TurnFlg && r->angle != 0) return false;
  return fw::isDrawable(c, 8, r) != 0;
}

// Both records start as full copies of r and meet at m, the first running from a to m and the
// second from m to b.
ldInfo* splitInTwo(const ldInfo* r, ZahyoPt a, ZahyoPt m, ZahyoPt b, int32_t* count) {
  ldInfo* blk = fw::ldInfoBlockAlloc(2);
  if (!blk) return nullptr;
  for (int i = 0; i < 2; ++i) {
    if (fw::ldInfoCopy(&blk[i], r)) {
      fw::ldInfoBlockFree(blk, true);
      return nullptr;
    }
    blk[i].type = 8;
  }
  blk[0].x1 = a.x, blk[0].y1 = a.y, blk[0].x2 = m.x, blk[0].y2 = m.y;
  blk[1].x1 = m.x, blk[1].y1 = m.y, blk[1].x2 = b.x, blk[1].y2 = b.y;
  // Heads belong at a and b, not at the joint m, so a head at the start stays with the first
  // record and one at the end with the second.
  int e = r->arrow.arrowEnds;
  if (e == 1) {
    std::memset(&blk[1].arrow, 0, sizeof(ldArrow));
  } else if (e == 2) {
    std::memset(&blk[0].arrow, 0, sizeof(ldArrow));
  } else if (e != 0) {
    std::memset(&blk[0].arrow, 0, sizeof(ldArrow));
    std::memset(&blk[1].arrow, 0, sizeof(ldArrow));
    blk[0].arrow.arrowEnds = 1;
    blk[1].arrow.arrowEnds = 2;
  }
  *count = 2;
  return blk;
}

}  // namespace

namespace fw {

ldInfo* copyZukeiRec(ldContext*, const ldInfo* r) {
  ldInfo* b = ldInfoBlockAlloc(1);
  if (!b) return nullptr;
  if (ldInfoCopy(&b[0], r)) {
    ldInfoBlockFree(b, true);
    return nullptr;
  }
  return b;
}

// Here x1, y1 is the centre and x2, y2 are the half-axes. Centre (100, 100) with half-axes 40 and
// 30 becomes the type 5 box (60, 70) to (140, 130). If that type cannot be used as it is, the box
// goes on to convEllipseZukei and the temporary copy is freed.
ldInfo* convEllipseCZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t force) {
  *count = 0;
  ldInfo* b = copyZukeiRec(c, r);
  if (!b) return nullptr;
  ldInfo& e = b[0];
  e.type = 5;
  e.x1 = clamp32(static_cast<int64_t>(r->x1) - r->x2);
  e.y1 = clamp32(static_cast<int64_t>(r->y1) - r->y2);
  e.x2 = clamp32(static_cast<int64_t>(r->x1) + r->x2);
  e.y2 = clamp32(static_cast<int64_t>(r->y1) + r->y2);
  if (!force && isDrawable(c, 5, &e)) {
    *count = 1;
    return b;
  }
  ldInfo* out = convEllipseZukei(c, &e, count, force);
  ldInfoBlockFree(b, true);
  return out;
}

ldInfo* convEllipseZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  // A box without width or height is drawn as one line between its two corners.
  if (r->x1 == r->x2 || r->y1 == r->y2) {
    ZahyoPt p[2] = {{r->x1, r->y1}, {r->x2, r->y2}};
    ldInfo* b = posToLineRecs(p, 2, r);
    if (b) *count = 1;
    return b;
  }
  ZahyoPt in[2] = {{mid(r->x1, r->x2), mid(r->y1, r->y2)}, {r->x1, r->y1}};
  shiftPos(in, 2, 0);
  // Holds 36 points, with room left for the closing point that posToRecs writes after the last
  // one.
  ZahyoPt buf[38] = {};
  if (makeFullEllipsePos(36, in[0].x, in[0].y, in[1].x, in[1].y, buf)) return nullptr;
  shiftPos(buf, 36, 1);
  return finish(c, r, buf, 36, 0, 0, count);
}

// The flat side lies at y1 from x1 to x2, and the curve reaches y2 at its middle.
ldInfo* convHalfEllipseHZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t force) {
  *count = 0;
  const int32_t x1 = r->x1, y1 = r->y1, x2 = r->x2, y2 = r->y2;
  if (splitAllowed(c, r, force)) {
    int32_t M = y1 < y2 ? mid(x1, x2) : mid(x2, x1);
    return splitInTwo(r, {x1, y1}, {M, y2}, {x2, y1}, count);
  }
  ZahyoPt S{x1, y1}, E{x2, y1}, C, R;
  if (y1 > y2) {
    C = {mid(x1, x2), y1};
    R = {x1, y2};
  } else {
    C = {mid(x2, x1), y1};
    // y2 is mirrored across the flat side. For (0, 0) to (200, 100) this gives C = (100, 0) and R
    // = (200, -100), so both half-axes are 100.
    R = {x2, clamp32(2 * static_cast<int64_t>(y1) - y2)};
  }
  return arcOf(c, r, C, R, S, E, count);
}

// Same scheme turned sideways: the flat side lies at x1 and the curve reaches x2. With x from 50
// to 80 and y from 0 to 200, C is (50, 100) and R is (20, 0), giving half-axes 30 and 100.
ldInfo* convHalfEllipseVZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t force) {
  *count = 0;
  const int32_t x1 = r->x1, y1 = r->y1, x2 = r->x2, y2 = r->y2;
  if (splitAllowed(c, r, force)) {
    int32_t M = x1 <= x2 ? mid(y1, y2) : mid(y2, y1);
    return splitInTwo(r, {x1, y1}, {x2, M}, {x1, y2}, count);
  }
  ZahyoPt S{x1, y1}, E{x1, y2}, C, R;
  if (x1 <= x2) {
    C = {x1, mid(y1, y2)};
    R = {clamp32(2 * static_cast<int64_t>(x1) - x2), y1};
  } else {
    C = {x1, mid(y2, y1)};
    R = {x2, y2};
  }
  return arcOf(c, r, C, R, S, E, count);
}

// The direction from start to end selects the centre, and R is the full ellipse's corner with the
// smaller x and y. From (0, 0) to (100, 50), C is (0, 50) and R is (-100, 0). Equal x or y values
// fall into the last case, where arcOf draws a straight line.
ldInfo* convQuarterEllipseZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  const int64_t x1 = r->x1, y1 = r->y1, x2 = r->x2, y2 = r->y2;
  ZahyoPt C, R;
  if (x1 < x2 && y1 < y2) {
    C = {r->x1, r->y2};
    R = {clamp32(2 * x1 - x2), r->y1};
  } else if (x1 > x2 && y1 < y2) {
    C = {r->x2, r->y1};
    R = {clamp32(2 * x2 - x1), clamp32(2 * y1 - y2)};
  } else if (x1 > x2 && y1 > y2) {
    C = {r->x1, r->y2};
    R = {r->x2, clamp32(2 * y2 - y1)};
  } else {
    C = {r->x2, r->y1};
    R = {r->x1, r->y2};
  }
  return arcOf(c, r, C, R, {r->x1, r->y1}, {r->x2, r->y2}, count);
}

ldInfo* convCapsuleHZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  ZahyoPt in[2] = {{r->x1, r->y1}, {r->x2, r->y2}};
  shiftPos(in, 2, 0);
  // The 39th slot is for the closing point after the 38 computed ones.
  ZahyoPt buf[39] = {};
  if (makeCapsuleHPos(in[0].x, in[0].y, in[1].x, in[1].y, buf)) return nullptr;
  shiftPos(buf, 38, 1);
  return finish(c, r, buf, 38, 0, 0, count);
}

ldInfo* convCapsuleVZukei(ldContext* c, ldInfo* r, int32_t* count, int16_t) {
  *count = 0;
  ZahyoPt in[2] = {{r->x1, r->y1}, {r->x2, r->y2}};
  shiftPos(in, 2, 0);
  ZahyoPt buf[39] = {};
  if (makeCapsuleVPos(in[1].x, in[1].y, in[0].x, in[0].y, buf)) return nullptr;
  shiftPos(buf, 38, 1);
  return finish(c, r, buf, 38, 0, 0, count);
}

// The unrotated boxes of types 4 to 10, taken as the table gives them.
int getEllipseFamilySize(const ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  // Widened to 64 bits so that sums such as 2 * x1 - x2 cannot overflow before clamp32.
  const int64_t x1 = r->x1, y1 = r->y1, x2 = r->x2, y2 = r->y2;
  auto set = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    *a = {clamp32(ax), clamp32(ay)};
    *b = {clamp32(bx), clamp32(by)};
  };
  switch (r->type) {
    case 4: set(x1 - x2, y1 - y2, x1 + x2, y1 + y2); break;
    case 5: if (x1 >= x2) set(x2, y1, x1, y2); else set(x1, y1, x2, y2); break;
    // Only x is put in order for types 5 to 7, so a.y may exceed b.y: type 6 from (0, 0) to (10,
    // 20) gives a = (0, 20) and b = (10, 0).
    case 6: if (x1 >= x2) set(x2, y2, x1, y1); else set(x1, y2, x2, y1); break;
    case 7: if (x1 >= x2) set(x2, y2, x1, y1); else set(x1, y1, x2, y2); break;
    case 8:
      if (x1 < x2 && y1 < y2) set(x1, y1, x2, y2);
      else if (x1 > x2 && y1 < y2) set(x2, y1, x1, y2);
      else if (x1 > x2 && y1 > y2) set(x2, y2, x1, y1);
      else set(x1, y2, x2, y1);
      break;
    case 9:
    // x1 and y2 are the middles of the box: (100, 0) and (150, 40) give (50, 0) to (150, 80).
    case 10: set(2 * x1 - x2, y1, x2, 2 * y2 - y1); break;
    default: return 1;
  }
  return 0;
}

}  // namespace fw
