// Position adjustment, the text-frame pass and the z-order pass over a group that was read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "figwright/internal.h"

namespace {

// Shifts records, checks and measures text frames, and hands out drawing order over a flat list of
// records. The adjustment on reading and the exported shift both go through shiftRec, which asks
// movedPoints which coordinates are positions. textFramePass walks the list as a small state
// machine and orders the records inside type 24 frames only once the walk has succeeded.
// zOrderPass numbers top-level items from a counter in the context that carries on between calls.
int32_t addSat(int32_t a, int64_t d) { return fw::clamp32(a + d); }

// Which points a shift moves: 0 none, 1 first, 2 two, 3 three, 4 four, -1 the arrays.
int movedPoints(int type) {
  switch (type) {
    case 0: case 4: case 24: case 26: return 1;
    case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10: case 17: case 21: case 22: return 2;
    case 11: case 18: case 19: case 20: return 3;
    case 12: return 4;
    case 13: case 14: case 15: case 16: case 27: case 28: return -1;
    // Type 23 lands here, so moving a frame leaves its characters alone: their x1 and y1 count
    // from the frame, as the extents in textFramePass show.
    default: return 0;
  }
}

void shiftRec(ldInfo* r, int64_t dx, int64_t dy) {
  int k = movedPoints(r->type);
  if (k < 0) {
    for (int i = 0; i < r->cnt; ++i) {
      if (r->xArray) r->xArray[i] = addSat(r->xArray[i], dx);
      if (r->yArray) r->yArray[i] = addSat(r->yArray[i], dy);
    }
    return;
  }
  int32_t* xs[4] = {&r->x1, &r->x2, &r->x3, &r->x4};
  int32_t* ys[4] = {&r->y1, &r->y2, &r->y3, &r->y4};
  for (int i = 0; i < k; ++i) {
    *xs[i] = addSat(*xs[i], dx);
    *ys[i] = addSat(*ys[i], dy);
  }
}

uint16_t kz(const ldInfo* r, int at) { return r->kazari ? static_cast<uint16_t>(r->kazari[at] | (r->kazari[at + 1] << 8)) : 0; }

void charSize(const ldInfo* r, int64_t* h, int64_t* w) {
  // The division comes before the factor 20, so results go in steps of 20: size 10 with 1055 gives
  // 10550 / 1000 = 10, then 200. Without kazari both results are 0.
  int64_t size = kz(r, 4);
  *h = (size * kz(r, 0)) / 1000 * 20;
  *w = (size * kz(r, 2)) / 1000 * 20;
  bool small = r->lineR == 16 || r->lineR == 32;
  if (small) *h /= 2;
  if (small || r->mojiCode < 0x100) *w /= 2;
}

void grow(int32_t& v, int pct) {
  if (v > 0) v = fw::clamp32(v + static_cast<int64_t>(v) * pct / 100);
}

}  // namespace

namespace fw {

void adjustOnRead(ldContext* c, ldInfo* r) {
  if (c->ajX && r->type != 0) shiftRec(r, c->ajX, 0);
  if (c->ajHorPos >= 0) r->horPos = c->ajHorPos;
  // Must be worked out before perPos is overwritten below, because it depends on the value as
  // read.
  bool extra = c->ajY2 && r->perPos == 4 && c->ajPerPos != 4;
  if (c->ajY) shiftRec(r, 0, static_cast<int64_t>(c->ajY) + (extra ? c->ajY2 : 0));
  if (c->ajPerPos >= 0) r->perPos = c->ajPerPos;
}

int textFramePass(ldContext* c, ldInfo* list, int32_t count) {
  enum { kOut, kPlain, kSized } state = kOut;
  int32_t f = -1, chars = 0;
  int64_t H = 0, W = 0;
  const int pct = c->MojiGrpSize;
  bool bad = false;
  for (int32_t i = 0; i < count && !bad; ++i) {
    ldInfo& r = list[i];
    switch (r.type) {
      case 24:
        if (state != kOut) { bad = true; break; }
        f = i; chars = 0; H = W = 0; state = kPlain;
        if (pct > 0) { grow(r.x2, pct); grow(r.y2, pct); }
        break;
      case 26:
        if (state != kOut) { bad = true; break; }
        f = i; chars = 0; H = W = 0; state = kSized;
        break;
      case 25:
        // An end with no frame open has no count to set.
        if (state == kOut) break;
        list[f].cnt = static_cast<int16_t>(chars > 0x7FFF ? 0x7FFF : chars);
        if (state == kPlain) {
          ldInfo& s = list[f];
          // A negative stored size is replaced by the farthest character edge, or by 200 when that
          // edge is below 1. A frame without characters keeps its negative size.
          if (chars >= 1 && s.x2 < 0) s.x2 = W < 1 ? 200 : clamp32(W);
          if (chars >= 1 && s.y2 < 0) s.y2 = H < 1 ? 200 : clamp32(H);
          if (pct > 0) { grow(s.x2, pct); grow(s.y2, pct); }
        }
        state = kOut;
        break;
      case 23: {
        if (state == kOut) { bad = true; break; }
        if (state == kPlain) {
          int64_t h, w;
          charSize(&r, &h, &w);
          H = std::max(H, r.y1 + h);
          W = std::max(W, r.x1 + w);
        }
        ++chars;
        break;
      }
      default:
        if (state != kOut) bad = true;
        break;
    }
  }
  if (!bad && state != kOut) bad = true;
  // The walk writes sizes and counts as it goes, so a list that fails here may already be partly
  // changed.
  if (bad) {
    setErr(6, 1301);
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The walk let nothing but type 23 stand between a frame and its end, so the cnt records
    // swapped here are all characters.
    if (list[i].type != 24 || list[i].cnt < 2) continue;
    int32_t n = list[i].cnt;
    if (n > count - i - 1) n = count - i - 1;
    ldInfo* ch = list + i + 1;
    for (int32_t a = 0; a < n; ++a)
      for (int32_t b = a + 1; b < n; ++b)
        if (ch[a].x1 > ch[b].x1 || ch[a].y1 > ch[b].y1) std::swap(ch[a], ch[b]);
  }
  return 0;
}

void zOrderPass(ldContext* c, ldInfo* list, int32_t count) {
  std::vector<int32_t> items;
  int depth = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ldInfo& r = list[i];
    if (r.type == 0) {
      if (++depth == 1) items.push_back(i);
    } else if (r.type == 1) {
      if (depth > 0) --depth;
    } else if (depth == 0 && r.type != 23 && r.type != 25) {
      items.push_back(i);
    }
  }
  // Stable by zValue: an item goes behind every earlier one whose value is not greater.
  std::stable_sort(items.begin(), items.end(),
                   [&](int32_t a, int32_t b) { return list[a].zValue < list[b].zValue; });
  // Members inside a group get no number here. With nextZOrder 10 and zValues 5, 0, 5, the second
  // item gets 10, the first 11 and the third 12.
  for (int32_t idx : items) {
    list[idx].zOrder = c->nextZOrder;
    if (c->nextZOrder < INT32_MAX) ++c->nextZOrder;
  }
}

}  // namespace fw

// A zero add subtracts the offset, which is how the group pass makes members relative to their
// box. The offsets are widened before the minus sign, since INT32_MIN has no 32-bit opposite.
extern "C" void ld_ldZukeiPosAjust(ldInfo* r, int32_t dx, int32_t dy, uint16_t add) {
  if (!r) return;
  if (add)
    shiftRec(r, dx, dy);
  else
    shiftRec(r, -static_cast<int64_t>(dx), -static_cast<int64_t>(dy));
}
