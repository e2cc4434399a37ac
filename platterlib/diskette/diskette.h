// IBM-format diskettes: the volume (index track with VOL1 and 71 file labels, use map of
// the data area), files of contiguous extents with blocked, item-type and indexed records,
// LANPLAN sheet files, and files that continue on further diskettes.
// Results are 0 on success and negative on failure; the layer's error number (ibmio_errno)
// tells why. All state is process-wide: one job at a time.
#pragma once
#include <cstdint>

#include "platterlib/filecore/shl1.h"

// One entry per diskette unit (low nibble of the device code).
struct ibvol_s {
  uint8_t* index;   // 896 bytes: head-0 sectors 1-7; VOL1 at 768
  uint8_t* labels;  // 71 x 128 bytes, slot order, memory form (ASCII, Shift-JIS names)
  uint8_t* usemap;  // 4,056 bytes, 1 = inside a live file's extent
  uint16_t density, secsize, spt;
  uint16_t frestart, freend, frelen, fretotal;
  uint16_t loaded;
};

constexpr int kIbSlots = 71;
constexpr int kIbLabelSize = 128;
constexpr int kIbIndexImage = 896;
constexpr int kIbMapSize = 4056;
constexpr int kIbMaxBlock = 8192;
constexpr int kIbSectorBuffer = 1024;

// Diskette file context. Only passed between functions of this process, so it holds real
// pointers and its size differs from the 32-bit layout's 1,138 bytes.
#pragma pack(push, 1)
struct ibfil_s {
  uint16_t dev;
  uint8_t* trkbuf;
  int16_t trkfirst, trklast;
  uint8_t trkdirty;
  int16_t slot;
  char name[17];
  uint16_t mode;
  uint8_t existing;
  uint16_t reclen, blklen;
  int16_t recperblk, secperblk, bufsec;
  int32_t numrec;
  int32_t maxrec;  // in: capacity wanted on creation; out: capacity
  uint16_t bgnsct, eoesct, eodsct, limsct;
  uint8_t* blkbuf;
  uint16_t curblk;
  uint16_t open;
  int32_t pos;
  uint8_t blkdirty;
  uint8_t mltind, mltseq;
  uint8_t itype;
  uint8_t ismflg;  // in: a file created by the open is marked indexed; out: indexed
  // Indexed files (SHL1 label).
  uint8_t ismorg, ismprm5, ismprm14, ismprm15;
  uint16_t drl, dbl, keylen, ibl, shl26;
  uint32_t firstidx, addr32, addr36, addr57;
  shl1::Cursor idx;        // key-order reading
  uint8_t secbuf[kIbSectorBuffer];
  // Our own bookkeeping.
  int32_t datarec;         // records that existed at open (modes 4 and 6)
  int32_t ismblk;          // data block held for key-order reading, -1 none
  uint8_t written[512];    // blocks written since open, one bit each
  uint8_t mkitype;         // 1: a file the open creates is item-type, whatever ibm_itype says
};
#pragma pack(pop)

extern "C" {
// Settings and error number of the diskette layer.
void ibm_init(int16_t codeKind, int16_t indexMode);
int16_t ib_codget(void);
int16_t ib_slnget(void);
ibvol_s* ibvol_get(void);
int16_t rbsiz_init(int16_t reclen, int16_t blklen, int16_t skip);
int16_t rbsiz_get(int16_t* reclen, int16_t* blklen);
void ibm_itype(int16_t itype, int16_t trackSkip, int16_t cylSkip);
void itype_skip_byte(int16_t n);
void SetMethodSP(int16_t flag);
int16_t ibmio_errno(void);
void ibmio_errno_set(int16_t n);

// Volume.
uint16_t abstolog(int16_t spt, int16_t cyl, int16_t head, int16_t sector);
int16_t logtoabs(int16_t spt, uint16_t lsn, int16_t* cyl, int16_t* head, int16_t* sector);
int16_t ibv_init(uint16_t dev);
int16_t ibv_term(uint16_t dev);
int16_t ib_vload(uint16_t dev);
int16_t ib_vsave(uint16_t dev);
int16_t ib_vsave2(uint16_t dev);
int16_t ib_lblwrt(uint16_t dev, int16_t slot);
int16_t ib_idxred(uint16_t dev);
int16_t ib_idxred2(uint16_t dev);
int16_t ib_lblred2(uint16_t dev);
int16_t ibfil_check(uint16_t dev, const char* name);
int16_t ibfre_check(uint16_t dev);
void ib_fatclr(ibfil_s* f, int16_t slot);
void _ib_fatclr(uint8_t* label, int16_t density, int16_t slot);
int16_t usemap_creat(uint16_t dev);
uint16_t eoe_ext(uint16_t dev, uint16_t eoe);
int16_t ib_get_first(uint16_t dev, char* name);
int16_t ib_get_next(char* name);
int16_t ib_probemach(uint16_t dev);

// Files.
int16_t ib_open(ibfil_s* f);
int16_t ib_close(ibfil_s* f);
int16_t ib_dmycls(ibfil_s* f);
int16_t ib_read(ibfil_s* f, int32_t rec, uint8_t* buf);
int16_t ib_write(ibfil_s* f, int32_t rec, const uint8_t* buf);
int16_t ib_sread(ibfil_s* f, uint8_t* buf);
int16_t ib_sread2(ibfil_s* f, uint8_t* buf);
int16_t ib_swrite(ibfil_s* f, const uint8_t* buf);
int16_t ib_seek(ibfil_s* f, int32_t offset, int16_t origin);
int16_t ib_alloc(ibfil_s* f);
int16_t ib_unlnk(ibfil_s* f);
int16_t ib_data_unlnk(ibfil_s* f);
int16_t fat_ibf(ibfil_s* f);
int16_t ibf_fat(ibfil_s* f);
int16_t ib_blckio(ibfil_s* f, int16_t write, uint16_t block);
int16_t ib_blkred(ibfil_s* f, uint16_t lsn, uint8_t* buf, int16_t count);
int16_t ib_blkwrt(ibfil_s* f, uint16_t lsn, const uint8_t* buf, int16_t count);
int16_t ib_cyldio(ibfil_s* f, int16_t write, uint16_t lsn);

// Item-type, indexed and LANPLAN files.
int16_t itype_red(ibfil_s* f, int32_t rec, uint8_t* buf);
int16_t itype_wrt(ibfil_s* f, int32_t rec, const uint8_t* buf);
int16_t fd_shl_red(ibfil_s* f);
int16_t ib_ism_sread(ibfil_s* f, uint8_t* buf);
int16_t ib_ism_read(ibfil_s* f, uint32_t addr, int16_t index, uint8_t* buf);
int16_t fd_ism_nxtidx(ibfil_s* f);
int16_t ib_lp_open(ibfil_s* f, int16_t load);
int16_t ib_lp_read(ibfil_s* f, uint8_t* buf);
int16_t ib_lp_write(ibfil_s* f, const uint8_t* buf);
int16_t ib_lp_close(ibfil_s* f);

// Files spanning several diskettes.
int16_t mlt_ib_open(ibfil_s* f);
int16_t mlt_ib_close(ibfil_s* f);
int16_t mlt_ib_sread(ibfil_s* f, uint8_t* buf);
int16_t mlt_ib_swrite(ibfil_s* f, const uint8_t* buf);
int16_t mlt_ib_next(ibfil_s* f, int16_t write);
}  // extern "C"

namespace diskette {
// Back to the start-up state (volume entries freed, settings cleared); tests.
void ResetState();
// Today's local date (common/clock.h) for label creation dates.
struct Date {
  int year, month, day;
};
}  // namespace diskette
