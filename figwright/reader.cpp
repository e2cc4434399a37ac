// Reading one LD group: its group record, its figures, the conversions and the passes.
#include <cstring>

#include "figwright/internal.h"

using figwright::LdStream;

namespace {

uint32_t rdU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool readExact(LdStream* s, void* p, size_t n) { return s->Read(p, n) == n; }

bool readI32Array(LdStream* s, int32_t* a, int32_t n) {
  // The bytes are gathered first, so a short read leaves the target array untouched.
  std::vector<uint8_t> b(static_cast<size_t>(n) * 4);
  if (!readExact(s, b.data(), b.size())) return false;
  for (int32_t i = 0; i < n; ++i) a[i] = static_cast<int32_t>(rdU32(b.data() + 4 * i));
  return true;
}

// The set is laid out as header, group table, group data, figure table, then figure records; the
// offsets in figTbl count from the last part. Each size is widened before adding so that the sum
// cannot overflow 32 bits.
uint64_t figDataStart(const ldContext* c) {
  return static_cast<uint64_t>(c->hdrSize) + static_cast<uint64_t>(c->grpTblBytes) +
         static_cast<uint64_t>(c->grpDatBytes) + static_cast<uint64_t>(c->figTblBytes);
}

void dropGroupTables(ldContext* c) {
  if (c->memberList) memFree(c->memberList);
  if (c->figTbl) memFree(c->figTbl);
  c->memberList = nullptr;
  c->figTbl = nullptr;
}

int fail(uint16_t cat, uint16_t detail) {
  fw::setErr(cat, detail);
  return -1;
}

// Reads the group record and the group's run of the figure table. 1 ok, 0 empty group, -1 failed.
int readGroupHead(ldContext* c, int group) {
  LdStream* f = c->ldFp;
  if (!f) return fail(4, 1101);
  const int64_t groups = c->grpTblBytes / 4;
  if (group < 0 || group >= groups) return fail(4, 1101);
  // The group table holds one 4-byte offset per group, counted from the start of the group data.
  // With a header of 100 bytes, the entry of group 3 is at 112.
  if (!f->Seek(static_cast<uint64_t>(c->hdrSize) + 4ull * static_cast<uint64_t>(group))) return fail(4, 1101);
  uint8_t b[8];
  if (!readExact(f, b, 4)) return fail(4, 1102);
  uint32_t off = rdU32(b);
  if (off >= static_cast<uint32_t>(c->grpDatBytes) ||
      !f->Seek(static_cast<uint64_t>(c->hdrSize) + static_cast<uint64_t>(c->grpTblBytes) + off))
    return fail(4, 1103);
  if (!readExact(f, b, 4)) return fail(4, 1104);
  int32_t n = static_cast<int32_t>(rdU32(b));
  // The count may promise no more figures than the set has, nor more numbers than the file holds.
  const int64_t figures = c->figTblBytes / 4;
  if (n < 0 || n > figures || static_cast<uint64_t>(n) * 4 > c->ldLength) return fail(4, 1105);
  c->memberCnt = n;
  if (n == 0) return 0;
  // After the count come the two 16-bit positions and then n figure numbers; an empty group has
  // returned before these are read.
  if (!readExact(f, b, 2)) return fail(4, 1106);
  c->curHorPos = static_cast<int16_t>(b[0] | (b[1] << 8));
  if (!readExact(f, b, 2)) return fail(4, 1107);
  c->curPerPos = static_cast<int16_t>(b[0] | (b[1] << 8));
  c->memberList = static_cast<uint32_t*>(memAlloc(static_cast<uint32_t>(n), 4));
  if (!c->memberList) return fail(1, 309);
  if (!readI32Array(f, reinterpret_cast<int32_t*>(c->memberList), n)) return fail(4, 1108);
  // The figures of a group are numbered consecutively from its first one.
  uint32_t first = c->memberList[0];
  // The whole run has to fit the figure table: with 10 figures and 4 members, first may be 6 at
  // most. The subtraction cannot go below zero because n was checked against figures above.
  if (first > static_cast<uint64_t>(figures) - static_cast<uint64_t>(n)) return fail(4, 1109);
  c->firstFig = static_cast<int32_t>(first);
  if (!f->Seek(static_cast<uint64_t>(c->hdrSize) + static_cast<uint64_t>(c->grpTblBytes) +
               static_cast<uint64_t>(c->grpDatBytes) + 4ull * first))
    return fail(4, 1109);
  c->figTbl = static_cast<uint32_t*>(memAlloc(static_cast<uint32_t>(n), 4));
  if (!c->figTbl) return fail(1, 311);
  if (!readI32Array(f, reinterpret_cast<int32_t*>(c->figTbl), n)) return fail(4, 1110);
  return 1;
}

// Replaces patterns the consumer does not support. A fill pattern goes to the first listed one of
// the same hundred: with 101, 210 and 230 listed, 215 becomes 210. If that hundred has none, the
// first listed pattern is used and the fill entries are dropped. A negative value ends the list.
void normalisePatterns(ldContext* c, ldInfo* r) {
  if (c->supFillList && ld_IsFillPat(r->type) && !fw::inList(c->supFillList, r->fillPat)) {
    int fam = r->fillPat / 100;
    int16_t pick = -1;
    for (const int16_t* p = c->supFillList; *p >= 0; ++p)
      if (*p >= fam * 100 && *p <= fam * 100 + 99) {
        pick = *p;
        break;
      }
    if (pick >= 0) {
      r->fillPat = pick;
    } else {
      r->fillPat = c->supFillList[0];
      ld_grInfoFree(r->fillInfo);
      r->fillInfo = nullptr;
    }
  }
  if (c->supLineList && !fw::inList(c->supLineList, r->linePat)) r->linePat = c->supLineList[0];
}

// Numbers the records by their place in the whole list, across all the blocks added to it.
struct ListBuilder : fw::RecList {
  bool add(const ldInfo* src, int32_t n) {
    int32_t from = cnt;
    if (!append(src, n)) return false;
    for (int32_t i = from; i < cnt; ++i) recs[i].seqNo = i;
    return true;
  }
};

// Hands the records of a converter's block over to the list; the block itself is freed.
bool takeBlock(ListBuilder& lb, ldInfo* block, int32_t n) {
  bool ok = lb.add(block, n);
  if (ok) {
    memFree(block);
  } else {
    fw::ldInfoBlockFree(block, true);
  }
  return ok;
}

// Replaces polylines with too few points, under 3 for type 13 and under 4 for type 14, by the
// first record of their conversion. The list keeps its length, so seqNo stays valid.
void shortLines(ldContext* c, ldInfo* list, int32_t cnt) {
  for (int32_t i = 0; i < cnt; ++i) {
    ldInfo& r = list[i];
    if (!((r.type == 13 && r.cnt < 3) || (r.type == 14 && r.cnt < 4))) continue;
    int32_t n = 0;
    ldInfo* out = fw::convPolylineZukei(c, &r, &n, 0);
    if (!out) continue;
    // Both values belong to the slot in the list and not to its content, so they outlive the
    // exchange.
    int32_t cap = r.blockCap;
    int32_t seq = r.seqNo;
    ld_ldInfoRelease(&r);
    std::memcpy(&r, &out[0], sizeof(ldInfo));
    r.blockCap = cap;
    r.seqNo = seq;
    int32_t outCap = out[0].blockCap;
    // The first record has moved into the list; the cleared slot keeps its capacity so that the
    // block, with any further records, can be freed.
    std::memset(&out[0], 0, sizeof(ldInfo));
    out[0].blockCap = outCap;
    fw::ldInfoBlockFree(out, true);
  }
}

// Reads a whole group into the context's list, from which ld_rFirst and ld_rNext then copy.
// Returns the number of records, 0 for an empty group and -1 on failure. The earlier list and
// group tables are dropped first, so a new call ends any walk in progress.
int32_t buildGroup(ldContext* c, ldInfo* rec, int16_t group) {
  if (!c) return -1;
  fw::freeReadList(c);
  if (c->figTblBytes == 0) return 0;
  c->curHorPos = c->curPerPos = 0;
  c->grpCnt = c->memberCnt = 0;
  dropGroupTables(c);
  if (rec) ld_ldInfoRelease(rec);
  int h = readGroupHead(c, group);
  if (h <= 0) {
    if (h < 0) c->memberCnt = 0;
    return h;
  }
  ListBuilder lb;
  bool failed = false;
  for (;;) {
    ldInfo w{};
    int rc = fw::readFigure(c, &w);
    // The end of the group and a failed read both stop the loop, and the records gathered so far
    // go on to the passes.
    if (rc != 0) {
      ld_ldInfoRelease(&w);
      break;
    }
    fw::reduceFill(c, &w);
    fw::adjustOnRead(c, &w);
    if ((w.type == 0 || w.type == 1) && !fw::isDrawable(c, 0, nullptr)) {
      ld_ldInfoRelease(&w);
      continue;
    }
    int32_t n = 0;
    ldInfo* out = nullptr;
    // Type 29 opens a composite. readCompZukei fetches its members through the same cursor, so
    // this loop goes on behind the end record.
    if (w.type == 29 && !fw::isDrawable(c, 29, nullptr))
      out = fw::readCompZukei(c, &w, &n);
    else
      out = fw::zukeiConvRead(c, &w, &n);
    ld_ldInfoRelease(&w);
    if (out && !takeBlock(lb, out, n)) {
      failed = true;
      break;
    }
  }
  // The list moves to the context before the passes because groupPass works on it there. The
  // context is read again afterwards, as the pass may have changed it. After a failure,
  // freeReadList finds the records here too.
  c->rdRecs = lb.recs;
  c->rdCnt = lb.cnt;
  if (!failed && c->rdRecs) {
    shortLines(c, c->rdRecs, c->rdCnt);
    int tf = fw::textFramePass(c, c->rdRecs, c->rdCnt);
    int gp = fw::groupPass(c);
    if (c->rdRecs) fw::zOrderPass(c, c->rdRecs, c->rdCnt);
    failed = tf != 0 || gp != 0;
  }
  if (failed || !c->rdRecs || c->rdCnt == 0) {
    fw::freeReadList(c);
    return -1;
  }
  c->rdRecs[0].blockCap = c->rdCnt;
  return c->rdCnt;
}

}  // namespace

namespace fw {

// Reads the figure at the cursor: 0 when read, 1 when the group is used up, -1 on failure. The
// cursor moves only on success. A failed call can leave arrays in r, so the caller releases r in
// either case.
int readFigure(ldContext* c, ldInfo* r) {
  if (c->grpCnt >= c->memberCnt || !c->figTbl) return 1;
  LdStream* f = c->ldFp;
  uint64_t pos = figDataStart(c) + c->figTbl[c->grpCnt];
  if (!f || !f->Seek(pos)) return fail(4, 1111);
  uint8_t raw[kLdRecSize];
  if (!readExact(f, raw, kLdRecSize)) return fail(4, 1112);
  uint32_t pres[4];
  // Nonzero words in pres tell which blocks follow the fixed record. They are stored as x values,
  // y values, kazari and fill entries, and must be read in that order since there is no seek
  // between them.
  unpackLdInfo(raw, r, pres);
  const bool tpxy = ld_IsAllocTpxy(r->type) != 0;
  const bool hasX = tpxy && pres[0], hasY = tpxy && pres[1];
  const bool hasK = r->type == 23 && pres[3];
  const bool hasF = ld_IsFillPat(r->type) && pres[2];
  r->blockCap = 0;
  if (ld_ldInfoCreate(r, static_cast<uint16_t>(r->type), r->cnt)) return -1;
  if (hasX) {
    if (!r->xArray) return fail(4, 1113);
    if (!readI32Array(f, r->xArray, r->cnt)) return fail(4, 1114);
  }
  if (hasY) {
    if (!r->yArray) return fail(4, 1115);
    if (!readI32Array(f, r->yArray, r->cnt)) return fail(4, 1116);
  }
  if (hasK) {
    if (!r->kazari) return fail(4, 1117);
    if (!readExact(f, r->kazari, kKazariSize)) return fail(4, 1118);
  }
  if (hasF) {
    uint8_t h[kGrHeadSize];
    if (!readExact(f, h, kGrHeadSize)) return fail(4, 1118);
    // Bytes 10 and 11 of the head hold the number of entries, low byte first; the 10 bytes before
    // them are kept as they are.
    int16_t n = static_cast<int16_t>(h[10] | (h[11] << 8));
    if (ld_grInfoCreate(r, static_cast<uint16_t>(r->type), n)) return -1;
    std::memcpy(r->fillInfo->head, h, 10);
    if (!readExact(f, r->fillInfo->grEntries, static_cast<size_t>(r->fillInfo->grCnt) * kGrEntrySize))
      return fail(4, 1118);
  }
  normalisePatterns(c, r);
  ++c->grpCnt;
  return 0;
}

// Turns a filled figure into a line figure when fills are not wanted. A visible line that is not
// white is kept as it is; otherwise the line takes the second fill colour, or else the first,
// passing over white ones. With linePat 1 and a red second colour, the result is a red line of
// width 20.
void reduceFill(ldContext* c, ldInfo* r) {
  if (!ld_IsFillPat(r->type) || !(c->FillFlg || r->simpleFillFlg)) return;
  auto white = [](int16_t R, int16_t G, int16_t B) { return R == 255 && G == 255 && B == 255; };
  if (r->lineWidth > 0 && r->linePat != 1 && !white(r->lineR, r->lineG, r->lineB)) {
    r->fillPat = 0;
    r->fill2Flg = 0;
    return;
  }
  if (r->fill2Flg && !white(r->fill2R, r->fill2G, r->fill2B)) {
    r->lineR = r->fill2R;
    r->lineG = r->fill2G;
    r->lineB = r->fill2B;
    r->lineAttr = r->fill2Attr;
    if (r->linePat == 1) r->linePat = 0;
    r->lineWidth = 20;
  } else if (r->fillPat && !white(r->fillR, r->fillG, r->fillB)) {
    r->lineR = r->fillR;
    r->lineG = r->fillG;
    r->lineB = r->fillB;
    r->lineAttr = r->fillAttr;
    if (r->linePat == 1) r->linePat = 0;
    r->lineWidth = 20;
  } else if (r->linePat == 1) {
    r->linePat = 0;
  }
  r->fillPat = 0;
  r->fill2Flg = 0;
}

}  // namespace fw

extern "C" {

int32_t ld_rFirst(ldContext* c, ldInfo* r, int16_t group) {
  if (!c) return -1;
  int32_t n = buildGroup(c, r, group);
  if (n > 0) {
    if (r) {
      r->blockCap = 0;
      if (fw::ldInfoCopy(r, &c->rdRecs[0])) return -1;
    }
    // Record 0 has been handed out here, so ld_rNext goes on with the second one.
    c->rdCursor = 1;
  }
  return n;
}

// Counts by reading the group in full, which replaces the current list and sets the cursor anew.
int32_t ld_rGetIndx2Cnt(ldContext* c, int16_t group) {
  if (!c) return -1;
  ldInfo scratch{};
  int32_t n = ld_rFirst(c, &scratch, group);
  ld_ldInfoRelease(&scratch);
  return n;
}

// Gives 0 with a copy of the record at the cursor, 1 at the end of the list and -1 on failure. r
// is released first, so it has to be zeroed or hold an earlier record.
static int16_t nextRec(ldContext* c, ldInfo* r, bool advance) {
  if (!c || !r) return -1;
  ld_ldInfoRelease(r);
  if (!c->rdRecs) return -1;
  if (c->rdCursor < 0 || c->rdCursor >= c->rdCnt) {
    std::memset(r, 0, sizeof *r);
    // At the end the empty record carries the list's length as its seqNo.
    r->seqNo = c->rdCnt;
    return 1;
  }
  std::memset(r, 0, sizeof *r);
  if (fw::ldInfoCopy(r, &c->rdRecs[c->rdCursor])) return -1;
  r->blockCap = 0;
  if (advance) ++c->rdCursor;
  return 0;
}

int16_t ld_rNext(ldContext* c, ldInfo* r) { return nextRec(c, r, true); }
int16_t ld_rNextLook(ldContext* c, ldInfo* r) { return nextRec(c, r, false); }

int32_t ld_rNextSet(ldContext* c, int32_t index) {
  if (!c) return 1;
  // The index is stored even when it is out of range; nextRec then reports the end of the list.
  c->rdCursor = index;
  return (index >= 0 && index < c->rdCnt) ? 0 : 1;
}

void ld_rFlash(ldInfo* r) {
  if (!r) return;
  ld_ldInfoRelease(r);
  std::memset(r, 0, sizeof *r);
}

// Without a context the result is all ones, which tells it apart from a count of zero.
uint32_t ld_rGetZukeiGrpCnt(ldContext* c) { return c ? static_cast<uint32_t>(c->grpTblBytes) / 4 : 0xFFFFFFFFu; }
uint32_t ld_rGetZukeiCnt(ldContext* c) { return c ? static_cast<uint32_t>(c->figTblBytes) / 4 : 0xFFFFFFFFu; }

// Looks up a key in the table of pairs and returns a pointer into the context's own table, with
// the number of pairs in count. A negative key gives the whole table.
const int32_t* ld_rGetLdIndxTbl(int32_t key, int32_t* count, ldContext* c) {
  if (count) *count = 0;
  if (!c || !c->idxTbl || c->idxCnt <= 0) return nullptr;
  if (key < 0) {
    if (count) *count = c->idxCnt;
    return c->idxTbl;
  }
  int32_t limit = c->idxCnt < 32767 ? c->idxCnt : 32767;
  int32_t first = -1, n = 0;
  for (int32_t i = 0; i < limit; ++i) {
    if (c->idxTbl[2 * i] == key) {
      if (first < 0) first = i;
      ++n;
    } else if (first >= 0) {
      // Equal keys are expected side by side, so the first run ends the search. For the keys 3, 5,
      // 5, 7, key 5 gives a count of 2 and a pointer to idxTbl + 2.
      break;
    }
  }
  if (first < 0) return nullptr;
  if (count) *count = n;
  return c->idxTbl + 2 * first;
}

}  // extern "C"
