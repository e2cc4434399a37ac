// The LANFILE directory SYS@DIR: data names, their record files and item layouts.
#pragma once
#include <cstdint>

#include "engine/datafile/fldtbl.h"
#include "engine/datafile/xfmprm.h"
#include "platterlib/record/record.h"

constexpr int kLfDirEntries = 96;

#pragma pack(push, 1)
struct lfdirent_s {
  int16_t status;     // 1 = defined
  char dataname[8];   // Shift-JIS; blanks when not defined
  char filename[8];   // Shift-JIS; asterisks when not defined
  int16_t items;      // basic entries only
  int16_t reclen;     // basic entries only
  int16_t defrec;     // first record of the definition
  uint8_t kind;       // 0 basic (8 records), 1 extension (10 records)
};
static_assert(sizeof(lfdirent_s) == 25, "lfdirent_s layout");

struct lfdirbuf_s {
  int16_t groups;     // extension groups loaded, 0..5
  lfdirent_s ent[kLfDirEntries];
};
static_assert(sizeof(lfdirbuf_s) == 2402, "lfdirbuf_s layout");
#pragma pack(pop)

extern "C" {
lfdirbuf_s* dirbuf_init(void);
int16_t dirbuf_term(lfdirbuf_s* dir);
int16_t lfbuf_init(void);
int16_t lfbuf_term(void);
int16_t loddir(ibxfmprm_s* prm, lfdirbuf_s* dir);
int16_t dirsrh(const lfdirbuf_s* dir, const char* name);
int16_t loditem(ibxfmprm_s* prm, lfdirbuf_s* dir, uint8_t* supparea, uint8_t* basic, uint8_t* supp,
                uint8_t* ext);
int16_t dirtofld(ibxfmprm_s* prm, lfdirbuf_s* dir, fldtbl_s* tbl);
int16_t lfrlen(int16_t len);
int16_t lfblen(int16_t len);
int16_t lf_sctred(ibmhdl_s* hdl, uint8_t* buf, int32_t first, int16_t count);
int16_t lf_sctwrt(ibmhdl_s* hdl, const uint8_t* buf, int32_t first, int16_t count);
}  // extern "C"

namespace lanfdir {
// The directory's records after translation: parsed from memory (the fuzz target's way
// in). `extent` is the file's extent in sectors; `read(rec, out)` gives record rec.
using RecordReader = bool (*)(void* ctx, int32_t rec, uint8_t* out);
int16_t ParseDirectory(RecordReader read, void* ctx, int32_t extent, lfdirbuf_s* dir);
}  // namespace lanfdir
