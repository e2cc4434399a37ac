// Office-computer record files kept in PC files: fixed-length records grouped in blocks of
// the block length, after an optional run of skip bytes at the start of the file.
#pragma once
#include <cstdint>

class CBufFile;

// Context of one PC record file. Only passed between functions of one process, so it holds
// real pointers (its 32-bit layout was 302 bytes).
struct mibfil_s {
  CBufFile* file;
  char name[256];
  int16_t mode;
  uint16_t reclen;
  uint16_t blklen;
  int16_t rpb;
  int32_t flen;      // bytes after the skip bytes: at open, raised by reads and writes
  int32_t lastblk;
  int32_t numrec;
  int32_t maxrec;
  uint8_t* buf;
  int32_t curblk;    // -1 none
  uint16_t used;     // bytes of the buffered block up to the end of its highest record
  uint16_t open;
  int32_t pos;
  uint16_t dirty;
  // Reading in mode 0 by runs: whole blocks read ahead in one transfer (new[]; null none).
  uint8_t* ahead;
  int32_t aheadFirst;   // first block held
  int32_t aheadBytes;   // bytes held from its start
  // Modes 2 and 5 over an existing file: the new file is written here, beside it, and
  // renamed over it at a successful close ("" otherwise).
  char temp[262];
};

extern "C" {

int16_t mib_open(mibfil_s* f);
int16_t mib_close(mibfil_s* f);
int16_t mib_read(mibfil_s* f, int32_t rec, void* buffer);
int16_t mib_write(mibfil_s* f, int32_t rec, const void* buffer);
int16_t mib_sread(mibfil_s* f, void* buffer);
// The records from the position on, in place: *records points at the first of *count,
// reclen bytes apart, valid until the next call on the file; the position moves past them.
// Where blocks hold their records end to end the run spans a read-ahead of whole blocks
// (about 256 KB a transfer), else the rest of one block. Only in mode 0 (others 31, nothing
// moves); at the end 35 and *count 0; a read failure 11, the position kept.
int16_t mib_sread_run(mibfil_s* f, const uint8_t** records, int32_t* count);
int16_t mib_swrite(mibfil_s* f, const void* buffer);
int16_t mib_seek(mibfil_s* f, int32_t offset, int16_t origin);
int16_t mib_alloc(void);
int16_t mib_data_unlnk(void);
int16_t mib_unlnk(mibfil_s* f);
int16_t mifset(mibfil_s* f);
int16_t mib_dskred(mibfil_s* f, int32_t block, void* buffer, int32_t count);
int16_t mib_dskwrt(mibfil_s* f, int32_t block, const void* buffer, int32_t count);
// Drive checks; buffers hold 260 bytes.
int16_t dosdrv_chk(const char* path);
int16_t GetDriveCurDir(int16_t letter, char* buffer);
int16_t ms_ibmio_errno(void);
void ms_filchr_set(int16_t c);
void mib_skip_byte(int16_t n);

}  // extern "C"

namespace pcrec {
struct State {
  int16_t err = 0;
  uint8_t fill = 0x40;
  int32_t skip = 0;
};
State& St();
void ResetState();
}  // namespace pcrec
