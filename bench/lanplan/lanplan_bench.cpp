// lanplan_bench gen OUT.lp          writes the benchmark sheet: LANPLAN 5, 8,192 rows by 64
//                                   columns in a PC file (kanji texts, numbers, a formula in
//                                   one cell of eight with its row's number as operand)
// lanplan_bench xls IN.lp OUT.xls   the sheet to a BIFF8 workbook (both passes of the job)
// lanplan_bench csv IN.lp OUT.csv   the sheet to CSV
// lanplan_bench back IN.csv OUT.lp  the CSV to a LANPLAN 5 sheet
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/sheet/convert/lpcsv.h"
#include "engine/sheet/convert/lpxl.h"
#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpaccess.h"
#include "engine/sheet/plan/lpfile.h"

namespace {

constexpr int kRows = 8192, kCols = 64;
LpLine g_line;
Lp3Sheet g_s3;
Lp5Sheet g_s5;

int Gen(const char* out) {
  ibmhdl_s h{};
  int16_t v = 0;
  if (LP_Open(&h, &v, 1, kLpPcFile, out, 2) != 0) return 1;
  lp5init();
  g_s5.volume = 1;
  for (int c = 0; c < kCols; ++c) g_s5.width[c] = 10;
  g_line.version = 2;
  const char kanji[] = "\x94\x84\x8f\xe3";  // 売上
  for (int r = 1; r <= kRows; ++r) {
    lpsp_alldel(&g_line);
    std::memset(g_line.cell, 0, sizeof g_line.cell);
    g_line.row = uint16_t(r);
    for (int c = 0; c < kCols; ++c) {
      LpCell* cell = &g_line.cell[c];
      cell->pos = 1;
      cell->dec = -1;
      if (c % 8 == 7) {
        // + A<r> * 2
        uint8_t f[18] = {0x2b, 0xb9, 0x01, 0x00, uint8_t(r), uint8_t(r >> 8), 0x2a, 0x1f,
                         0, 0, 0, 0, 0, 0, 0, 0x82};
        lanplan::SetFormula(cell, f, 16);
      } else if (c % 4 == 1) {
        std::string t = kanji + std::to_string(r * 100 + c);
        lanplan::SetText(cell, t.data(), uint16_t(t.size()));
      } else {
        lanplan::SetNumber(cell, r * 100.0 + c + 0.5);
        cell->dec = 1;
      }
    }
    if (LP_WriteD(&h, &g_line, &g_s3, &g_s5) != 0) return 1;
  }
  lpsp_alldel(&g_line);
  if (LP_WriteS(&h, 2, &g_s3, &g_s5) != 0) return 1;
  return LP_Close(&h, &g_line) == 0 ? 0 : 1;
}

int Xls(const char* in, const char* out) {
  lpxlprm p{};
  p.direction = 0;
  p.device = kLpPcFile;
  p.lpName = in;
  p.xlPath = out;
  p.sheet = "";
  p.format = 7;
  p.startRow = 1, p.endRow = 8192, p.startCol = 1, p.endCol = 512;
  p.openMode = 2;
  int rc = LpXlInit(&p, 0);
  if (rc) return rc;
  while ((rc = LpToTmp()) == 100) {
  }
  int term = LpTmpTerm(&p);
  if (rc || term) return rc ? rc : term;
  const char* names[] = {"LANPLAN", nullptr};
  rc = TmpXlInit(&p, names, 1);
  if (rc == 0)
    while ((rc = TempToXl()) == 100) {
    }
  term = TmpXlTerm(&p, 1);
  return rc ? rc : term;
}

int Csv(int direction, const char* lp, const char* csv) {
  lpcsvprm p{};
  p.direction = uint16_t(direction);
  p.device = kLpPcFile;
  p.lpName = lp;
  p.csvPath = csv;
  p.version = 2;
  p.separator = 1;
  p.firstRecord = 1;
  p.lastRecord = 999999;
  p.firstCol = 1;
  p.lastCol = 512;
  p.openMode = 2;
  int rc = lpcsv_init(&p);
  if (rc) return rc;
  while ((rc = direction ? csvtolp_xfm() : lptocsv_xfm()) == 100) {
  }
  int term = lpcsv_term();
  return rc ? rc : term;
}

}  // namespace

int main(int argc, char** argv) {
  ibm_drvmod_set(1, 0, 0);
  const std::string cmd = argc > 1 ? argv[1] : "";
  int r = 2;
  if (cmd == "gen" && argc == 3) r = Gen(argv[2]);
  else if (cmd == "xls" && argc == 4) r = Xls(argv[2], argv[3]);
  else if (cmd == "csv" && argc == 4) r = Csv(0, argv[2], argv[3]);
  else if (cmd == "back" && argc == 4) r = Csv(1, argv[3], argv[2]);
  else std::fprintf(stderr, "usage: lanplan_bench gen OUT | xls IN OUT | csv IN OUT | back IN OUT\n");
  if (r) std::fprintf(stderr, "lanplan_bench %s: %d\n", cmd.c_str(), r);
  return r ? 1 : 0;
}
