// Ichitaro Ver3 document sets: .JXW text, .ATR attribute runs and the 1803-byte .CTL control
// file, and the converter from RERARID documents.
#pragma once
#include <cstdint>

#include "common/buffile.h"
#include "engine/document/lwdoc.h"

constexpr int32_t kJxwCtlSize = 1803;

// The control data this system writes and reads.
struct JxwCtl {
  uint32_t total = 0;       // text bytes
  uint16_t paper = 0;       // JXW paper code
  uint16_t landscape = 0;
  uint16_t height = 2970, width = 2100;  // 0.1 mm
  uint16_t margins[4] = {200, 200, 230, 300};
  uint16_t lineWidth = 80;  // half-width columns
  uint16_t lines = 51;      // line units
  uint8_t vertical = 0;
  char title[60] = {};
  uint16_t layout1 = 100, layout2 = 57;
  uint16_t countA = 0, countB = 0, tabs = 0;
};

void JxwCtlInit(JxwCtl* c);
void JxwCtlFromEntry(const LwDocEntry& e, JxwCtl* c);
// The 1803 bytes of a .CTL.
void JxwCtlBytes(const JxwCtl& c, uint8_t* out);
int16_t JxwCtlWrite(CBufFile** h, const JxwCtl& c);

// The four .ATR bytes of a column attribute (with its ruled code for bits 0x20 and 0x40).
void JxwAttrRecord(uint8_t attr, uint8_t ruled, uint8_t* out);
// Export table A (cells 0x24-0x6F) and B (0xA1-0xBB) entries, arms left, right, up, down.
uint32_t JxwTableA(int index);
uint32_t JxwTableB(int index);

extern "C" {
int16_t LWDtoJXW_Init(lwdprm_s* p);
int16_t LWDtoJXW_Conv();
int32_t LWDtoJXW_Count();
int16_t LWDtoJXW_Term();
}
