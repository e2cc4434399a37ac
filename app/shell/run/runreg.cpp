// The run's launchers in the program's code table.
#include "app/shell/run/runjob.h"
#include "app/shell/run/runplan.h"
#include "common/codetbl.h"

namespace {
void RegisterRun() {
  CodeTblAdd(kRunCode, &RunJob);
  CodeTblAdd(0x91u, &GetCurrentProgramName);
  CodeTblAdd(0x93u, &RunJob);
  CodeTblAdd(kPlanStepCode, &PlanProgressStep);
  for (uint32_t code : kRunUtilityCodes) CodeTblAdd(code, &RunJob);
}
CCodeTblReg g_register(RegisterRun);
}  // namespace
