// The spreadsheet converters' sheet-name walk and cell-range check, as the Excel layer and
// its callers use them.
#include <cstring>

#include "engine/formats/biff/xl.h"
#include "engine/core/jobrun.h"

namespace {

// The run's walk over a workbook's sheet names.
struct NameWalk {
  XlRow row;
  bool open = false;
};
NameWalk& Walk() { return xfm::JobRun::Current().Part<NameWalk>(); }

// "B12" into column 2 and row 12 (both 1-based); false when it is not a cell reference.
bool ParseA1(const char* ref, long* col, long* row) {
  if (!ref) return false;
  long c = 0, r = 0;
  const char* p = ref;
  while (*p && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) {
    c = c * 26 + ((*p & 0x1F));
    if (c > 100000) return false;
    ++p;
  }
  if (p == ref || !*p) return false;
  while (*p >= '0' && *p <= '9') {
    r = r * 10 + (*p - '0');
    if (r > 10000000) return false;
    ++p;
  }
  if (*p || r == 0) return false;
  *col = c;
  *row = r;
  return true;
}

}  // namespace

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

int32_t GetSheetName(const char* path, char* name) try {
  if (path) {
    if (Walk().open) {
      XL_Close(&Walk().row);
      Walk().open = false;
    }
    std::memset(&Walk().row, 0, sizeof Walk().row);
    if (XL_Begin() != 0) return 5;  // another workbook job is running
    XL_End();
    int16_t r = XL_Open(path, &Walk().row, 0);
    if (r != 0) return r;
    Walk().open = true;
  } else if (!Walk().open) {
    return 0;
  }
  int16_t r = GetSheet(path ? 0 : 1, name);
  if (r == 0) return 100;
  XL_Close(&Walk().row);
  Walk().open = false;
  if (name) *name = 0;
  return r == 1 ? 0 : 32;
} catch (...) {
  return -1;
}

int32_t ChkHani(int32_t kind, const char* first, const char* last) {
  long maxCol, maxRow;
  switch (kind) {
    case 1: maxCol = 512; maxRow = 8192; break;
    case 2: maxCol = 256; maxRow = 8192; break;
    case 3: maxCol = 256; maxRow = 65536; break;
    default: return 0;
  }
  long c1, r1, c2, r2;
  if (!ParseA1(first, &c1, &r1) || !ParseA1(last, &c2, &r2)) return 0;
  if (c1 > maxCol || c2 > maxCol || r1 > maxRow || r2 > maxRow) return 0;
  return c1 <= c2 && r1 <= r2 ? 1 : 0;
}

}  // extern "C"
