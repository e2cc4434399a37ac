// The record-conversion session: the office-computer file, the PC-side file, the kanji
// tables and the field table of one conversion. One per run (engine/core/jobrun.h).
#pragma once
#include <cstdint>

#include "common/buffile.h"
#include "engine/datafile/xfmprm.h"
#include "platterlib/record/record.h"

// Process-only (it holds real pointers), so its size is not the 32-bit one.
struct ibxfmctx_s {
  uint32_t direction;   // 0 office computer to PC, 1 PC to office computer
  ibmhdl_s hdl;
  CBufFile* pcfile;
  uint8_t* recbuf;
  char* pcbuf;
  uint32_t endmark;
  uint16_t waiting;     // a record waits for the next diskette
  uint16_t kanji;
};

extern "C" {
int16_t ibxfm_init(int16_t mode, ibxfmprm_s* prm);
int16_t ibxfm_term(int16_t result, int32_t count);
ibxfmctx_s* ibxfm_getxfm(void);
int16_t lpibxfm_init(void);
int16_t lpibxfm_term(void);
int16_t lfflg_set(ibxfmprm_s* prm);
int16_t What_IBM(void);
void SetXfmExecHWindow(void* hwnd);
int16_t ibm_wrt(ibmhdl_s* hdl, const uint8_t* record);
int16_t ibm_red(ibmhdl_s* hdl, uint8_t* record, int32_t start, int32_t end, int32_t* counter,
                int16_t all);
}  // extern "C"

namespace datafile {
// Session results.
enum : int16_t {
  XR_NOTREADY = 1100, XR_UNREADABLE = 1101, XR_NOTFOUND = 1103, XR_READERR = 1104,
  XR_IBMEXISTS = 1105, XR_IBMWRITE = 1106, XR_NOROOM = 1107, XR_LFDIR = 1108,
  XR_PCNOTFOUND = 1200, XR_PCEXISTS = 1203, XR_PCCREATE = 1204, XR_PCWRITE = 1205,
  XR_NEXTVOL = 1400, XR_KANJI = 1402, XR_PASSED = 1403, XR_NOMEM = 1404, XR_BADKIND = 1405,
  XR_NOTHING = 1406, XR_FLDFILE = 1408, XR_FLDINFO = 1409, XR_LFNAME = 1410
};
// Kanji-code kind of a kanji code character.
int16_t KanjiKind(char c);
bool SingleVolume();
void* ExecWindow();
}  // namespace datafile
