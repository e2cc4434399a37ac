// SUL and JML library files: the library header, the two-level member directory, and the
// maintenance jobs (allocate, initialise, delete a member, list the members).
#pragma once
#include <cstdint>

#include "platterlib/record/record.h"

constexpr int kLibMembers = 1000;

#pragma pack(push, 1)
struct libmeb_s {
  uint8_t name[8];  // internal code
  uint16_t first;   // pointers: record number - 1
  uint16_t last;
  uint16_t records;
  uint16_t lines;
  uint8_t version[4];  // "0001" in EBCDIC
  uint8_t blanks[2];
  uint8_t type;
  uint8_t kanji;  // 1: code kind 2 (JIPS(E)), 0: code kind 1
};
static_assert(sizeof(libmeb_s) == 24, "libmeb_s layout");

struct libdir_s {
  int32_t count;  // as the record layer reports it
  int16_t loaded;
  uint16_t lowest;  // lowest record used by member data
  int16_t dirrecs;
  libmeb_s meb[kLibMembers];
};

struct sulalcreq_s {
  uint16_t devcode;
  char libname[8];
  uint8_t kind;  // 1 SUL, 2 JML
  int32_t records;
};
struct suliniireq_s {
  uint16_t devcode;
  char libname[8];
};
struct suldelreq_s {
  uint16_t devcode;
  char libname[8];
  char member[8];
};
#pragma pack(pop)

extern "C" {
int16_t lodlib(ibmhdl_s* hdl, libdir_s* dir, uint8_t* buf1, uint8_t* buf2);
int16_t savlib(ibmhdl_s* hdl, libdir_s* dir, uint8_t* buf1, uint8_t* buf2);
int16_t SulAlc_Init(const sulalcreq_s* req);
int16_t SulAlc_Act(const sulalcreq_s* req);
void SulAlc_Term(void);
int16_t SulIni_Main(const suliniireq_s* req);
void SulIni_Term(void);
int16_t SulDel_Main(suldelreq_s* req);
int16_t SulCtlg(uint16_t devcode, const char* libname, libdir_s* dir);
}  // extern "C"

namespace sullib {

// Records of a library file without the record layer (fuzzing, tests): record n into out.
using RecordReader = bool (*)(void* ctx, int32_t rec, uint8_t* out);
// Loads the directory as lodlib does once the header has been checked: `count` members as
// the header states them, at most 1,000.
int16_t LoadDirectory(RecordReader read, void* ctx, int32_t count, libdir_s* dir, uint8_t* buf1,
                      uint8_t* buf2);
// Records the directory of n members takes (index and directory records).
int32_t DirectoryRecords(int32_t n);
// The header of a new library (record 0) and an empty index record.
void Header(uint8_t* rec, uint8_t kind, uint16_t lowest);
void EmptyIndex(uint8_t* rec);
void EmptyDirectory(uint8_t* rec);

}  // namespace sullib
