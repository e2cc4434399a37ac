// Office-computer utilities of the engine: diskette format and file delete, file copy,
// diskette reorganisation, diskette-to-diskette copy, the dump reader, file allocation and
// rename, and the list jobs. Parameter blocks are byte-packed as the jobs hand them over.
#pragma once
#include <cstdint>

#include "engine/core/prmblock.h"

#pragma pack(push, 1)
struct ibfmtvol_s {      // format context: only the drive is used
  uint16_t drive;
  uint8_t rsv[30];
};
struct ibfmtprm_s {
  uint16_t kind;         // 1-3 density, 8 ids only, 9 quick format
  char volid[6];
  char owner[14];
};
struct ibdelprm_s {
  uint16_t drive;
  char name[18];
};
struct ibcopyprm_s {
  uint16_t srcdrv;
  char srcname[18];
  uint16_t dstdrv;
  char dstname[18];
  uint16_t mode;         // 1 first attempt, 2 an existing target may be replaced
};
struct ibrenprm_s {
  uint16_t drive;
  char oldname[18];
  char newname[18];
};
struct ibalcprm_s {
  uint16_t drive;
  char name[18];
  uint16_t reclen;
  uint16_t blklen;
  int32_t count;
};
struct ibjob3_s {        // reorganisation and diskette copy
  int16_t a, b, c;
};
#pragma pack(pop)

extern "C" {
int16_t IBFmtInit(ibfmtvol_s* vol, ibfmtprm_s* fmt, int16_t indexFlag, int16_t fill);
int16_t IBFmtMain(uint16_t drive, int16_t cyl, ibfmtprm_s* fmt, int16_t fill);
int16_t IBFmtTerm(uint16_t drive, ibfmtprm_s* fmt);
int16_t IBDel_Main(ibdelprm_s* blk);

int16_t IBCopy_Init(ibcopyprm_s* blk);
int16_t IBCopy_act(void);
int16_t IBCopy_term(void);

// Reorganisation: a = drive, b = step, c = steps.
int16_t IBAln_init(ibjob3_s* blk);
int16_t IBAln_act(ibjob3_s* blk);
int16_t IBAln_term(ibjob3_s* blk);

// Diskette copy: a = source drive, b = target drive, c = cylinder counter.
int16_t IBDCpy_init(ibjob3_s* blk);
int16_t IBDCpy_act(ibjob3_s* blk);
int16_t IBDCpy_term(void);
int16_t IBDCpy_term2(void);

int16_t IBDumpInit(uint16_t dev, const char* office, const char* pc, uint16_t reclen,
                   uint16_t blklen, int16_t keep1, int16_t mode, int32_t first, int32_t last,
                   int16_t keep2);
int32_t IBDumpSeek(int32_t where, void* buffer, int32_t size);
int32_t IBDumpGetSize(void);
void IBDumpTerm(void);

int16_t IBAlc_Main(ibalcprm_s* blk);
int16_t IBRenMain(ibrenprm_s* blk);
// Exported as struprn; named apart from platterlib's own struprn, which differs.
void xfm_struprn(char* s, int16_t n);

int32_t utl_fillist(qbnprm_s* prm, filprm_s* fil, int16_t lanplanOnly);

// Upper-cases a PC text file in place (PC path of the block).
struct ibxfmprm_s;
int16_t msupr(ibxfmprm_s* prm);
}

struct ibmhdl_s;

namespace utl {
// An office-computer name into a record handle: its 17 bytes on a diskette (kind 1), its
// first 8 and the PTOS drive number on a PTOS volume (kind 3). False for any other kind.
bool SetOfficeName(ibmhdl_s& h, uint16_t kind, const char* name, uint16_t drive);
// The message number of a worker's code for a job code (the job's cancel is told apart).
uint32_t MapResult(uint32_t job, int32_t code, bool cancelled);
// Blanks every NUL of a name field over its full width.
void BlankFill(char* field, int n);
// Status of the last reorganisation or diskette copy that stopped part-way.
const char* LastSafetyNote();
void ResetState();
// Registers the utility jobs' handlers.
void RegisterJobs();
}  // namespace utl
