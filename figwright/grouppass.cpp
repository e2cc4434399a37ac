// The pass over the group marks of a list that was read: limits, counts, boxes, order.
#include <algorithm>
#include <cstring>
#include <vector>

#include "figwright/internal.h"

namespace {

// Turns a flat list, in which type 0 opens a group and type 1 ends it, into one whose groups are
// paired, within limits, counted, boxed and sorted. groupPass runs the steps over c->rdRecs in a
// fixed order. Pairing comes first because later walks rely on it, and a census must precede
// sizeLimits, which reads the counts. A second census follows because dissolving groups changes
// those counts. Dissolving also replaces the whole block, so a record pointer taken before it must
// be fetched again.
constexpr int32_t kMaxGroups = 32000;
constexpr int32_t kMaxNest = 1024;

// Entries stand in the order the groups open. index is a place in the record list, whereas the
// stack in census holds places in the entry array.
struct Entry {
  int32_t index, members, maxZ;
};

// Replaces the list by one without the group marks from s to its matching end.
bool dissolve(ldContext* c, int32_t s) {
  ldInfo* l = c->rdRecs;
  int32_t n = c->rdCnt, e = s, depth = 0, marks = 0;
  for (; e < n; ++e) {
    if (l[e].type == 0) ++depth, ++marks;
    if (l[e].type == 1) {
      ++marks;
      if (--depth == 0) break;
    }
  }
  if (e >= n) e = n - 1;
  // Marks of nested groups go as well as the outer pair: the types 0 0 5 1 1 shrink from five
  // records to one.
  int32_t newCnt = n - marks;
  ldInfo* nb = fw::ldInfoBlockAlloc(newCnt > 0 ? newCnt : 1);
  if (!nb) return false;
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool inside = i >= s && i <= e;
    if (inside && (l[i].type == 0 || l[i].type == 1)) {
      ld_ldInfoRelease(&l[i]);
      continue;
    }
    std::memcpy(&nb[k++], &l[i], sizeof(ldInfo));
  }
  // The kept records took their owned blocks along in the plain copy, so only the old array itself
  // is freed.
  memFree(l);
  // The copies may have overwritten the capacity word in record 0, so it is written afterwards.
  nb[0].blockCap = newCnt > 0 ? newCnt : 1;
  c->rdRecs = nb;
  c->rdCnt = newCnt;
  return true;
}

// Group marks that do not pair up are dropped, so every later walk sees pairs.
bool pairMarks(ldContext* c) {
  ldInfo* l = c->rdRecs;
  int32_t n = c->rdCnt;
  std::vector<int32_t> open;
  std::vector<char> drop(static_cast<size_t>(n), 0);
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    if (l[i].type == 0) open.push_back(i);
    if (l[i].type == 1) {
      if (open.empty()) {
        drop[static_cast<size_t>(i)] = 1;
        any = true;
      } else {
        open.pop_back();
      }
    }
  }
  for (int32_t i : open) drop[static_cast<size_t>(i)] = 1, any = true;
  if (!any) return true;
  const int32_t cap = l[0].blockCap;  // record 0 may be overwritten below
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (drop[static_cast<size_t>(i)]) {
      ld_ldInfoRelease(&l[i]);
      continue;
    }
    if (k != i) std::memcpy(&l[k], &l[i], sizeof(ldInfo));
    ++k;
  }
  // The tail still holds copies of pointers that now belong to the moved records; clearing it
  // leaves each with one owner.
  for (int32_t i = k; i < n; ++i) std::memset(&l[i], 0, sizeof(ldInfo));
  l[0].blockCap = cap;
  c->rdCnt = k;
  return true;
}

bool nestLimit(ldContext* c, int32_t L) {
  int32_t d = 0;
  for (int32_t i = 0; i < c->rdCnt;) {
    int16_t t = c->rdRecs[i].type;
    if (t == 0 && d >= L) {
      if (!dissolve(c, i)) return false;
      // i stays where it is, because another record has moved into that place and has not been
      // looked at yet. d stays too, as the group was never entered.
      continue;
    }
    if (t == 0) ++d;
    if (t == 1 && d > 0) --d;
    ++i;
  }
  return true;
}

bool census(ldContext* c, std::vector<Entry>& entries, std::vector<int32_t>& stack) {
  entries.clear();
  stack.clear();
  ldInfo* l = c->rdRecs;
  int16_t t = 0;
  for (int32_t i = 0; i < c->rdCnt; ++i) {
    ldInfo& r = l[i];
    if (r.type == 0) {
      if (static_cast<int32_t>(entries.size()) >= kMaxGroups || static_cast<int32_t>(stack.size()) >= kMaxNest)
        return false;
      if (!stack.empty()) ++entries[static_cast<size_t>(stack.back())].members;
      entries.push_back({i, 0, 0});
      stack.push_back(static_cast<int32_t>(entries.size()) - 1);
    } else if (r.type == 1) {
      if (stack.empty()) continue;
      Entry& e = entries[static_cast<size_t>(stack.back())];
      ldInfo& s = l[e.index];
      stack.pop_back();
      if (stack.empty()) {
        // t is the last nonzero tagN seen on a record that is not a mark. The outermost group
        // takes it at its end, and the reset keeps it from reaching the next group.
        s.tagN = t;
        t = 0;
      }
      // Zero counts as not set, so the highest zValue among the direct members stands in for it.
      if (s.zValue == 0) s.zValue = e.maxZ;
      if (!stack.empty()) {
        ldInfo& outer = l[entries[static_cast<size_t>(stack.back())].index];
        if (s.zValue > outer.zValue) outer.zValue = s.zValue;
      }
    } else {
      if (r.tagN) t = r.tagN;
      if (stack.empty()) continue;
      // With the flag set a text frame counts as one member: a 24, three 23 and a 25 add 1 instead
      // of 5.
      if (c->StrGrpFlg && (r.type == 23 || r.type == 25)) continue;
      Entry& e = entries[static_cast<size_t>(stack.back())];
      ++e.members;
      if (r.zValue > e.maxZ) e.maxZ = r.zValue;
    }
  }
  for (const Entry& e : entries) l[e.index].cnt = static_cast<int16_t>(std::min(e.members, 0x7FFF));
  return true;
}

bool sizeLimits(ldContext* c) {
  const int32_t one = c->GrpOneMax ? c->GrpOneMax : 200;
  const int32_t all = c->GrpAllMax ? c->GrpAllMax : 200;
  int32_t d = 0, s = 0;
  int64_t T = 0;
  for (int32_t i = 0; i < c->rdCnt;) {
    ldInfo& r = c->rdRecs[i];
    if (r.type == 0) {
      if (d == 0) {
        s = i;
        T = 0;
      } else {
        ++T;
      }
      ++d;
      if (one >= 0 && r.cnt > one) {
        if (!dissolve(c, i)) return false;
        // Starts over from the outermost group, since T and d counted marks that are now gone.
        i = s;
        d = 0;
        T = 0;
        continue;
      }
    } else if (r.type == 1) {
      if (d > 0) --d;
      // T covers the whole outermost group, nested groups and their members included, so it can be
      // judged only when the depth is back at 0.
      if (d == 0 && all >= 0 && T > all) {
        if (!dissolve(c, s)) return false;
        i = s;
        T = 0;
        continue;
      }
    } else {
      // A frame of three characters adds 1 with the flag set, for its type 24 record, and 3
      // without it, for the characters.
      bool skip = c->StrGrpFlg ? (r.type == 23 || r.type == 25) : (r.type == 24 || r.type == 25);
      if (!skip) ++T;
      if (c->GrpCntType && (r.type == 13 || r.type == 14)) T += r.cnt;
    }
    ++i;
  }
  return true;
}

// Records from p that move with the member standing at p, never past `end`.
int32_t blockLen(const ldInfo* l, int32_t p, int32_t end) {
  int64_t len = 1;
  // span and cnt leave out the opening and ending records, hence the 2: a frame with cnt 3 moves
  // as five records.
  if (l[p].type == 0) len = static_cast<int64_t>(std::max<int16_t>(l[p].span, 0)) + 2;
  if (l[p].type == 24 || l[p].type == 26) len = static_cast<int64_t>(std::max<int16_t>(l[p].cnt, 0)) + 2;
  return static_cast<int32_t>(std::min<int64_t>(len, end - p));
}

void boxesAndPositions(ldContext* c) {
  ldInfo* l = c->rdRecs;
  std::vector<int32_t> stack;
  for (int32_t i = 0; i < c->rdCnt; ++i) {
    if (l[i].type == 0) {
      stack.push_back(i);
      continue;
    }
    // A group is handled at its end, so nested groups already have their boxes when the outer one
    // measures them.
    if (l[i].type != 1 || stack.empty()) continue;
    int32_t s = stack.back();
    stack.pop_back();
    // Direct members: skip over nested groups.
    std::vector<int32_t> members;
    for (int32_t p = s + 1, depth = 0; p < i; ++p) {
      if (depth == 0) members.push_back(p);
      if (l[p].type == 0) ++depth;
      if (l[p].type == 1) --depth;
    }
    int64_t minX = 70000, minY = 70000, maxX = -70000, maxY = -70000;
    for (int32_t p : members) {
      ZahyoPt a{}, b{};
      if (fw::getZukeiSizeByType(c, &l[p], &a, &b, 1) != 0) continue;
      minX = std::min<int64_t>(minX, std::min(a.x, b.x));
      minY = std::min<int64_t>(minY, std::min(a.y, b.y));
      maxX = std::max<int64_t>(maxX, std::max(a.x, b.x));
      maxY = std::max<int64_t>(maxY, std::max(a.y, b.y));
    }
    ldInfo& g = l[s];
    g.x1 = fw::clamp32(minX);
    g.y1 = fw::clamp32(minY);
    g.x2 = fw::clamp32(maxX - minX);
    g.y2 = fw::clamp32(maxY - minY);
    // Only direct members move. A nested group's own members are already relative to it, so
    // shifting its corner carries them along: a corner at 130 in a box starting at 100 becomes 30.
    if (!c->GrpPosFlg)
      for (int32_t p : members) ld_ldZukeiPosAjust(&l[p], g.x1, g.y1, 0);
  }
}

void spansAndOrder(ldContext* c) {
  ldInfo* l = c->rdRecs;
  std::vector<int32_t> stack;
  std::vector<ldInfo> tmp;
  for (int32_t i = 0; i < c->rdCnt; ++i) {
    if (l[i].type == 0) {
      stack.push_back(i);
      continue;
    }
    if (l[i].type != 1 || stack.empty()) continue;
    int32_t s = stack.back();
    stack.pop_back();
    l[s].span = static_cast<int16_t>(std::min(i - s - 1, 0x7FFF));
    struct Block {
      int32_t at, len, z;
    };
    std::vector<Block> blocks;
    // Steps from member to member. Nested groups ended earlier in the list, so their span is
    // already set when blockLen reads it.
    for (int32_t p = s + 1; p < i;) {
      int32_t len = blockLen(l, p, i);
      blocks.push_back({p, len, l[p].zValue});
      p += len;
    }
    // Equal zValues keep their list order, so the sort has to be a stable one.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.z < b.z; });
    // Blocks are written back over the range they came from, so they are read from a copy. The
    // total length stays the same, and the marks of outer groups keep their places.
    tmp.assign(l + s + 1, l + i);
    int32_t k = s + 1;
    for (const Block& b : blocks) {
      std::memcpy(&l[k], &tmp[static_cast<size_t>(b.at - s - 1)], sizeof(ldInfo) * static_cast<size_t>(b.len));
      k += b.len;
    }
  }
}

}  // namespace

namespace fw {

int groupPass(ldContext* c) {
  if (!c->rdRecs || c->rdCnt <= 0) return 0;
  c->rdRecs[0].blockCap = c->rdCnt;
  if (!pairMarks(c)) return 1;
  const int32_t L = std::min<int32_t>(c->GrpNestMax > 0 ? c->GrpNestMax : kMaxNest, kMaxNest);
  // Beyond the work areas: nesting deeper than they hold is cut first, surplus groups dissolved.
  {
    int32_t d = 0, maxD = 0, groups = 0;
    for (int32_t i = 0; i < c->rdCnt; ++i) {
      if (c->rdRecs[i].type == 0) maxD = std::max(maxD, ++d), ++groups;
      if (c->rdRecs[i].type == 1) --d;
    }
    if (maxD > kMaxNest && !nestLimit(c, L)) return 1;
    for (int32_t i = 0, seen = 0; groups > kMaxGroups && i < c->rdCnt;) {
      if (c->rdRecs[i].type == 0 && ++seen > kMaxGroups) {
        if (!dissolve(c, i)) return 1;
        // The group just counted no longer exists, so it is taken back out. Nested groups went
        // with it, which is why the total is counted anew.
        --seen;
        groups = 0;
        for (int32_t j = 0; j < c->rdCnt; ++j) groups += c->rdRecs[j].type == 0;
        continue;
      }
      ++i;
    }
  }
  std::vector<Entry> entries;
  std::vector<int32_t> stack;
  if (!census(c, entries, stack)) return 1;
  if (!nestLimit(c, L)) return 1;
  if (!sizeLimits(c)) return 1;
  if (!census(c, entries, stack)) return 1;
  boxesAndPositions(c);
  spansAndOrder(c);
  // Comes last because the sorting moves records; seqNo then equals the final place in the list.
  for (int32_t i = 0; i < c->rdCnt; ++i) c->rdRecs[i].seqNo = i;
  return 0;
}

}  // namespace fw
