/*
 * Changes the two-digit year at the head of a numeric date by plain arithmetic, with the field's
 * digits from the field table and the options from the host.
 */
#include "engine/datafile/year2000.h"

#include <cmath>

#include "engine/datafile/fldtbl.h"
#include "engine/datafile/xfmhost.h"

namespace datafile {

double Year2000Value(double v, int d, int s, uint8_t ad2000, int16_t adyy, int16_t adyy1900) {
  int e = d - s;
  // 10^18 is the largest power of ten that fits in int64_t.
  if (e > 18) e = 18;
  int64_t p = 1;
  for (int i = 0; i < e; ++i) p *= 10;
  if (p < 10) p = 10;
  // The year is the two leading integer digits; a field with fewer has no year to convert.
  int64_t q = p / 100;
  if (q == 0) return v;
  if (ad2000 == 0) {
    double y = std::trunc(v / double(q));
    double c = y < adyy1900 ? 20 : 19;
    return v + c * double(p);
  }
  double base = double(adyy) * double(q);
  // A year below the base counts as the next century: with base 88, 50101 becomes 1050101 - 880000
  // = 170101.
  if (v < base) v += 100.0 * double(q);
  return v - base;
}

}  // namespace datafile

extern "C" {

int16_t isAD2000(uint8_t flag) {
  return flag != 0 && (datafile::HostJobCode() & 0x0F000000u) == 0x07000000u ? 1 : 0;
}

double Conv2000(double value, int16_t index) {
  fldtbl_s* t = get_tblptr();
  if (!t || index < 0 || index >= t->count || index >= kFldEntMax) return value;
  uint8_t ad;
  int16_t yy, pivot;
  datafile::HostYear2000(&ad, &yy, &pivot);
  return datafile::Year2000Value(value, t->ent[index].digits, t->ent[index].decimals, ad, yy,
                                 pivot);
}

}  // extern "C"
