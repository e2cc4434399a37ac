// Writing a layout-data set: groups, figure records, text frames, characters and index entries.
#include <cstring>
#include <vector>

#include "figwright/internal.h"

namespace fw {
// Appends records to a layout-data set held in an ldContext: figure bytes go to l2Fp, group member
// lists to l1Fp, and growing u32 tables keep the byte offset where each one starts. A group is
// opened by ld_wStart, filled by figure writers that all end in ld_wZukei, and written out by
// ld_wEnd. Horizontal and vertical positions and the character decoration stay in the context
// between calls, so setters must run before the records they should affect. The int16_t entry
// points return 0 for success and 1 for failure.
bool growIndexFor(ldContext* c);
}

namespace {

void wrU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Grows a u32 table by `step` entries when entry `used` would not fit.
bool growTable(uint32_t*& t, int16_t& grow, int32_t used, int32_t step, uint16_t detail) {
  // Capacity is grow * step entries. With step 1000 and grow 1, entry 999 fits, while entry 1000
  // makes the table 2000 entries, or 8000 bytes. One step is enough because callers advance their
  // counters by one.
  if (static_cast<int64_t>(grow) * step > used) return true;
  // The block count is an int16_t, so it stops here before ++grow could overflow. At step 10000
  // the largest size is about 1.31e9 bytes, which still fits uint32_t.
  if (grow >= 0x7FFF) {
    fw::setErr(1, detail);
    return false;
  }
  uint32_t newBytes = static_cast<uint32_t>(grow + 1) * static_cast<uint32_t>(step) * 4;
  void* n = t ? memReAlloc(t, static_cast<uint32_t>(grow) * step * 4, newBytes) : memAlloc(newBytes, 1);
  if (!n) {
    fw::setErr(1, detail);
    if (t) t = nullptr;  // the reallocation leaves no usable block
    grow = 0;
    return false;
  }
  t = static_cast<uint32_t*>(n);
  ++grow;
  return true;
}

// Runs at the start and end of a text frame, so one frame's decoration does not leak into the
// next. A ld_wCharKazari call made before the frame start is therefore lost.
void defaultKazari(ldContext* c) {
  std::memset(c->curKazari, 0, kKazariSize);
  c->curKazari[0] = 100;  // kzVScale
  c->curKazari[2] = 100;  // kzHScale
  c->curKazari[4] = 6;    // kzSize
}

int16_t writeMade(ldContext* c, ldInfo& r) { return ld_wZukei(c, &r); }

// Gives the Shift-JIS code to store. JIS 0x2422 has an even row, so s1 = 0x12 + 0x70 = 0x82 and s2
// = 0x22 + 0x7E = 0xA0, giving 0x82A0. Codes outside the JIS range are only validated.
uint16_t checkCode(uint16_t code) {
  unsigned h = code >> 8, l = code & 0xFF;
  if (h >= 0x21 && h <= 0x7E && l >= 0x21 && l <= 0x7E) {
    // JIS X 0208 row and cell to Shift-JIS.
    unsigned s1 = ((h + 1) >> 1) + (h <= 0x5E ? 0x70 : 0xB0);
    // Two JIS rows share one lead byte: odd rows take the lower trail bytes, even rows those from
    // 0x9F. The extra one from cell byte 0x60 on skips 0x7F, which is no valid trail byte.
    unsigned s2 = l + ((h & 1) ? (l >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    code = static_cast<uint16_t>((s1 << 8) | s2);
    h = s1;
    l = s2;
  }
  bool lead = (h >= 0x81 && h <= 0x9F) || (h >= 0xE0 && h <= 0xFC);
  if (lead) {
    // A bad trail byte turns the character into the geta mark, the usual sign for a missing glyph;
    // a bad single byte below becomes a blank.
    if (!((l >= 0x40 && l <= 0x7E) || (l >= 0x80 && l <= 0xFC))) return 0x81AC;
  } else if (!((l >= 0x20 && l <= 0x7E) || (l >= 0xA1 && l <= 0xDF))) {
    return 0x20;
  }
  return code;
}

}  // namespace

extern "C" {

int16_t ld_wStart(int32_t, ldContext* c) {
  if (!c || c->mode != 1) return 1;
  c->curHorPos = 2;
  c->curPerPos = 5;
  c->memberCnt = 0;
  if (!growTable(c->grpTbl, c->grpTblGrow, c->grpCnt, 1000, 307)) return 1;
  // The group's offset is noted before any of its data exists; it holds because ld_wEnd advances
  // grpDatBytes only when the previous group was written completely.
  c->grpTbl[c->grpCnt] = static_cast<uint32_t>(c->grpDatBytes);
  ++c->grpCnt;
  c->grpTblBytes += 4;
  return 0;
}

// Writes the member count, the two positions and the figure numbers, 8 + 4 * n bytes in all, so
// three members take 20. The positions are those current now, not those at ld_wStart. A failed
// write sets writeBroken and leaves grpDatBytes unchanged.
int16_t ld_wEnd(ldContext* c) {
  if (!c || c->mode != 1 || !c->l1Fp) return 1;
  uint8_t b[4];
  wrU32(b, static_cast<uint32_t>(c->memberCnt));
  if (c->l1Fp->Write(b, 4) != 4) {
    c->writeBroken = 1;
    fw::setErr(5, 1001);
    return 1;
  }
  b[0] = static_cast<uint8_t>(c->curHorPos);
  b[1] = static_cast<uint8_t>(static_cast<uint16_t>(c->curHorPos) >> 8);
  if (c->l1Fp->Write(b, 2) != 2) {
    c->writeBroken = 1;
    fw::setErr(5, 1002);
    return 1;
  }
  b[0] = static_cast<uint8_t>(c->curPerPos);
  b[1] = static_cast<uint8_t>(static_cast<uint16_t>(c->curPerPos) >> 8);
  if (c->l1Fp->Write(b, 2) != 2) {
    c->writeBroken = 1;
    fw::setErr(5, 1003);
    return 1;
  }
  for (int32_t i = 0; i < c->memberCnt; ++i) {
    wrU32(b, c->memberList[i]);
    if (c->l1Fp->Write(b, 4) != 4) {
      c->writeBroken = 1;
      fw::setErr(5, 1004);
      return 1;
    }
  }
  c->grpDatBytes += 8 + 4 * c->memberCnt;
  if (c->memberList) memFree(c->memberList);
  c->memberList = nullptr;
  // Must be cleared together with the pointer: growTable judges capacity by this count alone and
  // would otherwise accept a write through null.
  c->memberGrow = 0;
  return 0;
}

int16_t ld_wHorPos(ldContext* c, uint16_t code) {
  if (!c) return 1;
  c->curHorPos = static_cast<int16_t>(code);
  return 0;
}
int16_t ld_wPerPos(ldContext* c, uint16_t code) {
  if (!c) return 1;
  c->curPerPos = static_cast<int16_t>(code);
  return 0;
}

// Stamps the caller's record with the current positions and record size, enters it in both tables,
// then writes the fixed part followed by whatever variable parts its type has. The counters move
// only at the end.
int16_t ld_wZukei(ldContext* c, ldInfo* r) {
  if (!c || !r || c->mode != 1 || !c->l2Fp) return 1;
  r->horPos = c->curHorPos;
  r->perPos = c->curPerPos;
  if (!growTable(c->memberList, c->memberGrow, c->memberCnt, 1000, 308)) return 1;
  // The group refers to figures by number; figTbl turns that number into an offset in L2.
  c->memberList[c->memberCnt] = static_cast<uint32_t>(c->figCnt);
  if (!growTable(c->figTbl, c->figTblGrow, c->figCnt, 10000, 310)) return 1;
  c->figTbl[c->figCnt] = static_cast<uint32_t>(c->figDatBytes);
  c->figTblBytes += 4;
  r->recSize = kLdRecSize;

  // From here a failure leaves the tables ahead of L2: the set is broken for good.
  auto put = [&](const void* p, size_t n, uint16_t code) {
    if (n && c->l2Fp->Write(p, n) != n) {
      c->writeBroken = 1;
      fw::setErr(5, code);
      return false;
    }
    return true;
  };
  uint8_t rec[kLdRecSize];
  fw::packLdInfo(r, rec);
  int64_t bytes = kLdRecSize;
  if (!put(rec, kLdRecSize, 1005)) return 1;
  const bool tpxy = ld_IsAllocTpxy(r->type) != 0;
  // A zero or negative count gives no array bytes, and put then succeeds without writing. With cnt
  // 5 and both arrays present, 40 bytes follow the fixed record.
  size_t arr = r->cnt > 0 ? static_cast<size_t>(r->cnt) * 4 : 0;
  std::vector<uint8_t> tmp;
  auto putArray = [&](const int32_t* a, uint16_t code) {
    tmp.resize(arr);
    for (size_t i = 0; i < arr / 4; ++i) wrU32(tmp.data() + 4 * i, static_cast<uint32_t>(a[i]));
    bytes += static_cast<int64_t>(arr);
    return put(tmp.data(), arr, code);
  };
  if (tpxy && r->xArray && !putArray(r->xArray, 1006)) return 1;
  if (tpxy && r->yArray && !putArray(r->yArray, 1007)) return 1;
  if (r->type == 23 && r->kazari) {
    if (!put(r->kazari, kKazariSize, 1008)) return 1;
    bytes += kKazariSize;
  }
  if (ld_IsFillPat(r->type) && r->fillInfo) {
    uint8_t h[kGrHeadSize] = {};
    std::memcpy(h, r->fillInfo->head, 10);
    h[10] = static_cast<uint8_t>(r->fillInfo->grCnt);
    h[11] = static_cast<uint8_t>(r->fillInfo->grCnt >> 8);
    // Stores whether entries exist, not the pointer, since an address means nothing in a file.
    wrU32(h + 12, r->fillInfo->grEntries ? 1 : 0);
    if (!put(h, kGrHeadSize, 1008)) return 1;
    bytes += kGrHeadSize;
    if (r->fillInfo->grEntries && r->fillInfo->grCnt) {
      size_t n = static_cast<size_t>(r->fillInfo->grCnt) * kGrEntrySize;
      if (!put(r->fillInfo->grEntries, n, 1008)) return 1;
      bytes += static_cast<int64_t>(n);
    }
  }
  ++c->memberCnt;
  ++c->figCnt;
  c->figDatBytes = fw::clamp32(c->figDatBytes + bytes);
  return 0;
}

// Writes a record that carries only a type, count and tag. The zeroed ldInfo has null array
// pointers, so a nonzero count adds no array data. Counts above 32767 are stored as negative
// values.
static int16_t markRec(ldContext* c, int16_t type, uint16_t count, uint16_t tag) {
  if (!c) return 1;
  ldInfo r{};
  r.type = type;
  r.cnt = static_cast<int16_t>(count);
  r.tagN = static_cast<int16_t>(tag);
  return writeMade(c, r);
}

int16_t ld_wGrpStart(ldContext* c, uint16_t count) { return markRec(c, 0, count, 0); }
int16_t ld_wGrpStartN(ldContext* c, uint16_t count, uint16_t tag) { return markRec(c, 0, count, tag); }
int16_t ld_wGrpEnd(ldContext* c) { return markRec(c, 1, 0, 0); }
int16_t ld_wJfGrpStart(ldContext* c, uint16_t count) { return markRec(c, 29, count, 0); }
int16_t ld_wJfGrpStartN(ldContext* c, uint16_t count, uint16_t tag) { return markRec(c, 29, count, tag); }
int16_t ld_wJfGrpEnd(ldContext* c) { return markRec(c, 30, 0, 0); }

int16_t ld_wCharStartN(int32_t x, int32_t y, int32_t z, ldContext* c, uint16_t tag) {
  if (!c) return 1;
  defaultKazari(c);
  ldInfo r{};
  r.type = 24;
  r.x1 = x;
  r.y1 = y;
  // This frame kind has no size, so -1 fills both fields; type 26 below puts width and height
  // there, not a second corner.
  r.x2 = r.y2 = -1;
  r.zValue = z;
  r.tagN = static_cast<int16_t>(tag);
  return writeMade(c, r);
}
int16_t ld_wCharStart(int32_t x, int32_t y, int32_t z, ldContext* c) { return ld_wCharStartN(x, y, z, c, 0); }

int16_t ld_wCharStart2N(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t a1, uint16_t a2, int32_t z,
                        ldContext* c, uint16_t tag) {
  if (!c) return 1;
  defaultKazari(c);
  ldInfo r{};
  r.type = 26;
  r.x1 = x;
  r.y1 = y;
  r.x2 = w;
  r.y2 = h;
  r.frameAttr1 = static_cast<int16_t>(a1);
  r.frameAttr2 = static_cast<int16_t>(a2);
  r.zValue = z;
  r.tagN = static_cast<int16_t>(tag);
  return writeMade(c, r);
}
int16_t ld_wCharStart2(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t a1, uint16_t a2, int32_t z,
                       ldContext* c) {
  return ld_wCharStart2N(x, y, w, h, a1, a2, z, c, 0);
}

int16_t ld_wCharEnd(ldContext* c) {
  if (!c) return 1;
  defaultKazari(c);
  return markRec(c, 25, 0, 0);
}

// Copies the decoration for the characters that follow, so the caller may reuse its buffer. A null
// argument keeps the current one and still returns 0.
int16_t ld_wCharKazari(const uint8_t* kazari, ldContext* c) {
  if (c && kazari) std::memcpy(c->curKazari, kazari, kKazariSize);
  return 0;
}

int16_t ld_wChar(const ldCharInfo* info, ldContext* c) {
  if (!c || !info) return 1;
  ldInfo r{};
  // Must come before the copy below, which writes through r.kazari; the matching release runs
  // whether or not the record was written.
  if (ld_ldInfoCreate(&r, 23, 0)) return 1;
  r.lineR = static_cast<int16_t>(info->attr1);
  r.lineG = static_cast<int16_t>(info->attr2);
  r.lineB = static_cast<int16_t>(info->attr3);
  r.x1 = info->x;
  r.y1 = info->y;
  r.mojiCode = checkCode(info->code);
  std::memcpy(r.kazari, c->curKazari, kKazariSize);
  int16_t rc = writeMade(c, r);
  ld_ldInfoRelease(&r);
  return rc;
}

int16_t ld_wLdIndx(int32_t key, int32_t value, ldContext* c) {
  if (!c) return 1;
  if (!fw::growIndexFor(c)) return 1;
  // Key and value lie side by side: entry 3 uses slots 6 and 7. The pair is only kept in memory
  // here.
  c->idxTbl[2 * c->idxCnt] = key;
  c->idxTbl[2 * c->idxCnt + 1] = value;
  ++c->idxCnt;
  return 0;
}

}  // extern "C"
