/*
 * Turns polygons into rows of half-open spans, one row per scan line, and combines or lists them.
 * FromPolygon and Xor build rows from a top line down and finish with Trim, which Empty depends on
 * because it only asks whether there are rows. Rects then reads the rows back as rectangles. Spans
 * in a row stay sorted and never touch, so equal areas have equal rows and can be compared
 * directly.
 */
#include "figwright/region.h"

#include <algorithm>

namespace figwright {
namespace {

// Largest height a region may take; the merge scales its figures far below this.
constexpr int64_t kMaxRows = 1 << 16;

// Division truncates toward zero, which already rounds negatives up: -7 / 2 gives -3. Only
// positive quotients need the extra step: 7 / 2 goes from 3 to 4.
int64_t ceilDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

}  // namespace

Region Region::FromPolygon(const ZahyoPt* pts, int32_t n) {
  Region r;
  if (n < 3) return r;
  int64_t ymin = pts[0].y, ymax = pts[0].y;
  for (int32_t i = 1; i < n; ++i) ymin = std::min<int64_t>(ymin, pts[i].y), ymax = std::max<int64_t>(ymax, pts[i].y);
  if (ymax - ymin > kMaxRows) ymax = ymin + kMaxRows;
  r.top_ = static_cast<int32_t>(ymin);
  r.rows_.resize(static_cast<size_t>(ymax - ymin));
  std::vector<int64_t> xs;
  for (int64_t y = ymin; y < ymax; ++y) {
    xs.clear();
    for (int32_t i = 0; i < n; ++i) {
      const ZahyoPt& a = pts[i];
      const ZahyoPt& b = pts[(i + 1) % n];
      if (a.y == b.y) continue;
      const ZahyoPt& lo = a.y < b.y ? a : b;
      const ZahyoPt& hi = a.y < b.y ? b : a;
      // The lower end is left out, so a vertex shared by two edges counts once when the outline
      // passes through it, and each row gets an even number of crossings to pair up.
      if (y < lo.y || y >= hi.y) continue;
      // The first cell at or right of the crossing.
      int64_t num = (y - lo.y) * (static_cast<int64_t>(hi.x) - lo.x);
      // For an edge from (0, 0) to (3, 2), row 1 crosses at 1.5: num = 3, den = 2, so x = 2.
      int64_t den = static_cast<int64_t>(hi.y) - lo.y;
      xs.push_back(lo.x + ceilDiv(num, den));
    }
    std::sort(xs.begin(), xs.end());
    Spans& row = r.rows_[static_cast<size_t>(y - ymin)];
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      int32_t l = static_cast<int32_t>(std::clamp<int64_t>(xs[k], INT32_MIN, INT32_MAX));
      int32_t rr = static_cast<int32_t>(std::clamp<int64_t>(xs[k + 1], INT32_MIN, INT32_MAX));
      if (l >= rr) continue;
      if (!row.empty() && row.back().second >= l)
        row.back().second = std::max(row.back().second, rr);
      else
        row.push_back({l, rr});
    }
  }
  r.Trim();
  return r;
}

void Region::Trim() {
  size_t a = 0, b = rows_.size();
  while (a < b && rows_[a].empty()) ++a;
  while (b > a && rows_[b - 1].empty()) --b;
  // Only outer empty rows go; inner ones stay, as a row's index gives its y.
  if (a == b) {
    rows_.clear();
    top_ = 0;
    return;
  }
  rows_ = std::vector<Spans>(rows_.begin() + static_cast<std::ptrdiff_t>(a), rows_.begin() + static_cast<std::ptrdiff_t>(b));
  top_ += static_cast<int32_t>(a);
}

Region Region::Xor(const Region& o) const {
  if (Empty()) return o;
  if (o.Empty()) return *this;
  Region r;
  int64_t top = std::min(top_, o.top_);
  int64_t bottom = std::max<int64_t>(top_ + static_cast<int64_t>(rows_.size()), o.top_ + static_cast<int64_t>(o.rows_.size()));
  if (bottom - top > kMaxRows) bottom = top + kMaxRows;
  r.top_ = static_cast<int32_t>(top);
  r.rows_.resize(static_cast<size_t>(bottom - top));
  static const Spans kNone;
  std::vector<std::pair<int32_t, int>> edges;
  for (int64_t y = top; y < bottom; ++y) {
    auto rowOf = [&](const Region& g) -> const Spans& {
      int64_t i = y - g.top_;
      return i >= 0 && i < static_cast<int64_t>(g.rows_.size()) ? g.rows_[static_cast<size_t>(i)] : kNone;
    };
    edges.clear();
    // Both ends of a span are plain flips: [0, 5) and [3, 8) give 0, 3, 5, 8 and so [0, 3) and [5,
    // 8). With [0, 5) and [5, 8) the two flips at 5 cancel and leave [0, 8).
    for (const auto& s : rowOf(*this)) edges.push_back({s.first, 1}), edges.push_back({s.second, 1});
    for (const auto& s : rowOf(o)) edges.push_back({s.first, 1}), edges.push_back({s.second, 1});
    std::sort(edges.begin(), edges.end());
    // Each boundary flips membership; a boundary met twice at one x flips nothing.
    Spans& row = r.rows_[static_cast<size_t>(y - top)];
    int parity = 0;
    int32_t start = 0;
    for (size_t k = 0; k < edges.size();) {
      int32_t x = edges[k].first;
      int flips = 0;
      while (k < edges.size() && edges[k].first == x) flips += edges[k].second, ++k;
      if (flips % 2 == 0) continue;
      parity ^= 1;
      if (parity)
        start = x;
      else if (!row.empty() && row.back().second == start)
        row.back().second = x;
      else
        row.push_back({start, x});
    }
  }
  r.Trim();
  return r;
}

std::vector<RgnRect> Region::Rects() const {
  std::vector<RgnRect> out;
  size_t i = 0;
  while (i < rows_.size()) {
    size_t j = i + 1;
    while (j < rows_.size() && rows_[j] == rows_[i]) ++j;
    // Rows 10 and 11 with equal spans give top 10 and bottom 12.
    const int32_t t = top_ + static_cast<int32_t>(i), b = top_ + static_cast<int32_t>(j);
    for (const auto& s : rows_[i]) out.push_back({s.first, t, s.second, b});
    i = j;
  }
  return out;
}

}  // namespace figwright
