// flopw2k, the back end of Windows 2000 and later: the 25 entry points of the floppy
// interface over four access paths (the family's floppy driver, the raw volume device, the
// ATAPI layer, the USB floppy library), and its own exports. The DLL exports these under
// their plain names (exports.cpp); tests bind them to the front end directly.
#pragma once
#include <cstdint>
#include <string>

#include "floppyio/front/fdio.h"

namespace w2k {

int16_t FdIo(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer);
int16_t FdOpen(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt, int16_t skew);
int16_t FdClose(FdIoCtl* ctl);
int16_t SetFdIoMode(int16_t drive, int16_t mode, const char* path);
int16_t ClrFdIoMode(int16_t drive);
uint32_t GetFdOpenIoSts();
int16_t ClrFdOpenIoSts();
int16_t Recalibrate(int16_t drive);
int16_t FdReset(int16_t drive);
int16_t TomcatReset(int16_t drive);
int16_t SetFdFmtMode(int16_t drive, int16_t mode);
int16_t ClrFdFmtMode(int16_t drive);
int16_t FdFmt(FdFmtReq* req);
int16_t GetFmtSts();
int16_t FmtOpen(int16_t drive, uint32_t* handle);
int16_t FmtClose(uint32_t handle);
int16_t ReadId(int16_t drive, int16_t unused, void* request, void* answer);
int16_t ReadIdOpen(int16_t drive, int16_t unused);
int16_t ReadIdClose();
int16_t StartDisk();
int16_t StopDisk();
int16_t AttachDisk(int16_t drive);
int16_t DetachDisk(int16_t drive);
int16_t ChgRpmWin(int16_t drive, int16_t speed);
int16_t ChgFddSpdSet(int16_t drive, int16_t speed);
// The 25 in binding order.
FdBackEnd Table();

// Own exports.
void Skewfact(int16_t spt, int16_t skew, int16_t* table);
int16_t AvailableFdc3Mode();
int16_t ZqfdAttach(int16_t drive);
int16_t ZqfdDetach(int16_t drive);
int16_t IsFloppyDevice(int16_t drive);
uint32_t LookDriveHandleZqfd();
uint16_t GetZqfdCtlStsNT();
int16_t ClrZqfdCtlStsNT();
int16_t VfdReset(int16_t drive);

// DriverMediaId of (media, N); 0 when none.
uint8_t DriverMediaId(int16_t media, int16_t n);

// Starting the machine-type setup program and waiting for it.
class Processes {
 public:
  virtual ~Processes() = default;
  // CreateProcess of app with the whole command line; 0 when it did not start.
  virtual uint32_t Start(const std::string& app, const std::string& commandLine) = 0;
  // false while the process runs; its exit code once it ended.
  virtual bool Ended(uint32_t process, uint32_t* exitCode) = 0;
  virtual void Close(uint32_t process) = 0;
};
Processes& Procs();
void SetProcesses(Processes* p);  // nullptr: the system's

// Tests: the per-process state back to load.
void ResetForTests();

}  // namespace w2k
