// Reading groups: the pipeline, the group pass, text frames and z-order.
#include <functional>

#include "fwtest.h"

using namespace fwt;

namespace {

// Fixture for a write-then-read round trip in the in-memory file system. A test calls Begin,
// writes records through w, and calls Finish, which replaces the writer with the reader r and
// leaves the first record in rec. The tests then look at r->rdRecs, which holds the records after
// the group pass, so its count can differ from the number written.
struct Reader : MemFs {
  ldContext* w = nullptr;
  ldContext* r = nullptr;
  ldInfo rec{};
  void Begin() {
    w = ld_open("AB1.TMP", 0, 1);
    ASSERT_NE(w, nullptr);
    ld_wStart(0, w);
  }
  void Put(ldInfo x) { ASSERT_EQ(ld_wZukei(w, &x), 0); }
  // PolyRec hands back a record that owns its point arrays, so it is released here once it has
  // been written.
  void PutPoly(int16_t type, std::vector<ZahyoPt> pts, int32_t z = 0) {
    ldInfo x = PolyRec(type, pts);
    x.zValue = z;
    ASSERT_EQ(ld_wZukei(w, &x), 0);
    ld_ldInfoRelease(&x);
  }
  // Ends the group, opens the set for reading with the drawable types and reads group 0.
  int32_t Finish(std::vector<uint16_t> types, std::function<void(ldContext*)> options = nullptr) {
    // The writer is closed before the same name is opened for reading. The type list and the
    // options are set before ld_rFirst, because that call does the reading they steer.
    ld_wEnd(w);
    EXPECT_EQ(ld_close(w), 0);
    r = ld_open("AB1.TMP", 0, 0);
    EXPECT_NE(r, nullptr);
    ld_setSupZukeiPat(static_cast<int16_t>(types.size()), types.data(), r);
    if (options) options(r);
    return ld_rFirst(r, &rec, 0);
  }
  std::string List() {
    std::string s;
    for (int i = 0; i < r->rdCnt; ++i) s += std::to_string(r->rdRecs[i].type) + " ";
    return s;
  }
  // rec is emptied while its context is still open. The null test on r lets tests that run several
  // rounds close the reader themselves.
  void TearDown() override {
    ld_rFlash(&rec);
    if (r) ld_close(r);
    MemFs::TearDown();
  }
};

// Every type number from 0 to 30 except 29, so a test that uses this list keeps its group marks (0
// and 1) and its text frames (24 and 25) unless a limit removes them.
const std::vector<uint16_t> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30};

}  // namespace

// 250 lines plus a start and an end mark make 252 records. Under the default limits the group is
// too large, so its two marks go and 250 remain. With both limits raised to 0xFFFF the marks stay.
TEST_F(Reader, LargeGroupIsDissolvedAndLimitsCanBeLifted) {
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    fs.files.clear();
    Begin();
    ld_wGrpStart(w, 0);
    for (int i = 0; i < 250; ++i) Put(Rec(2, i, 0, i + 10, 10));
    ld_wGrpEnd(w);
    int32_t n = Finish(kAll, [&](ldContext* c) {
      if (pass == 1) {
        ld_setGrpOneMax(0xFFFF, c);
        ld_setGrpAllMax(0xFFFF, c);
      }
    });
    EXPECT_EQ(n, pass == 0 ? 250 : 252);
    if (pass == 0) {
      EXPECT_EQ(r->rdRecs[0].x1, 0);  // the figures stay where they were
    }
    // Each round opens its own reader. Setting r to null after the close keeps TearDown from
    // closing it a second time.
    ld_rFlash(&rec);
    ld_close(r);
    r = nullptr;
  }
}

// With count type 1 the 250 points of a single polyline weigh against the group limit, not the one
// record. The group is dissolved and 1 record is left instead of 3. The point limit is raised too,
// so the polyline stays in one piece.
TEST_F(Reader, PointCountsCountWithGrpCntType) {
  Begin();
  ld_wGrpStart(w, 0);
  std::vector<ZahyoPt> pts;
  for (int i = 0; i < 250; ++i) pts.push_back({i * 30, (i % 2) * 30});
  PutPoly(13, pts);
  ld_wGrpEnd(w);
  EXPECT_EQ(Finish(kAll, [](ldContext* c) {
              ld_setGrpCntType(1, c);
              ld_setZahyoMax(0xFFFF, c);
            }),
            1);
}

// Twelve records are written: five starts, two lines and five ends. With a limit of 3 the fourth
// and fifth levels lose their marks, which leaves 3 + 2 + 3 = 8, and both lines end up directly
// inside the third level.
TEST_F(Reader, NestingBeyondTheLimitIsDissolved) {
  Begin();
  for (int d = 0; d < 4; ++d) ld_wGrpStart(w, 0);
  Put(Rec(2, 0, 0, 50, 50));
  ld_wGrpStart(w, 0);  // a fifth level inside the fourth
  Put(Rec(2, 0, 0, 60, 60));
  ld_wGrpEnd(w);
  for (int d = 0; d < 4; ++d) ld_wGrpEnd(w);
  EXPECT_EQ(Finish(kAll, [](ldContext* c) { ld_setGrpNestMax(3, c); }), 8);
  EXPECT_EQ(List(), "0 0 0 2 2 1 1 1 ");
}

// The expected count is 1024 pairs of marks plus the two lines. The levels beyond 1024, the stray
// end and the unfinished start add nothing, although the nesting limit is far higher at 0x7FFF.
TEST_F(Reader, DeepNestingBeyondTheWorkAreasIsCut) {
  Begin();
  for (int d = 0; d < 1500; ++d) ld_wGrpStart(w, 0);
  Put(Rec(2, 0, 0, 50, 50));
  for (int d = 0; d < 1500; ++d) ld_wGrpEnd(w);
  ld_wGrpEnd(w);  // an end without a start
  ld_wGrpStart(w, 0);  // a start without an end
  Put(Rec(2, 0, 0, 5, 5));
  int32_t n = Finish(kAll, [](ldContext* c) {
    ld_setGrpNestMax(0x7FFF, c);
    ld_setGrpAllMax(0xFFFF, c);
  });
  EXPECT_EQ(n, 2 * 1024 + 2);
}

// The frame gives 300 characters and its own two marks, 302 records. With flag 0 the characters
// count towards the group, which is dissolved. With flag 1 they do not, so the two group marks
// remain and the total is 304.
TEST_F(Reader, TextFrameMembersCountByStrGrpFlg) {
  for (int flag = 0; flag < 2; ++flag) {
    SCOPED_TRACE(flag);
    fs.files.clear();
    Begin();
    ld_wGrpStart(w, 0);
    ld_wCharStart(0, 0, 0, w);
    ldCharInfo ch{0x8282, 0, 0, 0, 0, 0};
    for (int i = 0; i < 300; ++i) ld_wChar(&ch, w);
    ld_wCharEnd(w);
    ld_wGrpEnd(w);
    EXPECT_EQ(Finish(kAll, [&](ldContext* c) { ld_setStrGrpFlg(static_cast<uint16_t>(flag), c); }),
              flag ? 304 : 302);
    ld_rFlash(&rec);
    ld_close(r);
    r = nullptr;
  }
}

// A group start takes the highest stacking value among its members and is sorted by it. The nested
// group holds 7 and 4, so it moves as a block to the place of a 7: after the 3 and before the 9.
// Seven lines and two pairs of marks give the 11 records.
TEST_F(Reader, MembersAreOrderedByStackingValue) {
  Begin();
  ld_wGrpStart(w, 0);
  int z[] = {3, 1, 2, 1};
  for (int i = 0; i < 4; ++i) {
    ldInfo x = Rec(2, i, 0, i + 100, 100);
    x.zValue = z[i];
    Put(x);
  }
  ld_wGrpStart(w, 0);
  for (int v : {7, 4}) {
    ldInfo x = Rec(2, 0, 0, 10, 10);
    x.zValue = v;
    Put(x);
  }
  ld_wGrpEnd(w);
  ldInfo late = Rec(2, 9, 0, 10, 10);
  late.zValue = 9;
  Put(late);
  ld_wGrpEnd(w);
  ASSERT_EQ(Finish(kAll), 11);
  ldInfo* l = r->rdRecs;
  EXPECT_EQ(l[0].zValue, 7);  // raised by the nested group, not by the later 9
  std::string order;
  // Records 0 and 10 are the outer marks and are left out. The g tags a record that is not a line,
  // here the nested start with 7 and the nested end with 0.
  for (int i = 1; i < 10; ++i) order += std::to_string(l[i].zValue) + (l[i].type == 2 ? "" : "g") + " ";
  EXPECT_EQ(order, "1 1 2 3 7g 4 7 0g 9 ");  // the nested group is ordered too
  EXPECT_EQ(l[1].x1, 1);  // equal values keep their order
  EXPECT_EQ(l[2].x1, 3);
}

// A group start carries its corner in x1, y1 and its width and height in x2, y2: the line from
// (1000,2000) to (1100,2300) gives 1000, 2000, 100, 300. The member becomes relative to that
// corner, so it runs from (0,0) to (100,300).
TEST_F(Reader, BoxesAndRelativePositions) {
  Begin();
  ld_wGrpStart(w, 0);
  Put(Rec(2, 1000, 2000, 1100, 2300));
  ld_wGrpEnd(w);
  ld_wGrpStart(w, 0);  // no member with an extent
  ld_wGrpEnd(w);
  ASSERT_EQ(Finish(kAll), 5);
  ldInfo* l = r->rdRecs;
  EXPECT_EQ(l[0].x1, 1000);
  EXPECT_EQ(l[0].y1, 2000);
  EXPECT_EQ(l[0].x2, 100);
  EXPECT_EQ(l[0].y2, 300);
  EXPECT_EQ(l[1].x1, 0);
  EXPECT_EQ(l[1].y1, 0);
  EXPECT_EQ(l[1].x2, 100);
  // Record 3 starts the empty group. Its numbers are those of a box whose minimum is still 70000
  // and whose maximum is still -70000, so the width is -70000 - 70000 = -140000.
  EXPECT_EQ(l[3].x1, 70000);
  EXPECT_EQ(l[3].x2, -140000);
}

// The consumer takes type 2 alone, so the marks of types 0 and 1 drop out and ld_rFirst delivers
// the line itself.
TEST_F(Reader, GroupMarksVanishWhenGroupsAreNotDrawn) {
  Begin();
  ld_wGrpStart(w, 0);
  Put(Rec(2, 0, 0, 10, 10));
  ld_wGrpEnd(w);
  EXPECT_EQ(Finish({2}), 1);
  EXPECT_EQ(rec.type, 2);
}

// Pattern 201 is replaced by 205, the offered one from the same hundred, and keeps its fill
// entries. For 301 there is no offered pattern in the 300s; it ends as 100 and loses its entries.
// Line pattern 7 is not offered and becomes 3, the first in the list.
TEST_F(Reader, FillPatternsAndLinesFollowTheConsumer) {
  Begin();
  auto filled = [&](int16_t pat) {
    ldInfo x = Rec(3, 0, 0, 100, 100);
    x.fillPat = pat;
    x.linePat = 7;
    ld_grInfoCreate(&x, 3, 2);
    Put(x);
    ld_ldInfoRelease(&x);
  };
  filled(201);
  filled(301);
  ASSERT_EQ(Finish(kAll, [](ldContext* c) {
              uint16_t fills[] = {100, 205}, lines[] = {3, 4};
              ld_setSupFillPat(2, fills, c);
              ld_setSupLinePat(2, lines, c);
            }),
            2);
  EXPECT_EQ(r->rdRecs[0].fillPat, 205);
  EXPECT_NE(r->rdRecs[0].fillInfo, nullptr);
  EXPECT_EQ(r->rdRecs[1].fillPat, 100);
  EXPECT_EQ(r->rdRecs[1].fillInfo, nullptr);
  EXPECT_EQ(r->rdRecs[0].linePat, 3);
}

// With the flag set the fill is removed and its colour (255,0,0) moves to the outline, which gets
// width 20 and pattern 0 in place of the line pattern 1 that was written.
TEST_F(Reader, FillModeTurnsAFillIntoALine) {
  Begin();
  ldInfo x = Rec(3, 0, 0, 100, 100);
  x.fillPat = 1;
  x.fillR = 255;
  x.linePat = 1;
  Put(x);
  ASSERT_EQ(Finish(kAll, [](ldContext* c) { ld_setFillFlg(1, c); }), 1);
  EXPECT_EQ(rec.fillPat, 0);
  EXPECT_EQ(rec.lineR, 255);
  EXPECT_EQ(rec.lineG, 0);
  EXPECT_EQ(rec.lineWidth, 20);
  EXPECT_EQ(rec.linePat, 0);
}

// An open type 14 with three points comes back as a type 13 with the same three points and no
// closing one. A type 13 with two points becomes a plain line, type 2.
TEST_F(Reader, ShortPolygonsBecomeLines) {
  Begin();
  PutPoly(14, {{0, 0}, {100, 0}, {100, 100}});
  PutPoly(13, {{0, 0}, {100, 0}});
  ASSERT_EQ(Finish(kAll), 2);
  EXPECT_EQ(Describe(r->rdRecs, 2), "13:(0,0)(100,0)(100,100) 2:(0,0)(100,0) ");
}

TEST_F(Reader, CursorCalls) {
  Begin();
  for (int i = 0; i < 3; ++i) Put(Rec(2, i, 0, 10, 10));
  ASSERT_EQ(Finish(kAll), 3);
  EXPECT_EQ(r->rdRecs[0].blockCap, 3);  // the visible capacity is the count
  // ld_rFirst has already delivered record 0 into rec, so the first ld_rNext gives record 1.
  // ld_rNextLook shows record 2 without moving, and the following ld_rNext returns it again.
  ldInfo q{};
  EXPECT_EQ(ld_rNext(r, &q), 0);
  EXPECT_EQ(q.x1, 1);
  EXPECT_EQ(ld_rNextLook(r, &q), 0);
  EXPECT_EQ(q.x1, 2);
  EXPECT_EQ(ld_rNext(r, &q), 0);
  EXPECT_EQ(ld_rNext(r, &q), 1);
  EXPECT_EQ(q.seqNo, 3);
  // The position is absolute. Both 5 and -4 lie outside the three records, return 1 and leave
  // nothing to read, while 0 makes record 0 the next one.
  EXPECT_EQ(ld_rNextSet(r, 5), 1);
  EXPECT_EQ(ld_rNext(r, &q), 1);
  EXPECT_EQ(ld_rNextSet(r, -4), 1);
  EXPECT_EQ(ld_rNext(r, &q), 1);
  EXPECT_EQ(ld_rNextSet(r, 0), 0);
  EXPECT_EQ(ld_rNext(r, &q), 0);
  EXPECT_EQ(q.x1, 0);
  ld_rFlash(&q);
  EXPECT_EQ(ld_rNext(nullptr, &q), -1);
  EXPECT_EQ(ld_rFirst(r, &rec, 1), -1);  // no such group
  EXPECT_EQ(ld_getLastErr2(), 1101);
  EXPECT_EQ(ld_rFirst(r, &rec, -3), -1);
}

TEST_F(Reader, ReadAdjustment) {
  Begin();
  Put(Rec(2, 0, 0, 10, 10));
  Put(Rec(11, 0, 0, 100, 0, 50, -50));
  ldInfo ch{};
  ld_ldInfoCreate(&ch, 23, 0);
  ld_wCharStart(0, 0, 0, w);
  ldCharInfo ci{0x8282, 0, 0, 0, 5, 5};
  ld_wChar(&ci, w);
  ld_wCharEnd(w);
  ld_ldInfoRelease(&ch);
  // The codes 0xFFFF leave the position codes unset and the shift is 100 to the right. It reaches
  // x3 of the three-point arc as well, from 50 to 150. Record 2 is the frame start, so record 3 is
  // the character.
  ASSERT_GT(Finish(kAll, [](ldContext* c) { ld_setAjustPos(0xFFFF, 0xFFFF, 100, 0, c); }), 0);
  EXPECT_EQ(r->rdRecs[0].x1, 100);
  EXPECT_EQ(r->rdRecs[0].x2, 110);
  EXPECT_EQ(r->rdRecs[1].x3, 150);
  EXPECT_EQ(r->rdRecs[3].x1, 5);  // characters do not move
}

// The extra 30 is added when the record has code 4 and the context's own code is unset: 50 + 30 =
// 80. A record with code 5, or a context with code 4, gets the plain 50.
TEST(Frames, PerpendicularCodeFourTakesTheExtraOffset) {
  struct {
    int16_t perPos, ajPer;
    int32_t dy;
  } cases[] = {{4, -1, 80}, {5, -1, 50}, {4, 4, 50}};
  for (auto& k : cases) {
    Ctx c({});
    ld_setAjustPos(0xFFFF, static_cast<uint16_t>(k.ajPer), 0, 50, c);
    ld_setAjustPos2(30, c);
    ldInfo x = Rec(2, 0, 0, 10, 10);
    x.perPos = k.perPos;
    fw::adjustOnRead(c, &x);
    EXPECT_EQ(x.y1, k.dy);
    EXPECT_EQ(x.y2, 10 + k.dy);
  }
}

TEST(Frames, TextFramePass) {
  auto frame = [](int16_t type, int32_t x2) {
    ldInfo f = Rec(type, 0, 0, x2, x2);
    return f;
  };
  // Type 23 owns a kazari buffer, so every record made here has to be released. The size is stored
  // in a single byte and must stay below 256.
  auto chr = [](int32_t x, uint16_t size) {
    ldInfo r{};
    ld_ldInfoCreate(&r, 23, 0);
    r.kazari[0] = 100, r.kazari[2] = 100, r.kazari[4] = static_cast<uint8_t>(size);
    r.mojiCode = 0x8282;
    r.x1 = x;
    return r;
  };
  // An x2 of -1 asks the pass to work out the frame from its characters, and pct enlarges the
  // result: 400 by 200 becomes 440 by 220 at 10. A given 1000 becomes 1210, a tenth added twice.
  // Type 26 keeps its -1.
  struct Case {
    int pct;
    int16_t frameType;
    int32_t x2in;
    uint16_t size;
    int32_t x2out, y2out;
  } cases[] = {{0, 24, -1, 100, 400, 200}, {10, 24, -1, 100, 440, 220}, {0, 24, -1, 6, 200, 200},
               {10, 24, 1000, 100, 1210, 1210}, {0, 26, -1, 100, -1, -1}};
  for (auto& k : cases) {
    Ctx c({});
    ld_setMojiGrpSize(static_cast<uint16_t>(k.pct), c);
    std::vector<ldInfo> l = {frame(k.frameType, k.x2in), chr(200, k.size), chr(0, k.size), Rec(25)};
    ASSERT_EQ(fw::textFramePass(c, l.data(), 4), 0);
    EXPECT_EQ(l[0].cnt, 2);
    EXPECT_EQ(l[0].x2, k.x2out) << k.pct << " " << k.size;
    EXPECT_EQ(l[0].y2, k.y2out);
    if (k.frameType == 24) {
      EXPECT_EQ(l[1].x1, 0);  // reading order
    }
    for (auto& r : l) ld_ldInfoRelease(&r);
  }
  Ctx c({});
  std::vector<ldInfo> empty = {Rec(24, 0, 0, -1, -1), Rec(25)};
  ASSERT_EQ(fw::textFramePass(c, empty.data(), 2), 0);
  EXPECT_EQ(empty[0].x2, -1);
  // Misplaced records.
  std::vector<std::vector<int16_t>> bad = {{23}, {24, 2, 25}, {24, 24, 25, 25}, {24}};
  // The lists are a character outside a frame, a line inside one, a frame within a frame, and a
  // frame without an end. The error state is cleared each time so that 1301 comes from this call.
  for (auto& types : bad) {
    std::vector<ldInfo> l;
    for (int16_t t : types) l.push_back(Rec(t));
    ld_errInit();
    EXPECT_EQ(fw::textFramePass(c, l.data(), static_cast<int32_t>(l.size())), 1);
    EXPECT_EQ(ld_getLastErr2(), 1301);
  }
}

// A group or a frame takes one number for all its members. The line with stacking value 5 comes
// first in the array but is numbered last, 2. The counter lives in the context, so the second call
// goes on at 3.
TEST(Frames, ZOrderNumbersTopLevelItemsAcrossGroups) {
  Ctx c({});
  std::vector<ldInfo> a = {Rec(2), Rec(0), Rec(2), Rec(1), Rec(24), Rec(23), Rec(25)};
  a[0].zValue = 5;
  fw::zOrderPass(c, a.data(), 7);
  EXPECT_EQ(a[1].zOrder, 0);
  EXPECT_EQ(a[4].zOrder, 1);
  EXPECT_EQ(a[0].zOrder, 2);
  std::vector<ldInfo> b = {Rec(2), Rec(2)};
  fw::zOrderPass(c, b.data(), 2);
  EXPECT_EQ(b[0].zOrder, 3);
  EXPECT_EQ(b[1].zOrder, 4);
}

// Both size limits are lifted so that the number of groups is the one bound left. 32001 groups of
// three records would be 96003; the expected 96001 lacks the two marks of the last.
TEST_F(Reader, GroupsBeyondTheWorkAreaAreDissolved) {
  Begin();
  for (int g = 0; g < 32001; ++g) {
    ld_wGrpStart(w, 0);
    Put(Rec(2, g, 0, g + 1, 1));
    ld_wGrpEnd(w);
  }
  int32_t n = Finish({0, 2}, [](ldContext* c) {
    ld_setGrpOneMax(0xFFFF, c);
    ld_setGrpAllMax(0xFFFF, c);
  });
  EXPECT_EQ(n, 32000 * 3 + 1);  // the last group is dissolved, its line stays
  EXPECT_EQ(r->rdRecs[n - 1].type, 2);
}
