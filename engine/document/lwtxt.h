// RERARID documents to and from MS-DOS text.
#pragma once
#include <cstdint>

#include "engine/document/lwdoc.h"

extern "C" {
int16_t LWDtoTXT_Init(lwdprm_s* p);
int16_t LWDtoTXT_Conv();
int32_t LWDtoTXT_Count();
int16_t LWDtoTXT_Term();
int16_t TXTtoLWD_Init(lwdprm_s* p);
int16_t TXTtoLWD_Conv();
int32_t TXTtoLWD_Count();
int16_t TXTtoLWD_Term();
}

// out needs room for n bytes at most, since no unit grows.
int32_t TxtLineToSjis(const uint8_t* in, int32_t n, char* out, int16_t ruled, int16_t kanji);
int32_t TxtHalfToAscii(char* s, int32_t n);
// s needs room for two bytes past n, for the line end.
int32_t TxtLineEnd(char* s, int32_t n);
int32_t TxtLineToLwd(const uint8_t* line, int32_t n, int32_t M, int16_t ruled, uint8_t* out,
                     int16_t* pageBreak, int32_t* consumed);
// title takes exactly 40 bytes and gets no terminating zero.
void TxtTitleFromPath(char* title, const char* path);
