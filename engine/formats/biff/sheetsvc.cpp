// The spreadsheet converters' sheet-name walk, as the Excel layer and its callers use it (the
// cell-range check ChkHani is the LANPLAN converters', over their A1 parser).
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

}  // extern "C"
