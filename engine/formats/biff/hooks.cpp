// What the workbook layer serves the engine core with, installed at the engine's start-up:
// the spool of cell records (the core's temporary file), the cell-range check and the sheet
// lists.
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/xfm.h"
#include "engine/formats/biff/xl.h"

extern uint32_t (*g_ChkHani)(int32_t sheetKind, const char* first, const char* last);

namespace {

// The core wants 0 for a good range; ChkHani answers 1.
uint32_t RangeCheck(int32_t kind, const char* first, const char* last) {
  return ChkHani(kind, first, last) ? 0 : 1;
}

bool SheetsOf(const char* workbook, std::vector<std::string>* names) {
  char name[64] = {};
  int32_t r = GetSheetName(workbook, name);
  while (r == 100) {
    if (names) names->push_back(name);
    r = GetSheetName(nullptr, name);
  }
  return r == 0;
}

}  // namespace

void RegisterWorkbookHooks() {
  XlSetSpool(&Tmp_Write);
  g_ChkHani = &RangeCheck;
  xfm::Lists().sheets = &SheetsOf;
}
