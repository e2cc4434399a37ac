// The record-file cell reader of the macros: the export side of the MS-Excel converter
// spools the cells, which are then handed out one by one as text. No workbook is made.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/xfm.h"
#include "common/byteorder.h"
#include "engine/formats/biff/xl.h"
#include "engine/datafile/excel/xlconv.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"

namespace {

struct Reader {
  ibxfmprm_s* prm = nullptr;
  xlsprm_s* xls = nullptr;
  std::vector<uint8_t> rec;  // one spooled record
};
Reader r_;


constexpr size_t kRecordBuffer = 4096;

}  // namespace

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

int16_t IbGetInit(ibxfmprm_s* prm, xlsprm_s* xls) try {
  r_.prm = prm;
  r_.xls = xls;
  int16_t r = ExcelInit(0, prm, xls, 0);
  if (r != 0) return r;
  r_.rec.assign(kRecordBuffer, 0);
  SetMode95(1);
  return 0;
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t IbGetInit2(void) try {
  if (!r_.prm) return 999;
  int16_t r = IBtoXL_Xfm(r_.prm, r_.xls);
  while (r == datafile::XR_NEXTVOL) {
    if (datafile::HostAsk(518) != 6) {
      r = 0;
      break;
    }
    r = IBtoXL_Xfm(r_.prm, r_.xls);
  }
  if (r != 0) return r;
  if (Tmp_Fput() != 0) return -1;
  if (TmpLseek(0, 0) != 0) return xlconv::XC_WORKREAD;
  r_.prm->endrec = xlconv::Header() + r_.prm->reccount;
  r_.prm->reccount = 0;
  if (ibxfmctx_s* ctx = ibxfm_getxfm()) ctx->waiting = 1;
  return 0;
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t IbGet(int32_t* column, int32_t* row, char* text) try {
  if (text) text[0] = 0;
  if (!xlconv::WorkOpen() || r_.rec.empty()) return xlconv::XC_WORKREAD;
  while (true) {
    uint16_t type = 0, len = 0;
    int16_t got = Tmp_Read2(&type, &len);
    if (got == 1) return 0;
    if (got != 0 || len > r_.rec.size() || Tmp_Read3(r_.rec.data(), static_cast<int16_t>(len)) != 0)
      return xlconv::XC_WORKREAD;
    const uint8_t* d = r_.rec.data();
    if (len < 4) continue;
    const int32_t c = byteorder::GetLe16(d + 2), rw = byteorder::GetLe16(d);
    if ((type & 0xFF) == 0x03 && len >= 14) {
      double v;
      std::memcpy(&v, d + 6, 8);
      if (column) *column = c;
      if (row) *row = rw;
      // The text holds 258 bytes: a value too wide for it is cut, never written past.
      if (text) std::snprintf(text, 258, "%f", v);
      return 1;
    }
    if ((type & 0xFF) == 0x04 && len > 8) {
      size_t n = std::min<size_t>(byteorder::GetLe16(d + 6), len - 8u);
      if (n == 0) continue;
      n = std::min<size_t>(n, 256);
      if (column) *column = c;
      if (row) *row = rw;
      if (text) {
        text[0] = '\'';
        std::memcpy(text + 1, d + 8, n);
        text[n + 1] = 0;
      }
      return 1;
    }
  }
} catch (...) {
  return datafile::XR_NOMEM;
}

void IbGetTerm(void) try {
  SetMode95(0);
  r_.rec.clear();
  r_.rec.shrink_to_fit();
  if (xlconv::WorkOpen()) TmpClose2(1);
  XL_End();
  xlconv::DropRow();
  xlconv::ClearFlags();
  ibxfm_term(0, 1);
  r_.prm = nullptr;
  r_.xls = nullptr;
} catch (...) {
}

int16_t IbGetWidth(int16_t column) try {
  if (column < 0 || column > 255) return 8;
  return xlconv::Widths()[column];
} catch (...) {
  return 8;
}

}  // extern "C"
