// figwright_shapes: prints the converted shapes (for the numerical model and the plot);
// figwright_shapes merge: a composite of overlapping filled figures, read back through the
// reader, as lines "member x,y ..." (each member's outline), "outline x,y ..." and "scale s".
#include <cstdio>
#include <string>

#include "figwright/internal.h"
#include "figwright/ldfs.h"
#include "shape_cases.h"

namespace {

void printPts(const char* what, const ldInfo& r) {
  std::printf("%s", what);
  for (int i = 0; i < r.cnt; ++i) std::printf(" %d,%d", r.xArray[i], r.yArray[i]);
  std::printf("\n");
}

int merge() {
  figwright::MemoryFileSystem fs;
  figwright::SetFileSystem(&fs);
  ldInfo members[3] = {};
  members[0].type = 5;  // ellipse in a box
  members[0].x2 = 40000, members[0].y2 = 30000;
  members[1].type = 3;  // rectangle across it
  members[1].x1 = 20000, members[1].y1 = 10000, members[1].x2 = 60000, members[1].y2 = 40000;
  members[2].type = 20;  // a fan inside both
  members[2].x1 = 30000, members[2].y1 = 20000, members[2].x2 = 45000, members[2].y2 = 20000;
  members[2].x3 = 30000, members[2].y3 = 35000;
  ldContext* w = ld_open("AB1.TMP", 0, 1);
  ld_wStart(0, w);
  ld_wJfGrpStart(w, 3);
  for (auto& m : members) {
    m.fillPat = 1;
    m.fillB = 200;
    ld_wZukei(w, &m);
  }
  ld_wJfGrpEnd(w);
  ld_wEnd(w);
  ld_close(w);
  ldContext* r = ld_open("AB1.TMP", 0, 0);
  const uint16_t types[] = {0, 13};
  ld_setSupZukeiPat(2, types, r);
  for (auto& m : members) {
    ldInfo* b = eZukeiConvPoly2(r, &m);
    if (b) printPts("member", b[0]);
    fw::ldInfoBlockFree(b, true);
  }
  ldInfo rec{};
  int32_t n = ld_rFirst(r, &rec, 0);
  for (int32_t i = 0; i < n; ++i)
    if (r->rdRecs[i].type == 13) printPts("outline", r->rdRecs[i]);
  ld_rFlash(&rec);
  // The merge's scale: half the width and height of the members' box, per 500.
  std::printf("scale %d\n", ((60000 + 40000) / 2) / 500);
  ld_close(r);
  figwright::SetFileSystem(nullptr);
  return n > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "merge") return merge();
  std::fputs(fwt::DumpShapes().c_str(), stdout);
  return 0;
}
