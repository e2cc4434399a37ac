// Display lines of the file-type view: records as plain text or split by a field file.
#pragma once
#include <cstdint>

#include "engine/datafile/xfmprm.h"

#pragma pack(push, 1)
struct dspopt_s {
  uint16_t kind;     // 1 plain text, 2 by field layout
  uint16_t trim;     // 1 = trailing blanks of a plain line removed
  uint16_t endmark;  // 1 = an end-of-record mark appended
};
#pragma pack(pop)

extern "C" {
int16_t IBTypeInit(ibxfmprm_s* prm, dspopt_s* opt);
int16_t IbtoDsplayXfm(ibxfmprm_s* prm, dspopt_s* opt, uint32_t* len, int32_t record);
char* GetDisplayPt(void);
int16_t IBTypeTerm(int16_t result, int32_t count);
}  // extern "C"
