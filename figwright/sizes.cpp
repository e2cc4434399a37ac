// Figure sizes, boxes, the centre of rotation and the turning of records.
#include <algorithm>
#include <cstdlib>

#include "figwright/internal.h"

namespace {

using namespace fw;

// The corners start inverted, so the first widen sets both to that point, provided its coordinates
// lie between -70000 and 70000. If no point is added, the box stays inverted.
constexpr ZahyoPt kLeast{70000, 70000}, kGreatest{-70000, -70000};

void widen(ZahyoPt* a, ZahyoPt* b, ZahyoPt p) {
  a->x = std::min(a->x, p.x);
  a->y = std::min(a->y, p.y);
  b->x = std::max(b->x, p.x);
  b->y = std::max(b->y, p.y);
}

// The unturned box must already be in a and b, since its middle is the pivot. A line from (0,0) to
// (100,0) at 90 degrees turns about (50,0) and gives a box near x 50, y -50 to 50. At angle 0 the
// incoming box is kept.
void getTurnLineRecsBox(const ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  ZahyoPt centre = getBoxCenter(*a, *b);
  if (r->angle == 0) return;
  *a = kLeast;
  *b = kGreatest;
  widen(a, b, turnPos(r->angle, centre, {r->x1, r->y1}));
  widen(a, b, turnPos(r->angle, centre, {r->x2, r->y2}));
}

// Orders the corners as whole points by x, with y deciding only when x is equal. (100,0) and
// (0,50) give a = (0,50) and b = (100,0), so a.y can exceed b.y and a is not the least on both
// axes.
void getRectBox(const ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  if (r->x1 > r->x2 || (r->x1 == r->x2 && r->y1 >= r->y2)) {
    *a = {r->x2, r->y2};
    *b = {r->x1, r->y1};
  } else {
    *a = {r->x1, r->y1};
    *b = {r->x2, r->y2};
  }
}

Converter shapeConverter(int type) {
  switch (type) {
    case 17: return convDiamondZukei;
    case 18: return convParallelZukei;
    case 19: return convTrapezoidZukei;
    case 21: return convRegPolyZukei;
    case 22: return convRegPolyEdgeZukei;
    default: return nullptr;
  }
}

void turnTpxyRec(ZahyoPt centre, ldInfo* r) {
  for (int32_t i = 0; i < r->cnt; ++i) {
    ZahyoPt p = turnPos(r->angle, centre, {r->xArray[i], r->yArray[i]});
    r->xArray[i] = p.x;
    r->yArray[i] = p.y;
  }
  // The turn now lives in the points; a leftover angle would turn them a second time.
  r->angle = 0;
}

void turnLineRec(ZahyoPt centre, ldInfo* r) {
  ZahyoPt a = turnPos(r->angle, centre, {r->x1, r->y1});
  ZahyoPt b = turnPos(r->angle, centre, {r->x2, r->y2});
  r->x1 = a.x, r->y1 = a.y, r->x2 = b.x, r->y2 = b.y;
  r->angle = 0;
}

}  // namespace

namespace fw {

// The midpoint also for a box whose corners come the other way round.
ZahyoPt getBoxCenter(ZahyoPt a, ZahyoPt b) {
  // The difference is taken in 64 bits so that far corners can't overflow. Halving drops the
  // fraction towards a: 0 and 5 give 2, while 5 and 0 give 3.
  return {clamp32(a.x + (static_cast<int64_t>(b.x) - a.x) / 2), clamp32(a.y + (static_cast<int64_t>(b.y) - a.y) / 2)};
}

// Gives zeros for a type without point arrays, the inverted start box when the arrays are missing
// or cnt is 0, and otherwise the box of the stored points with the angle ignored.
void getTpxyBox(const ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  if (!ld_IsAllocTpxy(r->type)) {
    *a = *b = {0, 0};
    return;
  }
  *a = kLeast;
  *b = kGreatest;
  if (!r->xArray || !r->yArray) return;
  for (int32_t i = 0; i < r->cnt; ++i) widen(a, b, {r->xArray[i], r->yArray[i]});
}

// a and b are input as well as output: they bring the unturned box, whose middle is the pivot.
// centre is set before the early returns, so callers get it in every case.
void getTurnTpxyBox(const ldInfo* r, ZahyoPt* a, ZahyoPt* b, ZahyoPt* centre) {
  *centre = getBoxCenter(*a, *b);
  if (r->angle == 0) return;
  if (!ld_IsAllocTpxy(r->type)) {
    *a = *b = {0, 0};
    return;
  }
  *a = kLeast;
  *b = kGreatest;
  if (!r->xArray || !r->yArray) return;
  for (int32_t i = 0; i < r->cnt; ++i) widen(a, b, turnPos(r->angle, *centre, {r->xArray[i], r->yArray[i]}));
}

void getLineRecsBox(const ldInfo* block, int32_t count, ZahyoPt* a, ZahyoPt* b) {
  if (count < 1) {
    *a = *b = {0, 0};
    return;
  }
  *a = kLeast;
  *b = kGreatest;
  for (int32_t i = 0; i < count; ++i) {
    if (block[i].type == 0 || block[i].type == 1) continue;
    widen(a, b, {block[i].x1, block[i].y1});
    widen(a, b, {block[i].x2, block[i].y2});
  }
}

// The box of converted records, which are then freed: 1 when there are none.
int convertedBox(ldContext*, ldInfo* block, int32_t count, ZahyoPt* a, ZahyoPt* b) {
  *a = *b = {0, 0};
  if (!block || count < 1) {
    ldInfoBlockFree(block, true);
    return 1;
  }
  if (count == 1 && block[0].type != 2)
    getTpxyBox(&block[0], a, b);
  else
    getLineRecsBox(block, count, a, b);
  ldInfoBlockFree(block, true);
  return 0;
}

// Replaces the box only when the record is turned and the conversion yields records. Otherwise the
// caller's unturned box stands, so that has to be computed first.
int turnedSizeFromConversion(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b) {
  if (r->angle == 0) return 0;
  ldInfo* recs = ld_zukeiConvPoly(c, r);
  if (!recs) return 0;
  getTpxyBox(&recs[0], a, b);
  // An angle still on the converted record means the turn is not yet in its points, so the box
  // just found serves as input for the turned one.
  if (recs[0].angle != 0) {
    ZahyoPt centre;
    getTurnTpxyBox(&recs[0], a, b, &centre);
  }
  ldInfoBlockFree(recs, true);
  return 0;
}

int getZukeiSizeByType(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b, int rotated) {
  *a = *b = {0, 0};
  if (!r) return 1;
  const int t = r->type;
  // Here x2 and y2 are a width and a height, not a corner: x1 = 10 and x2 = 100 end at 110.
  auto frame = [&]() {
    *a = {r->x1, r->y1};
    *b = {clamp32(static_cast<int64_t>(r->x1) + r->x2), clamp32(static_cast<int64_t>(r->y1) + r->y2)};
    return 0;
  };
  switch (t) {
    case 0:
    case 24:
    case 26: return frame();
    case 2:
      getLineRecsBox(r, 1, a, b);
      if (rotated) getTurnLineRecsBox(r, a, b);
      return 0;
    case 3:
      getRectBox(r, a, b);
      if (rotated) turnedSizeFromConversion(c, r, a, b);
      return 0;
    case 4: case 5: case 6: case 7: case 8: case 9: case 10:
      getEllipseFamilySize(r, a, b);
      if (rotated && t != 4) turnedSizeFromConversion(c, r, a, b);
      return 0;
    case 11: {
      if (rotated) {
        ZahyoPt pivot;
        return getTurnArcSize(c, r, a, b, &pivot);
      }
      return getArcSize(c, r, a, b);
    }
    case 12:
    case 20: {
      int rc = t == 12 ? getEllipseArcSize(c, r, a, b) : getFanSize(c, r, a, b);
      if (rotated) turnedSizeFromConversion(c, r, a, b);
      return rc;
    }
    case 13: case 14: case 15: case 16: case 27: case 28:
      getTpxyBox(r, a, b);
      if (rotated) {
        ZahyoPt centre;
        getTurnTpxyBox(r, a, b, &centre);
      }
      return 0;
    case 17: case 18: case 19: case 21: case 22: {
      int32_t n = 0;
      ldInfo tmp = *r;
      ldInfo* recs = shapeConverter(t)(c, &tmp, &n, 0);
      // recs is freed by this call, whichever result it gives.
      if (convertedBox(c, recs, n, a, b)) return 1;
      if (rotated) turnedSizeFromConversion(c, r, a, b);
      return 0;
    }
    default: return 1;
  }
}

void getRecsBox(ldContext* c, ldInfo* block, int32_t count, ZahyoPt* least, ZahyoPt* greatest) {
  if (count < 1) {
    *least = *greatest = {0, 0};
    return;
  }
  *least = kLeast;
  *greatest = kGreatest;
  for (int32_t i = 0; i < count; ++i) {
    if (block[i].type == 0 || block[i].type == 1) continue;
    ZahyoPt a, b;
    if (getZukeiSizeByType(c, &block[i], &a, &b, 1)) continue;
    // The first corner may hold the larger y, so both corners widen both ends.
    widen(least, greatest, a);
    widen(least, greatest, b);
  }
}

ZahyoPt getTurnCenter(ldContext* c, ldInfo* r) {
  const int32_t x1 = r->x1, y1 = r->y1, x2 = r->x2, y2 = r->y2;
  switch (r->type) {
    case 4: case 12: case 20: case 21: case 22: return {x1, y1};
    case 6: return {clamp32(std::min(x1, x2) + std::llabs(static_cast<int64_t>(x2) - x1) / 2), y1};
    case 7: return {x1, clamp32(std::min(y1, y2) + std::llabs(static_cast<int64_t>(y2) - y1) / 2)};
    case 8: return (y1 > y2 && x1 != x2) ? ZahyoPt{x2, y1} : ZahyoPt{x1, y2};
    case 9: case 10: return {x1, y2};
    case 11: {
      ZahyoPt a, b;
      getArcCircleBox(c, r, &a, &b);
      return getBoxCenter(a, b);
    }
    default: {
      ZahyoPt a, b;
      // The pivot has to come from the unturned figure, hence the 0 for rotated. An unknown type
      // leaves a zero box and so the pivot (0,0).
      getZukeiSizeByType(c, r, &a, &b, 0);
      return getBoxCenter(a, b);
    }
  }
}

// The records that turn share the one centre passed in. A set TurnFlg leaves points and angles as
// they are.
void turnZukeiRecs(ZahyoPt centre, ldContext* c, ldInfo* block, int32_t count) {
  if (c->TurnFlg) return;
  for (int32_t i = 0; i < count; ++i) {
    ldInfo& r = block[i];
    if (r.angle == 0) continue;
    if (r.type == 2)
      turnLineRec(centre, &r);
    else if (ld_IsAllocTpxy(r.type) && r.xArray && r.yArray)
      turnTpxyRec(centre, &r);
  }
}

// Angles are whole degrees, clockwise on the page; a negative angle turns the other way.
ZahyoPt turnPos(int angle, ZahyoPt centre, ZahyoPt p) {
  // The remainder keeps the sign, so -90 becomes 270 and 450 becomes 90. Whole turns return p
  // exactly, with no trip through floating point.
  int a = angle % 360;
  if (a < 0) a += 360;
  if (a == 0) return p;
  double dx = static_cast<double>(p.x) - centre.x, dy = static_cast<double>(p.y) - centre.y;
  double r = a * kDeg;
  double cs = fwCos(r), sn = fwSin(r);
  return {trunc32(cs * dx - sn * dy + centre.x), trunc32(sn * dx + cs * dy + centre.y)};
}

}  // namespace fw

// Local corners let first and second each be null. They are copied out even when the result is 1.
extern "C" int16_t ld_getZukeiSize(ldContext* c, ldInfo* r, ZahyoPt* first, ZahyoPt* second, int16_t rotated) {
  ZahyoPt a{}, b{};
  int rc = fw::getZukeiSizeByType(c, r, &a, &b, rotated);
  if (first) *first = a;
  if (second) *second = b;
  return static_cast<int16_t>(rc);
}
