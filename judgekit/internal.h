// judgekit's inner calls: the module context, the tables' raw rows, the signature checks, the
// per-geometry judges, the CP/M and Mac tests and the medium probes.
#pragma once
#include <cstdint>

#include "judgekit/judgekit.h"

namespace judgekit {

// Module-wide state of one judgement; tests reset it.
struct Context {
  int16_t judgeErr = 0;
  uint8_t probe[128] = {};        // first bytes of the last sector a probe read
  uint8_t readIdCheck[10] = {};   // the read-ID path's 640 KB check
  uint8_t shoin[1024] = {};       // chkShoinSystem's sector
  uint8_t atapi[0x40000] = {};    // ATAPI answers; filled with 0xEE before each sequence
  int16_t macDrive = 0;           // the drive whose open device the Mac test reads
};
Context& Ctx();
void ResetForTests();

// Table sizes, kept beside the tables.
constexpr int kJudgeNames = 63, kLongNames = 68, kMediumRows = 20, kWpJudgeRows = 64,
              kHeadRows = 44, kWpNames = 37, kFdTypeNames = 8, kMediaNames = 26,
              kKasiraRows = 63;
const char* JudgeName(int16_t judgeType);    // "不明" outside the table
const char* MediaName(int16_t medium);       // "" outside
const char* OasysSubName(int16_t subType);   // "" outside
const char* BungSubName(int16_t subType);    // "" outside
struct LongName {
  const char* text;
  int16_t subType;
  int16_t stored;  // bytes the text is stored in
};
const LongName& LongNameRow(int16_t row);
struct MediumRow { int16_t medium, fdType; };
struct WpJudgeRow { int16_t judgeType, wpType; };
struct HeadRow { int16_t kasira, wpType; };
struct WpNameRow { const char* name; int16_t writeSwitch, subTypeFlag; };
struct KasiraRow { int16_t judgeType; uint8_t kasira; };
const MediumRow* MediumRows();
const WpJudgeRow* WpJudgeRows();
const HeadRow* HeadRows();
const WpNameRow* WpNameRows();
const KasiraRow* KasiraRows();
const char* FdTypeName(int16_t fdType);
// Subtype name tables by family: oasys, bun5, bun7, rupo, tosw, bung, ripo, wpal, cano, bank,
// pana.
int16_t SubTableSize(int family);
const char* SubName(int family, int16_t subType);

// The head letter of a JudgeType as the repair is called with it.
uint8_t RepairLetter(int16_t judgeType);

// Error pairs through Faultbox.
void Report(int16_t group, int16_t number);

// Records.
int16_t FindJudgeRow(int16_t judgeType, const JudgeResult* results);
int16_t DensityClass(int16_t media);  // -1 none, 0 2HD, 1 2D, 2 2DD
int16_t SectorBytes(int16_t sizeCode);  // 0 outside 0-3

// Signature checks (0: no mark).
int16_t chkRupoLabel(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkToswordLabel(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkToswordJwLabel(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkTosword3000(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkWordpalDoc(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkWordbankDoc(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkSanwordId(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkSanwordFat(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkCanowordId(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkMini5RootDir(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkCasioRootDir(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkReraridId(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkU1proDic(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkMini5Dir(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkBungoJxDir(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkMini7Dir(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkShoinDir(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkDosFat(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkDosFat48(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkN88Fat(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkIbmLabel(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkJisIbmLabel(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkLanfileLabel(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkLanplanId(int16_t drive, uint8_t* buf, FdDiskParm zone);
int16_t chkLanplanExtent(int16_t drive, FdDiskParm zone, uint8_t* buf);
int16_t chkOasysLabel(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkBusinessBungoLabel(int16_t drive, uint8_t* buf, FdDiskParm zone, JudgeResult* r);
int16_t chkBusinessBungo(int16_t drive, uint8_t* buf, FdDiskParm* zones, JudgeResult* r);
int16_t chkShoinSystem(int16_t drive, FdDiskParm* zones);
int16_t chkShoinBitTable(const uint8_t* sector);
void setZoneGeometry(FdDiskParm* out, const int16_t triple[3], int16_t drive);
void setZoneGeometry3(FdDiskParm out[3], const int16_t triples[3][3], int16_t drive);

// Per-geometry judges.
using GeometryJudge = int16_t (*)(int16_t drive, FdDiskParm z0, FdDiskParm z1, FdDiskParm z2,
                                  uint8_t* work, JudgeResult* results);
extern const GeometryJudge kGeometryJudges[16];
int16_t judge144(int16_t drive, FdDiskParm z1, JudgeResult* results);
struct GeometryRow { int16_t v[9]; };  // media z0-z2, N z0-z2, spt z0-z2
extern const GeometryRow kFdGeometryTbl[17];

// CP/M and Mac.
int16_t cpmRecheck(int16_t drive, FdDiskParm z0, FdDiskParm z1, FdDiskParm z2, uint8_t* work,
                   JudgeResult* results);
int16_t cpmDirSector(int16_t sectorBytes, const uint8_t* sector);
int16_t cpmDirEntries(const uint8_t* sector, int16_t count);
int16_t cpmDirEntry(const uint8_t* entry, int16_t* kind);
int16_t cpmBlockListOk(const int16_t* numbers, int16_t count);
int16_t cpmBlocks16(const uint8_t* entry);
int16_t cpmBlocks8(const uint8_t* entry);
// Block reads of the Mac test: (block bytes, block, buffer) -> 0 read, else failure.
using MacReader = int16_t (*)(void* volume, int16_t blockBytes, uint32_t block, uint8_t* out);
void SetMacReaderForTests(MacReader reader);  // nullptr: MacMediaRead
int16_t macMediaKind(void* volume, int16_t* kind);
uint32_t findHfsMdb(void* volume, int16_t blockBytes);

// Probes.
enum LargeMediaKind : int16_t { kLarge144 = 0, kLarge2HD = 1, kLarge2DD = 2, kLargeDos = 7,
                                kLargeMac = 8, kLargeNone = 9 };
int16_t OrdinaryProbe(int16_t mode, int16_t drive, FdDiskParm* zones);
int16_t ReadIdProbe(int16_t mode, int16_t drive, FdDiskParm* zones);
int16_t Ls240Probe(int16_t mode, int16_t drive, FdDiskParm* zones, int16_t kind);
int16_t LargeMediumKind(int16_t drive, int16_t* kind, int16_t* medium);
int16_t Test144(int16_t mode, int16_t drive);
int16_t Test32M(int16_t mode, int16_t drive);

// Counters of drive operations (the bench and the read-count tests).
struct OpCounts { uint32_t opens = 0, reads = 0, idReads = 0, writes = 0; };
OpCounts& Ops();

// The floppy judgement of one density (internal step of jud_exe_auto).
int16_t judFloppy(int16_t mode, int16_t drive, int16_t* judgeType, FdDiskParm* zones,
                  JudgeResult* results, bool readIdAllowed, int16_t kind);

}  // namespace judgekit
