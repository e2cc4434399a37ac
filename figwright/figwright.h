// figwright: layout-data files (figures, groups, text frames) and the conversion of figures
// into polygons, polylines and lines. Exports are plain C functions; results 0 success, 1 failure.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct grInfo;

// One figure record. In the LD file it is 158 bytes (see ldrecio.h); in memory the four address
// words hold real pointers, so the struct is larger than 158 bytes on 64-bit builds. Records only
// travel inside one process, so that is safe.
struct ldArrow {
  int16_t arrowEnds;   // 1 head at the start, 2 at the end, 3 both
  uint8_t mid[6];
  int16_t arrowKind;   // non-zero: the figure bears arrow heads
  uint8_t tail[4];
};

struct ldInfo {
  int16_t recSize;
  int16_t type;
  int16_t cnt;
  int32_t x1, y1, x2, y2, x3, y3, x4, y4;
  int16_t horPos;
  int16_t perPos;
  int32_t zValue;
  int16_t carryWord;
  uint8_t rsv48[2];
  int32_t* xArray;
  int32_t* yArray;
  int16_t linePat, lineR, lineG, lineB, lineAttr, lineWidth;
  int16_t fillR, fillG, fillB, fillAttr, fillPat, fillAttr2;
  int16_t fill2R, fill2G, fill2B, fill2Attr, fill2Flg;
  int32_t seqNo;
  int16_t angle;
  int16_t frameAttr1;
  int16_t frameAttr2;
  int32_t zOrder;
  int16_t span;
  int16_t simpleFillFlg;
  int16_t tagN;
  uint8_t rsv112[14];
  grInfo* fillInfo;
  ldArrow arrow;
  uint16_t mojiCode;
  uint8_t* kazari;     // 34-byte decoration block (characters only)
  uint8_t rsv150[4];
  int32_t blockCap;    // first record of a block only: its capacity
};

// Fill info: 16-byte header (10 carried bytes, grCnt, the entries' address), grCnt entries of 8.
struct grInfo {
  uint8_t head[10];
  uint16_t grCnt;
  uint8_t* grEntries;
};

struct ldCharInfo {
  uint16_t code;
  uint16_t attr1, attr2, attr3;
  int32_t x, y;
};
static_assert(sizeof(ldCharInfo) == 16, "ldCharInfo is 16 bytes");

struct ZahyoPt {
  int32_t x, y;
};

struct ldContext;

enum { kLdRecSize = 158, kKazariSize = 34, kGrHeadSize = 16, kGrEntrySize = 8 };

// Records and fill info
int16_t ld_ldInfoCreate(ldInfo* r, uint16_t type, int16_t count);
int16_t ld_ldInfoRelease(ldInfo* r);
void ld_ldInfoOwnRelease(ldInfo* block);
void ld_ldInfoInitial(ldInfo* r);
int16_t ld_grInfoCreate(ldInfo* r, uint16_t type, int16_t n);
grInfo* ld_grInfoCreateGet(int16_t n);
void ld_grInfoFree(grInfo* g);
int16_t ld_IsAllocTpxy(int16_t type);
int16_t ld_IsFillPat(int16_t type);
int16_t ld_IsTurnPat(int16_t type);
void ld_makeCharInfo(const ldInfo* r, ldCharInfo* info, uint8_t* kazari);

// Options (value first, context last)
void ld_setGrpPosFlg(uint16_t v, ldContext* c);
void ld_setArrowFlg(uint16_t v, ldContext* c);
void ld_setTurnFlg(uint16_t v, ldContext* c);
void ld_setStrGrpFlg(uint16_t v, ldContext* c);
void ld_setZahyoMax(uint16_t v, ldContext* c);
void ld_setGrpAllMax(uint16_t v, ldContext* c);
void ld_setGrpOneMax(uint16_t v, ldContext* c);
void ld_setFillFlg(uint16_t v, ldContext* c);
void ld_setGrpNestMax(int16_t v, ldContext* c);
void ld_setGrpCntType(uint16_t v, ldContext* c);
void ld_setMojiGrpSize(uint16_t v, ldContext* c);
void ld_setAjustPos(uint16_t h, uint16_t p, int32_t x, int32_t y, ldContext* c);
void ld_setAjustPos2(int32_t y2, ldContext* c);
int16_t ld_setSupZukeiPat(int16_t n, const uint16_t* values, ldContext* c);
int16_t ld_setSupFillPat(int16_t n, const uint16_t* values, ldContext* c);
int16_t ld_setSupLinePat(int16_t n, const uint16_t* values, ldContext* c);
// Kept for callers; the arguments are not read.
int16_t ld_setSupLineWidth(int16_t n, const uint16_t* values, ldContext* c);
int16_t ld_setSupArrowShape(int16_t n, const uint16_t* values, ldContext* c);
int16_t ld_rZukei(ldContext* c, ldInfo* r);
int32_t ld_getWriteIndex(ldContext* c);
int32_t ld_getNextZOrder(ldContext* c);
void ld_upZOrder(ldContext* c);

// Error state: one pair of words for the process. Nothing but ld_errInit clears it.
void ld_errInit(void);
uint16_t ld_getLastErr(void);
uint16_t ld_getLastErr2(void);
int16_t ld_getLastRtfjErr(void);

// File set
ldContext* ld_open(const char* path, int32_t flags, int16_t mode);
int16_t ld_close(ldContext* c);

// Writer
int16_t ld_wStart(int32_t ignored, ldContext* c);
int16_t ld_wEnd(ldContext* c);
int16_t ld_wHorPos(ldContext* c, uint16_t code);
int16_t ld_wPerPos(ldContext* c, uint16_t code);
int16_t ld_wZukei(ldContext* c, ldInfo* r);
int16_t ld_wGrpStart(ldContext* c, uint16_t count);
int16_t ld_wGrpStartN(ldContext* c, uint16_t count, uint16_t tag);
int16_t ld_wGrpEnd(ldContext* c);
int16_t ld_wJfGrpStart(ldContext* c, uint16_t count);
int16_t ld_wJfGrpStartN(ldContext* c, uint16_t count, uint16_t tag);
int16_t ld_wJfGrpEnd(ldContext* c);
int16_t ld_wCharStart(int32_t x, int32_t y, int32_t z, ldContext* c);
int16_t ld_wCharStartN(int32_t x, int32_t y, int32_t z, ldContext* c, uint16_t tag);
int16_t ld_wCharStart2(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t a1, uint16_t a2, int32_t z,
                       ldContext* c);
int16_t ld_wCharStart2N(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t a1, uint16_t a2, int32_t z,
                        ldContext* c, uint16_t tag);
int16_t ld_wCharEnd(ldContext* c);
int16_t ld_wCharKazari(const uint8_t* kazari, ldContext* c);
int16_t ld_wChar(const ldCharInfo* info, ldContext* c);
int16_t ld_wLdIndx(int32_t key, int32_t value, ldContext* c);

// Reader
int32_t ld_rFirst(ldContext* c, ldInfo* r, int16_t group);
int32_t ld_rGetIndx2Cnt(ldContext* c, int16_t group);
int16_t ld_rNext(ldContext* c, ldInfo* r);
int16_t ld_rNextLook(ldContext* c, ldInfo* r);
int32_t ld_rNextSet(ldContext* c, int32_t index);
void ld_rFlash(ldInfo* r);
uint32_t ld_rGetZukeiGrpCnt(ldContext* c);
uint32_t ld_rGetZukeiCnt(ldContext* c);
const int32_t* ld_rGetLdIndxTbl(int32_t key, int32_t* count, ldContext* c);

void ld_ldZukeiPosAjust(ldInfo* r, int32_t dx, int32_t dy, uint16_t add);

// Converters
int16_t ld_convArc(ldInfo* r, ZahyoPt* buf39, int32_t* count);
int16_t ld_convFanShape(ldInfo* r, ZahyoPt* buf41, int32_t* count);
int16_t ld_convFanShape2(ldInfo* r, ZahyoPt* buf41, int32_t* count);
int16_t ld_convEllipseArc(ldInfo* r, ZahyoPt* buf39, int32_t* count);
int32_t ld_getSpxxxPosSize(const ldInfo* r);
int16_t ld_convSpline(ldContext* c, const ldInfo* r, ZahyoPt* out, int32_t* count);
int32_t ld_convSploop(ldContext* c, const ldInfo* r, ZahyoPt* out, int32_t* count);
int16_t ld_convSpline2(ldContext* c, const ldInfo* r, ZahyoPt* out, int32_t* count);
int16_t ld_convSploop2(ldContext* c, const ldInfo* r, ZahyoPt* out, int32_t* count);
ldInfo* ld_zukeiConvPoly(ldContext* c, ldInfo* r);
ldInfo* eZukeiConvPoly2(ldContext* c, ldInfo* r);
int16_t ld_getZukeiSize(ldContext* c, ldInfo* r, ZahyoPt* first, ZahyoPt* second, int16_t rotated);

}  // extern "C"
