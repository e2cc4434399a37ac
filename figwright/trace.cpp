/*
 * Merges a list of rectangles into outlines made of directed segments. The rectangles are taken in
 * order: the top edge of each is compared with the bottom edges of the outlines built so far, and
 * the rectangle is either spliced in at the match or starts an outline of its own. Runs of small
 * steps along the sides are stretched into one slanted segment where they stay close to a straight
 * line. Both kinds of array keep their capacity in element 0, and the caller frees the result with
 * outlineListFree.
 */
#include "figwright/trace.h"

#include <cstdlib>
#include <cstring>

#include "figwright/internal.h"

namespace fw {
namespace {

// The capacity sits in the first element, so these arrays need at least one element before it can
// be read.
template <typename T>
int32_t& capOf(T* a);
template <>
int32_t& capOf(OutlineSeg* a) { return a->segCap; }
template <>
int32_t& capOf(Outline* a) { return a->outlineCap; }

// Growth as the family's arrays do it: exact at first, then in hundreds with one spare hundred.
template <typename T>
int arrayInsert(T** arr, int32_t* count, int32_t pos, const T* src, int32_t n) {
  if (n == 0 || !src) return 0;
  T* a = *arr;
  int32_t cnt = *count;
  // A position outside the array, such as the -1 the append calls pass, means the end.
  if (pos < 0 || pos > cnt) pos = cnt;
  if (!a) {
    a = static_cast<T*>(memAlloc(static_cast<uint32_t>(n), sizeof(T)));
    if (!a) {
      setErr(1, 306);
      return 1;
    }
    std::memcpy(a, src, sizeof(T) * static_cast<size_t>(n));
    capOf(a) = n;
    *arr = a;
    *count = n;
    return 0;
  }
  int32_t cap = capOf(a);
  // The array grows even when the new elements would just fill it: with capacity 300, going from
  // 299 to 300 gives (399 / 100 + 1) * 100 = 400. On failure the caller's array and count are
  // untouched. The old block is freed before src is read, so src must not point into the array.
  if (cnt + n >= cap) {
    int64_t ncap = (static_cast<int64_t>(cnt + n + 99) / 100 + 1) * 100;
    T* b = static_cast<T*>(memAlloc(static_cast<uint32_t>(ncap), sizeof(T)));
    if (!b) {
      setErr(1, 306);
      return 1;
    }
    std::memcpy(b, a, sizeof(T) * static_cast<size_t>(cnt));
    memFree(a);
    a = b;
    cap = static_cast<int32_t>(ncap);
  }
  std::memmove(a + pos + n, a + pos, sizeof(T) * static_cast<size_t>(cnt - pos));
  std::memcpy(a + pos, src, sizeof(T) * static_cast<size_t>(n));
  // Written after the copy because an insert at 0 replaces the element that held the capacity.
  capOf(a) = cap;
  *arr = a;
  *count = cnt + n;
  return 0;
}

// A segment with bottom set to 1 is one that findAttachSeg may choose for a later rectangle.
OutlineSeg seg(int32_t sx, int32_t sy, int32_t ex, int32_t ey, int32_t bottom = 0) {
  return {sx, sy, ex, ey, 0, bottom, 0};
}

// Compares the move from p to r with the average step of g. A segment from (0,0) to (30,60) with
// stepCnt 2 averages (10,20), so a move of (12,18) fits, each axis being less than 3 off. The
// result is 1 for a fit, 2 for a purely vertical move and 0 otherwise. With shortTest, a segment
// without steps accepts a move of at most 1 on either axis.
int stepTestImpl(const OutlineSeg& g, int32_t px, int32_t py, int32_t rx, int32_t ry, bool shortTest) {
  int64_t dx = std::llabs(static_cast<int64_t>(rx) - px), dy = std::llabs(static_cast<int64_t>(ry) - py);
  if (shortTest && g.stepCnt == 0) return (dx <= 1 || dy <= 1) ? 1 : 0;
  int64_t ax = std::llabs(static_cast<int64_t>(g.endX) - g.startX) / (g.stepCnt + 1);
  int64_t ay = std::llabs(static_cast<int64_t>(g.endY) - g.startY) / (g.stepCnt + 1);
  if (dx == 0 && dy == 0) return 1;
  if (dx == 0) return 2;
  return (std::llabs(dx - ax) < 3 && std::llabs(dy - ay) < 3) ? 1 : 0;
}

// v * v / n is the squared distance from the endless line through g. The division rounds down, so
// with d = 2 a squared distance just under 5 still passes. The squares outgrow 64 bits, hence
// __int128. A segment of zero length accepts every point.
bool isNearLine(const OutlineSeg& g, int32_t px, int32_t py, int64_t d) {
  __int128 a = static_cast<int64_t>(g.endY) - g.startY, b = static_cast<int64_t>(g.endX) - g.startX;
  __int128 v = a * (static_cast<int64_t>(px) - g.startX) - b * (static_cast<int64_t>(py) - g.startY);
  __int128 n = a * a + b * b;
  return n == 0 || (v * v) / n <= d * d;
}

// Decides how the segment before the edge reaches the new corner (r, b): 1 stretches it there, 2
// links it with an extra segment, 0 leaves it alone. A slanted segment must keep its horizontal
// direction, so one running from x 10 to 20 refuses r = 15.
int continuationRight(const OutlineSeg& pv, int32_t r, int32_t b, int32_t topP, bool rightAligned) {
  if (pv.startX != pv.endX) {
    bool left = pv.startX > pv.endX;
    if ((left && pv.endX < r) || (!left && pv.endX > r)) return 0;
    if (stepTestImpl(pv, r, b, pv.endX, pv.endY, false) == 2) return 0;
    return isNearLine(pv, r, b, 2) ? 1 : 0;
  }
  if (!rightAligned && pv.startY > pv.endY) return 0;
  if (std::llabs(static_cast<int64_t>(pv.startX) - r) <= 1 || std::llabs(static_cast<int64_t>(pv.startY) - topP) <= 1) {
    if (rightAligned) return 1;
    return stepTestImpl(pv, r, b, pv.endX, pv.endY, true) == 1 ? 2 : 0;
  }
  return 0;
}

// The mirror case for the segment after the edge. It is the start that would move to (l, b), so
// the direction tests look at startX.
int continuationLeft(const OutlineSeg& nx, int32_t l, int32_t b, bool leftAligned) {
  if (nx.startX != nx.endX) {
    bool left = nx.startX > nx.endX;
    if ((left && nx.startX > l) || (!left && nx.startX < l)) return 0;
    if (stepTestImpl(nx, l, b, nx.startX, nx.startY, false) == 2) return 0;
    return isNearLine(nx, l, b, 2) ? 1 : 0;
  }
  if (!leftAligned && nx.startY < nx.endY) return 0;
  if (std::llabs(static_cast<int64_t>(nx.startX) - l) <= 1 || std::llabs(static_cast<int64_t>(nx.startY) - b) <= 1) {
    if (leftAligned) return 1;
    return stepTestImpl(nx, l, b, nx.startX, nx.startY, true) == 1 ? 2 : 0;
  }
  return 0;
}

struct Attach {
  int32_t outline = -1, index = -1;
  bool raised = false;
};

// Wants a bottom edge that shares a whole stretch with T. An edge one unit above T is accepted
// too, but an exact match replaces it, and among raised matches the first is kept.
Attach findAttachSeg(Outline* list, int32_t count, const OutlineSeg& T) {
  Attach found;
  bool exact = false;
  OutlineSeg up = T;
  up.startY = clamp32(static_cast<int64_t>(up.startY) - 1);
  up.endY = clamp32(static_cast<int64_t>(up.endY) - 1);
  for (int32_t o = 0; o < count; ++o) {
    for (int32_t k = 0; k < list[o].segCnt; ++k) {
      const OutlineSeg& S = list[o].segs[k];
      if (!S.bottomFlg) continue;
      Overlap ov = segOverlap(S, T);
      bool raised = false;
      if (ov.points == 0) {
        ov = segOverlap(S, up);
        raised = true;
      }
      if (!((ov.code == 4 || ov.code == 5) && ov.points == 2)) continue;
      if (!raised) {
        if (exact) return Attach{};  // two exact candidates: attach nowhere
        found = {o, k, false};
        exact = true;
      } else if (found.outline < 0) {
        found = {o, k, true};
      }
    }
  }
  return found;
}

// Replaces bottom edge k by the bottom of rc and adds the joints on both sides. For an edge from
// (100,10) to (0,10) and a rectangle 20 to 60 wide and 10 to 30 high, with no side stretched, the
// path becomes (100,10), (60,10), (60,30), (20,30), (20,10), (0,10). The leftover pieces at y 10
// stay marked as bottom edges, so later rectangles can attach there.
bool attachRect(Outline& ol, int32_t k, bool raised, const figwright::RgnRect& rc) {
  const int32_t l = rc.left, r = rc.right, b = rc.bottom;
  // A raised match left a gap of one unit, so the top is moved up onto the old edge.
  const int32_t topP = raised ? clamp32(static_cast<int64_t>(rc.top) - 1) : rc.top;
  OutlineSeg T = seg(l, topP, r, topP);
  OutlineSeg E = seg(r, topP, r, b);
  OutlineSeg F = seg(l, b, l, topP);
  const OutlineSeg S0 = ol.segs[k];
  const int c = segOverlap(S0, T).code;
  const bool rightAligned = c == 4 || S0.startX == r;
  const bool leftAligned = c == 4 || (S0.startX != r && S0.endX == l);
  // The first segment is never a bottom edge, nor is the last: both neighbours exist.
  if (k < 1 || k + 1 >= ol.segCnt) return false;
  OutlineSeg& PV = ol.segs[k - 1];
  OutlineSeg& NX = ol.segs[k + 1];
  const int fp = continuationRight(PV, r, b, topP, rightAligned);
  const int fn = continuationLeft(NX, l, b, leftAligned);
  if (fp == 1) {
    PV.endX = r;
    PV.endY = b;
    ++PV.stepCnt;
  }
  if (fn == 1) {
    NX.startX = l;
    NX.startY = b;
    ++NX.stepCnt;
  }
  const OutlineSeg pvNow = ol.segs[k - 1], nxNow = ol.segs[k + 1];
  OutlineSeg before[2];
  int nb = 0;
  if (fp == 2) {
    before[nb++] = seg(pvNow.endX, pvNow.endY, r, b);
  } else if (fp == 0 && S0.startX == r) {
    before[nb++] = seg(r, topP, r, b);
  } else if (fp == 0) {
    before[nb++] = seg(S0.startX, S0.startY, r, topP, 1);
    before[nb++] = E;
  }
  OutlineSeg after[2];
  int na = 0;
  if (fn == 2) {
    after[na++] = seg(l, b, nxNow.startX, nxNow.startY);
  } else if (fn == 0 && S0.endX == l) {
    after[na++] = seg(l, b, l, topP);
  } else if (fn == 0) {
    after[na++] = F;
    after[na++] = seg(l, topP, S0.endX, S0.endY, 1);
  }
  OutlineSeg& S = ol.segs[k];
  // Edge k is rewritten before the inserts, since those may free the array that S, PV and NX refer
  // to.
  S.startX = r;
  S.startY = b;
  S.endX = l;
  S.endY = b;
  S.bottomFlg = 1;
  // The later position goes first; inserting at k would shift the place after the edge.
  if (na && segArrayInsert(&ol.segs, &ol.segCnt, k + 1, after, na)) return false;
  if (nb && segArrayInsert(&ol.segs, &ol.segCnt, k, before, nb)) return false;
  return true;
}

}  // namespace

int isInSegBox(const OutlineSeg& g, int32_t px, int32_t py) {
  if (px == g.startX && py == g.startY) return 6;
  if (px == g.endX && py == g.endY) return 7;
  if (px < std::min(g.startX, g.endX) || px > std::max(g.startX, g.endX)) return 0;
  if (py < std::min(g.startY, g.endY) || py > std::max(g.startY, g.endY)) return 0;
  return 1;
}

// 6 and 7 are the start and the end, 1 lies within the segment, 2 lies on its line but beyond the
// ends, and 0 is off the line.
int classifySegPoint(const OutlineSeg& g, int32_t px, int32_t py) {
  if (px == g.startX && py == g.startY) return 6;
  if (px == g.endX && py == g.endY) return 7;
  if (isOnLineInt({g.startX, g.startY}, {g.endX, g.endY}, {px, py}, 0)) return isInSegBox(g, px, py) ? 1 : 2;
  return 0;
}

// Places the ends of b on a. Code 4 means the same two ends in either direction, code 5 a partial
// match, and points tells whether a stretch (2) or a single end (1) was found. Code -1 is a b of
// zero length on an end of a.
Overlap segOverlapOneWay(const OutlineSeg& a, const OutlineSeg& b) {
  int c1 = classifySegPoint(a, b.startX, b.startY), c2 = classifySegPoint(a, b.endX, b.endY);
  switch (c1) {
    case 1:
      if (c2 == 1 || c2 == 2 || c2 == 6 || c2 == 7) return {5, 2};
      break;
    case 2:
      if (c2 == 1) return {5, 2};
      if (c2 == 6 || c2 == 7) return {5, 1};
      break;
    case 6:
    case 7:
      if (c2 == 1) return {5, 2};
      if (c2 == 2) return {5, 1};
      if (c2 == c1) return {-1, 0};
      if (c2 == 6 || c2 == 7) return {4, 2};
      break;
  }
  return {0, 0};
}

Overlap segOverlap(const OutlineSeg& a, const OutlineSeg& b) {
  Overlap r = segOverlapOneWay(a, b);
  // The second direction is needed when b reaches past a: for a from 0 to 10 and b from -5 to 15
  // on one line the first try finds nothing and the swapped one gives {5, 2}.
  if (r.points < 2) r = segOverlapOneWay(b, a);
  return r;
}

// The elements are copied as they are, so the list takes over their segs pointers.
int outlineListAppend(Outline** list, int32_t* count, const Outline* e, int32_t n) {
  return arrayInsert(list, count, -1, e, n);
}
void outlineListFree(Outline* list) {
  if (!list) return;
  // Runs over the capacity, not the count, so unused elements must have a null segs.
  for (int32_t i = 0; i < list->outlineCap; ++i)
    if (list[i].segs) segArrayFree(list[i].segs);
  memFree(list);
}
int segArrayAppend(OutlineSeg** arr, int32_t* count, const OutlineSeg* s, int32_t n) {
  return arrayInsert(arr, count, -1, s, n);
}
int segArrayInsert(OutlineSeg** arr, int32_t* count, int32_t pos, const OutlineSeg* s, int32_t n) {
  return arrayInsert(arr, count, pos, s, n);
}
void segArrayFree(OutlineSeg* arr) {
  if (arr) memFree(arr);
}

Outline* rgnToOutlines(const figwright::RgnRect* rects, int32_t n, int32_t* count) {
  *count = 0;
  Outline* list = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const figwright::RgnRect& rc = rects[i];
    // The edges run top, right, bottom, left, each starting where the one before ended. The bottom
    // edge is the one flagged.
    OutlineSeg edges[4] = {seg(rc.left, rc.top, rc.right, rc.top), seg(rc.right, rc.top, rc.right, rc.bottom),
                           seg(rc.right, rc.bottom, rc.left, rc.bottom, 1), seg(rc.left, rc.bottom, rc.left, rc.top)};
    Attach at = findAttachSeg(list, *count, edges[0]);
    if (at.outline >= 0 && attachRect(list[at.outline], at.index, at.raised, rc)) continue;
    Outline o{nullptr, 0, 0};
    int32_t sc = 0;
    // When memory runs out the loop stops, and the outlines finished so far are returned with
    // their count.
    if (segArrayAppend(&o.segs, &sc, edges, 4)) break;
    o.segCnt = sc;
    if (outlineListAppend(&list, count, &o, 1)) {
      // The list did not take the outline over, so its segments are freed here.
      segArrayFree(o.segs);
      break;
    }
  }
  return list;
}

}  // namespace fw
