// The formula translators over whole workbooks, for the outside checks.
//   formulatool write OUT FLAVOUR CASES   CASES: one LANPLAN 3 formula a line in the notation
//                                         of notation.h. Row 1 holds the input cells A1=3,
//                                         B1=4, C1=5, D1=2.5, E1="AB"; case i goes to F(i+2)
//                                         with the cached value 999. Prints "i result" lines.
//   formulatool read IN                   every formula cell: "row col HEX" of its LANPLAN 3
//                                         bytes, or "row col =TEXT" for a dump, or
//                                         "row col -1" (rows 0-based)
//   formulatool wk OUT BASE CASES         a Lotus 1-2-3 worksheet (version 2) through the record
//                                         writers: case i (LANPLAN 3, formula mode 1) goes to
//                                         A(i+1); the input cells are row BASE+1 (A=3, B=4,
//                                         C=5, D=2.5, E="AB"). Prints "i result" lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/formats/biff/tests/xlkit.h"
#include "engine/sheet/formula/formula.h"
#include "engine/formats/lotus/wjrec.h"
#include "platterlib/pcfile/msfile.h"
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

int WriteWorksheet(const char* out, int base, const char* casesPath) {
  std::ifstream in(casesPath, std::ios::binary);
  if (!in) return 2;
  if (wj_init() != 0 || get_kanbuf() != 0) return 1;
  kanlevel(1, 2);
  CBufFile* f = ms_open(out, 1);
  if (!f) return 1;
  bool ok = lotus_init(f, 2) == 0;
  std::string line;
  int i = 0;
  while (ok && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    notation::Bytes lp = notation::Lp(line, 0);
    uint8_t wj[2048];
    int16_t n = sizeof wj, kind = 0;
    int16_t r = lpstowjs(0, 0, int16_t(i), int16_t(lp.size()), lp.data(), &n, wj, &kind);
    std::printf("%d %d\n", i, r);
    if (r == 0) ok = lotus_cal(f, 0, int16_t(i), 999.0, wj, n, 0xFF) == 0;
    ++i;
  }
  const int16_t row = int16_t(base);
  ok = ok && lotus_idt(f, 0, row, 3, 0xFF) == 0 && lotus_idt(f, 1, row, 4, 0xFF) == 0 &&
       lotus_idt(f, 2, row, 5, 0xFF) == 0 && lotus_ddt(f, 3, row, 2.5, 0xFF) == 0 &&
       lotus_sdt(f, 4, row, "AB", 2, 0xFF, 2) == 0 && lotus_term(f) == 0;
  if (ms_close(f, 0) != 0) ok = false;
  free_kanbuf();
  wj_term();
  return ok ? 0 : 1;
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
    if (argc == 5 && std::strcmp(argv[1], "wk") == 0)
      return WriteWorksheet(argv[2], std::atoi(argv[3]), argv[4]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: formulatool write OUT FLAVOUR CASES | read IN | hex FORMULA | wk OUT BASE CASES\n");
  return 2;
}
