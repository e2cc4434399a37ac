/*
 * Converts a fixed table of figures to points and prints one text line for each, so that results
 * can be compared as plain text. Each case is copied into a record, run through
 * fw::zukeiConvByType with a context that accepts types 13 and 14 alone, and written out with its
 * input and the resulting points. The order of the table is the order of the lines, so a case that
 * is added, moved or changed alters the text the tests compare with.
 */
#include "shape_cases.h"

#include <cstdlib>
#include <vector>

#include "figwright/internal.h"

namespace fwt {
namespace {

// p fills x1 to y4 in that order, and coordinates left out are 0. pts is used by the types that
// own point arrays. There cnt must not exceed its size, because DumpShapes reads cnt points from
// it. The regular polygons have a cnt of 7 or 6 and no pts.
struct Case {
  const char* name;
  int16_t type;
  int32_t p[8];
  std::vector<ZahyoPt> pts;
  int16_t cnt;
  int16_t angle;
};

std::vector<Case> cases() {
  std::vector<ZahyoPt> wave;
  // A rising zigzag: the even points lie on y = 50 * i and the odd ones 600 further, so point 3 is
  // (1200, 750).
  for (int i = 0; i < 9; ++i) wave.push_back({i * 400, (i % 2) * 600 + i * 50});
  return {
      {"rect", 3, {100, 200, 2100, 1400}, {}, 0, 0},
      {"rect30", 3, {100, 200, 2100, 1400}, {}, 0, 30},
      {"ellipseC", 4, {1000, 1000, 900, 500}, {}, 0, 0},
      {"ellipse", 5, {0, 0, 3000, 1800}, {}, 0, 0},
      {"ellipse-15", 5, {0, 0, 3000, 1800}, {}, 0, -15},
      {"halfH", 6, {0, 1000, 2000, 1000 - 700}, {}, 0, 0},
      {"halfV", 7, {500, 0, 1700, 2400}, {}, 0, 0},
      {"quarter", 8, {0, 0, 1500, 1100}, {}, 0, 0},
      {"capsuleH", 9, {1000, 0, 2200, 700}, {}, 0, 0},
      {"capsuleV", 10, {1000, 0, 1800, 2600}, {}, 0, 0},
      {"arc3", 11, {0, 0, 2000, 0, 1000, -700}, {}, 0, 0},
      {"arc3big", 11, {0, 0, 2000, 0, 1800, 900}, {}, 0, 0},
      {"ellipseArc", 12, {1000, 1000, 2500, 200, 1000, 200, 2500, 1000}, {}, 0, 0},
      {"polyline", 13, {}, {{0, 0}, {500, 300}, {900, -200}, {1600, 100}}, 4, 0},
      {"polygon", 14, {}, {{0, 0}, {1500, 0}, {900, 1200}, {0, 0}}, 4, 0},
      {"spline", 15, {}, wave, 9, 0},
      {"sploop", 16, {}, {{0, 0}, {2000, 0}, {2000, 1500}, {0, 1500}, {0, 0}}, 5, 0},
      {"diamond", 17, {1000, 0, 200, 800}, {}, 0, 0},
      {"parallel", 18, {0, 0, 1500, 0, 2100, 1100}, {}, 0, 0},
      {"trapezoid", 19, {0, 1200, 2400, 1200, 1800, 0}, {}, 0, 0},
      {"fan", 20, {1000, 1000, 2200, 1000, 1000, 2200}, {}, 0, 0},
      {"fanWrap", 20, {1000, 1000, 300, 400, 1700, 300}, {}, 0, 0},
      {"regpoly7", 21, {1000, 1000, 1000, -200}, {}, 7, 0},
      {"regpolyEdge6", 22, {1000, 1000, 1000, 100}, {}, 6, 0},
      {"spline2", 27, {}, wave, 9, 0},
      {"sploop2", 28, {}, {{0, 0}, {2000, 0}, {2600, 1500}, {0, 1500}, {0, 0}}, 5, 0},
  };
}

void put(std::string& s, const std::vector<ZahyoPt>& v) {
  for (size_t i = 0; i < v.size(); ++i) s += (i ? " " : "") + std::to_string(v[i].x) + "," + std::to_string(v[i].y);
}

}  // namespace

std::string DumpShapes() {
  ldContext* c = static_cast<ldContext*>(memAlloc(1, sizeof(ldContext)));
  uint16_t types[] = {13, 14};
  // With just these two types on offer, the other figures have to be turned into points.
  ld_setSupZukeiPat(2, types, c);
  std::string s;
  for (const Case& k : cases()) {
    ldInfo r{};
    r.type = k.type;
    int32_t* f[8] = {&r.x1, &r.y1, &r.x2, &r.y2, &r.x3, &r.y3, &r.x4, &r.y4};
    for (int i = 0; i < 8; ++i) *f[i] = k.p[i];
    r.cnt = k.cnt;
    r.angle = k.angle;
    if (!k.pts.empty()) {
      // The arrays exist only after this call, and it needs the same count as the copy loop below.
      ld_ldInfoCreate(&r, static_cast<uint16_t>(k.type), k.cnt);
      for (int i = 0; i < k.cnt; ++i) r.xArray[i] = k.pts[static_cast<size_t>(i)].x, r.yArray[i] = k.pts[static_cast<size_t>(i)].y;
    }
    int32_t n = 0;
    ldInfo* b = fw::zukeiConvByType(c, &r, &n, 0);
    s += std::string(k.name) + "|" + std::to_string(k.type) + "|";
    for (int i = 0; i < 8; ++i) s += (i ? " " : "") + std::to_string(k.p[i]);
    s += "|" + std::to_string(k.cnt) + "|";
    put(s, k.pts);
    s += "|" + std::to_string(k.angle) + "|";
    std::vector<ZahyoPt> out;
    // The conversion may return several records or none. Their points are joined into one list in
    // block order, so the text does not show where one record ends.
    for (int32_t i = 0; b && i < n; ++i)
      for (int j = 0; j < b[i].cnt && b[i].xArray; ++j) out.push_back({b[i].xArray[j], b[i].yArray[j]});
    put(s, out);
    s += "\n";
    // The block from the conversion and the input record have separate owners, so both are
    // released before the next case.
    fw::ldInfoBlockFree(b, true);
    ld_ldInfoRelease(&r);
  }
  memFree(c->supZukeiList);
  memFree(c);
  return s;
}

}  // namespace fwt
