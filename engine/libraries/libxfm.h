// Library members to and from standard text files of the PC: members of the BASIC library
// SYS@BAS and of SUL/JML library files, the four member jobs that drive them, and the type
// view of SUL/JML members.
#pragma once
#include <cstdint>

#include "engine/libraries/sullib.h"
#include "engine/libraries/sysbas.h"

#pragma pack(push, 1)
// The SUL/JML conversion block.
struct libxfmprm_s {
  uint16_t devcode;  // 42: the library is a PC file
  char path[256];
  char libname[9];
  char member[9];
  char kanji;  // kanji code kind as a digit
  char textpath[255];
  int16_t type;  // 1-4 SUL, 5-6 JML
  uint8_t mode;  // 1 refuse, 2 replace, 3 append, 4 into the existing file
  uint16_t knj[3];
  uint16_t size1, size2;
  int32_t eofwrt;
  int32_t current;  // current record (reading) or line counter of the text reader (writing)
  int32_t lines;
  char trimpath[256];
  char trimlib[9];
};
#pragma pack(pop)

// Result codes of the conversions.
enum : int16_t {
  LX_OTHER = 999,
  LX_NOTREADY = 1100,
  LX_LIBUNREAD = 1101,
  LX_BASUNREAD = 1102,
  LX_NOTFOUND = 1103,
  LX_LIBWOPEN = 1106,
  LX_NOROOM = 1107,
  LX_NOSYSBAS = 1121,
  LX_OLDTYPE = 1122,
  LX_EXISTS = 1124,
  LX_MEBWRITE = 1125,
  LX_BINARY = 1126,
  LX_MEBNOTFOUND = 1127,
  LX_NOMEMBER = 1128,
  LX_DIRUNREAD = 1140,
  LX_LIBMEBNOTFOUND = 1141,
  LX_NOTLIB1 = 1142,
  LX_NOTLIB2 = 1143,
  LX_BADTYPE = 1144,
  LX_LIBFULL = 1145,
  LX_LIBWRITE = 1147,
  LX_TEXTREAD = 1200,
  LX_TEXTOPEN = 1202,
  LX_TEXTEXISTS = 1203,
  LX_TEXTCREATE = 1204,
  LX_TEXTWRITE = 1205,
  LX_EMPTYTEXT = 1206,
  LX_NOTEXTNAME = 1208,
  LX_NOMEM = 1404,
  LX_BADDEV = 1405,
  LX_NOTHING = 1406,
  LX_LONGLINE = 1411,
};

extern "C" {
// BASIC members.
int16_t BasXfmInit(int16_t direction, basxfmprm_s* prm);
int16_t BastoDosXfm(basxfmprm_s* prm);
int16_t DostoBasXfm(basxfmprm_s* prm);
int16_t BasXfmTerm(int16_t result, int32_t lines);
int16_t BasEofWrite(void);
int16_t BasXfmInit2(void);
void BasXfmTerm2(void);
int16_t LpBasInit(void);
void LpBasTerm(void);
void* BasXfmPointerGet(void);
void* BasNBasPointerGet(void);
void* BasOBasPointerGet(void);

// SUL/JML members.
int16_t LBasXfmInit(int16_t direction, libxfmprm_s* prm);
int16_t LibtoDosXfm(libxfmprm_s* prm);
int16_t DostoLibXfm(libxfmprm_s* prm);
int16_t DostoLibXfmTerm(libxfmprm_s* prm);
int16_t LBasXfmTerm(int16_t result, int32_t lines);
int16_t DosEofWrite(void);
int16_t LpXfmInit2(void);
void LpXfmTerm2(void);
int16_t LpLibInit(void);
void LpLibTerm(void);
void* LBasXfmPointerGet(void);
void* LBasSulPointerGet(void);
void* LBasTbl1PointerGet(void);
void* LBasTbl2PointerGet(void);

// The type view of a SUL/JML member.
int32_t SulTypeInit(uint16_t devcode, const char* libname, const char* member, int32_t size);
void SulTypeTerm(void);
char* SulTypeGetData(void);
int32_t SulTypeGetSize(void);
int16_t SulTypeGetRec(void);
}  // extern "C"

namespace libxfm {

// Registers the library jobs' handlers.
void RegisterJobs();

// A text-to-member job that was cancelled: a replace in progress is dropped, so that the
// old member stays as it was (a new member keeps what was written).
void BasCancelled();

// Reads the lines of the member opened for reading (direction 3) as the type view does;
// add(line, len) returns false when the view is full. -4 when a record cannot be read.
using AddLineFn = bool (*)(void* ctx, const char* line, int32_t len);
int32_t ReadMemberForView(AddLineFn add, void* ctx);

}  // namespace libxfm
