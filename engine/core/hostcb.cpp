// The callback wrappers over the current host block.
#include "engine/core/hostcb.h"

#include "engine/core/engine_state.h"
#include "engine/core/jobrun.h"

using xfm::JobRun;
using xfm::St;

namespace {
// Passes progress, cancel and message calls to the callbacks of the current run's host block and
// hands out that block's parameter pointers. The block is looked up on each call, so the wrappers
// follow whichever run is current on the calling thread. An empty callback slot is skipped or
// answered with a fixed value; without a block, messages go to XfmMessage and the main and option
// blocks are the engine's own.
tagSCRIPTAPIPRM* H() { return JobRun::Current().host; }
}  // namespace

int32_t CbIsCancel() {
  if (JobRun::Current().abortAll) return 1;
  if (H() && H()->IsCancel) return H()->IsCancel();
  return 0;
}

#define CB0(name, slot) \
  void name() {         \
    if (H() && H()->slot) H()->slot(); \
  }
CB0(CbPhaseInit, PhaseInit)
CB0(CbPhaseConv, PhaseConv)
CB0(CbPhaseTerm, PhaseTerm)
CB0(CbStep, Step)
CB0(CbRefresh, Refresh)
#undef CB0

void CbSetPos(int32_t n) {
  if (H() && H()->SetPos) H()->SetPos(n);
}
void CbSetPos2(int32_t n) {
  if (H() && H()->SetPos2) H()->SetPos2(n);
}
void CbSelectEntry(int32_t i) {
  if (H() && H()->SelectEntry) H()->SelectEntry(i);
}
void CbSetComment(const char* text) {
  if (H() && H()->SetComment) H()->SetComment(text);
}
int32_t CbGetCount() { return H() && H()->GetCount ? H()->GetCount() : 0; }
char* CbGetMessageText(int32_t n) { return H() && H()->GetMessageText ? H()->GetMessageText(n) : nullptr; }

// Refreshes and polls the host first, but a cancel reported there does not hold back the question.
// With 3 entries in the run, 511 is asked as 533.
int32_t CbMessage(int32_t n) {
  CbRefresh();
  CbIsCancel();
  // A several-entry run offers the abort-all button.
  if (JobRun::Current().entryCount > 1 && n >= 510 && n <= 512) n += 22;
  int32_t answer;
  if (!H())
    answer = static_cast<int32_t>(XfmMessage(static_cast<uint32_t>(n)));
  else if (H()->Message)
    answer = H()->Message(n);
  else
    answer = 2;
  // Lasts beyond this message: CbIsCancel then returns 1 without asking the host.
  if (answer == 910) JobRun::Current().abortAll = 1;
  return answer;
}

qbnprm_s* CurPrm() { return H() ? H()->prm : &St().own.prm; }
optprm_s* CurOpt() { return H() ? H()->opt : &St().own.opt; }
lwselprm* CurLwSel() { return H() ? H()->lwsel : nullptr; }
lfselprm* CurLfSel() { return H() ? H()->lfsel : nullptr; }
filprm_s* CurFilSel() { return H() ? H()->fil : nullptr; }
void* CurLfDir() { return H() ? H()->lfdir : nullptr; }
void* CurLwDoc() { return H() ? H()->lwdoc : nullptr; }
