// RERARID documents to and from Ichitaro block documents: JBW (kinds 14 and 24), JAW (13 and
// 23) and JSW (12 and 22).
#pragma once
#include <cstdint>

#include "engine/document/lwdoc.h"

// The ruled-piece tables: a cell's arm styles and shape, and the cell of arm styles.
uint8_t IchiArmsOfCell(uint8_t cell);
int IchiShapeOfCell(uint8_t cell);
uint8_t IchiCellOfArms(uint8_t arms);

extern "C" {
int16_t LWDtoJBW_Init(lwdprm_s* p);
int16_t LWDtoJBW_Conv();
int32_t LWDtoJBW_Count();
int16_t LWDtoJBW_Term();
int16_t JBWtoLWD_Init(lwdprm_s* p);
int16_t JBWtoLWD_Conv();
int32_t JBWtoLWD_Count();
int16_t JBWtoLWD_Term();
int16_t LWDtoJAW_Init(lwdprm_s* p);
int16_t LWDtoJAW_Conv();
int32_t LWDtoJAW_Count();
int16_t LWDtoJAW_Term();
int16_t JAWtoLWD_Init(lwdprm_s* p);
int16_t JAWtoLWD_Conv();
int32_t JAWtoLWD_Count();
int16_t JAWtoLWD_Term();
int16_t LWDtoJSW_Init(lwdprm_s* p);
int16_t LWDtoJSW_Conv();
int32_t LWDtoJSW_Count();
int16_t LWDtoJSW_Term();
int16_t JSWtoLWD_Init(lwdprm_s* p);
int16_t JSWtoLWD_Conv();
int32_t JSWtoLWD_Count();
int16_t JSWtoLWD_Term();
}
