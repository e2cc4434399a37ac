// The workbook layer from the command line, for the outside checks and the benchmark.
//   xltool write OUT FLAVOUR SPEC   SPEC lines (Shift-JIS, tab-separated, rows 1-based):
//                                   sheet NAME | width COL W | t ROW COL TEXT [ALIGN]
//                                   | n ROW COL VALUE KIND DECIMALS
//   xltool read IN                  sheet NAME ROWBOUND, then t/n/f ROW COL VALUE [KIND DEC]
//                                   (rows 0-based), Shift-JIS
//   xltool gen OUT ROWS             the benchmark sheet: five numbers and five texts a row,
//                                   a third of the texts repeated (BIFF8)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/formats/biff/tests/xlkit.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : line) {
    if (c == '\t') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

int Write(const char* out, int flavour, const char* specPath) {
  std::ifstream in(specPath, std::ios::binary);
  if (!in) return 2;
  std::vector<xlkit::Sheet> sheets;
  std::vector<std::map<int, xlkit::Row>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto f = Split(line);
    if (f[0] == "sheet" && f.size() >= 2) {
      sheets.push_back({});
      sheets.back().name = f[1];
      rows.emplace_back();
    } else if (sheets.empty()) {
      continue;
    } else if (f[0] == "width" && f.size() >= 3) {
      sheets.back().widths.push_back({std::atoi(f[1].c_str()), std::atoi(f[2].c_str())});
    } else if ((f[0] == "t" && f.size() >= 4) || (f[0] == "n" && f.size() >= 6)) {
      int r = std::atoi(f[1].c_str());
      xlkit::Cell c;
      c.col = std::atoi(f[2].c_str());
      if (f[0] == "t") {
        c.type = 1;
        c.text = f[3];
        if (f.size() >= 5) c.align = static_cast<uint8_t>(std::atoi(f[4].c_str()));
      } else {
        c.type = 2;
        c.number = std::strtod(f[3].c_str(), nullptr);
        c.kind = static_cast<uint8_t>(std::atoi(f[4].c_str()));
        c.decimals = static_cast<uint8_t>(std::atoi(f[5].c_str()));
      }
      auto& row = rows.back()[r];
      row.row = static_cast<uint32_t>(r);
      row.cells.push_back(c);
    }
  }
  for (size_t i = 0; i < sheets.size(); ++i)
    for (auto& [n, r] : rows[i]) sheets[i].rows.push_back(r);
  std::string where;
  int r = xlkit::WriteWorkbook(out, flavour, sheets, &where);
  if (r) std::fprintf(stderr, "xltool: %s failed (%d)\n", where.c_str(), r);
  return r ? 1 : 0;
}

int Read(const char* path) {
  std::vector<xlkit::ReadSheet> sheets;
  int r = xlkit::ReadWorkbook(path, &sheets);
  if (r) {
    std::fprintf(stderr, "xltool: reading failed (%d)\n", r);
    return 1;
  }
  std::string out;
  char buf[128];
  for (const auto& s : sheets) {
    out += "sheet\t" + s.name + "\t" + std::to_string(s.rowBound) + "\n";
    for (const auto& [pos, c] : s.cells) {
      std::snprintf(buf, sizeof buf, "\t%d\t%d\t", pos.first, pos.second);
      if (c.type == 1) {
        out += "t" + std::string(buf) + c.data + "\n";
      } else if (c.type == 2 || c.type == 4) {
        std::snprintf(buf + std::strlen(buf), sizeof buf - std::strlen(buf), "%.17g\t%d\t%d",
                      xlkit::AsNumber(c), c.kind, c.decimals);
        out += (c.type == 2 ? "n" : "f") + std::string(buf) + "\n";
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Texts of the benchmark: kanji and ASCII; a third repeat from a small pool.
std::string BenchText(uint32_t row, int col) {
  if (row % 3 == 0) return "品目" + std::to_string(col * 7 + row % 50);
  return "取引先" + std::to_string(row) + "-" + std::to_string(col) + "abc";
}

int Gen(const char* out, uint32_t rows) {
  xlkit::Sheet s;
  s.name = "Bench";
  s.rows.reserve(rows);
  for (uint32_t r = 0; r < rows; ++r) {
    xlkit::Row row;
    row.row = static_cast<uint32_t>(r + 1);
    for (int c = 0; c < 5; ++c) {
      xlkit::Cell n;
      n.col = c;
      n.type = 2;
      n.number = r * 10.0 + c + 0.25;
      row.cells.push_back(n);
    }
    for (int c = 5; c < 10; ++c) {
      xlkit::Cell t;
      t.col = c;
      t.text = BenchText(r, c);
      row.cells.push_back(t);
    }
    s.rows.push_back(std::move(row));
  }
  std::string where;
  int r = xlkit::WriteWorkbook(out, 7, {s}, &where);
  if (r) std::fprintf(stderr, "xltool: %s failed (%d)\n", where.c_str(), r);
  return r ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], std::atoi(argv[3]), argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "gen") == 0)
    return Gen(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  std::fprintf(stderr, "usage: xltool write OUT FLAVOUR SPEC | read IN | gen OUT ROWS\n");
  return 2;
}
