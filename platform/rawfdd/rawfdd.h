// The rawfdd low-level floppy driver over images: diskette units 0x90-0x93 and hard disks
// 0-3 (also addressed as 0x80-0x83, the codes its device list gives) are backed by the image
// files named in one settings file. The DLLs export these entry points under the same names.
// Codes 0x10-0x13 reach units 0x90-0x93 in 2DD mode (250 kbit/s, 300 rpm): a 2HD medium
// reads only at 0x9x, a 2DD medium only at 0x1x. Size code 9 at 0x1x is the 720 KB kind's
// 512-byte sector (ID N 2, nine to a track).
//
// Statuses: 0 success, 1 success with deleted data read, 0x60 not ready (no medium, or the
// image cannot be read), 0x70 write-protected, 0x11 fdd_sense of a protected medium,
// 0x40 no address mark (nothing readable in this encoding), 0x41 ID CRC error,
// 0x42 data CRC error, 0x43 no data mark, 0x44 sector not found, 0x45 bad request,
// 0x46 no such device, 0x47 the image could not be saved, 0x48 wrong cylinder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rawfdd {

constexpr int32_t kOk = 0, kDeletedRead = 1, kNotReady = 0x60, kProtected = 0x70,
                  kSenseProtected = 0x11, kNoAddressMark = 0x40, kIdCrc = 0x41, kDataCrc = 0x42,
                  kNoDataMark = 0x43, kNotFound = 0x44, kBadRequest = 0x45, kNoDevice = 0x46,
                  kSaveFailed = 0x47, kWrongCylinder = 0x48;

struct DeviceSetting {
  uint16_t device = 0;     // 0x90-0x93, or 0-3 for hard disks
  std::string image;       // full path; empty: a drive with no medium
  char letter = 0;         // drive letter reported by getdevlist (diskettes)
  bool protect = false;    // the drive's write-protect switch
  std::string format;      // "", "d88", "imd", "raw", "hdd"
  std::string raw;         // raw geometry name (when the size does not tell it)
  uint16_t sectorSize = 0; // bare hard-disk images: geometry
  uint16_t heads = 0, sectors = 0;
};

// Machine types a rule lets through: every type, or those listed.
struct TypeSet {
  bool all = true;
  std::vector<int32_t> types;
  bool Has(int32_t t) const;
};

// What one library's controller and driver manage with each machine type.
struct LibraryModel {
  TypeSet fm;               // FM tracks read, write and format
  TypeSet hd;               // 2HD media (360 rpm) turn at their speed
  TypeSet answers;          // the controller answers at all (others: every read refused)
  bool genericFm = true;    // what the generic type 9999 reads: FM tracks,
  bool genericMfm = true;   // MFM tracks
};

// The simulated controller and driver (section [model]); without it everything reads.
struct ControllerModel {
  bool present = false;
  bool twoMode = false;     // a 2-mode drive never turns at 360 rpm
  LibraryModel base;        // the plain keys
  LibraryModel library[4];  // rawfdd32, rawfddnt, rawfddntv, rawfddXP (plain keys overridden)
};

struct Settings {
  std::vector<DeviceSetting> devices;
  ControllerModel model;
};

// 0-3 for "rawfdd32", "rawfddnt", "rawfddntv", "rawfddXP" (any case); -1 otherwise.
int LibraryIndex(const std::string& name);

// Parses the settings text; relative image paths are taken from baseDir. Lines that make no
// sense give false with the line number in *why; nothing is kept then.
bool ParseSettings(const std::string& text, const std::string& baseDir, Settings* out,
                   std::string* why = nullptr);

// Where _dbinit and dbinit read the settings (the DLL sets its own folder's rawfdd.ini;
// the environment variable RAWFDD_INI wins over both).
void SetSettingsFile(const std::string& path);
std::string SettingsFile();

// Which of the four libraries this is (its model keys); the DLLs set their own name, tests
// that link the entry points in set the one they stand for. Empty: the plain model keys.
void SetLibraryName(const std::string& name);

// The entry points.
int32_t _dbinit(int32_t bufferSize);
int32_t dbinit();
int32_t dbend();
int32_t ChangeAccessMode(int32_t mode);
int32_t dskfmt(int32_t device, int32_t d1, int32_t d2, int32_t cyl, int32_t head, int32_t fill,
               int32_t n);
int32_t dskred(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n);
int32_t dskred2(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
                int32_t head, int32_t sector, int32_t n, int32_t alternate, uint16_t* done);
int32_t dskwrt(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n);
int32_t recalibrate(int32_t device);
int32_t fdd_sense(int32_t device);
int32_t hdd_sense(int32_t device, uint16_t* first, uint16_t* sectorBytes, uint16_t* cylinders,
                  uint16_t* heads, uint16_t* sectors);
int32_t getdvno(int32_t letter);
uint16_t* getdevlist();
int32_t dskfmtchk(int32_t device, int32_t a, int32_t b, uint16_t* kind);
int32_t fdd_motor(int32_t device, int32_t on);
int32_t fdd_init(int32_t device);
int32_t fdd_init_rpm(int32_t device, int32_t rpm);
int32_t GetBufferSize();
int32_t GetMachineType();
int32_t SetMachineMode(int32_t mode);
int32_t SetMachineType(int32_t type);
int32_t ChkDriver();

// The entry point exported under this name (the XP names included), for programs that link
// the driver in rather than load it.
using EntryPoint = void (*)();
EntryPoint FindEntry(const char* name);

// Drops every unit and setting (tests).
void Reset();

}  // namespace rawfdd
