// Field definitions: the field set (the editable image of one field-information file),
// the flattened field table the converters walk, and the multi-layout table with the
// record-by-record choice of layout. One of each per process.
#pragma once
#include <cstdint>

constexpr int kFldRecMax = 256;     // definition records of a field set
constexpr int kFldEntMax = 1500;    // entries of a field table
constexpr int kFldRecLenMax = 8192; // bytes of an office-computer record
constexpr int kMltMax = 20;         // layouts of a multi-layout table
constexpr int kFldWorkSize = 1024;  // work buffer of the record-field routines
constexpr int kFldGroupDepthMax = 32;  // groups inside groups

// Attribute numbers (index into the table of two-letter codes).
enum : int8_t {
  FA_GROUP = 0, FA_AK, FA_N1, FA_N2, FA_N3, FA_N4, FA_NU, FA_SU, FA_NP, FA_SP,
  FA_B1, FA_B2, FA_BI, FA_B4, FA_BL, FA_B3, FA_I3, FA_BK, FA_MV, FA_DL, FA_BD,
  FA_NZ, FA_SZ, FA_N0, FA_S0, FA_SK, FA_NX, FA_SX, FA_NK, FA_BP, FA_COUNT
};

#pragma pack(push, 1)
// One definition record; the same 23 bytes are a record of a "V30" file.
struct fldrec_s {
  char name[10];
  char attr[2];
  uint16_t digits;
  uint16_t decimals;
  int8_t level;
  int8_t repeat;
  int16_t ibmlen;   // bytes in the office-computer record
  uint16_t pclen;   // characters on the PC side
  uint8_t y2k;
};
static_assert(sizeof(fldrec_s) == 23, "fldrec_s layout");

// The field set. The header is the 5-byte header of a field file; the trailing spare byte
// makes the block the 5,894 bytes callers allocate and clear.
struct fldset_s {
  char magic[3];
  int16_t count;
  fldrec_s rec[kFldRecMax];
  uint8_t spare;
};
static_assert(sizeof(fldset_s) == 5894, "fldset_s size");

struct fldent_s {
  int8_t attr;
  uint16_t digits;
  uint16_t decimals;
  uint16_t pclen;
  uint16_t ibmlen;
  int16_t offset;
  uint8_t y2k;
  char name[10];
};
static_assert(sizeof(fldent_s) == 22, "fldent_s layout");

struct fldtbl_s {
  int16_t count;
  int16_t reclen;
  fldent_s ent[kFldEntMax];
  uint8_t spare;
};
static_assert(sizeof(fldtbl_s) == 33005, "fldtbl_s size");

struct mltent_s {
  char sel[3];     // one or two characters and NUL
  char path[256];  // NUL-terminated
  uint8_t kind;    // 0 not loadable, 1 usable, 9 no path (records skipped)
};
static_assert(sizeof(mltent_s) == 260, "mltent_s layout");

// The first 7 bytes are the header of a .MLT file.
struct mltinf_s {
  char magic[3];
  int16_t count;
  int16_t selpos;  // 1-based
  mltent_s ent[kMltMax];
  uint8_t spare;
};
static_assert(sizeof(mltinf_s) == 5208, "mltinf_s size");
#pragma pack(pop)

extern "C" {
int16_t fldinit(void);
int16_t fldterm(void);
fldset_s* get_fldptr(void);
int16_t fldtblinit(void);
int16_t fldtblterm(void);
fldtbl_s* get_tblptr(void);
int16_t fldattr(const char* code);
void getfldattr(int16_t number, char* code);
int16_t fldcnt_get(void);
int16_t fldopt_1(int16_t index);
int16_t fldtblchg(uint16_t kanji, int16_t skflag);
int16_t tblfldchg(void);
int16_t MultiFieldChange(const uint8_t* record, uint16_t kanji, int16_t skflag);
int16_t GetMultiFildCnt(int16_t* count, uint16_t kanji, int16_t skflag);
int16_t mltterm(void);
}  // extern "C"

namespace datafile {
// The 1,024-byte work buffer beside the field table (null without a table).
uint8_t* FieldWorkBuffer();
// The multi-layout table while one is loaded, and the index of its current layout.
mltinf_s* MultiLayout();
int16_t& CurrentLayout();
// 0 when a definition record asks for nothing its attribute cannot hold: digits within
// the attribute's maximum (numbers 18, binaries their widest value, texts the record),
// decimals not above the digits; -1 otherwise. Groups and unknown attributes pass.
int16_t CheckFieldRecord(const fldrec_s& r);
// The limits that size the converters' buffers, for an entry of a table built by other
// means: digits as above but binaries up to 18, decimals of numbers up to 18, the widths
// (PC width and office length) not above what the attribute derives from its digits.
int16_t CheckFieldEntry(const fldent_s& e);
// A number that changes whenever the live table's contents do (a build, a layout switch,
// TableChanged): what a compiled plan of the table is kept by.
uint32_t TableSerial();
// Called by whoever rewrites the live table's entries in place.
void TableChanged();
}  // namespace datafile
