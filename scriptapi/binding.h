// The engine binding inside the library: the forwarders the parameter keys, the macro
// interpreter and the file dispatch share, and the process-wide state they keep.
#pragma once
#include <cstdint>
#include <string>

#include "scriptapi/scriptapi.h"

namespace scriptapi {

// The engine's entry points as bound by name, in binding order.
extern const char* const kEngineEntryNames[12];

struct XfmBinding {
  void* module = nullptr;
  int32_t lastError = 0;
  uint32_t (*ParamConvertDLL)() = nullptr;
  int32_t (*SetString)(const char*, const char*) = nullptr;
  int32_t (*SetNumeric)(const char*, int32_t) = nullptr;
  char* (*GetProgramName)(uint32_t) = nullptr;
  MacroPhaseProc phaseProc = nullptr;
  uint32_t (*XfmMessage)(uint32_t) = nullptr;
  uint32_t (*SetInput)(const char*) = nullptr;
  int32_t (*PlanBegin)() = nullptr;
  int32_t (*PlanGet)(void* column, void* row, char* text, void* attributes) = nullptr;
  int32_t (*PlanEnd)() = nullptr;
  int32_t (*PlanCounter)() = nullptr;
  int32_t (*PlanWidth)(int32_t) = nullptr;
  int32_t (*PlanInput)() = nullptr;
};

// The binding of the process, null while unbound.
XfmBinding* Binding();

// set-string and set-number: the engine's answer, 0 when unbound.
int32_t EngineSetString(const char* key, const char* text);
int32_t EngineSetNumber(const char* key, int32_t value);
// The caller's phase callback; 0 when there is none.
int32_t SendPhase(int32_t phase, intptr_t value);
// The engine's display name of a job, "" when unbound or unknown.
std::string EngineProgramName(uint32_t jobCode);

// The JobCode last set through "PG"; 0 at load.
uint32_t& CurrentJobCode();
// Set when an automatic-conversion record has run in this process.
bool& AutoRecordRan();

}  // namespace scriptapi
