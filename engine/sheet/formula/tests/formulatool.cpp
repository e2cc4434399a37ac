// The formula translators over whole workbooks, for the outside checks.
//   formulatool write OUT FLAVOUR CASES   CASES: one LANPLAN 3 formula a line in the notation
//                                         of notation.h. Row 1 holds the input cells A1=3,
//                                         B1=4, C1=5, D1=2.5, E1="AB"; case i goes to F(i+2)
//                                         with the cached value 999. Prints "i result" lines.
//   formulatool read IN                   every formula cell: "row col HEX" of its LANPLAN 3
//                                         bytes, or "row col =TEXT" for a dump, or
//                                         "row col -1" (rows 0-based)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/datafile/excel/tests/xlkit.h"
#include "engine/sheet/formula/formula.h"
#include "notation.h"

namespace {

int Write(const char* out, int flavour, const char* casesPath) {
  std::ifstream in(casesPath, std::ios::binary);
  if (!in) return 2;
  xlkit::Sheet sh;
  sh.name = "F";
  xlkit::Row first;
  first.row = 1;
  const double vals[] = {3, 4, 5, 2.5};
  for (int c = 0; c < 4; ++c) {
    xlkit::Cell x;
    x.col = c;
    x.type = 2;
    x.number = vals[c];
    first.cells.push_back(x);
  }
  xlkit::Cell t;
  t.col = 4;
  t.type = 1;
  t.text = "AB";
  first.cells.push_back(t);
  sh.rows.push_back(first);
  std::string line;
  int i = 0;
  siki_init(0, 0, formula::LpToXlMap());
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    notation::Bytes lp = notation::Lp(line, 0);
    uint8_t tok[1024];
    int16_t n = sizeof tok, kind = 0;
    int16_t r = lpstoxls(5, int16_t(i + 1), 0, lp.data(), int16_t(lp.size()), int16_t(flavour), tok,
                         &n, &kind);
    std::printf("%d %d\n", i, r);
    if (r == 0) {
      xlkit::Row row;
      row.row = uint16_t(i + 2);
      xlkit::Cell f;
      f.col = 5;
      f.type = 4;
      double wrong = 999;
      f.text.assign(reinterpret_cast<char*>(tok), size_t(n));
      f.text.append(reinterpret_cast<char*>(&wrong), 8);
      row.cells.push_back(f);
      sh.rows.push_back(row);
    }
    ++i;
  }
  siki_term();
  return xlkit::WriteWorkbook(out, flavour, {sh}) == 0 ? 0 : 1;
}

int Read(const char* path) {
  std::vector<xlkit::ReadSheet> sheets;
  int flavour = 0;
  if (xlkit::ReadWorkbook(path, &sheets, &flavour) != 0) return 1;
  siki_init(0, 0, formula::XlToLpMap());
  for (const auto& s : sheets)
    for (const auto& kv : s.cells) {
      const xlkit::ReadCell& c = kv.second;
      if ((c.type != 3 && c.type != 4) || c.data.size() < 2) continue;
      const uint8_t* d = reinterpret_cast<const uint8_t*>(c.data.data());
      size_t tl = size_t(d[0] | d[1] << 8);
      if (tl + 2 > c.data.size()) continue;
      SetMode95(flavour == 7 ? 0 : 1);
      uint8_t out[2048];
      int16_t n = sizeof out;
      int16_t r = xlstolps(int16_t(kv.first.second), int16_t(kv.first.first), d + 2, int16_t(tl), 0,
                           out, &n);
      std::printf("%d %d ", kv.first.first, kv.first.second);
      if (r == 0) {
        for (int k = 0; k < n; ++k) std::printf("%02X", out[k]);
        std::printf("\n");
      } else if (r == 1) {
        std::printf("=%s\n", reinterpret_cast<char*>(out));
      } else {
        std::printf("-1\n");
      }
    }
  siki_term();
  return 0;
}

// LANPLAN 3 notation to hex, so that the checks can state expectations in the notation.
int Hex(const char* text) {
  notation::Bytes b = notation::Lp(text, 0);
  for (uint8_t x : b) std::printf("%02X", x);
  std::printf("00\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "hex") == 0) return Hex(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: formulatool write OUT FLAVOUR CASES | read IN | hex FORMULA\n");
  return 2;
}
