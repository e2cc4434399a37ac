// dBASE III table files (.DBF) and the converter between them and office-computer record
// files. Office fields and table fields pair by position.
#pragma once
#include <cstdint>

#include "common/buffile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/xfmprm.h"

constexpr int kDbfFieldMax = 128;
constexpr int kDbfLineBuf = 8192;   // longest record (deletion byte included) either way

#pragma pack(push, 1)
struct dbfdesc_s {
  char name[11];
  char type;
  uint8_t rsv1[4];
  uint8_t len;
  uint8_t dec;
  uint8_t rsv2[14];
};
static_assert(sizeof(dbfdesc_s) == 32, "dbfdesc_s layout");

struct dbfctl_s {
  uint16_t count;       // field descriptors held
  uint32_t reccount;    // header bytes 4-7
  uint16_t hdrlen;      // header bytes 8-9
  dbfdesc_s desc[kDbfFieldMax];
  uint16_t reclen;      // header bytes 10-11, deletion byte included
};
static_assert(sizeof(dbfctl_s) == 4106, "dbfctl_s size");
#pragma pack(pop)

// Converter results of its own beside the session's.
enum : int16_t {
  DBF_SHORTREC = 203,   // office records shorter than the field table's
  DBF_NOTDBF = 204,     // not a dBASE III file (or records longer than the line buffer)
};

extern "C" {
int16_t dbf_verchk(const char* path);
int16_t dbf_ctlred(CBufFile* file, dbfctl_s* ctl);
int16_t dbf_init(CBufFile* file, const dbfctl_s* ctl, int16_t year, int16_t month, int16_t day);
int16_t dbf_cntchg(CBufFile* file, uint32_t count);
int16_t xfmfldtodb3(const fldtbl_s* tbl, dbfctl_s* ctl, int16_t codekind);
int16_t ibdbf_init(int16_t direction, ibxfmprm_s* prm);
int16_t ibtodbf_xfm(ibxfmprm_s* prm);
int16_t dbftoib_xfm(ibxfmprm_s* prm);
int16_t ibdbf_term(int16_t result, int32_t written);
}  // extern "C"

namespace datafile {
// The header's year byte (years since 1900) for a year as a label or a clock gives it:
// two-digit years 70-99 are 1970-1999, 00-69 are 2000-2069.
int DbfYearByte(int year);
}  // namespace datafile
