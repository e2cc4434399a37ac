/*
 * Starts engine runs and routes the engine's callbacks to the progress dialog that is current.
 * RunJob takes the job code from the parameter block and either opens a dialog or calls the
 * utility entry directly; the last result is held in g_lastResult. The callbacks that need a
 * dialog act on g_current, which is set through SetCurrentProgressDlg, and do nothing or answer 0
 * while it is null. PlanProgressStep keeps a modeless dialog of its own in g_plan from step 1
 * until that window is gone.
 */
#include "app/shell/run/runjob.h"

#include "app/shell/automation/autownd.h"
#include "app/shell/catalogue/msgcat.h"
#include "app/shell/framework/msgdlg.h"
#include "app/shell/run/convlistwnd.h"
#include "app/shell/run/progressdlg.h"
#include "app/shell/run/runplan.h"
#include "app/shell/store/prmstore.h"

namespace {

int32_t g_lastResult = 0;
CProgressDlg* g_current = nullptr;
CProgressDlg* g_plan = nullptr;
const RunEngine* g_engine = nullptr;

// Runs the utility without opening a dialog, so its callbacks reach one only if g_current is
// already set. The result is stored for LastRunResult and in the parameter block before a message
// may be shown, and is also returned.
INT_PTR DirectRun() {
  tagSCRIPTAPIPRM block;
  BuildHostBlock(&block);
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  int32_t r = static_cast<int32_t>(CallUtilityDLL(&block));
  g_lastResult = r;
  PrmMain(0)->result = static_cast<uint32_t>(r);
  if (r != 0 && PrmOpt(0)->MSG) ShowMessage(r);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return r;
}

}  // namespace

int32_t LastRunResult() { return g_lastResult; }
void SetLastRunResult(int32_t result) { g_lastResult = result; }
CProgressDlg* CurrentProgressDlg() { return g_current; }
void SetCurrentProgressDlg(CProgressDlg* dlg) {
  g_current = dlg;
}
CProgressDlg* PlanProgressDlg() { return g_plan; }

void SetRunEngine(const RunEngine* engine) { g_engine = engine; }
// An installed engine may supply just one of its two calls; a null pointer falls through to the
// library's own function.
uint32_t CallConvertDLL(tagSCRIPTAPIPRM* block) {
  return g_engine && g_engine->convert ? g_engine->convert(block) : ConvertDLL(block);
}
uint32_t CallUtilityDLL(tagSCRIPTAPIPRM* block) {
  return g_engine && g_engine->utility ? g_engine->utility(block) : UtilityDLL(block);
}

INT_PTR RunJob(CWnd* parent) {
  uint32_t job = PrmMain(0)->PG;
  int32_t dialogId = ProgressDialogFor(job);
  if (dialogId == 0) return DirectRun();
  auto* dlg = new CProgressDlg(static_cast<UINT>(dialogId), job, parent);
  if (!parent) return reinterpret_cast<INT_PTR>(dlg);
  dlg->DoModal();
  delete dlg;
  // DoModal's value is dropped: the answer is the last result stored, which outlives the deleted
  // dialog.
  return g_lastResult;
}

INT_PTR GetCurrentProgramName(CWnd*) {
  return reinterpret_cast<INT_PTR>(GetProgramName(PrmMain(0)->PG));
}

INT_PTR PlanProgressStep(CWnd* parent, uint32_t step) {
  HWND owner = CWnd::SafeHwnd(parent);
  switch (step) {
    case 1: {
      // A second step 1 keeps the dialog that is open rather than losing it.
      if (!g_plan) {
        auto* dlg = new CProgressDlg(kProgressPlan, 0, parent);
        // g_plan is assigned only after the window exists, so a failed creation leaves it null and
        // a later step 1 can try again.
        if (!dlg->CreateModeless(kProgressPlan, parent)) {
          delete dlg;
          return 0;
        }
        g_plan = dlg;
        dlg->ShowWindow(SW_SHOW);
        dlg->SetRunning(1);
      }
      if (owner) ::SendMessageA(owner, kMsgCurrentDialog, 0, reinterpret_cast<LPARAM>(g_plan->m_hWnd));
      SetForegroundWindow(g_plan->m_hWnd);
      return 0;
    }
    case 2:
      // Steps 2, 3, 6 and 7 go through g_current, not g_plan, so they have an effect only while a
      // current dialog is set.
      HostSetPos(0);
      return 0;
    case 3:
      HostStep();
      return 0;
    case 4:
      if (g_plan) ::SetDlgItemTextA(g_plan->m_hWnd, kIdStepText, "LANPLAN -> ﾜｰｸﾌｧｲﾙ");
      return 0;
    case 5:
      if (g_plan) {
        if (owner) ::SendMessageA(owner, kMsgCurrentDialog, 0, reinterpret_cast<LPARAM>(g_plan->m_hWnd));
        ::SetDlgItemTextA(g_plan->m_hWnd, kIdStepText, "ﾜｰｸﾌｧｲﾙ -> Excel");
      }
      return 0;
    case 6:
      return HostPumpIsCancel();
    case 7:
      HostRefresh();
      return 0;
    case 9:
      if (g_plan) g_plan->DestroyWindow();  // the object deletes itself
      return 0;
    default:
      return 0;
  }
}

// The block is cleared first, so a member not set below is zero. prm and opt point at the live
// parameter areas, not at a snapshot.
void BuildHostBlock(tagSCRIPTAPIPRM* b) {
  *b = tagSCRIPTAPIPRM{};
  b->IsCancel = HostIsCancel;
  b->PhaseInit = HostPhaseInit;
  b->PhaseConv = HostPhaseConv;
  b->PhaseTerm = HostPhaseTerm;
  b->Step = HostStep;
  b->SetPos = HostSetPos;
  b->Refresh = HostRefresh;
  b->SetPos2 = HostSetPos2;
  b->Message = HostMessage;
  b->SelectEntry = HostSelectEntry;
  b->SetComment = HostSetComment;
  b->GetCount = HostGetCount;
  b->GetMessageText = HostGetMessageText;
  b->prm = PrmMain(0);
  b->opt = PrmOpt(0);
  b->lwsel = PrmLwSel();
  b->lfsel = PrmLfSel();
  b->fil = PrmFilSel();
  b->lfdir = PrmLfDir();
  b->lwdoc = PrmLwDoc();
}

int32_t HostIsCancel() { return g_current ? g_current->IsAborted() : 0; }
int32_t HostPumpIsCancel() { return g_current ? g_current->PumpMessages() : 0; }
void HostPhaseInit() {
  if (g_current) g_current->PhaseInit();
}
void HostPhaseConv() {
  if (g_current) g_current->PhaseConv();
}
void HostPhaseTerm() {
  if (g_current) g_current->PhaseTerm();
}
void HostStep() {
  if (g_current) g_current->Step();
}
void HostSetPos(int32_t n) {
  if (g_current) g_current->SetPos(n);
}
void HostRefresh() {
  if (g_current) g_current->Refresh();
}
void HostSetPos2(int32_t percent) {
  if (g_current) g_current->SetPos2(percent);
}
int32_t HostMessage(int32_t number) { return g_current ? g_current->Ask(number) : 0; }
void HostSelectEntry(int32_t index) {
  if (g_current) g_current->SelectEntry(index);
}
void HostSetComment(const char* text) {
  if (g_current) g_current->SetComment(text);
}
int32_t HostGetCount() { return g_current ? g_current->Count() : 0; }
// The caller owns the buffer and releases it with delete[]; the text must fit in 256 bytes with
// its NUL.
char* HostGetMessageText(int32_t number) {
  char* text = new char[256];
  GetMessageText(number, text);
  return text;
}

// With g_plan null, steps 4, 5 and 9 skip the destroyed window and step 1 can open a new one. The
// end of any other dialog leaves g_plan alone.
void PlanDialogGone(CProgressDlg* dlg) {
  if (g_plan == dlg) g_plan = nullptr;
}
