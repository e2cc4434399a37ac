// The RERARID converter dispatcher: converters selected by kind, and the directory read of
// the file-list utility.
#pragma once
#include <cstdint>

#include "engine/document/lwdoc.h"

// Kinds.
enum : int16_t {
  LK_FMT = 1, LK_TOTXT = 10, LK_TOJXW = 11, LK_TOJSW = 12, LK_TOJAW = 13, LK_TOJBW = 14,
  LK_FROMTXT = 20, LK_FROMJXW = 21, LK_FROMJSW = 22, LK_FROMJAW = 23, LK_FROMJBW = 24,
  LK_FROMMSW = 25, LK_TORTF = 26
};

// One converter: Init with the block, Conv per unit, Count, Term.
struct LanwConverter {
  int16_t (*init)(lwdprm_s* p);
  int16_t (*conv)();
  int32_t (*count)();
  int16_t (*term)();
};

// Converters are registered under their kind by the engine's start-up (engine/xfm_wiring.cpp,
// through the functions below); a later registration of a kind replaces the earlier one.
void LanwAddConverter(int16_t kind, const LanwConverter& c);

// The job handlers of the document family, and the converters each source gives.
void RegisterLanwJobs();
void RegisterTxtConverters();
void RegisterFmtConverter();
void RegisterJxwWriter();
void RegisterJxwReader();
void RegisterIchitaroConverters();
void RegisterRtfConverters();

extern "C" {
int16_t LANW_Init(lwdprm_s* p, int16_t kind);
int16_t LANW_Conv();
int32_t LANW_Count();
int16_t LANW_Term();
int32_t LANW_List(void* block, void* list);
}

// The kind the last LANW_Init selected (after the extension rule of kind 21).
int16_t LanwSelectedKind();
