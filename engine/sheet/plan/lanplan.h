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
}

namespace lanplan {
// The header test on a first record already in ASCII: 3 or 5, or 0 when it is none.
int HeaderVersion(const uint8_t* rec);
bool Ready();  // lp_init has run
}
