// The floppy interface of the word-processor family: the I/O control block, the track-format
// request, the codes, and the exports of FLOPIO32.DLL. Every back end reads and writes the
// two records at these offsets, so their layouts are fixed.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FdIoCtl {
  int16_t drive;            // 0 = A:
  int16_t mediaCode;        // FdMediaCode
  int16_t sizeCode;         // N: sectors are 128 << N bytes
  int16_t sectorsPerTrack;  // at most 28
  int16_t sectorTable[28];  // sector numbers in transfer order
  uint32_t deviceHandle;    // key of the special driver's handle
  int16_t ioDrive;          // drive again: the dispatch and the back end's path choice
  uint8_t unused70[18];
  int16_t ioMode;           // the drive's FdIoMode at fd_open
  uint8_t unused90[2];
  uint8_t driverMediaId;
  uint8_t unused93[3];
};

struct FdChs {
  int16_t cylinder;
  int16_t head;
  int16_t sector;  // as recorded in the sector ID, from 1
};

struct FdFmtReq {
  int16_t drive;
  int16_t mediaCode;
  int16_t sizeCode;
  int16_t cylinder;
  int16_t head;
  int16_t fillByte;  // low 8 bits
  int16_t sectorsPerTrack;
  uint32_t formatHandle;  // key fmtOpen gave
};
#pragma pack(pop)
static_assert(sizeof(FdIoCtl) == 96);
static_assert(offsetof(FdIoCtl, sectorTable) == 8);
static_assert(offsetof(FdIoCtl, deviceHandle) == 64);
static_assert(offsetof(FdIoCtl, ioDrive) == 68);
static_assert(offsetof(FdIoCtl, ioMode) == 88);
static_assert(offsetof(FdIoCtl, driverMediaId) == 92);
static_assert(sizeof(FdFmtReq) == 18);
static_assert(offsetof(FdFmtReq, formatHandle) == 14);
static_assert(sizeof(FdChs) == 6);

constexpr int kFdMaxSectors = 28;

// FdcCmd
enum : int16_t { kFdcWrite = 5, kFdcRead = 6, kFdcReadId = 10 };

// FdIoErr
enum : int16_t {
  kFdOk = 0,
  kFdUnsupported = 2,
  kFdNoImage = 3,
  kFdMediumRefused = 4,
  kFdNotReady = 6,
  kFdWriteProtected = 7,
  kFdNotFound = 10,
  kFdDensity = 12,
  kFdNoAddressMark = 14,
  kFdChanged = 17,
  kFdFormatFailed = 21,
  kFdReadIdFailed = 22,
  kFdTransferFailed = 23,
  kFdOther = 24,
  kFdFailed = -1,
};

// FdIoMode values treated apart.
constexpr int16_t kModeImage = 5;
constexpr int16_t kModeRaw = 61;
constexpr int16_t kModeVfd = 62;

// The back-end interface, in binding order.
using FdIoFn = int16_t (*)(FdIoCtl*, int16_t, int16_t, int16_t, void*);
using FdOpenFn = int16_t (*)(FdIoCtl*, int16_t, int16_t, int16_t, int16_t, int16_t);
using FdCtlFn = int16_t (*)(FdIoCtl*);
using FdSetModeFn = int16_t (*)(int16_t, int16_t, const char*);
using FdDriveFn = int16_t (*)(int16_t);
using FdStatusFn = uint32_t (*)();
using FdVoidFn = int16_t (*)();
using FdDrive2Fn = int16_t (*)(int16_t, int16_t);
using FdFmtFn = int16_t (*)(FdFmtReq*);
using FdFmtOpenFn = int16_t (*)(int16_t, uint32_t*);
using FdFmtCloseFn = int16_t (*)(uint32_t);
using FdReadIdFn = int16_t (*)(int16_t, int16_t, void*, void*);

struct FdBackEnd {
  FdIoFn fd_io;
  FdOpenFn fd_open;
  FdCtlFn fd_close;
  FdSetModeFn setFdIoMode;
  FdDriveFn clrFdIoMode;
  FdStatusFn getFdOpenIoSts;
  FdVoidFn clrFdOpenIoSts;
  FdDriveFn Recalibrate;
  FdDriveFn fdreset;
  FdDriveFn tomcatReset;
  FdDrive2Fn setFdFmtMode;
  FdDriveFn clrFdFmtMode;
  FdFmtFn fd_fmt;
  FdVoidFn getFmtSts;
  FdFmtOpenFn fmtOpen;
  FdFmtCloseFn fmtClose;
  FdReadIdFn readId;
  FdDrive2Fn readIdOpen;
  FdVoidFn readIdClose;
  FdVoidFn startDisk;
  FdVoidFn stopDisk;
  FdDriveFn attachDisk;
  FdDriveFn detachDisk;
  FdDrive2Fn chgRpmWin;
  FdDrive2Fn chgFddSpdSet;
};
// The 25 names, in the order of FdBackEnd's members.
extern const char* const kFdBackEndNames[25];

struct MnuDiskInfo;

extern "C" {

// Address arithmetic shared with the back ends.
int16_t ptol(FdIoCtl* ctl, FdChs* chs);
int16_t ltop(FdIoCtl* ctl, int16_t lsn, FdChs* chs);
void skewfact(int16_t spt, int16_t skew, int16_t* table);
int16_t availRepeat(FdIoCtl* ctl, FdChs* chs, int16_t count);
int16_t isDosv2DD(int16_t mode);

// The 25 forwarders.
int16_t fd_io(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer);
int16_t fd_open(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt, int16_t skew);
int16_t fd_close(FdIoCtl* ctl);
int16_t setFdIoMode(int16_t drive, int16_t mode, const char* path);
int16_t clrFdIoMode(int16_t drive);
uint32_t getFdOpenIoSts();
int16_t clrFdOpenIoSts();
int16_t Recalibrate(int16_t drive);
int16_t fdreset(int16_t drive);
int16_t tomcatReset(int16_t drive);
int16_t setFdFmtMode(int16_t drive, int16_t mode);
int16_t clrFdFmtMode(int16_t drive);
int16_t fd_fmt(FdFmtReq* req);
int16_t getFmtSts();
int16_t fmtOpen(int16_t drive, uint32_t* handle);
int16_t fmtClose(uint32_t handle);
int16_t readId(int16_t drive, int16_t unused, void* request, void* answer);
int16_t readIdOpen(int16_t drive, int16_t unused);
int16_t readIdClose();
int16_t startDisk();
int16_t stopDisk();
int16_t attachDisk(int16_t drive);
int16_t detachDisk(int16_t drive);
int16_t chgRpmWin(int16_t drive, int16_t speed);
int16_t chgFddSpdSet(int16_t drive, int16_t speed);

// Further exports of the front end.
int16_t getFdIoMode32(int16_t drive);
int16_t vfdReset(int16_t drive);
int16_t getAttachErr();
int16_t attachDiskQzr(int16_t drive, int16_t flag, void* unused, uint8_t head, int16_t value);
int16_t detachDiskQzr(int16_t drive, int16_t flag);
int16_t lookWpKashira(uint8_t* head, int16_t* value);
// getSetFdIoModeParm and setFdIoModeParmAdjust: sysroster's (sysroster/apps.h), forwarded.
int16_t isAutoMode32(int16_t code);
int16_t isMachineOK();
int16_t fdRecover();

// Image-file drives.
int16_t entryFileFd(int16_t drive, const char* path);
int16_t releaseFileFd(int16_t drive);
int16_t fd_openFile(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt,
                    int16_t skew);
int16_t fd_closeFile(FdIoCtl* ctl);
int16_t fd_ioFile(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer);
int16_t getFileFdInfoByDrive(int16_t drive, int16_t zone, int16_t* media, int16_t* n,
                             int16_t* spt);

// Drive speed, lamp, drive-type questions, volume lock.
int16_t chgRpmAuto(MnuDiskInfo* row, int16_t drive, int16_t hd);
int16_t chgRpmReturnAuto(MnuDiskInfo* row, int16_t drive, int16_t hd);
int16_t lightOffAuto(MnuDiskInfo* row, int16_t drive);
int16_t isLightOff(MnuDiskInfo* row, int16_t drive);
int16_t isChgRpm(MnuDiskInfo* row, int16_t drive, int16_t hd);
int16_t isChgRpm2dd(MnuDiskInfo* row, int16_t drive, int16_t hd);
uint16_t isNeed2dd2hd(MnuDiskInfo* row);
uint16_t is2hdFmt(MnuDiskInfo* row);
uint16_t isShomFmt(MnuDiskInfo* row);
uint32_t drvTypeGet(int16_t drive);
void getVxdPath(char* out);
int16_t selectDlg(int16_t drive);
int16_t selectDlgQZR(int16_t drive);
int16_t isAutoDlg(int16_t drive);
int16_t isFormat(int16_t drive);
int16_t setVolLock(int16_t on);
int16_t lookVolLock();
uint32_t LockVolume_Level0(uint8_t drive);
uint32_t UnlockVolume_Level0(uint8_t drive);

// Floppy controller and driver information.
int16_t getFileInfo(int16_t kind, char* name, char* desc, int32_t* present, char* date,
                    char* size);
int16_t getFileInfoFdc(int16_t kind, char* name, char* desc, int32_t* present, char* date,
                       char* size);
void getFlpyInfo(char* desc, char* imagePath);
void getFdcInfo(char* desc, char* imagePath);
int16_t getDrvSysV(const char* driver, uint32_t minimum);

}  // extern "C"
