// LANPLAN sheets on a diskette, a PTOS volume or a PC file standing for a volume: open,
// read, write and close, a LANPLAN 5 sheet going on over further diskettes.
#pragma once
#include <cstdint>

#include "engine/sheet/plan/lpfile.h"

constexpr uint16_t kLpPcFile = 42;  // the device code of a PC file standing for a volume

extern "C" {
// 0 open (reading: the version 1 or 2 returned); 1 no volume, 2 the file exists, 3 no
// room, 4 drive not ready, 5 memory, 6 not found, 7 read/write or binding failure, 8 not a
// LANPLAN sheet, 999 another volume error. direction 0 reads, 1 writes; mode 2 replaces.
int16_t LP_Open(ibmhdl_s* h, int16_t* version, int16_t direction, uint16_t dev, const char* name,
                int16_t mode);
// 0, or -1 when the file written could not be completed (its end record or its close).
int16_t LP_Close(ibmhdl_s* h, LpLine* line);
int16_t LP_ReadS(ibmhdl_s* h, int16_t version, Lp3Sheet* s3, Lp5Sheet* s5);
// 0 a cell (or empty), 1 no more cells in the row, 2 (LANPLAN 3) a row before the first
// wanted one passed over, -1 error.
int16_t LP_ReadD(ibmhdl_s* h, int16_t version, Lp3Sheet* s3, Lp5Sheet* s5, int16_t col, int16_t row,
                 LpCell* cell, int16_t firstRow);
// 0 written; 1 written at the start of a new diskette; -2 the user declined a further
// diskette (the line not written); -1 error.
int16_t LP_WriteD(ibmhdl_s* h, LpLine* line, Lp3Sheet* s3, Lp5Sheet* s5);
int16_t LP_WriteS(ibmhdl_s* h, int16_t version, Lp3Sheet* s3, Lp5Sheet* s5);
// 0 the next volume open and read; 1 no further volume or declined; -1 close failure.
int16_t mlt_red_chk(ibmhdl_s* h, int16_t* version, Lp5Sheet* s);
// Re-marks the volume in the drive as the sheet's last: 0; -1 open, -2 read, -3 write
// failure; -4 not a LANPLAN 5 header; -5 not the continued volume of this number.
int16_t lp5_spwrite2(ibmhdl_s* h, Lp5Sheet* s);
}
