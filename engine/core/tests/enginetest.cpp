/*
 * Gives the engine tests a recording host and a known starting state. MakeHost fills a host block
 * with plain functions that have no context argument, so they share the one log behind Log(); a
 * test queues answers and texts there before a call and reads the recorded calls afterwards. SetUp
 * installs the driver host, settings store and fake system before it resets the engine, then ends
 * the thread's run and empties the log. TearDown ends the run first and then withdraws those
 * pointers, which lead into the fixture's own members.
 */
#include "engine/core/tests/enginetest.h"

#include "common/clock.h"
#include "testsupport/driverhosts.h"
#include "platterlib/record/record.h"

namespace enginetest {

// The mask looks at bits 4 to 7 only: 0x92 passes and 0x0080 does not. The returned pointer is
// good until the next call, which rebuilds the buffer.
const uint16_t* FakeSystem::DevList2() {
  devList2Buf.clear();
  for (uint16_t d : devList)
    if (d && (d & 0xF0) == 0x90) devList2Buf.push_back(d);
  if (ibm_drv_check(0) == 3)
    for (uint16_t h : hddEntries) devList2Buf.push_back(h);
  devList2Buf.push_back(0);
  return devList2Buf.data();
}

HostLog& Log() {
  static HostLog log;
  return log;
}

namespace {
void Call(const std::string& s) { Log().calls.push_back(s); }
int32_t IsCancel() {
  Call("IsCancel");
  return Log().cancel ? 1 : 0;
}
void PhaseInit() { Call("PhaseInit"); }
void PhaseConv() { Call("PhaseConv"); }
void PhaseTerm() { Call("PhaseTerm"); }
void Step() {
  Call("Step");
  ++Log().counter;
}
void SetPos(int32_t n) {
  Call("SetPos(" + std::to_string(n) + ")");
  Log().counter = n;
}
void Refresh() { Call("Refresh"); }
void SetPos2(int32_t n) { Call("SetPos2(" + std::to_string(n) + ")"); }
int32_t Message(int32_t n) {
  Call("Message(" + std::to_string(n) + ")");
  Log().messages.push_back(n);
  if (Log().answers.empty()) return 6;
  int a = Log().answers.front();
  Log().answers.pop_front();
  return a;
}
void SelectEntry(int32_t i) {
  Call("SelectEntry(" + std::to_string(i) + ")");
  Log().selected = i;
  // The count restarts for each entry. Cancelling here lets the entries before cancelAfterSelect
  // finish, and the default of -1 matches no entry index.
  Log().counter = 0;
  if (Log().cancelAfterSelect == i) Log().cancel = true;
}
void SetComment(const char* t) {
  Call(std::string("SetComment(") + t + ")");
  Log().comments.push_back(std::to_string(Log().selected) + ":" + t);
}
int32_t GetCount() {
  Call("GetCount");
  return Log().counter;
}
char* GetMessageText(int32_t n) {
  Call("GetMessageText(" + std::to_string(n) + ")");
  auto it = Log().texts.find(n);
  if (it == Log().texts.end()) return nullptr;
  // The log keeps no pointer to this array, so freeing it with delete[] falls to the caller.
  char* p = new char[it->second.size() + 1];
  std::memcpy(p, it->second.c_str(), it->second.size() + 1);
  return p;
}
}  // namespace

tagSCRIPTAPIPRM MakeHost(PrmSet* set, CConvList* list) {
  tagSCRIPTAPIPRM h = {};
  h.IsCancel = IsCancel;
  h.PhaseInit = PhaseInit;
  h.PhaseConv = PhaseConv;
  h.PhaseTerm = PhaseTerm;
  h.Step = Step;
  h.SetPos = SetPos;
  h.Refresh = Refresh;
  h.SetPos2 = SetPos2;
  h.Message = Message;
  h.SelectEntry = SelectEntry;
  h.SetComment = SetComment;
  h.GetCount = GetCount;
  h.GetMessageText = GetMessageText;
  h.prm = &set->prm;
  h.opt = &set->opt;
  h.lwsel = &set->lwsel;
  h.lfsel = &set->lfsel;
  h.fil = &set->fil;
  h.list = list;
  return h;
}

ScopedJobs::ScopedJobs() : saved_(g_CodeTbl) { g_CodeTbl = {nullptr, 0}; }
ScopedJobs::~ScopedJobs() {
  // Freed before the saved table returns; in the other order the module's own pairs would be
  // deleted.
  delete[] g_CodeTbl.pairs;
  g_CodeTbl = saved_;
}

// The driver binding serves the linked-in driver entry points: no libraries to load and no
// boxes about missing drivers.
rawfddio::DriverHost* TestDriverHost() {
  static rawfddio::LinkedHost host;
  return &host;
}

void EngineTest::SetUp() {
  rawfddio::SetHost(TestDriverHost());
  store.windowsFolder = dir.path();
  store.tempFolder = dir.path();
  settings::SetStore(&store);
  xfm::SetSystem(&sys);
  ibm_drvmod_set(1, 0, 0);
  sysclock::SetPauseHook([](uint32_t) {});
  xfm::ResetEngineState();
  xfm::JobRun::EndThreadRun();  // a run of its own under this test's temporary folder
  Log() = HostLog();
}

void EngineTest::TearDown() {
  xfm::JobRun::EndThreadRun();
  xfm::SetSystem(nullptr);
  settings::SetStore(nullptr);
  sysclock::SetPauseHook(nullptr);
  ibm_drvmod_set(1, 0, 0);
  rawfddio::SetHost(nullptr);
}

void EngineTest::Defaults(PrmSet* set, uint32_t code) {
  // GetInitPrm receives only two of the blocks, so the selection lists get their zeros here.
  std::memset(set, 0, sizeof *set);
  GetInitPrm(&set->prm, &set->opt);
  set->prm.PG = code;
}

}  // namespace enginetest
