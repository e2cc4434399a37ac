// The simulated side: a table of drives A: to Z: with simulated SCSI/ATAPI devices.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/devices.h"
#include "platform/media/track.h"

namespace media {
class FloppyDrive;
}

namespace devices {

enum class DeviceKind : uint8_t {
  kNone = 0,
  kFloppy35,       // 3.5-inch drive on the standard floppy controller
  kFloppy525,      // 5.25-inch drive on the standard floppy controller
  kUsbFloppy,      // USB floppy unit of the older kind ("USB" product)
  kUsbFdu,         // "Y-E DATA" "USB-FDU" unit; its firmware is the revision
  kLs120,          // LS-120 drive that accepts the large-medium vendor commands
  kLs120Old,       // LS-120 drive that refuses them
  kLs240,          // LS-120/240 drive
  kZip,
  kMo,             // SCSI device type 7
  kCdrom,
  kRemovable,      // other removable drive (no SCSI answers)
  kFixed,
  kRemote,
  kRamdisk,
};
const char* DeviceKindName(DeviceKind k);
bool DeviceKindByName(const std::string& name, DeviceKind* k);

struct DriveConfig {
  DeviceKind kind = DeviceKind::kNone;
  std::string image;        // block image, or a diskette image (diskette = true)
  bool diskette = false;    // the image is a diskette (D88, IMD, raw) read through platform/media
  bool protect = false;     // write-protect switch
  bool readOnlyOpen = false;  // the device refuses read/write opens (read-only works)
  bool usb = false;         // the floppy's device hardware id names USB (NT 5 registry)
  int mediumType = -1;      // MODE SENSE medium-type byte; -1: by kind and medium
  std::vector<uint32_t> mediaTypes;  // IOCTL_DISK_GET_MEDIA_TYPES answer; empty: by kind
  std::string vendor, product, revision;  // INQUIRY fields; empty: by kind
  std::string shellName;    // display name in My Computer; empty: by kind
  uint8_t adapter = 0, target = 0, lun = 0;  // SCSI address (Windows 9x)
  bool threeMode = false;   // 3-mode drive: its spindle starts at 300 rpm, set by requests
  bool attachFails = false;  // the special floppy driver refuses to take the drive
  std::string dosDevice;    // QueryDosDevice answer; empty: by kind
};

// The first device of a device class (SetupAPI) and its service's ImagePath.
struct ClassDevice {
  std::string description;
  std::string service;    // empty: the class has no device
  std::string imagePath;  // the service key's ImagePath, as stored
};

struct SystemConfig {
  OsVersion os;
  int keyboardType = 4;     // GetKeyboardType(0)
  int keyboardSubtype = 0;  // GetKeyboardType(1); 0x0D01 for a PC-98 keyboard
  std::array<DriveConfig, 26> drives{};
  bool zqflpy = false;          // the family's floppy driver serves the floppy drives
  uint32_t driverVersion = 0;   // its version answer
  bool vxds = true;             // Windows 9x: the VxDs open
  ClassDevice floppyClass;      // floppy disks
  ClassDevice fdcClass;         // floppy controllers
};

// devices.ini text to a configuration; relative image paths are taken from baseDir.
// false (with a reason) for a line it does not understand.
bool ParseDevicesIni(const std::string& text, const std::string& baseDir, SystemConfig* out,
                     std::string* why = nullptr);

// One simulated SCSI/ATAPI device. Commands answer GOOD (0) or CHECK CONDITION (2) with
// fixed-format sense data, as a drive does.
class SimDevice {
 public:
  explicit SimDevice(const DriveConfig& cfg);
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  bool IsScsi() const;  // answers SCSI commands at all
  uint8_t Execute(const uint8_t* cdb, uint8_t cdbLen, bool dataIn, uint8_t* buf, uint32_t len,
                  uint8_t* sense, uint32_t senseLen);

  // Medium handling: a change (or removal) raises a unit attention for the next command.
  void ChangeMedium(const std::string& image, bool diskette);
  void RemoveMedium();
  // Diskette changes are kept in memory and saved to the image file here, when a volume
  // handle closes, and when the device goes; a Windows error when the save failed.
  uint32_t Flush();
  bool HasMedium() const;
  bool Present() const;

  // After `skip` matching commands, the next `times` commands with this operation code
  // (-1: any) fail with the sense; times -1 keeps failing for ever.
  void InjectSense(int opcode, uint8_t key, uint8_t asc, uint8_t ascq, int times = 1,
                   int skip = 0);
  void ClearInjected();

  // The diskette medium (nullptr for a block image or none) and the raw volume view:
  // bytes at an offset of the medium in its own sector (or block) size; a Windows error.
  media::FloppyDrive* Floppy() { return floppy_.get(); }
  uint32_t RawIo(bool write, uint64_t offset, uint8_t* buf, uint32_t n, uint32_t* done);
  uint32_t BlockBytes() const;
  // A pending unit attention, taken (the USB library reports it once).
  bool TakeAttention();

  // The special floppy driver's state of this drive.
  struct DriverState {
    bool attached = false;
    int mediaN = -1;  // size code of the selected medium id, -1 none
    media::DataRate rate = media::DataRate::k500;
    uint8_t machineType = 0;
    uint32_t speedMode = 0;
  };
  DriverState& driver() { return driver_; }

  // Every CDB received, for tests.
  const std::vector<std::vector<uint8_t>>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  const DriveConfig& config() const { return cfg_; }

 private:
  struct Injected {
    int opcode;
    uint8_t key, asc, ascq;
    int times;
    int skip;
  };
  uint8_t Check(uint8_t* sense, uint32_t senseLen, uint8_t key, uint8_t asc, uint8_t ascq);
  bool BlockIo(bool write, uint32_t lba, uint32_t blocks, uint8_t* buf, uint32_t len,
               uint8_t* key, uint8_t* asc);
  uint32_t BlockCount() const;
  uint8_t MediumTypeByte() const;
  void OpenMedium();

  DriveConfig cfg_;
  bool present_ = false;
  bool attention_ = false;
  std::vector<uint8_t> block_;  // block image held in memory, written back on change
  std::unique_ptr<media::FloppyDrive> floppy_;
  std::deque<Injected> injected_;
  DriverState driver_;
  // LS drives' diskette mode (vendor commands 0xC1/0xC2) and head position.
  uint8_t lsMode_ = 0x0A;  // bit 7 FM, bits 4-5 low rate, bit 3 2HD mode, bits 0-1 N
  uint8_t lsSpt_ = 18;
  uint8_t lsCyl_ = 0, lsHead_ = 0;
  uint8_t LsCommand(const uint8_t* cdb, uint8_t cdbLen, bool dataIn, uint8_t* buf, uint32_t len,
                    uint8_t* sense, uint32_t senseLen);
  std::vector<std::vector<uint8_t>> log_;
};

// One device call on a simulated path, for tests (VxD and VWIN32 requests, the special
// driver's requests).
struct DeviceCall {
  std::string path;  // as opened
  uint32_t code;
  std::vector<uint8_t> in;
};

class SimulatedSystem : public SystemQueries, public ScsiTransport, public VolumeDevices {
 public:
  explicit SimulatedSystem(const SystemConfig& cfg);
  ~SimulatedSystem() override;

  SimDevice* Device(int drive);  // nullptr when the drive has none
  SystemConfig& config() { return cfg_; }

  // SystemQueries
  OsVersion Version() override { return cfg_.os; }
  int KeyboardType(int which) override;
  uint32_t LogicalDrives() override;
  uint32_t DriveType(int drive) override;
  bool CanOpenDevice(int drive) override;
  bool MediaTypes(int drive, std::vector<uint32_t>* types) override;
  bool RegistryValue(const std::string& key, const std::string& name,
                     std::vector<uint8_t>* data) override;
  bool RegistryKeyExists(const std::string& key) override;
  std::string ShellDriveName(int drive) override;

  // ScsiTransport
  bool Open(int drive, bool readWrite) override;
  void Close() override;
  bool IsOpen() const override { return open_ >= 0; }
  bool Send(PassThrough& req) override;
  int OpenDrive() const { return open_; }
  bool OpenedReadWrite() const { return openRw_; }

  // VolumeDevices
  uint32_t Open(const std::string& path, uint32_t access, uint32_t share, uint32_t creation,
                uint32_t flags, uint32_t* handle) override;
  uint32_t Control(uint32_t handle, uint32_t code, const void* in, uint32_t inLen, void* out,
                   uint32_t outLen, uint32_t* returned) override;
  uint32_t Seek(uint32_t handle, int64_t offset, int64_t* at) override;
  uint32_t Read(uint32_t handle, void* buf, uint32_t n, uint32_t* done) override;
  uint32_t Write(uint32_t handle, const void* buf, uint32_t n, uint32_t* done) override;
  uint32_t Close(uint32_t handle) override;
  bool DosDeviceName(const std::string& name, std::string* target, uint32_t* error) override;

  // Every device call, every open path, and the handles still open (tests).
  std::vector<DeviceCall>& Calls() { return calls_; }
  std::vector<std::string>& Opens() { return opens_; }
  size_t OpenHandles() const;
  void FlushAll();
  // The volume of the drive is locked (FSCTL_LOCK_VOLUME) by an open handle.
  bool VolumeLocked(int drive) const { return drive >= 0 && drive < 26 && lockedBy_[drive] != 0; }
  // Root-folder files of the drive's FAT12 medium, as Windows reads and writes "X:\NAME";
  // refused while the volume is locked. Windows errors; a write is saved to the image.
  uint32_t WriteRootFile(int drive, const std::string& name, const std::vector<uint8_t>& data);
  uint32_t ReadRootFile(int drive, const std::string& name, std::vector<uint8_t>* data);
  // The next n VWIN32 requests answer with the carry flag set.
  int vwin32Carry = 0;

 private:
  struct VolumeHandle {
    bool used = false;
    int drive = -1;     // a volume "\\.\X:"; -1 for VWIN32 and VxDs
    std::string path;
    bool write = false;
    uint64_t pos = 0;
  };
  VolumeHandle* Handle(uint32_t key);
  uint32_t VolumeRequest(uint32_t key, VolumeHandle* h, uint32_t code, const uint8_t* in,
                         uint32_t inLen, uint8_t* out, uint32_t outLen, uint32_t* returned,
                         bool* handled);
  uint32_t DriverRequest(int drive, uint32_t code, const uint8_t* in, uint32_t inLen,
                         uint8_t* out, uint32_t outLen, uint32_t* returned);
  std::vector<VolumeHandle> handles_;
  std::vector<DeviceCall> calls_;
  std::vector<std::string> opens_;
  SystemConfig cfg_;
  std::array<std::unique_ptr<SimDevice>, 26> dev_;
  std::array<uint32_t, 26> lockedBy_{};  // the handle holding the volume lock, 0 none
  int open_ = -1;
  bool openRw_ = false;
};

// Reads the file; nullptr when it cannot be read or parsed (why says so).
std::unique_ptr<SimulatedSystem> LoadSimulatedSystem(const std::string& path,
                                                     std::string* why = nullptr);

}  // namespace devices
