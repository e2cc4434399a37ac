// What Modelpick learns of the computer and the Windows installation, and the driver checks.
#pragma once
#include <cstdint>
#include <string>

#include "modelpick/core/db.h"

namespace modelpick {

// The version record's platform ids.
enum : uint32_t { kPlatformWin32s = 0, kPlatformWindows = 1, kPlatformNt = 2 };

// OsKind from the version record (platform, major, minor, service-pack text); 0 unsupported.
int16_t OsKindOf(bool callOk, uint32_t platform, uint32_t major, uint32_t minor,
                 const std::string& servicePack);

// The product version number: the decimal number before the first "." of the suite's
// version text; -1 when nothing stands before a ".".
int16_t ProductVersionOf(const std::string& versionText);
// "ZQ%iVF.VXD".
std::string VxdName(int16_t productVersion);
// Appends "\" unless the text ends in one (a Shift-JIS trail byte is no "\").
std::string WithYen(const std::string& folder);
// Removes trailing blanks in place.
void TrimTrailingBlanks(char* text);

struct DriverFile {
  std::string file, description, date, size;
  uint32_t info = 0;
};

struct FloppyDriverInfo {
  DriverFile drive, controller;
  // The matching driver row's recommendation.
  uint16_t recType = kNoType, recLevel = 0, notInstalled = 0, computer = kNoType;
};

// The floppy I/O library's driver queries and the registry probe of the adapter package.
class DriverQueries {
 public:
  virtual ~DriverQueries() = default;
  // 0 found, -1 otherwise (modes as the floppy library has them).
  virtual int16_t FileInfo(int16_t mode, DriverFile* out) = 0;
  virtual int16_t FileInfoFdc(int16_t mode, DriverFile* out) = 0;
  // 1 the driver is at least the minimum version.
  virtual int16_t DrvSysV(const char* driver, uint32_t minimum) = 0;
  // The floppy disk adapter's uninstall entry with both its values readable.
  virtual bool AdapterPackagePresent() = 0;
};

extern const char kAdapterUninstallKey[];

// chk3ModeInfo: the setting that allows reading the driver details on the 9x family.
void ReadFloppyDriverInfo(const MachineDb& db, DriverQueries* q, int16_t chk3ModeInfo,
                          FloppyDriverInfo* info);
// 0, 24, 41, 42, 43 or 44.
int16_t CheckFloppyDrivers(const MachineDb& db, DriverQueries* q, int16_t chk3ModeInfo,
                           FloppyDriverInfo* info);

// The PC family used: the command line's override, else a non-zero install-time class, else
// the detected one. *writeInstall is set when the override is to be stored.
int16_t ResolvePcFamily(int16_t detected, int16_t override, int16_t installClass,
                        bool* writeInstall);

}  // namespace modelpick
