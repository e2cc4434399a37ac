// Figure records, fill info, record blocks, options, supported lists and the error state.
#include <cstring>

#include "figwright/internal.h"

namespace {
// The last failure, written by setErr. Both values are shared by every context and a later success
// doesn't clear them, so a code stays until ld_errInit or the next failure.
uint16_t g_errCat = 0, g_errDetail = 0;

struct TypeFlags {
  int16_t tpxy, fill, turn;
};
// Types 0..23 and 27..30 are listed; 24..26 are in none of the tables.
TypeFlags typeFlags(int type) {
  if (type < 0 || type > 30 || (type >= 24 && type <= 26)) return {0, 0, 0};
  if (type <= 1) return {0, 0, 0};
  if (type == 2) return {0, 0, 1};
  if (type == 4) return {0, 1, 0};
  if (type == 3 || (type >= 5 && type <= 12) || (type >= 17 && type <= 22)) return {0, 1, 1};
  if (type >= 13 && type <= 16) return {1, 1, 1};
  if (type == 27 || type == 28) return {1, 1, 1};
  return {0, 0, 0};  // 23, 29, 30
}

// Writes the low byte first, whatever the host order. -2 is 0xFFFE and is stored as FE FF, which
// getI16 turns back into -2.
void putI16(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}
void putI32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
int16_t getI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t getI32(const uint8_t* p) {
  // Each byte becomes unsigned before its shift; as an int, a top byte of 0x80 or more moved by 24
  // would run into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Replaces one of the context's lists with its own copy of the values, closed by -1. The new list
// is complete before the old one is freed, so a failed allocation returns 1 and leaves the former
// list in force. A null values pointer gives n zeros.
int16_t setSupList(int16_t n, const uint16_t* values, ldContext* c, int16_t** list, uint16_t detail) {
  if (!c) return 1;
  if (n < 0) n = 0;  // a negative count gives the empty list
  auto* l = static_cast<int16_t*>(memAlloc(static_cast<uint32_t>(n) + 1, 2));
  if (!l) {
    fw::setErr(1, detail);
    return 1;
  }
  for (int i = 0; i < n; ++i) l[i] = values ? static_cast<int16_t>(values[i]) : 0;
  l[n] = -1;
  if (*list) memFree(*list);
  *list = l;
  return 0;
}
}  // namespace

namespace fw {

void setErr(uint16_t cat, uint16_t detail) {
  g_errCat = cat;
  g_errDetail = detail;
}

// Stops at the first negative element, so a list must end with one, as setSupList ensures. A null
// list contains nothing.
bool inList(const int16_t* list, int v) {
  if (!list) return false;
  for (; *list >= 0; ++list)
    if (*list == v) return true;
  return false;
}

ldInfo* ldInfoBlockAlloc(int32_t n) {
  if (n < 1) n = 1;
  auto* b = static_cast<ldInfo*>(memAlloc(static_cast<uint32_t>(n), sizeof(ldInfo)));
  if (!b) {
    setErr(1, 306);
    return nullptr;
  }
  b->blockCap = n;
  return b;
}

// Hands back the same block while n is below its capacity: with 8 records, n = 7 keeps it and n =
// 8 moves to a new one. After a move the old pointer is dead; on a null result the old block is
// still the caller's.
ldInfo* ldInfoBlockGrow(ldInfo* block, int32_t n) {
  int32_t cap = blockCap(block);
  if (block && n < cap) return block;
  ldInfo* nb = ldInfoBlockAlloc(n);
  if (!nb) return nullptr;
  if (block) {
    // The move is bytewise, so the arrays the records point to now belong to the new block. Only
    // the old block itself is freed; releasing its records would take those arrays away.
    std::memcpy(nb, block, sizeof(ldInfo) * static_cast<size_t>(cap));
    memFree(block);
  }
  // The memcpy brought the old count into the first record, so the new one is set again.
  nb->blockCap = n;
  return nb;
}

// Joins n records behind the existing ones in a new block. The copy is shallow: what recs points
// to is then shared with the block and must be released through one of them only. On a return of
// 1, *block is unchanged.
int ldInfoBlockAppend(ldInfo** block, const ldInfo* recs, int32_t n) {
  if (n <= 0 || !recs) return 0;
  int32_t cap = blockCap(*block);
  ldInfo* nb = ldInfoBlockAlloc(cap + n);
  if (!nb) return 1;
  if (*block) {
    std::memcpy(nb, *block, sizeof(ldInfo) * static_cast<size_t>(cap));
    memFree(*block);
  }
  std::memcpy(nb + cap, recs, sizeof(ldInfo) * static_cast<size_t>(n));
  nb->blockCap = cap + n;
  *block = nb;
  return 0;
}

// Adds n records by shallow copy. Room starts at 8 and doubles until it fits, so 20 records put
// into an empty list go through 8 and 16 to 32. On false the list keeps its former contents.
bool RecList::append(const ldInfo* src, int32_t n) {
  if (n <= 0) return true;
  if (static_cast<int64_t>(cnt) + n > 0x3FFFFFFF) {
    setErr(1, 306);
    return false;
  }
  if (cnt + n > cap) {
    int64_t ncap = cap ? cap : 8;
    while (ncap < cnt + n) ncap *= 2;
    auto* p = static_cast<ldInfo*>(memAlloc(static_cast<uint32_t>(ncap), sizeof(ldInfo)));
    if (!p) {
      setErr(1, 306);
      return false;
    }
    if (recs) {
      std::memcpy(p, recs, sizeof(ldInfo) * static_cast<size_t>(cnt));
      memFree(recs);
    }
    recs = p;
    cap = static_cast<int32_t>(ncap);
  }
  std::memcpy(recs + cnt, src, sizeof(ldInfo) * static_cast<size_t>(n));
  cnt += n;
  // blockCap counts the records in use, not the room: with 20 of 32 slots filled it says 20. A
  // deep ldInfoBlockFree goes by this number and would otherwise release slots that were never
  // filled.
  recs[0].blockCap = cnt;
  return true;
}

void ldInfoBlockFree(ldInfo* block, bool deep) {
  if (!block) return;
  if (deep) {
    int32_t cap = block->blockCap;
    for (int32_t i = 0; i < cap; ++i) ld_ldInfoRelease(&block[i]);
  }
  memFree(block);
}

// Makes a deep copy. Null comes back for a null source, when memory runs out, and for fewer than
// two entries, which ld_grInfoCreateGet refuses.
grInfo* grInfoDup(const grInfo* g) {
  if (!g) return nullptr;
  grInfo* d = ld_grInfoCreateGet(static_cast<int16_t>(g->grCnt));
  if (!d) return nullptr;
  std::memcpy(d->head, g->head, sizeof d->head);
  if (g->grEntries) std::memcpy(d->grEntries, g->grEntries, static_cast<size_t>(g->grCnt) * kGrEntrySize);
  return d;
}

grInfo* grInfoCopy(const ldInfo* r) {
  if (!r || !ld_IsFillPat(r->type) || !r->fillInfo) return nullptr;
  return grInfoDup(r->fillInfo);
}

// Gives dst its own copies of everything src points to. dst must own nothing on entry, since its
// pointers are overwritten without being freed. It keeps its own blockCap, so copying into the
// first record of a block doesn't lose the block's count.
int ldInfoCopy(ldInfo* dst, const ldInfo* src) {
  int32_t cap = dst->blockCap;
  std::memcpy(dst, src, sizeof(ldInfo));
  dst->blockCap = cap;
  // Cleared before the first allocation: the fail path releases dst, and pointers still shared
  // with src would be freed there.
  dst->xArray = dst->yArray = nullptr;
  dst->kazari = nullptr;
  dst->fillInfo = nullptr;
  size_t bytes = src->cnt > 0 ? static_cast<size_t>(src->cnt) * 4 : 0;
  if (src->xArray && bytes) {
    dst->xArray = static_cast<int32_t*>(memAlloc(static_cast<uint32_t>(src->cnt), 4));
    if (!dst->xArray) goto fail;
    std::memcpy(dst->xArray, src->xArray, bytes);
  }
  if (src->yArray && bytes) {
    dst->yArray = static_cast<int32_t*>(memAlloc(static_cast<uint32_t>(src->cnt), 4));
    if (!dst->yArray) goto fail;
    std::memcpy(dst->yArray, src->yArray, bytes);
  }
  if (src->kazari) {
    dst->kazari = static_cast<uint8_t*>(memAlloc(1, kKazariSize));
    if (!dst->kazari) goto fail;
    std::memcpy(dst->kazari, src->kazari, kKazariSize);
  }
  if (src->fillInfo) {
    dst->fillInfo = grInfoCopy(src);
    // Null is an error only for types that take a fill; for the others grInfoCopy returns null by
    // design.
    if (!dst->fillInfo && ld_IsFillPat(src->type)) goto fail;
  }
  return 0;
fail:
  ld_ldInfoRelease(dst);
  return 1;
}

ZahyoPt* posBufAlloc(int32_t n) {
  if (n < 1) n = 1;
  auto* p = static_cast<ZahyoPt*>(memAlloc(static_cast<uint32_t>(n), sizeof(ZahyoPt)));
  if (!p) setErr(1, 316);
  return p;
}
void posBufFree(ZahyoPt* p) {
  if (p) memFree(p);
}

// Without a context, or with no list but TurnFlg set, the answer is 1 before the record is looked
// at. Otherwise the type must be listed, and an arrow or a non-zero angle that the flags don't
// cover still turns the answer to 0. A null r tests the type alone.
int isDrawable(const ldContext* c, int type, const ldInfo* r) {
  if (!c) return 1;
  if (!c->supZukeiList && c->TurnFlg) return 1;
  // Without a list the consumer has said nothing it draws: convert everything.
  int ans = inList(c->supZukeiList, type) ? 1 : 0;
  if (r) {
    if (r->arrow.arrowKind != 0 && !c->ArrowFlg) ans = 0;
    if (!c->TurnFlg && ld_IsTurnPat(static_cast<int16_t>(type)) && r->angle != 0) ans = 0;
  }
  return ans;
}

// Writes the record at fixed little-endian offsets, free of the struct's padding and pointer size;
// the last field ends at byte 158. Pointers can't be stored, so their slots hold 1 or 0.
// unpackLdInfo reads the same offsets, so the two must change together.
void packLdInfo(const ldInfo* r, uint8_t* o) {
  std::memset(o, 0, kLdRecSize);
  putI16(o + 0, r->recSize);
  putI16(o + 2, r->type);
  putI16(o + 4, r->cnt);
  const int32_t pts[8] = {r->x1, r->y1, r->x2, r->y2, r->x3, r->y3, r->x4, r->y4};
  for (int i = 0; i < 8; ++i) putI32(o + 6 + 4 * i, pts[i]);
  putI16(o + 38, r->horPos);
  putI16(o + 40, r->perPos);
  putI32(o + 42, r->zValue);
  putI16(o + 46, r->carryWord);
  std::memcpy(o + 48, r->rsv48, 2);
  putI32(o + 50, r->xArray ? 1 : 0);
  putI32(o + 54, r->yArray ? 1 : 0);
  const int16_t words[17] = {r->linePat, r->lineR,  r->lineG,     r->lineB,  r->lineAttr, r->lineWidth,
                             r->fillR,   r->fillG,  r->fillB,     r->fillAttr, r->fillPat, r->fillAttr2,
                             r->fill2R,  r->fill2G, r->fill2B,    r->fill2Attr, r->fill2Flg};
  // The order of the table is the layout: 17 words from byte 58 end just before seqNo at 92.
  for (int i = 0; i < 17; ++i) putI16(o + 58 + 2 * i, words[i]);
  putI32(o + 92, r->seqNo);
  putI16(o + 96, r->angle);
  putI16(o + 98, r->frameAttr1);
  putI16(o + 100, r->frameAttr2);
  putI32(o + 102, r->zOrder);
  putI16(o + 106, r->span);
  putI16(o + 108, r->simpleFillFlg);
  putI16(o + 110, r->tagN);
  std::memcpy(o + 112, r->rsv112, 14);
  putI32(o + 126, r->fillInfo ? 1 : 0);
  putI16(o + 130, r->arrow.arrowEnds);
  std::memcpy(o + 132, r->arrow.mid, 6);
  putI16(o + 138, r->arrow.arrowKind);
  std::memcpy(o + 140, r->arrow.tail, 4);
  putI16(o + 144, static_cast<int16_t>(r->mojiCode));
  putI32(o + 146, r->kazari ? 1 : 0);
  std::memcpy(o + 150, r->rsv150, 4);
  putI32(o + 154, r->blockCap);
}

// The pointers in r stay null. presence receives the four slots in the order xArray, yArray,
// fillInfo, kazari, so the caller knows which blocks to attach.
void unpackLdInfo(const uint8_t* in, ldInfo* r, uint32_t presence[4]) {
  std::memset(r, 0, sizeof *r);
  r->recSize = getI16(in + 0);
  r->type = getI16(in + 2);
  r->cnt = getI16(in + 4);
  int32_t* pts[8] = {&r->x1, &r->y1, &r->x2, &r->y2, &r->x3, &r->y3, &r->x4, &r->y4};
  for (int i = 0; i < 8; ++i) *pts[i] = getI32(in + 6 + 4 * i);
  r->horPos = getI16(in + 38);
  r->perPos = getI16(in + 40);
  r->zValue = getI32(in + 42);
  r->carryWord = getI16(in + 46);
  std::memcpy(r->rsv48, in + 48, 2);
  presence[0] = static_cast<uint32_t>(getI32(in + 50));
  presence[1] = static_cast<uint32_t>(getI32(in + 54));
  int16_t* words[17] = {&r->linePat, &r->lineR,  &r->lineG,   &r->lineB,   &r->lineAttr, &r->lineWidth,
                        &r->fillR,   &r->fillG,  &r->fillB,   &r->fillAttr, &r->fillPat, &r->fillAttr2,
                        &r->fill2R,  &r->fill2G, &r->fill2B,  &r->fill2Attr, &r->fill2Flg};
  for (int i = 0; i < 17; ++i) *words[i] = getI16(in + 58 + 2 * i);
  r->seqNo = getI32(in + 92);
  r->angle = getI16(in + 96);
  r->frameAttr1 = getI16(in + 98);
  r->frameAttr2 = getI16(in + 100);
  r->zOrder = getI32(in + 102);
  r->span = getI16(in + 106);
  r->simpleFillFlg = getI16(in + 108);
  r->tagN = getI16(in + 110);
  std::memcpy(r->rsv112, in + 112, 14);
  presence[2] = static_cast<uint32_t>(getI32(in + 126));
  r->arrow.arrowEnds = getI16(in + 130);
  std::memcpy(r->arrow.mid, in + 132, 6);
  r->arrow.arrowKind = getI16(in + 138);
  std::memcpy(r->arrow.tail, in + 140, 4);
  r->mojiCode = static_cast<uint16_t>(getI16(in + 144));
  presence[3] = static_cast<uint32_t>(getI32(in + 146));
  std::memcpy(r->rsv150, in + 150, 4);
  r->blockCap = getI32(in + 154);
}

}  // namespace fw

using namespace fw;

extern "C" {

// Sets the type and allocates what it needs, but neither stores count in r->cnt nor touches
// fillInfo. The failure paths release the whole record, so fillInfo must be null or owned by r on
// entry.
int16_t ld_ldInfoCreate(ldInfo* r, uint16_t type, int16_t count) {
  if (!r) return 1;
  r->xArray = r->yArray = nullptr;
  r->kazari = nullptr;
  r->type = static_cast<int16_t>(type);
  if (count > 0 && ld_IsAllocTpxy(r->type)) {
    r->xArray = static_cast<int32_t*>(memAlloc(static_cast<uint32_t>(count), 4));
    if (!r->xArray) {
      setErr(1, 302);
      ld_ldInfoRelease(r);
      return 1;
    }
    r->yArray = static_cast<int32_t*>(memAlloc(static_cast<uint32_t>(count), 4));
    if (!r->yArray) {
      setErr(1, 303);
      ld_ldInfoRelease(r);
      return 1;
    }
  }
  if (r->type == 23) {
    r->kazari = static_cast<uint8_t*>(memAlloc(1, kKazariSize));
    if (!r->kazari) {
      setErr(1, 304);
      ld_ldInfoRelease(r);
      return 1;
    }
  }
  return 0;
}

// Frees what the record owns, not the record. The pointers are nulled afterwards, so a second call
// finds nothing to free.
int16_t ld_ldInfoRelease(ldInfo* r) {
  if (!r) return 0;
  if (r->xArray) memFree(r->xArray);
  if (r->yArray) memFree(r->yArray);
  if (r->kazari) memFree(r->kazari);
  if (r->fillInfo) ld_grInfoFree(r->fillInfo);
  r->xArray = r->yArray = nullptr;
  r->kazari = nullptr;
  r->fillInfo = nullptr;
  return 0;
}

void ld_ldInfoOwnRelease(ldInfo* block) { ldInfoBlockFree(block, true); }

void ld_ldInfoInitial(ldInfo* r) {
  if (r) std::memset(r, 0, sizeof *r);
}

// Overwrites fillInfo without freeing it, so the record must not own one yet. The type is set even
// when the result is 1, as it is for types without a fill and for n below 2.
int16_t ld_grInfoCreate(ldInfo* r, uint16_t type, int16_t n) {
  if (!r) return 1;
  r->fillInfo = nullptr;
  r->type = static_cast<int16_t>(type);
  if (n > 1 && ld_IsFillPat(r->type)) r->fillInfo = ld_grInfoCreateGet(n);
  return r->fillInfo ? 0 : 1;
}

grInfo* ld_grInfoCreateGet(int16_t n) {
  if (n < 2) return nullptr;
  auto* g = static_cast<grInfo*>(memAlloc(1, sizeof(grInfo)));
  if (!g) {
    setErr(1, 302);
    return nullptr;
  }
  g->grEntries = static_cast<uint8_t*>(memAlloc(static_cast<uint32_t>(n), kGrEntrySize));
  if (!g->grEntries) {
    setErr(1, 303);
    memFree(g);
    return nullptr;
  }
  g->grCnt = static_cast<uint16_t>(n);
  return g;
}

void ld_grInfoFree(grInfo* g) {
  if (!g) return;
  if (g->grEntries) memFree(g->grEntries);
  memFree(g);
}

int16_t ld_IsAllocTpxy(int16_t type) { return typeFlags(type).tpxy; }
int16_t ld_IsFillPat(int16_t type) { return typeFlags(type).fill; }
int16_t ld_IsTurnPat(int16_t type) { return typeFlags(type).turn; }

void ld_makeCharInfo(const ldInfo* r, ldCharInfo* info, uint8_t* kazari) {
  if (!r) return;
  if (info) {
    info->code = r->mojiCode;
    info->attr1 = static_cast<uint16_t>(r->lineR);
    info->attr2 = static_cast<uint16_t>(r->lineG);
    info->attr3 = static_cast<uint16_t>(r->lineB);
    info->x = r->x1;
    info->y = r->y1;
  }
  if (kazari && r->kazari) std::memcpy(kazari, r->kazari, kKazariSize);
}

#define FW_SETTER(name, field, T)          \
  void name(T v, ldContext* c) {           \
    if (c) c->field = static_cast<decltype(c->field)>(v); \
  }
FW_SETTER(ld_setGrpPosFlg, GrpPosFlg, uint16_t)
FW_SETTER(ld_setArrowFlg, ArrowFlg, uint16_t)
FW_SETTER(ld_setTurnFlg, TurnFlg, uint16_t)
FW_SETTER(ld_setStrGrpFlg, StrGrpFlg, uint16_t)
FW_SETTER(ld_setZahyoMax, ZahyoMax, uint16_t)
FW_SETTER(ld_setGrpAllMax, GrpAllMax, uint16_t)
FW_SETTER(ld_setGrpOneMax, GrpOneMax, uint16_t)
FW_SETTER(ld_setFillFlg, FillFlg, uint16_t)
FW_SETTER(ld_setGrpCntType, GrpCntType, uint16_t)
FW_SETTER(ld_setMojiGrpSize, MojiGrpSize, uint16_t)
FW_SETTER(ld_setAjustPos2, ajY2, int32_t)
#undef FW_SETTER

void ld_setGrpNestMax(int16_t v, ldContext* c) {
  if (c && v >= 0) c->GrpNestMax = v;
}

void ld_setAjustPos(uint16_t h, uint16_t p, int32_t x, int32_t y, ldContext* c) {
  if (!c) return;
  c->ajHorPos = static_cast<int16_t>(h);
  c->ajPerPos = static_cast<int16_t>(p);
  c->ajX = x;
  c->ajY = y;
}

int16_t ld_setSupZukeiPat(int16_t n, const uint16_t* v, ldContext* c) {
  return setSupList(n, v, c, c ? &c->supZukeiList : nullptr, 312);
}
int16_t ld_setSupFillPat(int16_t n, const uint16_t* v, ldContext* c) {
  return setSupList(n, v, c, c ? &c->supFillList : nullptr, 313);
}
int16_t ld_setSupLinePat(int16_t n, const uint16_t* v, ldContext* c) {
  return setSupList(n, v, c, c ? &c->supLineList : nullptr, 314);
}
int16_t ld_setSupLineWidth(int16_t, const uint16_t*, ldContext*) { return 0; }
int16_t ld_setSupArrowShape(int16_t, const uint16_t*, ldContext*) { return 0; }
int16_t ld_rZukei(ldContext*, ldInfo*) { return 0; }
int32_t ld_getWriteIndex(ldContext*) { return 0; }
// Reading doesn't advance the counter; ld_upZOrder does, and it halts at INT32_MAX, where one more
// step would overflow.
int32_t ld_getNextZOrder(ldContext* c) { return c ? c->nextZOrder : 0; }
void ld_upZOrder(ldContext* c) {
  if (c && c->nextZOrder < INT32_MAX) ++c->nextZOrder;
}

void ld_errInit(void) { g_errCat = g_errDetail = 0; }
uint16_t ld_getLastErr(void) { return g_errCat; }
uint16_t ld_getLastErr2(void) { return g_errDetail; }
// Folds the category into one code and ignores the detail. Failed allocations here use category 1
// and give -200; a flat rectangle sets category 6 and gives -49.
int16_t ld_getLastRtfjErr(void) {
  switch (g_errCat) {
    case 1: return -200;
    case 2:
    case 3: return -46;
    case 4: return -47;
    case 5: return -48;
    case 6: return -49;
    default: return 0;
  }
}

}  // extern "C"
