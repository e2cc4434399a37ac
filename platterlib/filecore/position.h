// Record positions of the seek operations of the three file systems (diskette, PTOS, PC
// record files): origin 1 from the current position, 2 from the record count, any other
// from record 0.
#pragma once
#include <cstdint>

namespace filecore {

// The new position in *out, computed in 64 bits; false (and *out untouched) when it falls
// outside records 0 to 2^31 - 1, which no file of these systems can hold.
bool SeekPosition(int32_t current, int32_t count, int32_t offset, int16_t origin, int32_t* out);

}  // namespace filecore
