// Composite figures: the members merged by exclusive-or into one area and traced back as
// closed polylines, or, in fill mode, passed through one by one.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "figwright/internal.h"
#include "figwright/region.h"
#include "figwright/trace.h"

namespace {

using namespace fw;

// Fetches the members up to the end record. false when the end was not found.
bool collectMembers(ldContext* c, RecList& members, int16_t* tag) {
  // Every readFigure that succeeds moves the group's cursor on, so after a true return the next
  // read begins behind the end record.
  for (;;) {
    ldInfo r{};
    if (readFigure(c, &r) != 0) {
      ld_ldInfoRelease(&r);
      return false;
    }
    if (r.type == 30) {
      ld_ldInfoRelease(&r);
      return true;
    }
    // Members stand where the consumer asked the group to stand, like every other figure.
    adjustOnRead(c, &r);
    // The last member with a nonzero tag wins over the tag of the start record.
    if (r.tagN) *tag = r.tagN;
    r.blockCap = 0;
    if (!members.append(&r, 1)) {
      ld_ldInfoRelease(&r);
      return false;
    }
  }
}

// The copy is shallow: once it is in the list, the list holds the arrays and the caller has to
// give up its own pointers to them.
bool appendOne(RecList& out, const ldInfo& r) {
  ldInfo tmp = r;
  tmp.blockCap = 0;
  return out.append(&tmp, 1);
}

// Turns each outline into a closed type 13 polyline, styled after the first filled member, or
// after the first member's line when none is filled. If the consumer takes group records, the
// lines are put between a start and an end record.
ldInfo* makeMergeRecs(ldContext* c, const ldInfo* polys, int32_t npoly, const ldInfo* first, Outline* ol,
                      int32_t nol, int32_t lowZ, int32_t* count) {
  *count = 0;
  const ldInfo* tpl = nullptr;
  for (int32_t i = 0; i < npoly; ++i)
    if (polys[i].fillPat || polys[i].fill2Flg) {
      tpl = &polys[i];
      break;
    }
  ldInfo zero{};
  // No filled member: the outline keeps the first member's line, so line art stays visible.
  ldInfo lineOnly{};
  if (!tpl && first) {
    lineOnly.horPos = first->horPos;
    lineOnly.perPos = first->perPos;
    lineOnly.linePat = first->linePat;
    lineOnly.lineR = first->lineR;
    lineOnly.lineG = first->lineG;
    lineOnly.lineB = first->lineB;
    lineOnly.lineAttr = first->lineAttr;
    lineOnly.lineWidth = first->lineWidth;
  }
  const ldInfo& T = tpl ? *tpl : (first ? lineOnly : zero);
  grInfo* fillCopy = tpl ? grInfoCopy(tpl) : nullptr;
  const bool groups = isDrawable(c, 0, nullptr) != 0;
  RecList out;
  int32_t startAt = -1;
  if (groups) {
    ldInfo g{};
    g.type = 0;
    g.zValue = lowZ;
    g.horPos = T.horPos;
    g.perPos = T.perPos;
    if (!appendOne(out, g)) {
      ld_grInfoFree(fillCopy);
      return nullptr;
    }
    startAt = 0;
  }
  int32_t lines = 0;
  for (int32_t o = 0; o < nol; ++o) {
    const Outline& line = ol[o];
    if (line.segCnt < 1) continue;
    ldInfo r{};
    // A closed line needs one point more than it has segments: 4 segments give 5 points, the last
    // repeating the first. The cap keeps the number within the 16-bit cnt, and a capped line is
    // still closed by its last point.
    int32_t n = std::min<int32_t>(line.segCnt + 1, 0x7FFF);
    r.cnt = static_cast<int16_t>(n);
    if (ld_ldInfoCreate(&r, 13, r.cnt)) continue;
    for (int32_t k = 0; k + 1 < n; ++k) {
      r.xArray[k] = line.segs[k].startX;
      r.yArray[k] = line.segs[k].startY;
    }
    r.xArray[n - 1] = line.segs[0].startX;
    r.yArray[n - 1] = line.segs[0].startY;
    r.horPos = T.horPos;
    r.perPos = T.perPos;
    // A member filled with the second colour alone, without a pattern or fill entries, gives its
    // outline a line in that colour. Other filled members get linePat 1, which reduceFill treats
    // as no visible line.
    if (tpl && !fillCopy && T.fillPat == 0 && T.fill2Flg) {
      r.linePat = 0;
      r.lineR = T.fill2R;
      r.lineG = T.fill2G;
      r.lineB = T.fill2B;
      r.lineWidth = 5;
    } else if (tpl) {
      r.linePat = 1;
    } else {
      r.linePat = T.linePat;
      r.lineR = T.lineR;
      r.lineG = T.lineG;
      r.lineB = T.lineB;
      r.lineAttr = T.lineAttr;
      r.lineWidth = T.lineWidth;
    }
    r.fillR = T.fillR, r.fillG = T.fillG, r.fillB = T.fillB, r.fillAttr = T.fillAttr;
    r.fillPat = T.fillPat, r.fillAttr2 = T.fillAttr2;
    r.fill2R = T.fill2R, r.fill2G = T.fill2G, r.fill2B = T.fill2B, r.fill2Attr = T.fill2Attr;
    r.fill2Flg = T.fill2Flg;
    // Each outline gets its own duplicate, because the records are released one by one; fillCopy
    // itself is freed at the end.
    r.fillInfo = grInfoDup(fillCopy);
    r.zValue = lowZ;
    ldInfo* one = ldInfoBlockAlloc(1);
    if (!one) {
      ld_ldInfoRelease(&r);
      continue;
    }
    std::memcpy(one, &r, sizeof r);
    one->blockCap = 1;
    int32_t pieces = 1;
    one = splitZahyoMax(c, one, &pieces);
    if (!one) continue;
    for (int32_t k = 0; k < pieces; ++k) {
      if (!appendOne(out, one[k])) {
        ld_ldInfoRelease(&one[k]);
        continue;
      }
      // The list has taken over the arrays, so the slot is cleared and memFree below drops just
      // the block.
      std::memset(&one[k], 0, sizeof(ldInfo));
      ++lines;
    }
    memFree(one);
  }
  if (groups) {
    ldInfo e{};
    e.type = 1;
    appendOne(out, e);
    // The start record's cnt can be filled in only now, when the lines are counted. It is reached
    // by index because appending may have moved the records.
    if (out.recs) out.recs[startAt].cnt = static_cast<int16_t>(std::min(lines, 0x7FFF));
  }
  ld_grInfoFree(fillCopy);
  *count = out.cnt;
  return out.take();
}

// Reads the members, converts each to a polygon, scales the polygons to a coarse grid, combines
// them there by exclusive-or and scales the traced outlines back. Members that convert to no
// polygon still count towards the lowest zValue, which all the lines receive.
ldInfo* mergeCompZukei(ldContext* c, ldInfo* start, int32_t* count) {
  *count = 0;
  int16_t tag = start->tagN;
  RecList list;
  bool ended = collectMembers(c, list, &tag);
  const int32_t nm = list.cnt;
  ldInfo* members = list.take();
  if (!ended || nm == 0) {
    ldInfoBlockFree(members, true);
    return nullptr;
  }
  // One polygon per member that converts to one.
  RecList polyList;
  int32_t np = 0;
  int32_t lowZ = members[0].zValue, maxCnt = 0;
  int64_t lx = INT32_MAX, ly = INT32_MAX, hx = -INT32_MAX, hy = -INT32_MAX;
  for (int32_t i = 0; i < nm; ++i) {
    lowZ = std::min(lowZ, members[i].zValue);
    ldInfo* conv = eZukeiConvPoly2(c, &members[i]);
    if (conv && conv[0].type == 13 && conv[0].xArray && conv[0].cnt > 0) {
      ldInfo p = conv[0];
      p.blockCap = 0;
      if (polyList.append(&p, 1)) {
        // The polygon's arrays now belong to polyList; clearing the source keeps the block free
        // below from releasing them too.
        std::memset(&conv[0], 0, sizeof(ldInfo));
        conv[0].blockCap = blockCap(conv);
        ++np;
        maxCnt = std::max<int32_t>(maxCnt, p.cnt);
        ZahyoPt a, b;
        if (getZukeiSizeByType(c, &polyList.recs[np - 1], &a, &b, 1) == 0) {
          lx = std::min<int64_t>(lx, std::min(a.x, b.x));
          ly = std::min<int64_t>(ly, std::min(a.y, b.y));
          hx = std::max<int64_t>(hx, std::max(a.x, b.x));
          hy = std::max<int64_t>(hy, std::max(a.y, b.y));
        }
      }
    }
    ldInfoBlockFree(conv, true);
  }
  ldInfo* polys = polyList.take();
  ldInfo* result = nullptr;
  if (np > 0) {
    // The grid step is the mean of width and height divided by 500, and at least 2. A box of
    // 300000 by 100000 gives 200000 / 500 = 400, hence a grid of 750 by 250 cells.
    int64_t s = ((std::llabs(hx - lx) + std::llabs(hy - ly)) / 2) / 500;
    if (s < 2) s = 2;
    figwright::Region area;
    std::vector<ZahyoPt> buf(static_cast<size_t>(std::max(maxCnt, 1)));
    for (int32_t i = 0; i < np; ++i) {
      ldInfo& p = polys[i];
      for (int32_t k = 0; k < p.cnt; ++k) {
        // The division drops the remainder, so points snap to the grid: with lx 1000 and s 400, x
        // 2150 becomes 2 and comes back as 1800. The points are overwritten in place, so from here
        // on polys serves for its styling, not its geometry.
        p.xArray[k] = clamp32((static_cast<int64_t>(p.xArray[k]) - lx) / s);
        p.yArray[k] = clamp32((static_cast<int64_t>(p.yArray[k]) - ly) / s);
        buf[static_cast<size_t>(k)] = {p.xArray[k], p.yArray[k]};
      }
      figwright::Region r = figwright::Region::FromPolygon(buf.data(), p.cnt);
      // Exclusive-or keeps what an odd number of members cover, so a polygon lying inside another
      // one cuts a hole.
      area = i == 0 ? r : area.Xor(r);
    }
    std::vector<figwright::RgnRect> rects = area.Rects();
    int32_t nol = 0;
    Outline* ol = rgnToOutlines(rects.data(), static_cast<int32_t>(rects.size()), &nol);
    for (int32_t o = 0; o < nol; ++o)
      for (int32_t k = 0; k < ol[o].segCnt; ++k) {
        OutlineSeg& g = ol[o].segs[k];
        g.startX = clamp32(g.startX * s + lx);
        g.startY = clamp32(g.startY * s + ly);
        g.endX = clamp32(g.endX * s + lx);
        g.endY = clamp32(g.endY * s + ly);
      }
    result = makeMergeRecs(c, polys, np, &members[0], ol, nol, lowZ, count);
    outlineListFree(ol);
    if (result && tag)
      for (int32_t i = 0; i < *count; ++i) result[i].tagN = tag;
  }
  ldInfoBlockFree(polys, true);
  ldInfoBlockFree(members, true);
  if (!result) *count = 0;
  return result;
}

// Converts the members one at a time like ordinary figures and joins the results, with no merging
// of areas.
ldInfo* passCompZukei(ldContext* c, ldInfo* start, int32_t* count) {
  *count = 0;
  RecList out;
  const bool groups = isDrawable(c, 0, nullptr) != 0;
  if (groups) {
    ldInfo g = *start;
    // The start record stays with the caller, which releases it, so the copy must not share its
    // arrays.
    g.xArray = g.yArray = nullptr;
    g.kazari = nullptr;
    g.fillInfo = nullptr;
    g.type = 0;
    if (!appendOne(out, g)) return nullptr;
  }
  int32_t added = 0;
  bool ended = false;
  for (;;) {
    ldInfo r{};
    if (readFigure(c, &r) != 0) {
      ld_ldInfoRelease(&r);
      break;
    }
    if (r.type == 30) {
      ld_ldInfoRelease(&r);
      ended = true;
      break;
    }
    adjustOnRead(c, &r);
    reduceFill(c, &r);
    int32_t n = 0;
    ldInfo* conv = zukeiConvRead(c, &r, &n);
    ld_ldInfoRelease(&r);
    if (!conv) continue;
    int32_t cap = blockCap(conv);
    // The capacity describes the converter's block, not the list, so it is cleared before the
    // copy. It is put back on failure because the block is then freed with its contents.
    conv[0].blockCap = 0;
    if (!out.append(conv, n)) {
      conv[0].blockCap = cap;
      ldInfoBlockFree(conv, true);
      continue;
    }
    memFree(conv);
    added += n;
  }
  // Without an end record, or with nothing converted, the whole result is dropped, the start
  // record included.
  if (!ended || added == 0) {
    out.freeDeep();
    return nullptr;
  }
  if (groups) {
    ldInfo e{};
    e.type = 1;
    appendOne(out, e);
  }
  *count = out.cnt;
  return out.take();
}

}  // namespace

namespace fw {

ldInfo* readCompZukei(ldContext* c, ldInfo* start, int32_t* count) {
  *count = 0;
  ldInfo* out;
  if (!c->FillFlg) {
    out = mergeCompZukei(c, start, count);
    // On Windows this dispatches queued messages, so the consumer's window procedures can run
    // here, in the middle of buildGroup.
    pumpMessages();
  } else {
    out = passCompZukei(c, start, count);
  }
  if (!out) *count = 0;
  return out;
}

}  // namespace fw
