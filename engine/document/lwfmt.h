// Preparing an empty RERARID volume.
#pragma once
#include <cstdint>

#include "engine/document/lwdoc.h"

extern "C" {
int16_t LWDfmt_Init(lwdprm_s* p);
int16_t LWDfmt_Conv();
int32_t LWDfmt_Count();
int16_t LWDfmt_Term();
}

int16_t LwdFmtCreateLib(uint16_t drive);
int16_t LwdFmtInitLib(const lwdprm_s* block);
// slot needs room for 256 bytes; media is read as four bytes and needs no terminator.
void LwdFmtEmptySlot(uint8_t* slot, const char* media);
