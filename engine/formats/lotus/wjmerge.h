// The ruled-line merge of a written worksheet: all ruled-line records painted into a grid of
// cell edges, then written again as fewer, larger rectangles (lattices, frames, runs of row
// lines and of column lines) that paint exactly the same edges.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/formats/lotus/wjrec.h"

extern "C" {
// Merges the ruled lines of the worksheet at path in place: 0 (also when there is nothing to
// merge or the merge would not save records), or -4 the worksheet cannot be read, -6 a
// damaged record or a line outside the sheet, -8 the new worksheet cannot be created, -9
// writing it failed, -10 it could not be put over the worksheet. On any failure the worksheet
// is left as it was.
int16_t WJ_keicnd(const char* path);
}

namespace sheet {

// One byte per cell edge pair: the low four bits the line along the cell's top, the high
// four bits the line along its left. Cell (0, 0) is (col0, row0) of the sheet.
struct LineGrid {
  int col0 = 0, row0 = 0, w = 0, h = 0;
  std::vector<uint8_t> b;
  uint8_t& at(int c, int r) { return b[size_t(r) * size_t(w) + size_t(c)]; }
  uint8_t at(int c, int r) const { return b[size_t(r) * size_t(w) + size_t(c)]; }
};

// A grid holding every edge the records paint (bounds from the records, plus one cell on
// each far side). False when a record lies outside columns 0-255 or rows 0-8191.
bool PaintLines(const std::vector<wjline_s>& lines, LineGrid* grid);
// The rectangles that paint the grid again, each painting only edges that hold its kind and
// no edge twice. False when some edge cannot be expressed (then nothing is to be rewritten).
bool MergeGrid(LineGrid grid, std::vector<wjline_s>* out);

// The worksheet's bytes with its ruled lines merged, the other records kept in order and the
// lines just before the end record: 0 with *out empty when there is nothing to rewrite, or
// -6 for a damaged record or a line outside the sheet.
int16_t MergeRecords(const std::vector<uint8_t>& in, std::vector<uint8_t>* out);

}  // namespace sheet
