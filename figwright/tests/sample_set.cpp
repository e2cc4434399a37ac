// Two groups: a polyline, a filled rectangle with fill entries and a nested group in the first;
// a text frame with two characters and its own decoration, and a line, in the second.
// Index keys 5, 2, 5, 1. tests/ld_peer.py describes the same set from the file layout.
#include "sample_set.h"

#include <cstring>

#include "figwright/figwright.h"

namespace fwt {

static int16_t poly(ldContext* c, int16_t type, int32_t z, std::initializer_list<ZahyoPt> pts) {
  ldInfo r{};
  r.cnt = static_cast<int16_t>(pts.size());
  ld_ldInfoCreate(&r, static_cast<uint16_t>(type), r.cnt);
  int i = 0;
  for (auto p : pts) r.xArray[i] = p.x, r.yArray[i] = p.y, ++i;
  r.zValue = z;
  r.lineWidth = 10;
  r.lineR = 1, r.lineG = 2, r.lineB = 3;
  r.carryWord = 0x1234;
  int16_t rc = ld_wZukei(c, &r);
  ld_ldInfoRelease(&r);
  return rc;
}

bool WriteSampleSet(const std::string& path) {
  ldContext* c = ld_open(path.c_str(), 0, 1);
  if (!c) return false;
  bool ok = ld_wStart(0, c) == 0;
  ok = ok && poly(c, 13, 1, {{0, 0}, {100, 0}, {100, 100}}) == 0;
  {
    ldInfo r{};
    r.type = 3;
    r.x1 = 10, r.y1 = 10, r.x2 = 200, r.y2 = 100;
    r.zValue = 2;
    r.fillPat = 101;
    r.fillR = 255;
    r.linePat = 1;
    ld_grInfoCreate(&r, 3, 3);
    std::memcpy(r.fillInfo->head, "HDR-carry!", 10);
    for (int i = 0; i < 24; ++i) r.fillInfo->grEntries[i] = static_cast<uint8_t>(i + 1);
    ok = ok && ld_wZukei(c, &r) == 0;
    ld_ldInfoRelease(&r);
  }
  ok = ok && ld_wGrpStart(c, 1) == 0;
  ok = ok && poly(c, 13, 3, {{300, 300}, {400, 300}, {400, 400}, {300, 400}, {300, 350}}) == 0;
  ok = ok && ld_wGrpEnd(c) == 0;
  ok = ok && ld_wEnd(c) == 0;

  ok = ok && ld_wStart(0, c) == 0;
  ld_wHorPos(c, 3);
  ld_wPerPos(c, 4);
  ok = ok && ld_wCharStart(1000, 2000, 7, c) == 0;
  uint8_t kz[34] = {};
  kz[0] = 100, kz[2] = 100, kz[4] = 100;
  for (int i = 6; i < 34; ++i) kz[i] = static_cast<uint8_t>(0xA0 + i);
  ld_wCharKazari(kz, c);
  ldCharInfo ch{0x2422, 0, 5, 6, 1000, 2000};
  ok = ok && ld_wChar(&ch, c) == 0;
  ch = {0x0041, 0, 0, 0, 1200, 2000};
  ok = ok && ld_wChar(&ch, c) == 0;
  ok = ok && ld_wCharEnd(c) == 0;
  ok = ok && poly(c, 13, 8, {{1, 1}, {500, 500}}) == 0;
  ok = ok && ld_wEnd(c) == 0;

  const int32_t keys[4][2] = {{5, 50}, {2, 20}, {5, 51}, {1, 10}};
  for (auto& k : keys) ok = ok && ld_wLdIndx(k[0], k[1], c) == 0;
  return ld_close(c) == 0 && ok;
}

}  // namespace fwt
