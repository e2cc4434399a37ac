// Our polygon regions against GDI's: the same polygons through CreatePolyPolygonRgn (alternate
// fill), CombineRgn with RGN_XOR and GetRegionData must give the same banded rectangles.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "figwright/region.h"

namespace {

// Checks that figwright::Region yields the same rectangles as GDI for the same polygons. One shape
// list feeds both tests: the first compares polygons one by one, the second combines them three at
// a time with exclusive or. The GDI side is read back into RgnRect values, so the vectors are
// compared element by element and the order of the rectangles counts as well as the area.
std::vector<figwright::RgnRect> gdiRects(HRGN rgn) {
  // With a null buffer the call only returns the byte size needed; the second call fills the
  // buffer.
  DWORD size = GetRegionData(rgn, 0, nullptr);
  std::vector<char> buf(size);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  GetRegionData(rgn, size, data);
  std::vector<figwright::RgnRect> out;
  auto* r = reinterpret_cast<RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) out.push_back({r[i].left, r[i].top, r[i].right, r[i].bottom});
  return out;
}

HRGN gdiPoly(const std::vector<ZahyoPt>& p) {
  std::vector<POINT> pts;
  for (auto& q : p) pts.push_back({q.x, q.y});
  INT n = static_cast<INT>(pts.size());
  return CreatePolyPolygonRgn(pts.data(), &n, 1, ALTERNATE);
}

// A small deterministic generator, so that both sides see the same polygons.
struct Lcg {
  uint32_t s;
  int next(int m) {
    // Unsigned arithmetic wraps, so overflow is well defined here. The low eight bits are dropped
    // before the remainder, which lies in 0 to m - 1.
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 8) % static_cast<uint32_t>(m));
  }
};

std::vector<std::vector<ZahyoPt>> polygons() {
  std::vector<std::vector<ZahyoPt>> v = {
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
      {{5, 0}, {20, 17}, {0, 9}},
      {{0, 0}, {40, 0}, {0, 40}, {40, 40}},             // a bow tie: crossing edges
      {{10, 0}, {13, 30}, {0, 11}, {20, 11}, {7, 30}},  // a star: even-odd leaves the middle out
      {{0, 0}, {100, 3}, {97, 100}, {2, 97}},
  };
  // Ellipse-like outlines as the merge makes them.
  for (int k = 0; k < 3; ++k) {
    std::vector<ZahyoPt> e;
    for (int a = 0; a < 360; a += 10)
      e.push_back({static_cast<int32_t>(300 + (120 + 40 * k) * std::cos(a * 0.01745329)),
                   static_cast<int32_t>(200 + (70 + 25 * k) * std::sin(a * 0.01745329))});
    v.push_back(e);
  }
  Lcg g{7};
  for (int k = 0; k < 40; ++k) {
    std::vector<ZahyoPt> p;
    int n = 3 + g.next(9);
    // Braced initialisers run left to right, so x is drawn before y and the sequence stays fixed.
    for (int i = 0; i < n; ++i) p.push_back({g.next(120), g.next(90)});
    v.push_back(p);
  }
  return v;
}

}  // namespace

TEST(GdiRegion, PolygonsGiveTheSameRectangles) {
  int i = 0;
  for (auto& p : polygons()) {
    HRGN h = gdiPoly(p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gdiRects(h), figwright::Region::FromPolygon(p.data(), static_cast<int32_t>(p.size())).Rects())
        << "polygon " << i;
    DeleteObject(h);
    ++i;
  }
}

TEST(GdiRegion, ExclusiveOrGivesTheSameRectangles) {
  auto ps = polygons();
  // The list holds 5 + 3 + 40 = 48 polygons, which makes 16 separate triples with none left over.
  for (size_t i = 0; i + 2 < ps.size(); i += 3) {
    HRGN a = gdiPoly(ps[i]), b = gdiPoly(ps[i + 1]), c = gdiPoly(ps[i + 2]);
    // CombineRgn needs an existing destination region; it replaces these starting rectangles.
    HRGN ab = CreateRectRgn(10, 10, 30, 30), abc = CreateRectRgn(10, 10, 30, 30);
    CombineRgn(ab, a, b, RGN_XOR);
    CombineRgn(abc, ab, c, RGN_XOR);
    auto mine = figwright::Region::FromPolygon(ps[i].data(), static_cast<int32_t>(ps[i].size()))
                    .Xor(figwright::Region::FromPolygon(ps[i + 1].data(), static_cast<int32_t>(ps[i + 1].size())))
                    .Xor(figwright::Region::FromPolygon(ps[i + 2].data(), static_cast<int32_t>(ps[i + 2].size())));
    EXPECT_EQ(gdiRects(abc), mine.Rects()) << "polygons " << i;
    // The combined regions don't own their sources, so each of the five handles is deleted.
    for (HRGN h : {a, b, c, ab, abc}) DeleteObject(h);
  }
}
