// Field-information files (.FLD: "V30", the older "QB6", the oldest "IBF" read only) and
// multi-layout files (.MLT, "WM1").
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/datafile/fldtbl.h"

extern "C" {
int16_t fldsav(const char* path);
int16_t qbn6_fldsav(const char* path);
int16_t fldlod(const char* path, int16_t flag);
int16_t mltsav(const char* path, mltinf_s* mlt);
int16_t mltlod(const char* path, mltinf_s* mlt);
}  // extern "C"

namespace datafile {
// The readers over a file's bytes. ParseFieldFile: 0, -1 (short header), -2 (unknown
// magic), -3 (a record asks for more than its attribute holds: CheckFieldRecord), -11 (a
// multi-layout file); nrec gets the slots read. ParseMultiLayout: as mltlod.
int16_t ParseFieldFile(const uint8_t* data, size_t n, fldset_s* set, int* nrec);
int16_t ParseMultiLayout(const uint8_t* data, size_t n, mltinf_s* mlt);
}  // namespace datafile
