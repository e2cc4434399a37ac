// The ruled-line merge: hand-made worksheets merged in place, worksheets it must leave alone,
// failing writes, and over random ruled lines the painted grid before and after.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/osfile.h"
#include "common/osfile_fault.h"
#include "engine/formats/lotus/wjmerge.h"
#include "testsupport/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

wjline_s L(int c1, int r1, int c2, int r2, int rowkind, int frame, int colkind) {
  wjline_s l{};
  l.col1 = uint16_t(c1);
  l.row1 = uint16_t(r1);
  l.col2 = uint16_t(c2);
  l.row2 = uint16_t(r2);
  l.rowkind = uint8_t(rowkind);
  l.frame = uint8_t(frame);
  l.colkind = uint8_t(colkind);
  return l;
}

void Add(Bytes* b, uint16_t op, const Bytes& d) {
  b->insert(b->end(), {uint8_t(op), uint8_t(op >> 8), uint8_t(d.size()), uint8_t(d.size() >> 8)});
  b->insert(b->end(), d.begin(), d.end());
}
Bytes LineData(const wjline_s& l) {
  return {uint8_t(l.col1), uint8_t(l.col1 >> 8), uint8_t(l.row1), uint8_t(l.row1 >> 8),
          uint8_t(l.col2), uint8_t(l.col2 >> 8), uint8_t(l.row2), uint8_t(l.row2 >> 8),
          uint8_t(l.col1 != l.col2 || l.row1 != l.row2), uint8_t(l.rowkind << 4 | l.frame),
          l.colkind};
}
// A worksheet: beginning record of the given version byte, a label, the lines, a number,
// the end record.
Bytes Sheet(const std::vector<wjline_s>& lines, uint8_t version = 1) {
  Bytes b;
  Add(&b, WJ_BOF, {version, 6});
  Add(&b, WJ_LABEL, {0xFF, 0, 0, 0, 0, '\'', 'A', 0, 0});
  for (const wjline_s& l : lines) Add(&b, WJ_LINE, LineData(l));
  Add(&b, WJ_INTEGER, {0xFF, 1, 0, 0, 0, 7, 0, 2});
  Add(&b, WJ_EOF, {});
  return b;
}
// The lines of a worksheet, and its other records in order.
std::vector<wjline_s> Lines(const Bytes& b, Bytes* rest) {
  std::vector<wjline_s> out;
  for (size_t at = 0; at + 4 <= b.size();) {
    uint16_t op = uint16_t(b[at] | b[at + 1] << 8), len = uint16_t(b[at + 2] | b[at + 3] << 8);
    const uint8_t* d = &b[at + 4];
    if (op == WJ_LINE) {
      out.push_back(L(d[0] | d[1] << 8, d[2] | d[3] << 8, d[4] | d[5] << 8, d[6] | d[7] << 8,
                      d[9] >> 4, d[9] & 15, d[10] & 15));
      EXPECT_EQ(d[8], out.back().col1 != out.back().col2 || out.back().row1 != out.back().row2);
    } else if (rest) {
      rest->insert(rest->end(), b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 4 + len));
    }
    at += 4 + len;
  }
  return out;
}

// Every painted edge in sheet coordinates: (col, row, left) -> kind.
std::map<std::tuple<int, int, int>, int> Edges(const std::vector<wjline_s>& lines) {
  sheet::LineGrid g;
  EXPECT_TRUE(sheet::PaintLines(lines, &g));
  std::map<std::tuple<int, int, int>, int> e;
  for (int r = 0; r < g.h; ++r)
    for (int c = 0; c < g.w; ++c) {
      uint8_t v = g.at(c, r);
      if (v & 15) e[{c + g.col0, r + g.row0, 0}] = v & 15;
      if (v >> 4) e[{c + g.col0, r + g.row0, 1}] = v >> 4;
    }
  return e;
}

std::string Str(const std::vector<wjline_s>& v) {
  std::string s;
  for (const wjline_s& l : v)
    s += std::to_string(l.col1) + "," + std::to_string(l.row1) + "-" + std::to_string(l.col2) +
         "," + std::to_string(l.row2) + " " + std::to_string(l.rowkind) + "/" +
         std::to_string(l.frame) + "/" + std::to_string(l.colkind) + "; ";
  return s;
}

// Single-cell records as the converter writes them: a top line at (c, r) is a row line of
// the cell above, a left line a column line of the cell.
void Top(std::vector<wjline_s>* v, int c, int r, int k) { v->push_back(L(c, r - 1, c, r - 1, k, 0, 0)); }
void Left(std::vector<wjline_s>* v, int c, int r, int k) { v->push_back(L(c, r, c, r, 0, 0, k)); }

bool Exists(const std::string& p) {
  osfile::Handle h = osfile::Open(p.c_str(), osfile::kOpenExisting, osfile::kGenericRead);
  if (h) osfile::Close(h);
  return h != nullptr;
}

class WjMerge : public ::testing::Test {
 protected:
  std::string Write(const Bytes& b) {
    std::string p = dir_.file("m.wk3");
    EXPECT_TRUE(testsupport::WriteFileBytes(p, b));
    return p;
  }
  testsupport::TempDir dir_;
};

TEST_F(WjMerge, MergesIntoTheExpectedRectangles) {
  struct Case {
    const char* what;
    std::vector<wjline_s> in;
    std::string want;  // "" leaves the worksheet as it was
  };
  std::vector<wjline_s> lattice, rows, box, mixedBox;
  for (int r = 5; r <= 7; ++r)
    for (int c = 2; c <= 4; ++c) Top(&lattice, c, r, 1), Left(&lattice, c, r, 1);
  for (int r = 5; r <= 7; ++r) Left(&lattice, 5, r, 1);
  for (int c = 2; c <= 4; ++c) Top(&lattice, c, 8, 1);
  rows = {L(1, 4, 3, 4, 1, 0, 0), L(1, 5, 3, 5, 1, 0, 0)};
  for (int c = 3; c <= 5; ++c) Top(&box, c, 2, 2), Top(&box, c, 5, 2);
  for (int r = 2; r <= 4; ++r) Left(&box, 3, r, 2), Left(&box, 6, r, 2);
  for (int c = 3; c <= 4; ++c) Top(&mixedBox, c, 2, 1), Top(&mixedBox, c, 4, 1);
  for (int r = 2; r <= 3; ++r) Left(&mixedBox, 3, r, 2), Left(&mixedBox, 5, r, 2);
  const Case cases[] = {
      {"3 x 3 cells with lines, closed right and below", lattice, "2,5-4,7 1/1/1; "},
      {"row lines in two rows", rows, "1,4-3,5 1/0/0; "},
      {"a frame of one kind", box, "3,2-5,4 0/2/0; "},
      // Sides of another kind than top and bottom: no frame may repaint them.
      {"a frame with other sides", mixedBox,
       "3,1-4,1 1/0/0; 3,2-3,3 0/0/2; 5,2-5,3 0/0/2; 3,3-4,3 1/0/0; "},
      {"nothing saved", {L(1, 1, 3, 1, 1, 0, 0), L(6, 6, 6, 9, 0, 0, 2)}, ""},
      {"no lines", {}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Bytes before = Sheet(k.in);
    std::string p = Write(before);
    ASSERT_EQ(WJ_keicnd(p.c_str()), 0);
    Bytes after = testsupport::ReadFileBytes(p);
    if (k.want.empty()) {
      EXPECT_EQ(after, before);
      continue;
    }
    Bytes restBefore, restAfter;
    Lines(before, &restBefore);
    std::vector<wjline_s> got = Lines(after, &restAfter);
    EXPECT_EQ(Str(got), k.want);
    EXPECT_EQ(restAfter, restBefore);  // other records kept, in order
    EXPECT_EQ(Edges(got), Edges(k.in));
    // The lines stand before the end record.
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(Bytes(after.end() - 4, after.end()), Bytes({1, 0, 0, 0}));
    EXPECT_FALSE(Exists(p + ".XF3"));
  }
}

TEST_F(WjMerge, LeavesAloneWhatItCannotRewrite) {
  std::vector<wjline_s> many;
  for (int c = 0; c < 4; ++c) Top(&many, c, 3, 1);
  struct Case {
    const char* what;
    Bytes sheet;
    int16_t rc;
  };
  Bytes cut = Sheet(many);
  cut.resize(cut.size() - 9);  // a record running past the end
  std::vector<wjline_s> far = many;
  far.push_back(L(256, 1, 256, 1, 1, 0, 0));
  std::vector<wjline_s> eraser = many;
  eraser.push_back(L(4, 2, 4, 2, 15, 0, 0));
  // Top lines on the sheet's first row that only a frame painted, its side repainted.
  std::vector<wjline_s> firstRow = {L(0, 0, 1, 0, 0, 1, 0), L(0, 0, 0, 0, 0, 0, 2)};
  // A frame on the last column paints a left line past it, which only a frame can; its
  // other side repainted, no frame is left to take.
  std::vector<wjline_s> lastCol = many;
  lastCol.push_back(L(250, 1, 255, 1, 0, 1, 0));
  lastCol.push_back(L(250, 1, 250, 1, 0, 0, 2));
  const Case cases[] = {
      {"version 1 worksheet", Sheet(many, 0), 0},
      {"frame on the last column", Sheet(lastCol), 0},
      {"a kind 15 record", Sheet(eraser), 0},
      {"damaged record", cut, -6},
      {"line past column 255", Sheet(far), -6},
      {"top line on row 0 from a frame", Sheet(firstRow), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string p = Write(k.sheet);
    EXPECT_EQ(WJ_keicnd(p.c_str()), k.rc);
    EXPECT_EQ(testsupport::ReadFileBytes(p), k.sheet);
  }
  EXPECT_EQ(WJ_keicnd(dir_.file("none.wk3").c_str()), -4);
}

TEST_F(WjMerge, FailedWriteKeepsTheWorksheet) {
  std::vector<wjline_s> many;
  for (int c = 0; c < 4; ++c) Top(&many, c, 3, 1);
  struct Case {
    uint32_t op;
    int16_t rc;
  };
  for (const Case& k : {Case{osfile::kOpWrite, -9}, Case{osfile::kOpFlush, -9},
                        Case{osfile::kOpClose, -9}, Case{osfile::kOpRename, -10}}) {
    SCOPED_TRACE(k.op);
    Bytes before = Sheet(many);
    std::string p = Write(before);
    {
      osfile::fault::Scope fail(k.op, 1);
      EXPECT_EQ(WJ_keicnd(p.c_str()), k.rc);
    }
    EXPECT_EQ(testsupport::ReadFileBytes(p), before);
    EXPECT_FALSE(Exists(p + ".XF3"));
  }
}

TEST(WjMergeGrid, RandomLinesPaintTheSameGrid) {
  std::mt19937 rng(20261217);
  int merged = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<wjline_s> in;
    int n = 1 + int(rng() % 40);
    for (int i = 0; i < n; ++i) {
      int c = int(rng() % 12), r = int(rng() % 12);
      int c2 = c + int(rng() % 4), r2 = r + int(rng() % 4);
      int kind = 1 + int(rng() % 3);
      switch (rng() % 5) {
        case 0: in.push_back(L(c, r, c2, r2, kind, 0, 0)); break;
        case 1: in.push_back(L(c, r, c2, r2, 0, 0, kind)); break;
        case 2: in.push_back(L(c, r, c2, r2, 0, kind, 0)); break;
        case 3: in.push_back(L(c, r, c2, r2, kind, kind, kind)); break;
        default: in.push_back(L(c, r, c, r, kind, 1 + int(rng() % 3), 1 + int(rng() % 3)));
      }
    }
    sheet::LineGrid g;
    ASSERT_TRUE(sheet::PaintLines(in, &g));
    std::vector<wjline_s> out;
    if (!sheet::MergeGrid(g, &out)) continue;
    ++merged;
    ASSERT_EQ(Edges(out), Edges(in)) << "round " << round << ": " << Str(in);
    // Each edge is painted by one record only.
    size_t painted = 0;
    for (const wjline_s& l : out) painted += Edges({l}).size();
    EXPECT_EQ(painted, Edges(out).size()) << "round " << round;
  }
  EXPECT_GT(merged, 200);  // most sheets have a form to merge into
}

}  // namespace
