// Helpers shared by figwright's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "figwright/figwright.h"
#include "figwright/internal.h"
#include "figwright/ldfs.h"

namespace fwt {

// Serves the file set from memory for the length of a test.
struct MemFs : ::testing::Test {
  figwright::MemoryFileSystem fs;
  void SetUp() override {
    figwright::SetFileSystem(&fs);
    ld_errInit();
  }
  void TearDown() override { figwright::SetFileSystem(nullptr); }
  std::vector<uint8_t>& file(const std::string& p) { return fs.files[p]; }
};

inline ldInfo Rec(int16_t type, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0, int32_t x3 = 0,
                  int32_t y3 = 0, int32_t x4 = 0, int32_t y4 = 0) {
  ldInfo r{};
  r.type = type;
  r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2, r.x3 = x3, r.y3 = y3, r.x4 = x4, r.y4 = y4;
  return r;
}

// A record with point arrays; the caller releases it.
inline ldInfo PolyRec(int16_t type, const std::vector<ZahyoPt>& pts) {
  ldInfo r{};
  r.cnt = static_cast<int16_t>(pts.size());
  ld_ldInfoCreate(&r, static_cast<uint16_t>(type), r.cnt);
  for (size_t i = 0; i < pts.size(); ++i) r.xArray[i] = pts[i].x, r.yArray[i] = pts[i].y;
  return r;
}

inline std::vector<ZahyoPt> Points(const ldInfo& r) {
  std::vector<ZahyoPt> v;
  if (!ld_IsAllocTpxy(r.type)) return {{r.x1, r.y1}, {r.x2, r.y2}};
  for (int i = 0; i < r.cnt && r.xArray; ++i) v.push_back({r.xArray[i], r.yArray[i]});
  return v;
}

inline std::string Str(const std::vector<ZahyoPt>& v) {
  std::string s;
  for (auto& p : v) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

// A context for conversions only (never opened on files), with a list of drawable types.
struct Ctx {
  ldContext* c;
  explicit Ctx(std::vector<uint16_t> types) {
    c = static_cast<ldContext*>(memAlloc(1, sizeof(ldContext)));
    c->ajHorPos = c->ajPerPos = -1;
    ld_setSupZukeiPat(static_cast<int16_t>(types.size()), types.data(), c);
  }
  ~Ctx() {
    if (c->supZukeiList) memFree(c->supZukeiList);
    memFree(c);
  }
  operator ldContext*() const { return c; }
};

// Records of a block as (type, points) text, for comparing whole results.
inline std::string Describe(const ldInfo* b, int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += std::to_string(b[i].type) + ":" + Str(Points(b[i])) + " ";
  return s;
}

}  // namespace fwt
