// What the binding asks of the PC (Windows version, registry, installed floppy driver,
// message boxes, loading libraries), behind one interface so tests can set every input.
#pragma once
#include <cstdint>

namespace rawfddio {

using EntryPoint = void (*)();

constexpr int kEntryCount = 22;
// The entry points in slot order (slot 1 is _dbinit); the XP library names three of them
// differently.
extern const char* const kEntryNames[kEntryCount];
const char* EntryName(int slot, int library);  // slot 0..21

enum Slot : int {
  kDbinitInit = 0, kDbinit, kDbend, kChangeAccessMode, kDskfmt, kDskred, kDskred2, kDskwrt,
  kRecalibrate, kFddSense, kHddSense, kGetdvno, kGetdevlist, kDskfmtchk, kFddMotor, kFddInit,
  kFddInitRpm, kGetBufferSize, kGetMachineType, kSetMachineMode, kSetMachineType, kChkDriver,
};

// Library file names by number 1..4.
const char* LibraryFileName(int number);

// Windows codes: 95 (95/98 family), 351, 400, 2000, 2001 (5.1), 2002 (any later).
int WindowsCodeOfVersion(uint32_t getVersion);

class DriverHost {
 public:
  virtual ~DriverHost() = default;
  virtual int WindowsCode() = 0;
  // The product key's Config "Dll" and "MTYPE"; false when the product key is missing.
  virtual bool ReadConfig(uint32_t* dll, uint32_t* mtype) = 0;
  // The product key's Convert "PC98" (0 when missing).
  virtual uint32_t ConvertPC98() = 0;
  virtual int FloppyDriverKind() = 0;  // GetFloppyDriverKind
  virtual int FdcMachineType() = 0;    // GetFdcMachineType
  virtual int OmachineType() = 0;      // ReadOmachineType
  virtual int KeyboardSubtype() = 0;   // GetKeyboardType(1)
  virtual void ShowMessage(const char* text, const char* caption) = 0;
  // Loads library number 1..4 (file LibraryFileName(number)) from the program's folder.
  virtual void* Load(int number) = 0;
  virtual EntryPoint Find(void* module, const char* name) = 0;
  virtual void Free(void* module) = 0;
};

// The host of this build: Win32 in the Windows build; natively the built-in rawfdd over
// images, on a PC that looks like Windows 7 with the standard floppy driver.
DriverHost& DefaultHost();
// Tests put a host of their own in (nullptr: the default again).
void SetHost(DriverHost* host);

// Drops the binding (freeing its library) and clears the process-wide flags.
void ResetBinding();
// The library number bound now (0 none).
int BoundLibrary();

// Pauses of the retry loops; tests replace them so nothing sleeps.
using PauseFn = void (*)(uint32_t ms);
void SetPause(PauseFn fn);  // nullptr: the real pause (common/clock.h)
void Pause(uint32_t ms);

}  // namespace rawfddio
