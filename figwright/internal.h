// Shared inside figwright: the context, the error state, record blocks, point buffers and the
// converters' common signature.
#pragma once

#include <cmath>
#include <cstdint>

#include "figwright/figwright.h"
#include "figwright/ldfs.h"
#include "sysroster/helpers/zqhelp.h"

// Ties the parts of figwright together: one context that the calls pass along, and the
// declarations through which the parts reach each other. The context carries the file streams, the
// tables, the options and the list that was read. Records travel in blocks whose first record
// holds the capacity, and points in plain ZahyoPt buffers whose size is not passed to the
// generators. Generators fill such buffers, converters turn a record into a block of records, and
// the passes on the reading side work on a list in place or replace it.
struct ldContext {
  int16_t mode;
  int16_t curHorPos, curPerPos;
  int32_t grpCnt, memberCnt, figCnt;
  int32_t hdrSize;
  int32_t grpTblBytes, grpDatBytes, figTblBytes, figDatBytes;
  // A separate allocation: freeing the context alone does not release it.
  int16_t* supZukeiList;
  int16_t* supFillList;
  int16_t* supLineList;
  figwright::LdStream* ldFp;
  figwright::LdStream* l1Fp;
  figwright::LdStream* l2Fp;
  int16_t grpTblGrow;
  uint32_t* grpTbl;
  int16_t memberGrow;
  uint32_t* memberList;
  int16_t figTblGrow;
  uint32_t* figTbl;
  uint8_t curKazari[kKazariSize];
  char ldPath[262], l1Path[262], l2Path[262], liPath[262];
  // groupPass can put a new block here, so pointers into the list do not outlive a call to it.
  ldInfo* rdRecs;
  int32_t rdCnt, rdCursor;
  // A nonzero GrpPosFlg leaves group members at their own coordinates instead of making them
  // relative to the group's box. StrGrpFlg changes how text frames count toward the group limits.
  int16_t GrpPosFlg, ArrowFlg, TurnFlg, StrGrpFlg;
  uint16_t ZahyoMax;
  // In sizeLimits 0 stands for 200 and a negative value for no limit.
  int16_t GrpAllMax, GrpOneMax;
  int16_t keepNameFlg;
  // The next number zOrderPass will give out; it stops rising at INT32_MAX, and items after that
  // share the value.
  int32_t nextZOrder;
  // GrpNestMax of 0 or less means 1024, which is also its ceiling. A nonzero GrpCntType adds the
  // points of types 13 and 14 to a group's total. MojiGrpSize is a percentage added to frame
  // sizes, and only positive values have an effect.
  int16_t FillFlg, GrpNestMax, GrpCntType, MojiGrpSize;
  int32_t idxCnt, idxCap;
  int32_t* idxTbl;  // pairs of key, value
  // A negative value leaves the record's own position code as it was read.
  int16_t ajHorPos, ajPerPos;
  // ajY2 is added to ajY for records whose perPos is 4, unless ajPerPos is 4 too; with ajY at 0 it
  // has no effect.
  int32_t ajX, ajY, ajY2;
  // Our own: a record write that failed half-way leaves the set inconsistent; close refuses it.
  int16_t writeBroken;
  // Reading: the LD file's length, which bounds every offset and count taken from it.
  uint64_t ldLength;
  int32_t firstFig;  // figure number of the current group's first member
};

namespace fw {

// The shortened pi shows in the results: at a quarter turn the sine falls just short of 1, so
// trunc32 can land one unit lower than with full pi.
constexpr double kDeg = 0.017453277777777776;  // 3.14159 / 180, as the stored figures expect
constexpr int32_t kShift = 70000;

void setErr(uint16_t cat, uint16_t detail);

// Record blocks
ldInfo* ldInfoBlockAlloc(int32_t n);
ldInfo* ldInfoBlockGrow(ldInfo* block, int32_t n);
int ldInfoBlockAppend(ldInfo** block, const ldInfo* recs, int32_t n);
void ldInfoBlockFree(ldInfo* block, bool deep);
// Only the first record's word counts, so code that moves records within a block must put it back
// afterwards, as pairMarks does. A null block has capacity 0.
inline int32_t blockCap(const ldInfo* b) { return b ? b->blockCap : 0; }
int ldInfoCopy(ldInfo* dst, const ldInfo* src);
grInfo* grInfoCopy(const ldInfo* r);
grInfo* grInfoDup(const grInfo* g);
ZahyoPt* posBufAlloc(int32_t n);
void posBufFree(ZahyoPt* p);
int isDrawable(const ldContext* c, int type, const ldInfo* r);
bool inList(const int16_t* list, int v);

// A record block built by appending: it grows geometrically underneath, while the first record's
// capacity word shows the records it holds, as a block built by exact appends would.
struct RecList {
  // There is no destructor: the block stays allocated until take hands it over or freeDeep frees
  // it.
  ldInfo* recs = nullptr;
  int32_t cnt = 0, cap = 0;
  bool append(const ldInfo* src, int32_t n);  // shallow: owned blocks move in
  ldInfo* take() {
    // The members are cleared before returning, so the caller becomes the only owner and the list
    // can be filled again.
    ldInfo* r = recs;
    recs = nullptr;
    cnt = cap = 0;
    return r;
  }
  void freeDeep() { ldInfoBlockFree(take(), true); }
};

// Point lists and output records
ldInfo* posToRecs(ldContext* c, const ldInfo* src, ZahyoPt* pts, int32_t n, int openFlg, int closedFlg,
                  int32_t* count);
ldInfo* posToLineRecs(const ZahyoPt* pts, int32_t n, const ldInfo* src);
ldInfo* posToTpxyRec(const ZahyoPt* pts, int type, int32_t n, const ldInfo* src);
int isTurnBack(const ZahyoPt* pts, int32_t n);
void shiftPos(ZahyoPt* pts, int32_t n, int back);
int32_t thinPos(ZahyoPt* pts, int32_t n);
int32_t thinPosBy(ZahyoPt* pts, int32_t n, int32_t threshold);
void getTpxyPos(const ldInfo* r, ZahyoPt* pts);

// Portable sine and cosine: the same bits in every build.
double fwSin(double x);
double fwCos(double x);
// Double to i32 the way the figures expect: the fraction dropped, out-of-range values clamped.
int32_t trunc32(double v);
// Takes 64 bits so that callers can add or subtract first and clamp afterwards: 2147483647 + 1
// stays 2147483647 instead of wrapping.
inline int32_t clamp32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
// The division drops the fraction toward zero, so -3 gives -1.
inline int32_t half32(int64_t v) { return clamp32(v / 2); }
// The difference is taken in 64 bits because two far-apart ends would overflow 32. An odd distance
// rounds toward a: mid(0, 5) is 2 and mid(5, 0) is 3.
inline int32_t mid(int32_t a, int32_t b) { return clamp32(a + (static_cast<int64_t>(b) - a) / 2); }

// Generators
void makeEllipsePos(int n, int32_t cx, int32_t cy, int32_t rx, int32_t ry, ZahyoPt* out);
// Returns 1 and sets an error when n is outside 3 to 36, without touching out.
int makeFullEllipsePos(int n, int32_t cx, int32_t cy, int32_t px, int32_t py, ZahyoPt* out);
// Returns the number of points written. The most is 38: the start, a full turn of 36 table entries
// and the end.
int32_t makeEllipseArcPos(int n, int32_t cx, int32_t cy, ZahyoPt s, ZahyoPt e, int32_t rx, int32_t ry,
                          ZahyoPt* out);
int findEllipsePos(const ZahyoPt* table, int32_t px, int32_t py, int32_t cx, int32_t cy, int* index);
// Returns the point count, or -1 on bad input; the first 38 points of out are cleared in both
// cases.
int32_t makeEllipseArcPosChk(int n, int32_t cx, int32_t cy, int32_t px, int32_t py, ZahyoPt s, ZahyoPt e,
                             ZahyoPt* out);
// Returns like the checked ellipse arc, but accepts equal ends and then gives a full turn.
int32_t makeCircleArcPos(int n, int32_t cx, int32_t cy, int32_t px, int32_t py, ZahyoPt s, ZahyoPt e,
                         ZahyoPt* out);
// On success both capsule builders fill exactly 38 points, with no count returned; on failure they
// return 1 and leave out alone.
int makeCapsuleHPos(int32_t ax, int32_t ay, int32_t bx, int32_t by, ZahyoPt* out);
int makeCapsuleVPos(int32_t ax, int32_t ay, int32_t bx, int32_t by, ZahyoPt* out);
int checkRegPoly(int n, int32_t cx, int32_t cy, int32_t px, int32_t py);

// Shapes
int makeRectPos(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ZahyoPt* out);
int makeDiamondPos(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ZahyoPt* out);
int makeParallelPos(ZahyoPt p0, ZahyoPt p1, ZahyoPt p2, ZahyoPt* out);
int makeTrapezoidPos(ZahyoPt p0, ZahyoPt p1, ZahyoPt p2, ZahyoPt* out);
int makeRegPolyPos(int n, int32_t cx, int32_t cy, int32_t vx, int32_t vy, ZahyoPt* out);
int makeRegPolyEdgePos(int n, int32_t cx, int32_t cy, int32_t ex, int32_t ey, ZahyoPt* out);
int isOnLine(ZahyoPt p0, ZahyoPt p1, ZahyoPt p2, int tolerant);
int isOnLineInt(ZahyoPt p0, ZahyoPt p1, ZahyoPt p2, int tolerant);

// Splines
int makeSplinePos(const ZahyoPt* p, int32_t n, ZahyoPt* out, int32_t cap, int32_t* count);
int makeSpline2Pos(ZahyoPt* p, int32_t n, ZahyoPt* out, int32_t cap, int32_t* count);

// Converters: (ctx, record, &count, force) -> block or null with count 0.
using Converter = ldInfo* (*)(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* copyZukeiRec(ldContext* c, const ldInfo* r);
// From here to convSploop2Zukei the functions share the Converter signature, so one pointer type
// can reach each of them.
ldInfo* convRectZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convEllipseCZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convEllipseZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convHalfEllipseHZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convHalfEllipseVZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convQuarterEllipseZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convCapsuleHZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convCapsuleVZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convArcZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convEllipseArcZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convPolylineZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convPolygonZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convSplineZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convSploopZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convDiamondZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convParallelZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convTrapezoidZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convFanZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convRegPolyZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convRegPolyEdgeZukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convSpline2Zukei(ldContext*, ldInfo*, int32_t*, int16_t);
ldInfo* convSploop2Zukei(ldContext*, ldInfo*, int32_t*, int16_t);

// Dispatch
ldInfo* zukeiConvByType(ldContext* c, ldInfo* r, int32_t* count, int16_t force);
ldInfo* zukeiConvRead(ldContext* c, ldInfo* r, int32_t* count);
ldInfo* splitZahyoMax(ldContext* c, ldInfo* block, int32_t* count);

// Sizes and rotation
int getZukeiSizeByType(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b, int rotated);
ZahyoPt getBoxCenter(ZahyoPt a, ZahyoPt b);
void getTpxyBox(const ldInfo* r, ZahyoPt* a, ZahyoPt* b);
void getTurnTpxyBox(const ldInfo* r, ZahyoPt* a, ZahyoPt* b, ZahyoPt* centre);
void getLineRecsBox(const ldInfo* block, int32_t count, ZahyoPt* a, ZahyoPt* b);
void getRecsBox(ldContext* c, ldInfo* block, int32_t count, ZahyoPt* a, ZahyoPt* b);
int getArcCircleBox(ldContext* c, const ldInfo* r, ZahyoPt* a, ZahyoPt* b);
ZahyoPt getTurnCenter(ldContext* c, ldInfo* r);
void turnZukeiRecs(ZahyoPt centre, ldContext* c, ldInfo* block, int32_t count);
ZahyoPt turnPos(int angle, ZahyoPt centre, ZahyoPt p);
int convertedBox(ldContext* c, ldInfo* block, int32_t count, ZahyoPt* a, ZahyoPt* b);
int turnedSizeFromConversion(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b);
// Per-type sizes
int getArcSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b);
int getTurnArcSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b, ZahyoPt* pivot);
int getFanSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b);
int getEllipseArcSize(ldContext* c, ldInfo* r, ZahyoPt* a, ZahyoPt* b);
int getEllipseFamilySize(const ldInfo* r, ZahyoPt* a, ZahyoPt* b);

// Reading side
int readFigure(ldContext* c, ldInfo* r);
void reduceFill(ldContext* c, ldInfo* r);
// Changes the record in place, so a second call on the same record shifts it again.
void adjustOnRead(ldContext* c, ldInfo* r);
// Returns 1 when a frame is nested, left open or holds anything but type 23, or when a type 23
// stands outside a frame.
int textFramePass(ldContext* c, ldInfo* list, int32_t count);
// Writes zOrder only; the records keep their places in the list.
void zOrderPass(ldContext* c, ldInfo* list, int32_t count);
// Returns 0 for an empty list, and 1 when a new block cannot be allocated or census meets more
// groups or nesting than it takes.
int groupPass(ldContext* c);
ldInfo* readCompZukei(ldContext* c, ldInfo* start, int32_t* count);
void pumpMessages();
void freeReadList(ldContext* c);

// Stored record form
void packLdInfo(const ldInfo* r, uint8_t* out158);
// No length is passed, so the caller must make sure beforehand that 158 bytes are there.
void unpackLdInfo(const uint8_t* in158, ldInfo* r, uint32_t presence[4]);

}  // namespace fw
