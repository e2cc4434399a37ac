// The BASIC program library SYS@BAS: its member directory (new type, read and written; old
// type, read only), member records as text lines, and the library maintenance jobs.
#pragma once
#include <cstdint>

#include "platterlib/record/record.h"

constexpr int kBasEntries = 256;
constexpr int kBasBlocks = 1536;    // block-table entries of the new type
constexpr int kBasDirRecords = 52;  // records 0-51: the new-type directory
constexpr int kBasDirBytes = kBasDirRecords * 256;
constexpr int kBasOldEntriesPerBlock = 25;  // 40-byte entries from byte 10 of 1,024

#pragma pack(push, 1)
// The library device block: the start of basxfmprm_s.
struct basdev_s {
  uint16_t devcode;  // 42: a PC file used as the volume
  char path[256];
};

struct basmeb_s {
  char name[8];  // Shift-JIS
  uint8_t type;
  uint16_t first;  // first block (new) or first index block (old)
  uint16_t records;
  uint8_t created[3];
  uint8_t updated[3];
  char comment[16];  // Shift-JIS
};
static_assert(sizeof(basmeb_s) == 35, "basmeb_s layout");

struct basctlg_s {
  char drive;
  uint8_t type;  // 1 new, 0 old
  uint16_t count;
  basmeb_s meb[kBasEntries];
};

// The BASIC conversion block; its first two fields are the library device block.
struct basxfmprm_s {
  uint16_t devcode;
  char path[256];
  char member[8];
  char zero;  // "0"
  char textpath[255];
  uint8_t mode;       // 1 refuse, 2 replace, 3 append, 4 into the existing file
  uint16_t kanji[3];  // special-kanji settings
  uint16_t redsize, wrtsize;
  int32_t eofwrt;
  int32_t linecount;
  int32_t lines;
  char trimpath[256];
  char trimmember[9];
};

struct basinitreq_s {
  uint16_t devcode;
};
struct basalcreq_s {
  uint16_t devcode;
  int32_t records;
};
struct basdelreq_s {
  uint16_t devcode;
  char member[8];
};
#pragma pack(pop)

extern "C" {
int16_t open_bas(const void* dev, int16_t write);
int16_t close_bas(void);
int16_t get_bastype(void);
int16_t sch_meb(const char* name);
int16_t basred_init(void);
int16_t bas_fgets(char* buf, int16_t max);
int16_t baswrt_init(const char* name);
int16_t bas_fputs(const uint8_t* bytes, int16_t n);
int16_t del_meb(void);
int16_t get_first_meb(basmeb_s* meb);
int16_t get_next_meb(basmeb_s* meb);
int16_t bas_sctred(ibmhdl_s* hdl, uint8_t* buf, int32_t first, int16_t count);
int16_t bas_sctwrt(ibmhdl_s* hdl, const uint8_t* buf, int32_t first, int16_t count);

int16_t BasInit_Main(const basinitreq_s* req);
int16_t BasAlc_Main(const basalcreq_s* req);
int16_t BasDel_Main(basdelreq_s* req, const void* dev);
int16_t BasCtlg(const void* dev, basctlg_s* out);

// The type view: a member's lines, NUL after each, in one zero-filled block.
int32_t BasTypeInit(const basxfmprm_s* prm, int32_t size);
void BasTypeTerm(void);
char* BasTypeGetData(void);
int32_t BasTypeGetSize(void);
int16_t BasTypeGetRec(void);
}  // extern "C"

namespace sysbas {

// Records of the library file, for the library without the record layer (fuzzing, tests).
struct Io {
  virtual bool Read(int32_t first, int32_t count, uint8_t* buf) = 0;
  virtual bool Write(int32_t first, int32_t count, const uint8_t* buf) = 0;

 protected:
  ~Io() = default;
};

// Opens a library held by io as open_bas does after the record layer's open: old type with
// its directory chain starting at dirStart. Same results as open_bas.
int16_t OpenIo(Io* io, bool oldType, uint16_t dirStart, int32_t records);

// Writing a member of the name of the current one: the new member is written to free
// blocks and the old one is freed only when the directory switches to the new one at
// close_bas. Returns 0, or -1 (no current member, old type).
int16_t ReplaceCurrent(const char* name);
// Drops the member being written: close_bas leaves the directory on the volume as it was.
void AbandonWrite();

// Letters a-z to capitals, passing over the second byte of a Shift-JIS pair (as the
// system upper-cases names typed on the PC).
void UpperName(char* name, int n);

// The fresh new-type directory of a file of `records` records.
void FreshDirectory(uint8_t* dir, int32_t records);

}  // namespace sysbas
