// LANPLAN files as the rest of the engine meets them: the work buffers of the LANPLAN
// reader and the header test of a file.
#pragma once
#include <cstdint>

#include "platterlib/record/record.h"

extern "C" {
int16_t lp_init(void);
int16_t lp_term(void);
// 0 when the file named in the handle begins with a LANPLAN 3 or 5 header, else -1. A
// non-null version text gets 14 bytes, a non-null date text 18.
int16_t getplan(ibmhdl_s* hdl, char* version, char* date);
int16_t getplan2(ibmhdl_s* hdl, char* version, char* date);
// Named range `number` of the open sheet: 0 not found, 1 one cell (column and row set),
// 2 a range (all four set); 0-based, -1 where the table holds no coordinate.
int16_t LP_GetName(int16_t number, int16_t* col, int16_t* row, int16_t* endCol, int16_t* endRow);
}

namespace lanplan {
// The header test on a first record already in ASCII: 3 or 5, or 0 when it is none.
int HeaderVersion(const uint8_t* rec);
bool Ready();  // lp_init has run
// Fills the next entry of the name table (1-based coordinates, 0xFFFF ends for one cell):
// the LANPLAN reader's way in, and the tests'. False when the table is full or not set up.
void ClearNames();
bool AddName(uint8_t number, const char* name, uint16_t col, uint16_t row, uint16_t endCol,
             uint16_t endRow);
}  // namespace lanplan
