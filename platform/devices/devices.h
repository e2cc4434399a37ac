// What the word-processor family asks of the PC about its drives, behind two interfaces:
// the system queries of drive detection and the SCSI pass-through transport. The Windows
// side asks the real system; the simulated side answers from a table of drives read from
// devices.ini (see docs/devices.md), with simulated SCSI/ATAPI devices over block images and
// diskette images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace devices {

// GetDriveType's answers.
enum DriveType : uint32_t {
  kDriveUnknown = 0,
  kDriveNoRoot = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdrom = 5,
  kDriveRamdisk = 6,
};

// GetVersionEx: platform 0 Win32s, 1 Windows 95/98/Me, 2 NT.
struct OsVersion {
  uint32_t platform = 2;
  uint32_t major = 5;
  uint32_t minor = 1;
  std::string service;  // szCSDVersion
};

class SystemQueries {
 public:
  virtual ~SystemQueries() = default;
  virtual OsVersion Version() = 0;
  // GetKeyboardType(which): 0 type, 1 subtype.
  virtual int KeyboardType(int which) = 0;
  // GetLogicalDrives: bit 0 = A:.
  virtual uint32_t LogicalDrives() = 0;
  virtual uint32_t DriveType(int drive) = 0;
  // "\\.\X:" opened with no access rights (the media-type request needs no more).
  virtual bool CanOpenDevice(int drive) = 0;
  // IOCTL_DISK_GET_MEDIA_TYPES: the MEDIA_TYPE of each DISK_GEOMETRY record, in order.
  virtual bool MediaTypes(int drive, std::vector<uint32_t>* types) = 0;
  // A value under HKEY_LOCAL_MACHINE, as stored (strings with their terminator).
  virtual bool RegistryValue(const std::string& key, const std::string& name,
                             std::vector<uint8_t>* data) = 0;
  virtual bool RegistryKeyExists(const std::string& key) = 0;
  // The shell's display name of the drive's root in My Computer ("" when it has none).
  virtual std::string ShellDriveName(int drive) = 0;
};

// One SCSI request as the pass-through block carries it (IOCTL_SCSI_PASS_THROUGH_DIRECT).
struct PassThrough {
  uint8_t pathId = 0;
  uint8_t targetId = 0;
  uint8_t lun = 0;
  uint8_t cdbLength = 0;
  uint8_t senseInfoLength = 0;
  uint8_t dataIn = 0;  // 1 from the device, 0 to it
  uint32_t dataTransferLength = 0;
  uint32_t timeOutValue = 0;  // seconds
  uint8_t* dataBuffer = nullptr;
  uint8_t cdb[16] = {};
  // Returned by the driver.
  uint8_t scsiStatus = 0;
  uint8_t sense[24] = {};
};

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;
  // Opens "\\.\X:" for reading and writing (readWrite) or for reading only.
  virtual bool Open(int drive, bool readWrite) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // false: the request itself failed (no such device path, not a SCSI device).
  virtual bool Send(PassThrough& req) = 0;
};

// Device paths opened with CreateFile ("\\.\A:", "\\.\vwin32", a VxD path), with
// DeviceIoControl, file-pointer moves, reads and writes on them, and QueryDosDevice. Handles
// are 32-bit keys into a per-process table (0: none). Results are Windows error codes, 0 for
// success.
class VolumeDevices {
 public:
  virtual ~VolumeDevices() = default;
  // access: GENERIC_READ 0x80000000 | GENERIC_WRITE 0x40000000 (0: no access rights).
  virtual uint32_t Open(const std::string& path, uint32_t access, uint32_t share,
                        uint32_t creation, uint32_t flags, uint32_t* handle) = 0;
  virtual uint32_t Control(uint32_t handle, uint32_t code, const void* in, uint32_t inLen,
                           void* out, uint32_t outLen, uint32_t* returned) = 0;
  // SetFilePointerEx from the start; the position reached in *at.
  virtual uint32_t Seek(uint32_t handle, int64_t offset, int64_t* at) = 0;
  virtual uint32_t Read(uint32_t handle, void* buf, uint32_t n, uint32_t* done) = 0;
  virtual uint32_t Write(uint32_t handle, const void* buf, uint32_t n, uint32_t* done) = 0;
  virtual uint32_t Close(uint32_t handle) = 0;
  // QueryDosDevice of a name such as "a:": the first target; false with the error.
  virtual bool DosDeviceName(const std::string& name, std::string* target, uint32_t* error) = 0;
};

// Windows error codes the device calls give.
enum WinError : uint32_t {
  kErrInvalidFunction = 1,
  kErrFileNotFound = 2,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrWriteProtect = 19,
  kErrNotReady = 21,
  kErrCrc = 23,
  kErrSectorNotFound = 27,
  kErrGenFailure = 31,
  kErrInvalidParameter = 87,
  kErrInsufficientBuffer = 122,
};

// The side in use: the simulated one when a devices.ini is found (VELMORA_DEVICES_INI, or
// devices.ini beside the module), else the real one on Windows and an empty table natively.
SystemQueries& Queries();
ScsiTransport& Transport();
VolumeDevices& Volumes();
// Tests: put another side in place (nullptr: back to the chosen one).
void SetQueries(SystemQueries* q);
void SetTransport(ScsiTransport* t);
void SetVolumes(VolumeDevices* v);

class SimulatedSystem;
// The simulated system in use (a test's, or the one of devices.ini), nullptr on the real
// side. Stand-ins of outside libraries (the USB floppy library) reach their devices here.
SimulatedSystem* Simulated();
// Tests: every side at once (nullptr: back to the chosen one).
void SetSimulated(SimulatedSystem* s);

}  // namespace devices
