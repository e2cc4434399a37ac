// Running the engine: the launcher of 0x19000000 and of the utility codes, the host block
// with its callbacks, and the LANPLAN reading progress (0x23000000).
#pragma once
#include <cstdint>

#include "engine/core/xfm.h"
#include "platform/classlib/classlib.h"

class CProgressDlg;

// Reads PG: a progress dialog (modal with a parent; with none the object is returned,
// unrun) or a direct utility call. Answers the message number of the run.
INT_PTR RunJob(CWnd* parent);
// Launcher of 0x91: GetProgramName of PG, new[], freed by the caller.
INT_PTR GetCurrentProgramName(CWnd* parent);
// Launcher of 0x23000000, steps 1-9 of a LANPLAN read.
INT_PTR PlanProgressStep(CWnd* parent, uint32_t step);

void BuildHostBlock(tagSCRIPTAPIPRM* block);

// The process-wide run state.
int32_t LastRunResult();
void SetLastRunResult(int32_t result);
CProgressDlg* CurrentProgressDlg();
void SetCurrentProgressDlg(CProgressDlg* dlg);
CProgressDlg* PlanProgressDlg();
void PlanDialogGone(CProgressDlg* dlg);  // its window was destroyed

// The engine calls, replaceable by tests (null: XFM's).
struct RunEngine {
  uint32_t (*convert)(tagSCRIPTAPIPRM*);
  uint32_t (*utility)(tagSCRIPTAPIPRM*);
};
void SetRunEngine(const RunEngine* engine);
uint32_t CallConvertDLL(tagSCRIPTAPIPRM* block);
uint32_t CallUtilityDLL(tagSCRIPTAPIPRM* block);

// Host callbacks (slots 0-12).
int32_t HostIsCancel();
int32_t HostPumpIsCancel();
void HostPhaseInit();
void HostPhaseConv();
void HostPhaseTerm();
void HostStep();
void HostSetPos(int32_t n);
void HostRefresh();
void HostSetPos2(int32_t percent);
int32_t HostMessage(int32_t number);
void HostSelectEntry(int32_t index);
void HostSetComment(const char* text);
int32_t HostGetCount();
char* HostGetMessageText(int32_t number);
