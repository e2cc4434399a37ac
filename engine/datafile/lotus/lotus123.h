// Lotus 1-2-3 worksheets to and from office-computer record files: one record is one row,
// field n is column n.
#pragma once
#include <cstdint>

#include "engine/datafile/xfmprm.h"

constexpr int kLotusRows = 8192;   // rows 0-8191 of a worksheet

enum : int16_t {
  LT_SHORTREC = 103,   // office records shorter than the field table's
  LT_NOTWKS = 104,     // not a worksheet of versions 1-3
  LT_READ = 105,       // the worksheet cannot be read
  LT_WRITE = 106,      // a worksheet record cannot be written
  LT_OVERFLOW = 130,   // more records than the worksheet has rows (message 130)
};

extern "C" {
int16_t ib123_init(int16_t direction, ibxfmprm_s* prm, wksprm_s* wks);
int16_t ibtowj_xfm(ibxfmprm_s* prm);
int16_t wjtoib_xfm(ibxfmprm_s* prm);
int16_t ib123_term(int16_t result, int32_t written);
}  // extern "C"

namespace datafile {
}  // namespace datafile
