// The ruled-line merge of a written worksheet.
#include "engine/formats/lotus/wjmerge.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "common/osfile.h"

namespace sheet {
namespace {

constexpr int kMaxCol = 255, kMaxRow = 8191;

bool IsLine(uint8_t k) { return k != 0 && k != 15; }

// Every edge a record paints, in the order the worksheet reader lets them win: row lines,
// column lines, then the frame. fn(col, row, left, kind) in the record's own coordinates.
template <typename Fn>
void Edges(const wjline_s& l, Fn fn) {
  const int a = l.col1, b = l.col2, p = l.row1, q = l.row2;  // copies: the record is packed
  const int c1 = std::min(a, b), c2 = std::max(a, b), r1 = std::min(p, q), r2 = std::max(p, q);
  if (IsLine(l.rowkind))
    for (int r = r1 + 1; r <= r2 + 1; ++r)
      for (int c = c1; c <= c2; ++c) fn(c, r, false, l.rowkind);
  if (IsLine(l.colkind))
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) fn(c, r, true, l.colkind);
  if (IsLine(l.frame)) {
    for (int c = c1; c <= c2; ++c) {
      fn(c, r1, false, l.frame);
      fn(c, r2 + 1, false, l.frame);
    }
    for (int r = r1; r <= r2; ++r) {
      fn(c1, r, true, l.frame);
      fn(c2 + 1, r, true, l.frame);
    }
  }
}

uint8_t Top(const LineGrid& g, int c, int r) { return g.at(c, r) & 0x0F; }
uint8_t Left(const LineGrid& g, int c, int r) { return uint8_t(g.at(c, r) >> 4); }

wjline_s Rect(int c1, int r1, int c2, int r2, uint8_t rowkind, uint8_t frame, uint8_t colkind) {
  wjline_s l{};
  l.col1 = uint16_t(c1);
  l.row1 = uint16_t(r1);
  l.col2 = uint16_t(c2);
  l.row2 = uint16_t(r2);
  l.rowkind = rowkind;
  l.frame = frame;
  l.colkind = colkind;
  return l;
}

// Takes a rectangle (grid coordinates, rows may start at -1) when every edge it paints holds
// its kind: those edges are cleared and the record, in sheet coordinates, is added.
bool Take(LineGrid* g, wjline_s l, int row1, std::vector<wjline_s>* out) {
  // Edges beyond the sheet's last column or row (a frame's far side) have no record of their own.
  const int row2 = int(int16_t(l.row2)) + g->row0;
  if (row1 + g->row0 < 0 || int(l.col2) + g->col0 > kMaxCol || row2 > kMaxRow) return false;
  bool exact = true;
  wjline_s at = l;
  at.row1 = uint16_t(row1 + 1);  // shifted by one so that row -1 fits the unsigned field
  at.row2 = uint16_t(l.row2 + 1);
  Edges(at, [&](int c, int r, bool left, uint8_t k) {
    --r;
    if (c < 0 || c >= g->w || r < 0 || r >= g->h) {
      exact = false;
      return;
    }
    uint8_t have = left ? Left(*g, c, r) : Top(*g, c, r);
    if (have != k) exact = false;
  });
  if (!exact) return false;
  Edges(at, [&](int c, int r, bool left, uint8_t) {
    --r;
    g->at(c, r) &= left ? 0x0F : 0xF0;
  });
  wjline_s s = l;
  s.col1 = uint16_t(l.col1 + g->col0);
  s.col2 = uint16_t(l.col2 + g->col0);
  s.row1 = uint16_t(row1 + g->row0);
  s.row2 = uint16_t(l.row2 + g->row0);
  out->push_back(s);
  return true;
}

// First cell of row r with both lines, or -1.
int FirstBoth(const LineGrid& g, int r) {
  for (int c = 0; c < g.w; ++c)
    if (Top(g, c, r) && Left(g, c, r)) return c;
  return -1;
}

bool Lattice(LineGrid* g, int r, std::vector<wjline_s>* out) {
  const LineGrid& G = *g;
  int c = FirstBoth(G, r);
  if (c < 0) return false;
  uint8_t b = G.at(c, r), top = b & 0x0F, left = b >> 4;
  int n = 1;
  while (c + n < G.w && G.at(c + n, r) == b) ++n;
  if (n < 2 || c + n >= G.w || Left(G, c + n, r) != left) return false;
  int m = 0;
  for (int y = r; y < G.h; ++y) {
    bool same = Left(G, c, y) == left && Left(G, c + n, y) == left;
    for (int x = c; same && x < c + n; ++x) same = G.at(x, y) == b;
    if (!same) break;
    ++m;
  }
  int after = r + m;
  if (after >= G.h || Top(G, c, after) != top) return false;
  int run = 0;
  while (c + run < G.w && Top(G, c + run, after) == top) ++run;
  if (run < n) --m;
  if (m < 1) return false;
  return Take(g, Rect(c, r, c + n - 1, r + m - 1, top, top, top), r, out);
}

bool Frame(LineGrid* g, int r, std::vector<wjline_s>* out) {
  const LineGrid& G = *g;
  int c = FirstBoth(G, r);
  if (c < 0) return false;
  uint8_t top = Top(G, c, r), left = Left(G, c, r);
  int n = 1;
  while (c + n < G.w && Top(G, c + n, r) == top) ++n;
  if (n < 2 || c + n >= G.w || Left(G, c + n, r) != left) return false;
  int m = 0;
  for (int y = r; y < G.h && Left(G, c, y) == left && Left(G, c + n, y) == left; ++y) ++m;
  int after = r + m;
  if (m < 1 || after >= G.h) return false;
  for (int x = c; x < c + n; ++x)
    if (Top(G, x, after) != top) return false;
  return Take(g, Rect(c, r, c + n - 1, r + m - 1, 0, left, 0), r, out);
}

bool RowLines(LineGrid* g, int r, std::vector<wjline_s>* out) {
  const LineGrid& G = *g;
  int c = 0;
  while (c < G.w && !Top(G, c, r)) ++c;
  if (c == G.w) return false;
  uint8_t top = Top(G, c, r);
  int n = 1;
  while (c + n < G.w && Top(G, c + n, r) == top) ++n;
  int m = 1;
  for (int y = r + 1; y < G.h; ++y, ++m) {
    bool same = true;
    for (int x = c; same && x < c + n; ++x) same = Top(G, x, y) == top;
    if (!same) break;
  }
  // The lines lie under the rows of the record: it starts one row above.
  return Take(g, Rect(c, r - 1, c + n - 1, r + m - 2, top, 0, 0), r - 1, out);
}

bool ColLines(LineGrid* g, int r, std::vector<wjline_s>* out) {
  const LineGrid& G = *g;
  int c = 0;
  while (c < G.w && !Left(G, c, r)) ++c;
  if (c == G.w) return false;
  uint8_t left = Left(G, c, r);
  int n = 1;
  while (c + n < G.w && Left(G, c + n, r) == left) ++n;
  int m = 1;
  for (int y = r + 1; y < G.h; ++y, ++m) {
    bool same = true;
    for (int x = c; same && x < c + n; ++x) same = Left(G, x, y) == left;
    if (!same) break;
  }
  return Take(g, Rect(c, r, c + n - 1, r + m - 1, 0, 0, left), r, out);
}

}  // namespace

bool PaintLines(const std::vector<wjline_s>& lines, LineGrid* grid) {
  int c1 = kMaxCol + 1, r1 = kMaxRow + 1, c2 = -1, r2 = -1;
  for (const wjline_s& l : lines) {
    const int x = l.col1, y = l.col2, u = l.row1, v = l.row2;
    const int a = std::min(x, y), b = std::max(x, y), p = std::min(u, v), q = std::max(u, v);
    if (b > kMaxCol || q > kMaxRow) return false;
    c1 = std::min(c1, a);
    c2 = std::max(c2, b);
    r1 = std::min(r1, p);
    r2 = std::max(r2, q);
  }
  *grid = LineGrid{};
  if (c2 < 0) return true;
  grid->col0 = c1;
  grid->row0 = r1;
  grid->w = c2 - c1 + 3;
  grid->h = r2 - r1 + 3;
  grid->b.assign(size_t(grid->w) * size_t(grid->h), 0);
  for (const wjline_s& l : lines)
    Edges(l, [&](int c, int r, bool left, uint8_t k) {
      uint8_t& e = grid->at(c - c1, r - r1);
      e = left ? uint8_t((e & 0x0F) | k << 4) : uint8_t((e & 0xF0) | k);
    });
  return true;
}

bool MergeGrid(LineGrid grid, std::vector<wjline_s>* out) {
  out->clear();
  for (int r = 0; r < grid.h;) {
    bool any = false;
    for (int c = 0; c < grid.w && !any; ++c) any = grid.at(c, r) != 0;
    if (!any) {
      ++r;
      continue;
    }
    if (!Lattice(&grid, r, out) && !Frame(&grid, r, out) && !RowLines(&grid, r, out) &&
        !ColLines(&grid, r, out))
      return false;  // a top line on the sheet's first row that only a frame could paint
    // Taken lines lie on this row and below: the search goes on from here.
  }
  return true;
}

}  // namespace sheet

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
  osfile::Handle h = osfile::Open(path, osfile::kOpenExisting, osfile::kGenericRead);
  if (!h) return false;
  bool ok = true;
  uint8_t buf[65536];
  for (;;) {
    uint32_t got = 0;
    if (!osfile::Read(h, buf, sizeof buf, &got)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    bytes->insert(bytes->end(), buf, buf + got);
  }
  osfile::Close(h);
  return ok;
}

// 0, -8 not created, -9 not written whole.
int16_t WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
  if (!h) return -8;
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size();) {
    uint32_t n = uint32_t(std::min<size_t>(bytes.size() - at, 1u << 20)), put = 0;
    ok = osfile::Write(h, bytes.data() + at, n, &put) && put == n;
    at += n;
  }
  ok = osfile::Flush(h) && ok;
  ok = osfile::Close(h) && ok;
  return ok ? 0 : -9;
}

}  // namespace

namespace sheet {

int16_t MergeRecords(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  out->clear();
  // The records: where each ruled-line record lies, and where the end record starts.
  std::vector<wjline_s> lines;
  size_t eof = in.size();
  bool oldForm = false;  // version 1 lines reach the next cell and end at a kind 15
  for (size_t at = 0; at < in.size();) {
    if (in.size() - at < 4) return -6;
    uint16_t op = Get16(&in[at]), len = Get16(&in[at + 2]);
    if (in.size() - at - 4 < len) return -6;
    const uint8_t* d = &in[at + 4];
    if (op == WJ_BOF && len >= 1 && d[0] == 0) oldForm = true;
    if (op == WJ_LINE) {
      if (len < 11) return -6;
      wjline_s l{};
      l.col1 = Get16(d);
      l.row1 = Get16(d + 2);
      l.col2 = Get16(d + 4);
      l.row2 = Get16(d + 6);
      l.rowkind = uint8_t(d[9] >> 4);
      l.frame = uint8_t(d[9] & 0x0F);
      l.colkind = uint8_t(d[10] & 0x0F);
      if (l.rowkind == 15 || l.frame == 15 || l.colkind == 15) oldForm = true;
      lines.push_back(l);
    }
    if (op == WJ_EOF) {
      eof = at;
      break;
    }
    at += 4 + size_t(len);
  }
  // Lines whose meaning depends on the order of the records are not the grid's to rewrite.
  if (lines.empty() || oldForm) return 0;
  LineGrid grid;
  if (!PaintLines(lines, &grid)) return -6;
  std::vector<wjline_s> merged;
  if (!MergeGrid(grid, &merged) || merged.size() >= lines.size()) return 0;

  out->reserve(in.size());
  for (size_t at = 0; at < eof;) {
    uint16_t op = Get16(&in[at]), len = Get16(&in[at + 2]);
    if (op != WJ_LINE)
      out->insert(out->end(), in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(at + 4 + len));
    at += 4 + size_t(len);
  }
  for (const wjline_s& l : merged) {
    uint8_t r[15] = {uint8_t(WJ_LINE), 0, 11, 0};
    Put16(r + 4, l.col1);
    Put16(r + 6, l.row1);
    Put16(r + 8, l.col2);
    Put16(r + 10, l.row2);
    r[12] = l.col1 != l.col2 || l.row1 != l.row2 ? 1 : 0;
    r[13] = uint8_t(l.rowkind << 4 | (l.frame & 0x0F));
    r[14] = uint8_t(l.colkind & 0x0F);
    out->insert(out->end(), r, r + 15);
  }
  out->insert(out->end(), in.begin() + ptrdiff_t(eof), in.end());
  return 0;
}

}  // namespace sheet

extern "C" int16_t WJ_keicnd(const char* path) {
  if (!path) return -4;
  std::vector<uint8_t> in;
  if (!ReadAll(path, &in)) return -4;
  std::vector<uint8_t> out;
  if (int16_t rc = sheet::MergeRecords(in, &out)) return rc;
  if (out.empty()) return 0;

  // Written beside the worksheet and renamed over it, so a failure leaves it whole.
  std::string beside = std::string(path) + ".XF3";
  if (int16_t rc = WriteAll(beside, out)) {
    osfile::Remove(beside.c_str());
    return rc;
  }
  if (!osfile::MoveOver(beside.c_str(), path)) {
    osfile::Remove(beside.c_str());
    return -10;
  }
  return 0;
}
