// Output records from point lists, and the point-list tools every converter shares.
#include <cstdlib>
#include <cstring>

#include "figwright/internal.h"

namespace {

// Type, coordinates, fill, arrow and owned pointers are left out; the callers set what their
// record type needs.
void copyCommon(ldInfo* d, const ldInfo* s) {
  d->horPos = s->horPos;
  d->perPos = s->perPos;
  d->zValue = s->zValue;
  d->carryWord = s->carryWord;
  d->linePat = s->linePat;
  d->lineR = s->lineR;
  d->lineG = s->lineG;
  d->lineB = s->lineB;
  d->lineAttr = s->lineAttr;
  d->lineWidth = s->lineWidth;
  d->angle = s->angle;
  d->tagN = s->tagN;
}

// Returns 0 and leaves pts untouched when n is below 2 or memory runs out. Otherwise pts is
// rewritten in place and its unused tail is zeroed.
int32_t thinCore(ZahyoPt* pts, int32_t n, int64_t thr, bool addSecond) {
  if (n < 2) return 0;
  ZahyoPt* w = fw::posBufAlloc(n + 1);
  if (!w) return 0;
  int32_t k = 0;
  w[k++] = pts[0];
  bool lastDropped = false;
  for (int32_t i = 1; i < n; ++i) {
    // Distance is measured from the last kept point, not the previous input, so small steps add
    // up. With thr 23 and x values 0, 10, 20, 30 on one level, 0 and 30 are kept.
    const ZahyoPt& l = w[k - 1];
    int64_t dx = std::llabs(static_cast<int64_t>(pts[i].x) - l.x);
    int64_t dy = std::llabs(static_cast<int64_t>(pts[i].y) - l.y);
    lastDropped = true;
    if (dx == 0 && dy == 0) {
      lastDropped = false;  // the end is already where the last kept point is
      continue;
    }
    if (dx >= thr || dy >= thr) {
      w[k++] = pts[i];
      lastDropped = false;
    }
  }
  // The true end of an open curve, and the closing point of a closed one, stays.
  if (lastDropped && k >= 2) w[k++] = pts[n - 1];
  // Everything merged into one point, so a second one is placed 46 away on both axes to leave
  // something to draw.
  if (k == 1 && addSecond) {
    w[1] = {fw::clamp32(static_cast<int64_t>(w[0].x) + 46), fw::clamp32(static_cast<int64_t>(w[0].y) + 46)};
    k = 2;
  }
  std::memcpy(pts, w, sizeof(ZahyoPt) * static_cast<size_t>(k));
  if (n > k) std::memset(pts + k, 0, sizeof(ZahyoPt) * static_cast<size_t>(n - k));
  fw::posBufFree(w);
  return k;
}

}  // namespace

namespace fw {

void shiftPos(ZahyoPt* pts, int32_t n, int back) {
  const int64_t d = back ? -kShift : kShift;
  for (int32_t i = 0; i < n; ++i) {
    pts[i].x = clamp32(pts[i].x + d);
    pts[i].y = clamp32(pts[i].y + d);
  }
}

int32_t thinPos(ZahyoPt* pts, int32_t n) { return thinCore(pts, n, 23, true); }
int32_t thinPosBy(ZahyoPt* pts, int32_t n, int32_t threshold) { return thinCore(pts, n, threshold, false); }

// pts needs room for cnt points; a missing array reads as zeros.
void getTpxyPos(const ldInfo* r, ZahyoPt* pts) {
  for (int32_t i = 0; i < r->cnt; ++i)
    pts[i] = {r->xArray ? r->xArray[i] : 0, r->yArray ? r->yArray[i] : 0};
}

// True for A, B, A, a path that only runs out and back, which posToRecs emits as one line.
int isTurnBack(const ZahyoPt* pts, int32_t n) {
  return n == 3 && pts[2].x == pts[0].x && pts[2].y == pts[0].y ? 1 : 0;
}

ldInfo* posToLineRecs(const ZahyoPt* pts, int32_t n, const ldInfo* src) {
  if (n < 2) return nullptr;
  ldInfo* b = ldInfoBlockAlloc(n - 1);
  if (!b) return nullptr;
  for (int32_t i = 0; i + 1 < n; ++i) {
    ldInfo& r = b[i];
    r.type = 2;
    r.x1 = pts[i].x;
    r.y1 = pts[i].y;
    r.x2 = pts[i + 1].x;
    r.y2 = pts[i + 1].y;
    copyCommon(&r, src);
  }
  const int32_t m = n - 1;
  // With a non-zero arrowKind each segment gets the whole arrow. Otherwise heads go to the outer
  // ends only: with three lines and arrowEnds 3, the first gets 1, the last gets 2 and the middle
  // none.
  if (src->arrow.arrowKind != 0) {
    for (int32_t i = 0; i < m; ++i) b[i].arrow = src->arrow;
  } else if (m >= 2) {
    int e = src->arrow.arrowEnds;
    if (e == 1 || e == 3) {
      b[0].arrow = src->arrow;
      b[0].arrow.arrowEnds = 1;
    }
    if (e == 2 || e == 3) {
      b[m - 1].arrow = src->arrow;
      b[m - 1].arrow.arrowEnds = 2;
    }
  } else {
    b[0].arrow = src->arrow;
  }
  return b;
}

ldInfo* posToTpxyRec(const ZahyoPt* pts, int type, int32_t n, const ldInfo* src) {
  // cnt is an int16_t, so points beyond 32767 are dropped.
  if (n > 0x7FFF) n = 0x7FFF;
  ldInfo* b = ldInfoBlockAlloc(1);
  if (!b) return nullptr;
  ldInfo& r = b[0];
  r.cnt = static_cast<int16_t>(n);
  if (ld_ldInfoCreate(&r, static_cast<uint16_t>(type), r.cnt)) {
    ldInfoBlockFree(b, true);
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    r.xArray[i] = pts[i].x;
    r.yArray[i] = pts[i].y;
  }
  // The fillInfo pointer is not copied along with the fill fields; posToRecs attaches a separate
  // copy, so no two records own the same one.
  copyCommon(&r, src);
  r.fillR = src->fillR;
  r.fillG = src->fillG;
  r.fillB = src->fillB;
  r.fillAttr = src->fillAttr;
  r.fillPat = src->fillPat;
  r.fillAttr2 = src->fillAttr2;
  r.fill2R = src->fill2R;
  r.fill2G = src->fill2G;
  r.fill2B = src->fill2B;
  r.fill2Attr = src->fill2Attr;
  r.fill2Flg = src->fill2Flg;
  r.arrow = src->arrow;
  return b;
}

// Chooses the output in order: a single line, a type 14 polygon, a type 13 polyline, then separate
// lines. When closedFlg is 0, pts must have a free slot after the last point, because closing
// writes there.
ldInfo* posToRecs(ldContext* c, const ldInfo* src, ZahyoPt* pts, int32_t n, int openFlg, int closedFlg,
                  int32_t* count) {
  *count = 0;
  if (n < 1) {
    setErr(6, 2201);
    return nullptr;
  }
  // k counts the points after closing. A triangle given as three points has k = 4, the least a
  // polygon needs; 36 ellipse points make 37, or 36 lines in the last fallback.
  int32_t k = n + (closedFlg ? 0 : 1);
  if (n == 1) {
    pts[1] = {clamp32(static_cast<int64_t>(pts[0].x) + 46), clamp32(static_cast<int64_t>(pts[0].y) + 46)};
    n = 2;
    k = 2;
  }
  ldInfo* b = nullptr;
  int32_t made = 0;
  auto close = [&]() {
    if (!closedFlg) pts[n++] = pts[0];
  };
  if (k == 2) {
    b = posToLineRecs(pts, 2, src);
    made = 1;
  } else if (!openFlg && k >= 4 && isDrawable(c, 14, nullptr)) {
    close();
    b = posToTpxyRec(pts, 14, n, src);
    made = 1;
  } else if (k > 2 && isDrawable(c, 13, nullptr)) {
    close();
    if (isTurnBack(pts, n))
      b = posToLineRecs(pts, 2, src);
    else
      b = posToTpxyRec(pts, 13, n, src);
    made = 1;
  } else {
    close();
    b = posToLineRecs(pts, n, src);
    made = n - 1;
  }
  if (!b) return nullptr;
  for (int32_t i = 0; i < made; ++i)
    if (ld_IsFillPat(b[i].type)) b[i].fillInfo = grInfoCopy(src);
  *count = made;
  return b;
}

}  // namespace fw
