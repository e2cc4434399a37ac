// The ellipse generator, the arc builder over its 36-point table, and the capsule outlines.
#include <cstdlib>
#include <cstring>

#include "figwright/internal.h"

namespace {
// Shared tables of the library, as the stored behaviour expects (one conversion at a time).
ZahyoPt g_arcTable[36];
ZahyoPt g_capsuleTable[36];

int32_t absDiff(int32_t a, int32_t b) { return fw::clamp32(std::llabs(static_cast<int64_t>(a) - b)); }
int32_t diff(int32_t a, int32_t b) { return fw::clamp32(static_cast<int64_t>(a) - b); }
bool same(ZahyoPt a, ZahyoPt b) { return a.x == b.x && a.y == b.y; }
}  // namespace

namespace fw {

// Point 0 lies at cy - ry and the angle then turns toward cx + rx, so with n 36 the steps are 10
// degrees and indexes 9, 18 and 27 fall on the other axis ends. out must hold 36 points even for a
// small n, as that many are cleared.
void makeEllipsePos(int n, int32_t cx, int32_t cy, int32_t rx, int32_t ry, ZahyoPt* out) {
  std::memset(out, 0, 36 * sizeof(ZahyoPt));
  if (n < 1 || n > 360) return;
  const int s = 360 / n;
  int i = 0;
  for (int a = 0; a < 360 && i < 36; a += s, ++i) {
    double r = (a - 90) * kDeg;
    out[i].x = trunc32(fwCos(r) * rx + cx);
    out[i].y = trunc32(fwSin(r) * ry + cy);
  }
}

// The y radius keeps its sign while the x radius does not, so the ring starts on the side of the
// centre where py lies.
int makeFullEllipsePos(int n, int32_t cx, int32_t cy, int32_t px, int32_t py, ZahyoPt* out) {
  if (n < 3 || n > 36) {
    setErr(6, 2901);
    return 1;
  }
  // The list holds 36 points: the generator clears that many.
  makeEllipsePos(n, cx, cy, absDiff(px, cx), diff(cy, py), out);
  return 0;
}

// Places a point on a 36-step ring by comparing x within the quarter the point lies in. Returns 0
// when index is taken as the point itself, and 1 when index is the next table entry after it. In
// the last quarter that can be 36, so the caller has to wrap it.
int findEllipsePos(const ZahyoPt* T, int32_t px, int32_t py, int32_t cx, int32_t cy, int* index) {
  if (px == cx) {
    *index = py >= cy ? 18 : 0;
    return 0;
  }
  if (py == cy) {
    *index = px > cx ? 9 : 27;
    return 0;
  }
  int i, stop;
  // From index 9 to 27 x falls as the index rises, hence >= in this half and <= in the other.
  if (py > cy) {
    i = px > cx ? 9 : 18;
    stop = px > cx ? 18 : 27;
    while (i < stop && T[i].x >= px) ++i;
  } else {
    i = px > cx ? 0 : 27;
    stop = px > cx ? 9 : 36;
    while (i < stop && T[i].x <= px) ++i;
  }
  // Never look before the table.
  if (i > 0 && T[i - 1].x == px && T[i - 1].y == py) {
    *index = i - 1;
    return 0;
  }
  *index = i;
  return 1;
}

int32_t makeEllipseArcPos(int n, int32_t cx, int32_t cy, ZahyoPt S, ZahyoPt E, int32_t rx, int32_t ry,
                          ZahyoPt* out) {
  ZahyoPt* T = g_arcTable;
  makeEllipsePos(n, cx, cy, rx, ry, T);
  int iS, iE;
  int onS = findEllipsePos(T, S.x, S.y, cx, cy, &iS);
  int onE = findEllipsePos(T, E.x, E.y, cx, cy, &iE);
  // Lets the walk run past the table's end: iS 30 and iE 5 become 30 and 41, giving entries 30 to
  // 35 and then 0 to 4 before the end point. Equal ends make a full turn.
  if (iS > iE || same(S, E)) iE += 36;
  int k = 0;
  if (onS == 1) out[k++] = S;
  // Every table point before E belongs to the arc, the one just before it included.
  int i = iS;
  for (; i < iE; ++i) out[k++] = T[i % 36];
  // Happens when the start is a table entry and the end falls at the same index; S then keeps the
  // result at two points.
  if (k == 0) out[k++] = S;
  out[k] = onE == 1 ? E : T[i % 36];
  return k + 1;
}

int32_t makeEllipseArcPosChk(int n, int32_t cx, int32_t cy, int32_t px, int32_t py, ZahyoPt s, ZahyoPt e,
                             ZahyoPt* out) {
  std::memset(out, 0, 38 * sizeof(ZahyoPt));
  if (n < 3 || n > 36) {
    setErr(6, 2801);
    return -1;
  }
  if (px == cx) {
    setErr(6, 2802);
    return -1;
  }
  // makeEllipseArcPos would draw a full turn for equal ends, so they are refused before it is
  // called.
  if (same(s, e)) {
    setErr(6, 2803);
    return -1;
  }
  return makeEllipseArcPos(n, cx, cy, s, e, absDiff(px, cx), diff(cy, py), out);
}

int checkRegPoly(int n, int32_t cx, int32_t cy, int32_t px, int32_t py) {
  // The point must lie straight above or below the centre, so that cy - py alone gives the radius.
  if (n >= 3 && n <= 36 && px == cx && py != cy) return 0;
  setErr(6, 2301);
  return 1;
}

int32_t makeCircleArcPos(int n, int32_t cx, int32_t cy, int32_t px, int32_t py, ZahyoPt s, ZahyoPt e,
                         ZahyoPt* out) {
  std::memset(out, 0, 38 * sizeof(ZahyoPt));
  if (checkRegPoly(n, cx, cy, px, py)) {
    setErr(6, 2501);
    return -1;
  }
  int32_t r = diff(cy, py);
  return makeEllipseArcPos(n, cx, cy, s, e, r, r, out);
}

int makeCapsuleHPos(int32_t ax, int32_t ay, int32_t bx, int32_t by, ZahyoPt* out) {
  if (!(bx >= ax && by >= ay)) {
    setErr(6, 2302);
    return 1;
  }
  std::memset(out, 0, 38 * sizeof(ZahyoPt));
  // a is the middle of the top edge and b the right tip, so h is half the height. For a (100, 0)
  // and b (200, 50), rx is 25, c is 175 and d is 150, which puts the left tip at 0.
  int32_t h = diff(by, ay);
  int32_t rx = trunc32(h * 0.5);
  int32_t c = diff(bx, rx);
  ZahyoPt* E = g_capsuleTable;
  makeEllipsePos(36, c, by, rx, h, E);
  int64_t d = 2 * (static_cast<int64_t>(c) - ax);
  out[0] = {clamp32(E[0].x - d), E[0].y};
  // Entries 0 and 18 are used once for each cap, which turns 36 table points into 38 and leaves
  // the straight edges between them.
  for (int i = 0; i <= 18; ++i) out[1 + i] = E[i];
  for (int i = 18; i <= 35; ++i) out[2 + i] = {clamp32(E[i].x - d), E[i].y};
  return 0;
}

int makeCapsuleVPos(int32_t ax, int32_t ay, int32_t bx, int32_t by, ZahyoPt* out) {
  if (!(ax >= bx && ay >= by)) {
    setErr(6, 2302);
    return 1;
  }
  std::memset(out, 0, 38 * sizeof(ZahyoPt));
  int32_t w = diff(ax, bx);
  int32_t ry = trunc32(w * 0.5);
  int32_t c = clamp32(static_cast<int64_t>(by) + ry);
  ZahyoPt* E = g_capsuleTable;
  makeEllipsePos(36, bx, c, w, ry, E);
  // Here b is the top tip and a the middle of the right side; d carries the lower cap down so that
  // the shape is symmetric about ay.
  int64_t d = 2 * (static_cast<int64_t>(ay) - c);
  for (int i = 0; i <= 9; ++i) out[i] = E[i];
  out[10] = {E[9].x, clamp32(E[9].y + d)};
  for (int i = 10; i <= 27; ++i) out[1 + i] = {E[i].x, clamp32(E[i].y + d)};
  for (int i = 27; i <= 35; ++i) out[2 + i] = E[i];
  return 0;
}

}  // namespace fw
