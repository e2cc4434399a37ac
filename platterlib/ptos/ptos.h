// PTOS volumes on hard-disk partitions and the files on them. A volume record (ptvol_s)
// holds the label table, the label bitmap and the free-area table in memory from pt_vopen to
// pt_vclose; a file record (ptfil_s) holds one open file and its one-block buffer.
// Results are 16-bit: 0 success, -1 failure with pt_ibmio_errno() set, unless stated.
#pragma once
#include <cstdint>

#include "platterlib/filecore/shl1.h"

namespace ptos {
constexpr int kLblTblBytes = 13312;   // PTOS sectors 416-467
constexpr int kLblTblMax = 831;       // 16-byte entries after a 16-byte head
constexpr int kUuaBytes = 5120;       // bitmap (sector 480) and free-area table (481-499)
constexpr int kFreTblBytes = 4864;
constexpr int kFreTblMax = 810;       // 6-byte entries
constexpr int kIdxBufBytes = 1024;
constexpr int kMaxBlock = 32767;      // block offsets are 16-bit
}  // namespace ptos

// Volume record. Only passed between functions of one process, so it holds real pointers.
struct ptvol_s {
  uint16_t dev;            // hard disk's device code
  uint16_t firstCyl;
  uint16_t secLen;         // 256 or 512
  uint16_t diskCyls;
  uint16_t partCyls;
  uint16_t heads;
  uint16_t spt;
  uint16_t spc;
  uint64_t partBytes;      // 64-bit: disks of 4 GiB and more
  uint64_t firstPhys;
  int16_t lblSlots;
  int16_t idxSize;
  uint8_t lbltbl[ptos::kLblTblBytes];
  int16_t lblCount;
  uint8_t* lblEntry;       // lbltbl + 16
  uint8_t uua[ptos::kUuaBytes];
  uint8_t* bitmap;         // uua
  uint8_t* fretbl;         // uua + 256
  uint8_t cache[512];
  int32_t cacheNo;         // the even PTOS sector of the cached disk sector, -1 none
  uint8_t cacheDirty;
  uint8_t uuaChanged;
  uint8_t lblChanged;
  uint8_t wide;
  uint8_t work[ptos::kFreTblBytes];
  uint16_t workCount;
  uint16_t devno;          // the PTOS device number it was opened with
  uint8_t opened;
};

// File record.
struct ptfil_s {
  char name[8];
  uint8_t drive;
  uint16_t reclenField;    // 0: same as the block length
  int32_t blklen;
  int32_t first;
  int32_t last;
  int32_t eod;             // first sector after the data
  int32_t unused;          // unused bytes in the last block
  int32_t date;            // YYMMDD
  int32_t reclen;
  int32_t capacity;
  int32_t count;
  int32_t extEnd;
  int16_t rpb;             // records per block
  int16_t unusedRecs;
  int32_t bufBlock;        // -1 none
  uint8_t* buf;
  uint8_t dirty;
  uint8_t mode;
  int16_t index;           // table index, or the label slot of a new file
  int32_t pos;
  uint8_t exists;
  uint8_t ismflg;
  uint8_t ismorg;
  uint8_t ism5, ism14, ism15;
  uint16_t dreclen, dblklen, keylen, iblklen, ism26;
  int32_t firstIdx, ism32, ism36, ism57;
  shl1::Cursor idx;        // key-order reading
  uint8_t idxbuf[ptos::kIdxBufBytes];
  uint8_t* written;        // new files: one bit per block already written to the disk
  int32_t writtenBlocks;
  int32_t ismBlock;        // data block of an indexed file in the buffer, -1 none
  uint8_t isOpen;          // opened by pt_fopen or pt_lp_fopen and not closed since
  // Reading a sequential file in mode 0: runs of blocks in one transfer (new[], whole sectors
  // a block). Blocks aheadFirst.. (aheadCount of them) are in it; aheadNext is the block a
  // reader going on in order asks for next.
  uint8_t* ahead;
  int32_t aheadCap, aheadFirst, aheadCount, aheadNext;
  // The record after the last one read there, while it lies in the same block of the
  // window: its number, its bytes, and the records left in that block.
  int32_t nextRec;
  const uint8_t* nextAt;
  int32_t nextLeft;
};

extern "C" {

int16_t pt_ibmio_errno(void);
int16_t pt_rbsiz_init(int16_t reclen, int16_t blklen, int16_t offset);
// Senses the disk (values as hdd_sense gives them) and reads its partition table.
int16_t pt_getptt(int16_t dev, uint8_t* buffer, uint16_t* first, uint16_t* secLen,
                  uint16_t* cyls, uint16_t* heads, uint16_t* spt);
int16_t pt_vopen(uint16_t devno, ptvol_s* vol);
int16_t pt_vclose(ptvol_s* vol);
int16_t pt_idxsct_opt(ptvol_s* vol);
int16_t pt_adrflgchk(ptvol_s* vol);
int16_t pt_lblred(uint8_t* label, int16_t index, ptvol_s* vol);
int16_t pt_lblwrt(uint8_t* label, int16_t index, ptvol_s* vol);
int16_t lbltbl_add(ptvol_s* vol, ptfil_s* fil);
int16_t f_lblsch(ptvol_s* vol);
int16_t uuafre_set(ptvol_s* vol, int32_t first, int32_t last);
int16_t uuause_set(ptvol_s* vol, int32_t first, int32_t last);
int32_t uuafre_sch(ptvol_s* vol, int32_t sectors, int32_t* length);
int32_t uuaext_sch(ptvol_s* vol, int32_t last);
int16_t pt_sct_red(uint8_t* buffer, ptvol_s* vol, int32_t sector);
int16_t pt_sct_wrt(const uint8_t* buffer, ptvol_s* vol, int32_t sector);
int32_t get_xadr(const uint8_t* field);
int16_t set_xadr(uint8_t* field, int32_t value, int16_t wide);

int16_t pt_fchk(ptvol_s* vol, int16_t drive, const char* name, int16_t mode, int16_t* index);
int16_t pt_fopen(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* fil, int16_t mode,
                 int16_t reclen, int16_t blklen, int16_t ismflg, int16_t ismorg);
int16_t pt_fclose(ptvol_s* vol, ptfil_s* fil);
int16_t pt_read(int32_t rec, uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
int16_t pt_write(int32_t rec, const uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
int16_t pt_sread(uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
int16_t pt_sread2(uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
// The records from the position on that lie one after another in the file's read-ahead
// window, in place: *records points at the first of *count, reclen bytes apart, valid until
// the next call on the file; the position moves past them. Only for a sequential file opened
// for reading (mode 0; others 31 and nothing moves). At the end 35 and *count 0; a disk
// failure 11, the position kept.
int16_t pt_sread_run(const uint8_t** records, int32_t* count, ptvol_s* vol, ptfil_s* fil);
int16_t pt_swrite(const uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
int16_t pt_seek(ptvol_s* vol, ptfil_s* fil, int32_t offset, int16_t whence);
int16_t pt_fclr(ptfil_s* fil);
int16_t get_ptosf(ptfil_s* fil, const uint8_t* label);
int16_t set_ptosf(uint8_t* label, ptvol_s* vol, ptfil_s* fil);
int16_t pt_alloc(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* fil, int16_t reclen,
                 int16_t blklen, int32_t count, int16_t ismflg, int16_t ismorg);
int16_t pt_unlink(ptvol_s* vol, int16_t drive, const char* name);
int16_t pt_rename(ptvol_s* vol, int16_t drive, const char* oldName, const char* newName);
int16_t pt_shl_red(ptvol_s* vol, ptfil_s* fil);
int16_t pt_ism_sread(uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
int16_t pt_ism_read(ptvol_s* vol, ptfil_s* fil, int32_t block, int16_t rec, uint8_t* buffer);
int16_t pt_ism_nxtidx(ptvol_s* vol, ptfil_s* fil);
int16_t pt_lp_fopen(const char* name, int16_t drive, ptvol_s* vol, ptfil_s* fil);
int16_t pt_lp_read(uint8_t* buffer, ptvol_s* vol, ptfil_s* fil);
int16_t pt_lp_fclose(ptfil_s* fil);

}  // extern "C"

namespace ptos {

// Process-wide state of the layer (tests reset it).
struct State {
  int16_t err = 0;
  bool forced = false;
  int16_t fReclen = 0, fBlklen = 0, fOffset = 0;
};
extern State g_state;
inline State& St() { return g_state; }
void ResetState();

// The volume record that changed a volume first holds it until its close; a second record
// of the same volume may read but not change it (each would write its own tables at close).
bool ClaimWriter(ptvol_s* vol);

}  // namespace ptos
