// What converters and utilities use of the running job: the current parameter blocks and
// the host's callbacks. Without a host block every wrapper works with reduced function: the
// engine's own blocks, no progress, and questions go to the main program.
#pragma once
#include <cstdint>

#include "engine/core/xfm.h"

int32_t CbIsCancel();
void CbPhaseInit();
void CbPhaseConv();
void CbPhaseTerm();
void CbStep();
void CbSetPos(int32_t n);
void CbSetPos2(int32_t n);
void CbRefresh();
int32_t CbMessage(int32_t n);
void CbSelectEntry(int32_t i);
void CbSetComment(const char* text);
int32_t CbGetCount();
char* CbGetMessageText(int32_t n);

qbnprm_s* CurPrm();
optprm_s* CurOpt();
lwselprm* CurLwSel();
lfselprm* CurLfSel();
filprm_s* CurFilSel();
void* CurLfDir();
void* CurLwDoc();
