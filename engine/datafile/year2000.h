// Two-digit years of flagged date fields: a century in front, or re-based to a base year.
#pragma once
#include <cstdint>

extern "C" {
// 1 when the flag is set and the current job is of the year-2000 family.
int16_t isAD2000(uint8_t flag);
// The value of field-table entry `index` converted as the options say.
double Conv2000(double value, int16_t index);
}  // extern "C"

namespace datafile {
// The conversion itself for digits d and decimals s.
double Year2000Value(double value, int digits, int decimals, uint8_t ad2000, int16_t adyy,
                     int16_t adyy1900);
}  // namespace datafile
