// RERARID documents to RTF for MS-Word (kind 26) and MS-Word RTF to RERARID (kind 25).
#pragma once
#include <cstdint>

#include "engine/document/lwdoc.h"

extern "C" {
int16_t LWDtoRTF_Init(lwdprm_s* p);
int16_t LWDtoRTF_Conv();
int32_t LWDtoRTF_Count();
int16_t LWDtoRTF_Term();
int16_t MSWtoLWD_Init(lwdprm_s* p);
int16_t MSWtoLWD_Conv();
int32_t MSWtoLWD_Count();
int16_t MSWtoLWD_Term();
char* GetMswordNm();
}

// One RERARID unit as Shift-JIS (one or two bytes, returned).
int32_t LwdRtfCode(uint8_t a, uint8_t b, uint8_t* out, bool kanji);
