// The conversion parameter blocks: the main block, the option block and the three selection
// lists. They are stored in Zelk32.PRM and passed between the main program and the engine as
// they stand, so every block is byte-packed with fixed-width fields at fixed offsets.
// Texts are Shift-JIS, zero-ended within their field and zero-filled behind.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Main conversion parameter block. Members named in capitals are the macro keys.
struct qbnprm_s {
  uint8_t rsv0[10];
  uint8_t multiFile;      // 10: the list has more than one entry
  uint8_t rsv11;
  uint16_t ID;            // 12: office-computer drive (device code)
  char IF[18];            // 14: office-computer file name
  int16_t IR;             // 32: record length
  int16_t IB;             // 34: block length
  uint8_t KC;             // 36: kanji code 0-9, stored as a number
  char MF[256];           // 37: PC-side path
  char FF[256];           // 293: field-information file
  int32_t SR;             // 549: first record
  int32_t ER;             // 553: last record (999999 = all)
  uint8_t WJ;             // 557
  uint8_t DQ;             // 558
  uint8_t SP;             // 559
  uint8_t CH;             // 560
  uint8_t CL;             // 561
  uint8_t ES;             // 562
  int16_t MR;             // 563: COBOL record length
  uint8_t DC;             // 565
  uint8_t DD;             // 566
  uint16_t CD;            // 567: second office-computer drive
  char CF[18];            // 569: second office-computer file name
  uint8_t rsv587;
  int32_t RC;             // 588: record count
  char NF[18];            // 592: new file name
  uint8_t SL;             // 610: diskette format choice
  char VI[6];             // 611: volume id
  char OI[14];            // 617: owner id
  uint8_t SV;             // 631: CSV separator
  char carried632[256];   // 632: key MP
  char carried888[256];   // 888: key MN
  uint8_t EV;             // 1144: MS-Excel version
  char GF[256];           // 1145: special-kanji table file
  uint8_t GC;             // 1401
  uint8_t GM;             // 1402
  uint8_t carried1403;    // 1403: key LM
  uint8_t TM;             // 1404
  char MIF[256];          // 1405: communication-data file
  int16_t MIR;            // 1661
  int16_t MIB;            // 1663
  int32_t TSR;            // 1665
  int32_t BR;             // 1669
  uint16_t FD;            // 1673: LANFILE drive
  char DN[9];             // 1675: LANFILE data name
  uint16_t PD;            // 1684: second LANFILE drive
  char carried1686[11];   // 1686: key PDN
  uint8_t PV;             // 1697
  uint8_t KM;             // 1698
  uint8_t MK;             // 1699
  int16_t WD;             // 1700
  char SN[32];            // 1702: sheet name (0x01 = every sheet)
  char SH[8];             // 1734: first cell
  char SO[8];             // 1742: last cell
  uint8_t HS;             // 1750
  uint16_t BD;            // 1751: RERARID drive
  char BN[11];            // 1753: RERARID document name
  uint8_t JV;             // 1764
  uint8_t AS;             // 1765
  uint8_t KP;             // 1766
  uint8_t KI;             // 1767
  uint8_t CC;             // 1768
  uint8_t PS;             // 1769
  uint8_t PH;             // 1770
  uint8_t IH;             // 1771
  uint8_t MG;             // 1772
  uint8_t PL;             // 1773
  uint8_t TS;             // 1774
  uint8_t LS;             // 1775
  char VN[5];             // 1776
  uint8_t HK;             // 1781
  uint8_t WV;             // 1782
  char SF[8];             // 1783: SUL/JML library file
  char SM[8];             // 1791: SUL/JML member
  char BF[8];             // 1799: BASIC member
  int16_t TT;             // 1807
  int32_t SC;             // 1809
  int32_t SS;             // 1813
  uint8_t FT;             // 1817
  char TBL[65];           // 1818: Access table (0x01 = every table)
  char MDN[256];          // 1883: communication-data LANFILE file
  uint32_t PG;            // 2139: job code
  uint8_t rsv2143;
  uint8_t DM;             // 2144: output-exists handling
  uint16_t listFilter;    // 2145: file list job: nonzero lists LANPLAN files only
  uint8_t DSP;            // 2147: progress shown for macro runs
  char macroName[256];    // 2148
  int32_t rawFddIo;       // 2404: the low-level floppy driver is used
  int32_t carried2408;    // 2408
  int32_t carried2412;    // 2412
  uint32_t result;        // 2416: message number of the last run
  char pcExt[6][11];      // 2420: default PC file extensions
  uint8_t mainFlags[6];   // 2486
  uint8_t rsv2492;
  int32_t SHELL;          // 2493: viewer kind after an export
  uint8_t rsv2497[60];
  int32_t swapRequest;    // 2557: ask for the diskette swap before the next entry
  uint8_t AV;             // 2561: MS-Access version
  uint8_t rsv2562[256];
  char LOG[256];          // 2818: log file path
  uint8_t lfAllXfmName;   // 3074: LANFILE PC names from the second names
  uint8_t ptosHddPresent; // 3075
  uint8_t osKind;         // 3076: 1 Windows 9x, 4 Windows NT
  int32_t entryKind;      // 3077: kind of the running list entry
  int16_t y2kRecLen;      // 3081
  int16_t y2kBlkLen;      // 3083
  char MF2[256];          // 3085: second PC path (year-2000 rewrite)
  int16_t y2kMiRecLen;    // 3341
  int16_t y2kMiBlkLen;    // 3343
};

// Option block. One-byte flags hold the characters '0' and '1'.
struct optprm_s {
  char IBMFLG;            // 0: '1' communication data
  char FATJIS;            // 1
  char FAT256;            // 2
  uint8_t rsv3;
  char DKCHG;             // 4
  uint8_t rsv5[2];
  int16_t IBM_RECSIZ;     // 7
  int16_t IBM_BLKSIZ;     // 9
  int16_t SKIP_SCT;       // 11
  char internalGaiji[5];  // 13: "%04X"
  char dosGaiji[5];       // 18: "%04X"
  char PTOS_HDD;          // 23
  uint16_t HDD_NO;        // 24
  int16_t dosGaijiMode;   // 26
  char EOFWRT;            // 28
  uint8_t rsv29;
  char DCOD;              // 30: '0' EBCDIC, '1' JIS, '2' automatic
  uint8_t rsv31;
  char ITYPE;             // 32
  char TRKFLG;            // 33
  char CLDFLG;            // 34
  uint8_t rsv35[14];
  int16_t signMode;       // 49
  int16_t skipByte;       // 51
  uint8_t plusSign;       // 53
  uint8_t minusSign;      // 54
  uint8_t rsv55[4];
  uint32_t MSG;           // 59
  uint32_t methodSP;      // 63
  uint8_t AD2000;         // 67
  int16_t ADYY;           // 68
  int16_t ADYY1900;       // 70
};

constexpr int kFilNames = 800;
struct filprm_s {
  char name[kFilNames][17];   // 0: blank- or zero-padded, not necessarily ended
  char sel[kFilNames];        // 13600: '1' selected
  int32_t count;              // 14400
  int32_t selCount;           // 14404
};

constexpr int kLfEntries = 96;
struct lfselent_s {
  char name[8];
  char name2[8];
  int32_t kind;
  int32_t selected;
};
struct lfselprm {
  int32_t selCount;
  int32_t count;
  lfselent_s ent[kLfEntries];
};

constexpr int kLwEntries = 40;
struct lwselent_s {
  char name[10];
  int32_t selected;
};
struct lwselprm {
  int32_t selCount;
  int32_t count;
  lwselent_s ent[kLwEntries];
};

#pragma pack(pop)

static_assert(sizeof(qbnprm_s) == 3345, "qbnprm_s is stored in Zelk32.PRM");
static_assert(sizeof(optprm_s) == 72, "optprm_s is stored in Zelk32.PRM");
static_assert(sizeof(filprm_s) == 14408, "filprm_s is stored in Zelk32.PRM");
static_assert(sizeof(lfselprm) == 2312, "lfselprm is stored in Zelk32.PRM");
static_assert(sizeof(lwselprm) == 568, "lwselprm is stored in Zelk32.PRM");
static_assert(offsetof(qbnprm_s, PG) == 2139 && offsetof(qbnprm_s, result) == 2416 &&
              offsetof(qbnprm_s, LOG) == 2818 && offsetof(qbnprm_s, MF2) == 3085);
static_assert(offsetof(optprm_s, HDD_NO) == 24 && offsetof(optprm_s, MSG) == 59);

// Zelk32.PRM: the word 0x007c, then the five blocks with nothing between them.
constexpr uint16_t kPrmFileWord = 0x007c;
constexpr size_t kPrmFileSize = 2 + sizeof(qbnprm_s) + sizeof(optprm_s) + sizeof(filprm_s) +
                                sizeof(lfselprm) + sizeof(lwselprm);
static_assert(kPrmFileSize == 20707);

// One set of the five blocks, as the parameter store and the engine keep them.
struct PrmSet {
  qbnprm_s prm;
  optprm_s opt;
  filprm_s fil;
  lfselprm lfsel;
  lwselprm lwsel;
};
