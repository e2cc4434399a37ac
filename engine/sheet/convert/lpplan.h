// The cell reader of the automation macros (PlanBegin and its companions) over a LANPLAN
// sheet or an office-computer record file.
#pragma once
#include <cstdint>

#include "engine/sheet/convert/lpxl.h"

extern "C" {
#pragma pack(push, 1)
// What PlanGet hands out with a cell (20 bytes).
struct PlanCellAttr {
  int32_t top, left, bottom, right;  // Excel border styles
  uint16_t text;                     // 1 for a text cell
  uint16_t position;                 // 1 general, 2 left, 3 right, 4 centred, or another code
};
#pragma pack(pop)
static_assert(sizeof(PlanCellAttr) == 20, "the cell attributes the macros receive");

// Message numbers (0 success; PlanGet: 0 no more cells, 1 a cell; 85 cancelled).
uint32_t PlanBegin(void);
uint32_t PlanGet(int32_t* column, int32_t* row, char* text, PlanCellAttr* attributes);
uint32_t PlanEnd(void);
uint32_t PlanCounter(void);
int32_t PlanWidth(int32_t column);
uint32_t PlanInput(void);

// The record-file side.
uint32_t IbPlanBegin(void);
uint32_t IbPlanGet(int32_t* column, int32_t* row, char* text);
uint32_t IbPlanEnd(void);
int32_t IbPlanWidth(int32_t column);

// The LANPLAN side (converter results: 100 a cell or a step, 0 done).
int16_t LpGetInit(const lpxlprm* prm);
int16_t LpGetInit2(void);
// text: 258 bytes; a longer value is cut on a character.
int16_t LpGet(int32_t* column, int32_t* row, char* text, PlanCellAttr* attr);
int16_t LpGetTerm(void);
int16_t LpGetWidth(int16_t column);
}

struct qbnprm_s;
struct optprm_s;
struct ibxfmprm_s;
namespace lanplan {
// The record-conversion block of the record-file side, from the engine's blocks.
void PlanRecPrm(const qbnprm_s* p, const optprm_s* o, ibxfmprm_s* prm);
}  // namespace lanplan
