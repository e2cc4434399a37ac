// The LANPLAN readers over arbitrary bytes taken as a sheet file's stored
// records: the header part (sections, names, directory, line index), then every
// cell of every row.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/sheet/plan/lanplan.h"
#include "engine/sheet/plan/lpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  if (lp_init() != 0) return 0;
  lanplan::MemoryRecords r(std::vector<uint8_t>(data, data + size));
  static LpLine line;
  static Lp3Sheet s3;
  static Lp5Sheet s5;
  int v = lanplan::Version(r);
  if (v == 1 && lanplan::Read3Header(r, &s3) == 0) {
    for (int row = 1; row <= 255; ++row) {
      line.row = uint16_t(row);
      if (lanplan::Read3Line(r, &line, &s3) < 0) break;
    }
  } else if (v == 2 && lanplan::Read5Header(r, &s5) == 0) {
    for (int row = 1; row <= 8192; ++row) {
      if (!s5.rowRec[row - 1]) continue;
      for (int c = 1; c <= 512; ++c)
        if (lanplan::Read5Cell(r, &s5, c, row, &line.cell[(c - 1) % 256]) != 0) break;
    }
  }
  lpsp_alldel(&line);
  lp_term();
  return 0;
}
