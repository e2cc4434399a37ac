// The record-conversion parameter block and the small per-format blocks built with it.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ibxfmprm_s {
  uint16_t drive;            // ID; 42 for communication data
  char ibmfile[18];          // IF
  uint16_t reclen;           // IR
  uint16_t blklen;           // IB
  char kanji;                // KC + '0' ("1" for LANFILE files of standard data)
  char pcpath[256];          // MF
  char lfdirpath[258];       // MDN
  char commpath[256];        // MIF
  uint16_t commreclen;       // MIR
  uint16_t commblklen;       // MIB
  char fldpath[256];         // FF
  int32_t startrec;          // SR
  int32_t endrec;            // ER
  uint8_t outmode;           // DM
  uint8_t gaijiflag;         // GC
  char gaijipath[256];       // GF
  uint16_t gaijiofc;         // internal gaiji start code
  uint16_t gaijidos;         // DOS gaiji start code
  uint16_t gaijimode;        // DOS gaiji mode
  char datadir[256];         // "<program folder>\Data\"
  uint16_t recbufsize;
  uint16_t pcbufsize;
  uint32_t endmark;          // EOFWRT
  uint32_t fldflag;          // 1 = load the field file
  int32_t reccount;          // records taken so far
  int32_t convcount;         // records converted so far
  char pcpathcopy[256];
  char dispname[256];
  uint16_t lfdirdrive;       // FD
  char lfdataname[8];        // DN
  uint16_t lfdatadrive;      // PD
  int16_t lfdirindex;        // directory entry index, -1 not yet known
  uint16_t lanfile;          // 1 for LANFILE jobs
};
static_assert(sizeof(ibxfmprm_s) == 2131, "ibxfmprm_s size");
static_assert(offsetof(ibxfmprm_s, fldpath) == 799, "ibxfmprm_s field file path");
static_assert(offsetof(ibxfmprm_s, datadir) == 1327, "ibxfmprm_s data folder");
static_assert(offsetof(ibxfmprm_s, lfdirdrive) == 2115, "ibxfmprm_s directory drive");

struct txtprm_s {   // text block
  uint8_t cl;       // CL
  uint8_t es;       // ES
};
static_assert(sizeof(txtprm_s) == 2, "text block size");

struct wksprm_s {   // worksheet block
  uint8_t wj;       // WJ
};
static_assert(sizeof(wksprm_s) == 1, "worksheet block size");

struct csvprm_s {   // CSV block
  int16_t mode;     // 1 CSV, 2 SDF, 3 COBOL, else 0
  int16_t dq, sv, sp, ch, cl, mr;
};
static_assert(sizeof(csvprm_s) == 14, "CSV block size");

struct tblprm_s {   // table block
  char table[64];   // first 64 bytes of TBL
};
static_assert(sizeof(tblprm_s) == 64, "table block size");

struct xlsprm_s {   // workbook block
  uint8_t keys[64]; // from SN on: SN, SH, SO, HS, BD, BN, JV, AS
  uint8_t ev;       // EV + 2
  uint8_t spare[2];
};
static_assert(sizeof(xlsprm_s) == 67, "workbook block size");
#pragma pack(pop)
