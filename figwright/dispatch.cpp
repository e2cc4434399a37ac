// The switch from a record to its converter, the ZahyoMax split, rotation and the group wrap.
#include <algorithm>
#include <cstring>

#include "figwright/internal.h"

namespace {

using namespace fw;

// Types 3 to 28 by type - 3; null keeps the record (23 to 26).
const Converter kConverters[26] = {
    convRectZukei,        convEllipseCZukei,    convEllipseZukei,       convHalfEllipseHZukei,
    convHalfEllipseVZukei, convQuarterEllipseZukei, convCapsuleHZukei,  convCapsuleVZukei,
    convArcZukei,         convEllipseArcZukei,  convPolylineZukei,      convPolygonZukei,
    convSplineZukei,      convSploopZukei,      convDiamondZukei,       convParallelZukei,
    convTrapezoidZukei,   convFanZukei,         convRegPolyZukei,       convRegPolyEdgeZukei,
    nullptr,              nullptr,              nullptr,                nullptr,
    convSpline2Zukei,     convSploop2Zukei};

// Starts from a bitwise copy of r and then clears the owned pointers, so the piece gets arrays and
// fill info of its own and r can be released separately. The result is type 13 even when r is type
// 14.
ldInfo* copyPolylinePiece(const ldInfo* r, int32_t from, int32_t n) {
  ldInfo p;
  std::memcpy(&p, r, sizeof p);
  p.xArray = p.yArray = nullptr;
  p.kazari = nullptr;
  p.fillInfo = nullptr;
  p.blockCap = 0;
  p.cnt = static_cast<int16_t>(n);
  if (ld_ldInfoCreate(&p, 13, p.cnt)) return nullptr;
  std::memcpy(p.xArray, r->xArray + from, sizeof(int32_t) * static_cast<size_t>(n));
  std::memcpy(p.yArray, r->yArray + from, sizeof(int32_t) * static_cast<size_t>(n));
  p.fillInfo = grInfoCopy(r);
  ldInfo* b = ldInfoBlockAlloc(1);
  if (!b) {
    ld_ldInfoRelease(&p);
    return nullptr;
  }
  std::memcpy(b, &p, sizeof p);
  b->blockCap = 1;
  return b;
}

// Appends the pieces of r to out; false on a memory failure.
bool splitPolyline(const ldInfo* r, int32_t m, RecList& out) {
  const int32_t n = r->cnt;
  if (m < 2) m = 2;  // a piece needs two points, or the cutting never ends
  // Neighbouring pieces share their joint point, so the line has no gap. Ten points with m = 4
  // give points 0-3, 3-6 and 6-9; start then reaches 9 and the loop ends.
  for (int32_t start = 0; start < n - 1;) {
    int32_t len = std::min(m, n - start);
    ldInfo* piece = copyPolylinePiece(r, start, len);
    if (!piece) return false;
    piece->blockCap = 0;
    if (!out.append(piece, 1)) {
      ldInfoBlockFree(piece, true);
      return false;
    }
    // Frees the shell alone, because the record in out now owns the arrays and fill info.
    memFree(piece);
    start += len - 1;
  }
  return true;
}

// Takes over block whether it succeeds or fails. The records move bitwise between a type 0 and a
// type 1 record, so 12 records become 14.
ldInfo* wrapZukeiGroup(ldContext* c, ldInfo* block, int32_t* count) {
  const int32_t n = *count;
  ldInfo* nb = ldInfoBlockAlloc(n + 2);
  if (!nb) {
    ldInfoBlockFree(block, true);
    *count = 0;
    return nullptr;
  }
  std::memcpy(nb + 1, block, sizeof(ldInfo) * static_cast<size_t>(n));
  memFree(block);
  // Only the first record of a block carries the capacity, and this one is now second.
  nb[1].blockCap = 0;
  nb[0].type = 0;
  nb[0].cnt = static_cast<int16_t>(std::min(n, 0x7FFF));
  nb[0].horPos = nb[n + 1].horPos = nb[1].horPos;
  nb[0].perPos = nb[n + 1].perPos = nb[1].perPos;
  nb[n + 1].type = 1;
  nb[0].blockCap = n + 2;
  *count = n + 2;
  // The group record stores an origin and a size, not two corners: a box from (100, 200) to (400,
  // 600) gives x2 = 300 and y2 = 400.
  if (!c->GrpPosFlg) {
    ZahyoPt a, b;
    getRecsBox(c, nb, n + 2, &a, &b);
    nb[0].x1 = a.x;
    nb[0].y1 = a.y;
    nb[0].x2 = clamp32(static_cast<int64_t>(b.x) - a.x);
    nb[0].y2 = clamp32(static_cast<int64_t>(b.y) - a.y);
  }
  return nb;
}

}  // namespace

namespace fw {

ldInfo* splitZahyoMax(ldContext* c, ldInfo* block, int32_t* count) {
  // Zero selects the default of 600. The cast turns a value such as 0xFFFF into -1, and the m >= 0
  // test below then turns cutting off.
  int32_t m = c->ZahyoMax ? static_cast<int16_t>(c->ZahyoMax) : 600;
  const int32_t n = *count;
  const int32_t cap = blockCap(block);
  RecList out;
  bool ok = true;
  for (int32_t i = 0; i < n && ok; ++i) {
    ldInfo& r = block[i];
    if ((r.type == 13 || r.type == 14) && m >= 0 && r.cnt > m && r.xArray && r.yArray) {
      ok = splitPolyline(&r, m, out);
      ld_ldInfoRelease(&r);
    } else {
      ldInfo tmp = r;
      tmp.blockCap = 0;
      ok = out.append(&tmp, 1);
      if (ok) std::memset(&r, 0, sizeof r);  // moved with what it owns
    }
  }
  // Moving record 0 out wiped its blockCap, so the saved capacity is restored before the block is
  // freed. After a failure this also releases the records not yet moved.
  block[0].blockCap = cap;
  ldInfoBlockFree(block, true);  // what was moved is zero here
  if (!ok) {
    out.freeDeep();
    *count = 0;
    return nullptr;
  }
  *count = out.cnt;
  return out.take();
}

// A non-zero force skips both the isDrawable shortcut and the ZahyoMax split, but not rotation or
// grouping. Types without a converter come back as a plain copy. On failure the result is null and
// count stays 0.
ldInfo* zukeiConvByType(ldContext* c, ldInfo* r, int32_t* count, int16_t force) {
  *count = 0;
  if (!r) return nullptr;
  const int32_t limit = c->GrpOneMax ? c->GrpOneMax : 200;
  ldInfo* b = nullptr;
  int32_t n = 0;
  if (!force && isDrawable(c, r->type, r)) {
    b = copyZukeiRec(c, r);
    n = 1;
  } else {
    int idx = r->type - 3;
    Converter conv = idx >= 0 && idx < 26 ? kConverters[idx] : nullptr;
    if (conv) {
      b = conv(c, r, &n, force);
    } else {
      b = copyZukeiRec(c, r);
      n = 1;
    }
  }
  if (!b) return nullptr;
  if (!force) {
    b = splitZahyoMax(c, b, &n);
    if (!b) return nullptr;
  }
  // Rotation must come before the wrap, whose box is measured on the turned records. The centre is
  // taken from r, so all pieces turn about the same point.
  if (!c->TurnFlg) turnZukeiRecs(getTurnCenter(c, r), c, b, n);
  if (n > 1) {
    // More records than the limit are returned without a group; a negative limit disables this
    // check.
    if (limit >= 0 && n > limit) {
      *count = n;
      return b;
    }
    if (isDrawable(c, 0, nullptr)) {
      b = wrapZukeiGroup(c, b, &n);
      if (!b) return nullptr;
    }
  }
  *count = n;
  return b;
}

ldInfo* zukeiConvRead(ldContext* c, ldInfo* r, int32_t* count) {
  ldInfo* b = zukeiConvByType(c, r, count, 0);
  if (!b) *count = 0;
  return b;
}

}  // namespace fw

extern "C" {

ldInfo* ld_zukeiConvPoly(ldContext* c, ldInfo* r) {
  if (!c || !r || !isDrawable(c, 13, r)) return nullptr;
  int32_t n = 0;
  return zukeiConvByType(c, r, &n, 1);
}

// Rewrites each line, polyline and polygon of the forced conversion as a closed type 13 record;
// other records, such as the group pair, stay as they are.
ldInfo* eZukeiConvPoly2(ldContext* c, ldInfo* r) {
  if (!c || !r || !isDrawable(c, 13, nullptr)) return nullptr;
  int32_t n = 0;
  ldInfo* b = zukeiConvByType(c, r, &n, 1);
  if (!b) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    ldInfo& q = b[i];
    if (q.type != 2 && q.type != 13 && q.type != 14) continue;
    int32_t have = q.type == 2 ? 2 : ((q.xArray && q.yArray && q.cnt > 0) ? q.cnt : 0);
    // One slot beyond the input is for the closing point; the repairs below write up to index 3.
    ZahyoPt* p = posBufAlloc(std::max(5, have + 1));
    if (!p) {
      ldInfoBlockFree(b, true);
      return nullptr;
    }
    if (q.type == 2) {
      p[0] = {q.x1, q.y1};
      p[1] = {q.x2, q.y2};
    } else {
      getTpxyPos(&q, p);
    }
    int32_t k = have >= 2 ? thinPosBy(p, have, 10) : 0;
    if (k == 0 && have >= 1) k = 1;  // a single point stays as itself
    if (k >= 1) {
      const ZahyoPt A = p[0], B = p[k > 1 ? 1 : 0];
      const bool closed = p[0].x == p[k - 1].x && p[0].y == p[k - 1].y;
      if (!closed) {
        // A bare line becomes a thin triangle: (0, 0), (100, 0) gives (0, 0), (100, 0), (100, 20),
        // (0, 0).
        if (k == 2) {
          p[2] = {B.x, clamp32(static_cast<int64_t>(B.y) + 20)};
          p[3] = A;
          k = 4;
        } else {
          p[k++] = A;
        }
      } else if (k == 3) {
        p[2] = {B.x, clamp32(static_cast<int64_t>(B.y) + 20)};
        p[3] = A;
        k = 4;
      } else if (k == 1) {
        p[1] = {clamp32(static_cast<int64_t>(A.x) + 20), A.y};
        p[2] = {clamp32(static_cast<int64_t>(A.x) + 20), clamp32(static_cast<int64_t>(A.y) + 20)};
        p[3] = A;
        k = 4;
      }
      // A shape still flat on one axis is widened at its second point. The line (0, 0), (0, 100)
      // became (0, 0), (0, 100), (0, 120), (0, 0) above, and now its second point moves to (20,
      // 100).
      bool oneX = true, oneY = true;
      for (int32_t j = 1; j < k; ++j) {
        oneX = oneX && p[j].x == p[0].x;
        oneY = oneY && p[j].y == p[0].y;
      }
      if (oneX) p[1].x = clamp32(static_cast<int64_t>(p[1].x) + 20);
      if (oneY) p[1].y = clamp32(static_cast<int64_t>(p[1].y) + 20);
    }
    // The fill info is copied first because the release below drops the record's own. Until it is
    // attached again, the failure path has to free it.
    grInfo* dup = grInfoCopy(&q);
    ld_ldInfoRelease(&q);
    q.cnt = static_cast<int16_t>(std::min<int32_t>(k, 0x7FFF));
    if (ld_ldInfoCreate(&q, 13, q.cnt)) {
      ld_grInfoFree(dup);
      posBufFree(p);
      ldInfoBlockFree(b, true);
      return nullptr;
    }
    for (int32_t j = 0; j < q.cnt; ++j) {
      q.xArray[j] = p[j].x;
      q.yArray[j] = p[j].y;
    }
    q.fillInfo = dup;
    posBufFree(p);
  }
  return b;
}

}  // extern "C"
