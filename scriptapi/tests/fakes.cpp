/*
 * Stands in for the conversion engine and the system host, so that tests can steer both and read
 * back what was asked of them. The host hands out the fake entry functions by name; those log into
 * one shared engine object, and the phase callback logs into one shared list. Constructing a Bound
 * resets both, so a test sets its answers and refusals after that, and keeps one Bound at a time.
 */
#include "scriptapi/tests/fakes.h"

#include <cstdio>
#include <cstring>

#include "scriptapi/binding.h"

namespace scriptapi_test {

FakeEngine& Engine() {
  static FakeEngine e;
  return e;
}

PhaseLog& Phases() {
  static PhaseLog p;
  return p;
}

namespace {

// Keys are logged and looked up in upper case, so "kc" and "KC" give the same call text and the
// same refusal. Null becomes an empty text.
std::string Up(const char* k) {
  std::string s = k ? k : "";
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

uint32_t FakeParamConvert() {
  Engine().calls.push_back("RUN");
  return Engine().runAnswer;
}
int32_t FakeSetString(const char* k, const char* t) {
  Engine().calls.push_back("S " + Up(k) + "=" + (t ? t : ""));
  // Being present in the map is what refuses a key, whatever its bool. The call is logged before
  // this, so refused calls show up too.
  return Engine().refuse.count(Up(k)) ? 0 : 1;
}
int32_t FakeSetNumeric(const char* k, int32_t v) {
  Engine().calls.push_back("N " + Up(k) + "=" + std::to_string(v));
  return Engine().refuse.count(Up(k)) ? 0 : 1;
}
char* FakeGetProgramName(uint32_t code) {
  // The buffer is zeroed, so an unknown code gives an empty text, not null. The caller frees it
  // with delete[].
  char* n = new char[64]();
  auto it = Engine().names.find(code);
  if (it != Engine().names.end()) std::snprintf(n, 64, "%s", it->second.c_str());
  return n;
}
uint32_t FakeXfmMessage(uint32_t n) {
  Engine().calls.push_back("MSG " + std::to_string(n));
  return 1;
}
uint32_t FakeSetInput(const char* t) {
  Engine().calls.push_back(std::string("INPUT ") + t);
  return 0;
}
int32_t FakePlanBegin() { return 0; }
int32_t FakePlanGet(void*, void*, char*, void*) { return 1; }
int32_t FakePlanEnd() { return 0; }
int32_t FakePlanCounter() { return 0; }
int32_t FakePlanWidth(int32_t c) { return c * 2; }
int32_t FakePlanInput() { return 7; }

// Host addresses are untyped, so each signature here must match the one the binding calls through.
const std::map<std::string, void*>& Entries() {
  static const std::map<std::string, void*> m = {
      {"ParamConvertDLL", reinterpret_cast<void*>(&FakeParamConvert)},
      {"SetString", reinterpret_cast<void*>(&FakeSetString)},
      {"SetNumeric", reinterpret_cast<void*>(&FakeSetNumeric)},
      {"GetProgramName", reinterpret_cast<void*>(&FakeGetProgramName)},
      {"XfmMessage", reinterpret_cast<void*>(&FakeXfmMessage)},
      {"SetInput", reinterpret_cast<void*>(&FakeSetInput)},
      {"PlanBegin", reinterpret_cast<void*>(&FakePlanBegin)},
      {"PlanGet", reinterpret_cast<void*>(&FakePlanGet)},
      {"PlanEnd", reinterpret_cast<void*>(&FakePlanEnd)},
      {"PlanCounter", reinterpret_cast<void*>(&FakePlanCounter)},
      {"PlanWidth", reinterpret_cast<void*>(&FakePlanWidth)},
      {"PlanInput", reinterpret_cast<void*>(&FakePlanInput)},
  };
  return m;
}

}  // namespace

bool FakeHost::ProductFolder(std::string* f) {
  if (!haveFolder) return false;
  *f = folder;
  return true;
}

void* FakeHost::LoadEngine(const std::string& path) {
  loaded.push_back(path);
  // The module only has to be non-null, as EngineEntry ignores it and FreeEngine does nothing.
  return loadFails ? nullptr : this;
}

void* FakeHost::EngineEntry(void*, const char* name) {
  for (const std::string& m : missingEntries)
    if (m == name) return nullptr;
  auto it = Entries().find(name);
  return it == Entries().end() ? nullptr : it->second;
}

int32_t FakeHost::ShowMessage(const char* text, const char* caption, uint32_t type) {
  boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
  if (!answers.empty()) {
    int32_t a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // The low four bits hold the button set: 36 & 0xF is 4, Yes/No, so a question icon does not
  // change the default answer.
  return (type & 0xF) == scriptapi::kMbYesNo ? scriptapi::kIdYes : scriptapi::kIdOk;
}

std::string PhaseLog::Lines() const {
  std::string s;
  for (auto& p : phases) s += (s.empty() ? "" : " ") + std::to_string(p.first) + ":" + p.second;
  return s;
}

int32_t SCRIPTAPI_CALL RecordPhase(int32_t phase, intptr_t value) {
  std::string v;
  // These phases carry the address of a text, which is copied during the callback so that the log
  // does not depend on the sender's buffer.
  if (phase == 1 || phase == 4 || phase == 5) v = reinterpret_cast<const char*>(value);
  else v = std::to_string(int64_t(value));
  Phases().phases.emplace_back(phase, v);
  // Only phase 3 can ask for a stop, and the default stopAtLine of -1 matches no line.
  return phase == 3 && Phases().stopAtLine == int(value) ? 1 : 0;
}

Bound::Bound(bool begin) {
  Engine().Reset();
  Phases() = PhaseLog();
  // Drops a binding or failure left by an earlier test before the new host comes in.
  ConvEnd();
  scriptapi::CurrentJobCode() = 0;
  scriptapi::AutoRecordRan() = false;
  scriptapi::SetHost(&host);
  if (begin) {
    ConvBegin();
    // Must follow ConvBegin, because without a binding the callback is ignored.
    SetMacroPhase(&RecordPhase);
  }
}

Bound::~Bound() {
  // The host member is still alive in the destructor's body, so the binding is released before the
  // host goes away.
  ConvEnd();
  scriptapi::SetHost(nullptr);
}

std::string WriteFile(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  std::string p = dir.file(name);
  testsupport::WriteFileBytes(p, bytes);
  return p;
}

}  // namespace scriptapi_test
