// Polygon regions of our own: even-odd polygons rasterised on the integer grid, combined by
// exclusive-or, and read back as y-x banded rectangles the way GDI region data lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "figwright/figwright.h"

namespace figwright {

struct RgnRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
  bool operator==(const RgnRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

class Region {
 public:
  Region() = default;
  // The cells (x, y) whose corner point lies inside the polygon under the even-odd rule; edges on
  // the left and top count as inside, those on the right and bottom do not (as GDI does).
  static Region FromPolygon(const ZahyoPt* pts, int32_t n);
  Region Xor(const Region& other) const;
  bool Empty() const { return rows_.empty(); }
  // Bands from top to bottom, rectangles of a band from left to right; equal neighbouring
  // bands are joined.
  std::vector<RgnRect> Rects() const;

 private:
  using Spans = std::vector<std::pair<int32_t, int32_t>>;  // [left, right) sorted, disjoint
  void Trim();
  int32_t top_ = 0;
  std::vector<Spans> rows_;  // one per scan line from top_
};

}  // namespace figwright
