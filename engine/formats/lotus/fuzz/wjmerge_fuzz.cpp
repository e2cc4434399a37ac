// The ruled-line merge over arbitrary worksheet bytes: whatever it rewrites paints the same
// edges as the lines it read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/formats/lotus/wjmerge.h"

namespace {

// Runs the ruled-line merge on raw bytes and aborts when the result paints other edges than the
// input or has no fewer lines. Lines decodes both sides with its own walk of the records,
// PaintLines turns each list into a grid, and Within compares the two grids.
std::vector<wjline_s> Lines(const std::vector<uint8_t>& b) {
  std::vector<wjline_s> out;
  for (size_t at = 0; at + 4 <= b.size();) {
    uint16_t op = uint16_t(b[at] | b[at + 1] << 8), len = uint16_t(b[at + 2] | b[at + 3] << 8);
    if (b.size() - at - 4 < len) break;
    if (op == WJ_EOF) break;
    const uint8_t* d = &b[at + 4];
    if (op == WJ_LINE && len >= 11) {
      wjline_s l{};
      l.col1 = uint16_t(d[0] | d[1] << 8);
      l.row1 = uint16_t(d[2] | d[3] << 8);
      l.col2 = uint16_t(d[4] | d[5] << 8);
      l.row2 = uint16_t(d[6] | d[7] << 8);
      l.rowkind = uint8_t(d[9] >> 4);
      l.frame = uint8_t(d[9] & 0x0F);
      l.colkind = uint8_t(d[10] & 0x0F);
      out.push_back(l);
    }
    at += 4 + len;
  }
  return out;
}

// Every edge of one grid is the same in the other.
bool Within(const sheet::LineGrid& a, const sheet::LineGrid& b) {
  for (int r = 0; r < a.h; ++r)
    for (int c = 0; c < a.w; ++c) {
      int x = c + a.col0 - b.col0, y = r + a.row0 - b.row0;
      // The grids may start at different cells, so positions are matched in sheet coordinates; a
      // cell outside b counts as unpainted.
      uint8_t v = x >= 0 && y >= 0 && x < b.w && y < b.h ? b.at(x, y) : 0;
      if (a.at(c, r) != v) return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> in(data, data + size), out;
  // A worksheet that is refused or left as it stands gives an empty output, with nothing to
  // compare.
  if (sheet::MergeRecords(in, &out) != 0 || out.empty()) return 0;
  std::vector<wjline_s> before = Lines(in), after = Lines(out);
  if (after.size() >= before.size()) abort();
  sheet::LineGrid a, b;
  if (!sheet::PaintLines(before, &a) || !sheet::PaintLines(after, &b)) abort();
  if (!Within(a, b) || !Within(b, a)) abort();
  return 0;
}
