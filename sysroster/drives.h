// The shared drive table, drive detection, the Windows version and the drive-type queries.
#pragma once
#include <cstdint>

#if !defined(_WIN32) && !defined(__stdcall)
#define __stdcall
#endif

#pragma pack(push, 1)
struct DrvTypeTblEntry {
  uint16_t present;  // 1 = entry valid
  uint16_t code;     // DrvTypeCode
};
struct DrvMapEntry {
  uint16_t drive;    // 0 = A:
  uint16_t kind;     // DrvAccessKind
  uint16_t adapter;  // ASPI host adapter
  uint16_t target;   // SCSI target id, 9999 none known
  uint16_t lun;
};
// drvInfSh (372 bytes) followed by drvInfCo (2 bytes), one copy for all processes.
struct DrvInfShared {
  DrvTypeTblEntry DrvTypeTbl[26];
  DrvMapEntry DrvMap[26];
  uint16_t fgetdrvInf;
  int16_t fgetdrvInfASPI;
  uint32_t fdrvInfDone;
  uint16_t drvInfCount;
};
#pragma pack(pop)
static_assert(sizeof(DrvTypeTblEntry) * 26 == 104);
static_assert(sizeof(DrvMapEntry) * 26 == 260);
static_assert(sizeof(DrvInfShared) == 374);

// DrvTypeCode
enum : uint16_t {
  kDrvNone = 0,
  kDrvFloppy = 1,
  kDrvFloppyOther = 2,
  kDrvFloppy525 = 4,
  kDrvLs120 = 8,
  kDrvFixed = 0x20,
  kDrvMo = 0x40,
  kDrvCdrom = 0x80,
  kDrvRamdisk = 0x100,
  kDrvRemote = 0x200,
  kDrvZip = 0x400,
  kDrvLs240 = 0x800,
  kDrvRemovable = 0x1000,
  kDrvUsbFdu = 0x2000,
};

extern "C" {

// Drive table
uint16_t getdrvInf(uint16_t drive);
DrvMapEntry* getdrvInfASPI();
DrvMapEntry* getPtrdrvMap();
DrvTypeTblEntry* getPtrdrvType();
uint16_t* setPtrdrvType(uint16_t* buffer);
uint16_t* setPtrdrvMap(uint16_t* buffer);
uint16_t getPtrfgetdrvInf();
void setPtrfgetdrvInf(uint16_t v);
int16_t getPtrfgetdrvInfASPI();
void setPtrfgetdrvInfASPI(int16_t v);
uint32_t SendASPI32CommandExp(void* srb);
uint32_t GetASPI32SupportInfoExp();

// Detection
int16_t drvInf();

// Windows version and machine kind
int16_t checkMachineType();
int16_t getWinVer();
int16_t isWinOs32();
int16_t getWinVerEX();

// Drive-type queries
int16_t getDrvTypeCom(uint16_t drive);
int16_t __stdcall getDrvTypeComVB(uint16_t drive);
int16_t getFdTypeCom(uint16_t drive);
int16_t getDrvTypeTblCom(int16_t* table);

}  // extern "C"

namespace sysroster {

// The shared sections: a named file mapping under a named mutex on Windows, process memory
// natively. Lock around read-modify-write of the counters and around detection.
DrvInfShared* Shared();
void LockShared();
void UnlockShared();
// Process entry of the library (DllMain on Windows; tests call them natively).
void ProcessAttach();
void ProcessDetach();
// Tests: the initial image again (native only).
void ResetSharedForTests();

// Inquiry classes of detection.
enum InquiryClass : uint16_t {
  kInqUsbOld = 0,
  kInqLs120Old = 1,
  kInqLs240 = 2,
  kInqZip = 3,
  kInqMo = 4,
  kInqUsbFdu = 5,
  kInqNone = 9,
};
// The rules over one INQUIRY answer (128 bytes); vendorOk sends the two large-medium vendor
// commands of an LS-120 and tells whether both succeeded.
uint16_t ClassifyInquiry(const uint8_t* inquiry, bool (*vendorOk)(void*), void* ctx);
// The whole classifier over the command layer: open, MODE SENSE, INQUIRY, close.
uint16_t InquiryClassifier(uint16_t drive);
// How often the classifier's MODE SENSE is repeated while a unit attention persists.
constexpr int kModeSenseTries = 8;

// The role the folder browser gives a drive's root (FolderRole), with role2 for floppies;
// -1 when the drive has no root item.
int16_t DriveRootRole(uint16_t drive, uint16_t* role2);

}  // namespace sysroster
