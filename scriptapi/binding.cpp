// Binding the engine XFM and the exported calls that forward to it.
#include "scriptapi/binding.h"

#include "scriptapi/host.h"

namespace scriptapi {

// CreateBinding pairs these names with its fields by index, so a name moved here must move there
// too. Bind casts each address to the type of its field, and the compiler would not notice a wrong
// pair.
const char* const kEngineEntryNames[12] = {
    "ParamConvertDLL", "SetString", "SetNumeric", "GetProgramName", "XfmMessage", "SetInput",
    "PlanBegin",       "PlanGet",   "PlanEnd",    "PlanCounter",    "PlanWidth",  "PlanInput"};

namespace {

// Made by ConvBegin and deleted by ConvEnd. The forwarders test it for null before each use.
XfmBinding* g_binding = nullptr;
// ConvEnd resets neither this nor g_autoRan, so both outlive a binding.
uint32_t g_jobCode = 0;
bool g_autoRan = false;

// A missing entry leaves null in the field, which is what the forwarders test.
template <typename F>
bool Bind(void* module, const char* name, F* out) {
  *out = reinterpret_cast<F>(Host().EngineEntry(module, name));
  return *out != nullptr;
}

// Returns a binding even on failure, with the reason in lastError, so a phase callback can still
// be set and the calls answer with their defaults. ConvEnd deletes it.
XfmBinding* CreateBinding() {
  auto* b = new XfmBinding();
  ScriptHost& host = Host();
  // The engine is loaded from the program folder by its full path; the current folder is
  // never changed, and without a folder nothing is loaded from the search order.
  std::string folder;
  if (host.ProductFolder(&folder) && !folder.empty()) {
    char last = folder.back();
    if (last != '\\' && last != '/') folder += '\\';
    b->module = host.LoadEngine(folder + "xfm.dll");
  }
  if (!b->module) {
    host.ShowMessage("変換DLLが見つかりません", "Error", kMbOk);
    b->lastError = kErrDllLoad;
    return b;
  }
  // The &= does not short-circuit: after one missing name the others are still bound, and the
  // version error is set once at the end.
  bool all = true;
  const char* const* n = kEngineEntryNames;
  all &= Bind(b->module, n[0], &b->ParamConvertDLL);
  all &= Bind(b->module, n[1], &b->SetString);
  all &= Bind(b->module, n[2], &b->SetNumeric);
  all &= Bind(b->module, n[3], &b->GetProgramName);
  all &= Bind(b->module, n[4], &b->XfmMessage);
  all &= Bind(b->module, n[5], &b->SetInput);
  all &= Bind(b->module, n[6], &b->PlanBegin);
  all &= Bind(b->module, n[7], &b->PlanGet);
  all &= Bind(b->module, n[8], &b->PlanEnd);
  all &= Bind(b->module, n[9], &b->PlanCounter);
  all &= Bind(b->module, n[10], &b->PlanWidth);
  all &= Bind(b->module, n[11], &b->PlanInput);
  if (!all) b->lastError = kErrDllVersion;
  return b;
}

}  // namespace

XfmBinding* Binding() { return g_binding; }
uint32_t& CurrentJobCode() { return g_jobCode; }
bool& AutoRecordRan() { return g_autoRan; }

int32_t EngineSetString(const char* key, const char* text) {
  return g_binding && g_binding->SetString ? g_binding->SetString(key, text) : 0;
}

int32_t EngineSetNumber(const char* key, int32_t value) {
  return g_binding && g_binding->SetNumeric ? g_binding->SetNumeric(key, value) : 0;
}

int32_t SendPhase(int32_t phase, intptr_t value) {
  return g_binding && g_binding->phaseProc ? g_binding->phaseProc(phase, value) : 0;
}

std::string EngineProgramName(uint32_t jobCode) {
  char* name = ::GetProgramName(static_cast<int32_t>(jobCode));
  if (!name) return {};
  std::string s(name);
  // The engine's text must come from new[] on a heap this module shares, since it is released here
  // after being copied.
  delete[] name;
  return s;
}

}  // namespace scriptapi

using scriptapi::g_binding;

extern "C" {

// While a binding exists, a repeated call only returns the stored result. To try a failed load
// again, call ConvEnd first.
int32_t SCRIPTAPI_CALL ConvBegin() {
  if (!g_binding) g_binding = scriptapi::CreateBinding();
  return g_binding->lastError;
}

// The module is released first because its handle lies in the binding. The phase callback goes
// with the binding and must be set again after the next ConvBegin.
int32_t SCRIPTAPI_CALL ConvEnd() {
  if (!g_binding) return 0;
  if (g_binding->module) scriptapi::Host().FreeEngine(g_binding->module);
  delete g_binding;
  g_binding = nullptr;
  return 0;
}

int32_t SCRIPTAPI_CALL ConvStart() {
  if (!g_binding || !g_binding->ParamConvertDLL) return kErrDllNotFound;
  int32_t r = static_cast<int32_t>(g_binding->ParamConvertDLL());
  // kErrOk is turned into the 0 that callers take as success; other codes pass unchanged.
  return r == kErrOk ? 0 : r;
}

int32_t SCRIPTAPI_CALL ConvMessage(int32_t number) {
  if (!g_binding || !g_binding->XfmMessage) return 0;
  return static_cast<int32_t>(g_binding->XfmMessage(static_cast<uint32_t>(number)));
}

int32_t SCRIPTAPI_CALL ConvInput(const char* text) {
  if (!g_binding || !g_binding->SetInput) return 0;
  return static_cast<int32_t>(g_binding->SetInput(text));
}

char* SCRIPTAPI_CALL GetProgramName(int32_t jobCode) {
  if (!g_binding || !g_binding->GetProgramName) return nullptr;
  return g_binding->GetProgramName(static_cast<uint32_t>(jobCode));
}

int32_t SCRIPTAPI_CALL PlanBegin() {
  return g_binding && g_binding->PlanBegin ? g_binding->PlanBegin() : kErrDllNotFound;
}

int32_t SCRIPTAPI_CALL PlanGet(void* column, void* row, char* text, void* attributes) {
  return g_binding && g_binding->PlanGet ? g_binding->PlanGet(column, row, text, attributes)
                                         : kErrDllNotFound;
}

int32_t SCRIPTAPI_CALL PlanEnd() {
  return g_binding && g_binding->PlanEnd ? g_binding->PlanEnd() : kErrDllNotFound;
}

int32_t SCRIPTAPI_CALL PlanCounter() {
  return g_binding && g_binding->PlanCounter ? g_binding->PlanCounter() : kErrDllNotFound;
}

// Unlike the four plan calls above, this one and PlanInput answer 0 when unbound, not
// kErrDllNotFound.
int32_t SCRIPTAPI_CALL PlanWidth(int32_t column) {
  return g_binding && g_binding->PlanWidth ? g_binding->PlanWidth(column) : 0;
}

int32_t SCRIPTAPI_CALL PlanInput() {
  return g_binding && g_binding->PlanInput ? g_binding->PlanInput() : 0;
}

// Before ConvBegin there is nowhere to keep the callback and the call has no effect. A null proc
// turns the reports off.
void SCRIPTAPI_CALL SetMacroPhase(MacroPhaseProc proc) {
  if (g_binding) g_binding->phaseProc = proc;
}

}  // extern "C"
