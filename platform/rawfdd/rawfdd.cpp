// The rawfdd entry points over simulated drives and hard-disk images.
#include "platform/rawfdd/rawfdd.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/media/media.h"

namespace rawfdd {
namespace {

constexpr int32_t kDefaultBuffer = 8192;
constexpr int32_t kMaxBuffer = 0xFFFF & ~0x3FF;  // dskred2 reports a 16-bit count

struct Unit {
  DeviceSetting cfg;
  bool loaded = false;  // image opened (or tried) since the settings were read
  bool usable = false;
  media::FloppyDrive drive;
  media::HardDiskImage hdd;
  int32_t mode = 0;  // the device code of the transfer under way (0x9x, or 0x1x in 2DD mode)
};

// Process-wide state of the driver.
struct Driver {
  std::string settingsFile;
  bool settingsRead = false;
  std::vector<std::unique_ptr<Unit>> units;
  std::vector<uint16_t> devlist{0};
  int32_t bufferSize = kDefaultBuffer;
  int32_t machineType = 9999;
  int32_t machineMode = 0;
  ControllerModel model;
  std::string libraryName;
};

Driver& D() {
  static Driver d;
  return d;
}

void ReadSettings() {
  Driver& d = D();
  d.units.clear();
  d.devlist.assign(1, 0);
  d.model = ControllerModel();
  d.settingsRead = true;
  std::string path = SettingsFile();
  std::vector<uint8_t> bytes;
  if (path.empty() || !media::ReadWholeFile(path, &bytes)) return;
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash);
  Settings s;
  if (!ParseSettings(std::string(bytes.begin(), bytes.end()), base, &s)) return;
  d.model = s.model;
  d.devlist.clear();
  for (const DeviceSetting& cfg : s.devices) {
    auto u = std::make_unique<Unit>();
    u->cfg = cfg;
    d.units.push_back(std::move(u));
  }
  // Diskette units first with their letters, then the hard disks as 0x80 + number.
  for (const auto& u : d.units) {
    if (u->cfg.device >= 0x90) d.devlist.push_back(static_cast<uint16_t>(u->cfg.device | (uint8_t(u->cfg.letter) << 8)));
  }
  for (const auto& u : d.units) {
    if (u->cfg.device < 0x90) d.devlist.push_back(static_cast<uint16_t>(0x80 + u->cfg.device));
  }
  d.devlist.push_back(0);
}

// Diskette units answer at 0x90-0x93 and, in 2DD mode, at 0x10-0x13.
bool Is2ddCode(int32_t device) { return device >= 0x10 && device <= 0x13; }
bool IsDiskette(int32_t device) { return (device >= 0x90 && device <= 0x93) || Is2ddCode(device); }
bool IsHardDisk(int32_t device) { return (device >= 0 && device <= 3) || (device >= 0x80 && device <= 0x83); }

void Load(Unit& u) {
  u.loaded = true;
  u.usable = false;
  const DeviceSetting& c = u.cfg;
  if (c.image.empty()) return;
  if (IsDiskette(c.device)) {
    media::OpenOptions o;
    if (c.format == "d88") o.format = media::ImageFormat::kD88;
    if (c.format == "imd") o.format = media::ImageFormat::kImd;
    if (c.format == "raw") o.format = media::ImageFormat::kRaw;
    if (!c.raw.empty()) {
      o.raw = media::RawGeometryByName(c.raw);
      if (!o.raw) return;
      o.format = media::ImageFormat::kRaw;
    }
    u.usable = u.drive.InsertFile(c.image, o) == media::ImageError::kOk;
    u.drive.SetWriteProtect(c.protect);
  } else {
    media::HddOpenOptions o;
    if (c.sectorSize) o.told = media::HddGeometry{c.sectorSize, 0, c.heads, c.sectors};
    u.usable = u.hdd.Open(c.image, o) == media::ImageError::kOk;
    u.hdd.SetWriteProtect(c.protect);
  }
}

// The unit behind a device code, its image opened; nullptr when no such device.
Unit* Find(int32_t device) {
  Driver& d = D();
  if (!d.settingsRead) ReadSettings();
  uint16_t want = static_cast<uint16_t>(device >= 0x80 && device <= 0x83 ? device - 0x80
                                        : Is2ddCode(device)                ? device + 0x80
                                                                           : device);
  if (!IsDiskette(device) && !IsHardDisk(device)) return nullptr;
  for (auto& u : d.units) {
    if (u->cfg.device == want) {
      if (!u->loaded) Load(*u);
      return u.get();
    }
  }
  return nullptr;
}

int32_t Code(media::Status s) {
  using media::Status;
  switch (s) {
    case Status::kOk: return kOk;
    case Status::kNotReady: return kNotReady;
    case Status::kWriteProtected: return kProtected;
    case Status::kNoAddressMark:
    case Status::kWrongDensity: return kNoAddressMark;
    case Status::kSectorNotFound: return kNotFound;
    case Status::kWrongCylinder: return kWrongCylinder;
    case Status::kIdCrcError: return kIdCrc;
    case Status::kDataCrcError: return kDataCrc;
    case Status::kNoDataMark: return kNoDataMark;
    case Status::kDeletedData: return kDeletedRead;
    case Status::kBadRequest: return kBadRequest;
    case Status::kIoError: return kSaveFailed;
  }
  return kBadRequest;
}

// Sectors of the track from sector 1 on (the end of track): the highest sector number of
// this size there, a sector with an unreadable ID included (it still ends the track, and
// reading it must fail rather than run on into the next track); 0 when nothing is readable.
uint32_t EndOfTrack(media::FloppyDrive& drive, uint16_t cyl, uint8_t head, media::Encoding enc,
                    uint8_t n) {
  uint32_t eot = 0;
  if (drive.TrackIds(cyl, head, enc).empty() || !drive.disk()) return eot;
  const media::Track* t = drive.disk()->FindTrack(cyl, head);
  if (!t) return eot;
  for (const media::Sector& s : t->sectors) {
    if (s.encoding == enc && s.id.n == n && s.id.r > eot) eot = s.id.r;
  }
  return eot;
}

// The density pair: cylinder 0, head 0 (the index track's first side) is MFM only when both
// flags are 1, every other track follows the second flag. An IBM-format diskette with its FM
// index side and MFM head 1 is read with 0, 1; a mode value of 1 with an FM flag 0 (1, 0)
// stays FM on the index side too.
media::Encoding PairEncoding(int32_t d1, int32_t d2, int32_t cyl, int32_t head) {
  bool mfm = (cyl == 0 && head == 0) ? (d1 != 0 && d2 != 0) : d2 != 0;
  return mfm ? media::Encoding::MFM : media::Encoding::FM;
}

// Size code 9 in 2DD mode is the 720 KB kind's 512-byte sector.
int32_t SizeCode(int32_t device, int32_t n) { return Is2ddCode(device) && n == 9 ? 2 : n; }

const LibraryModel& Model() {
  const Driver& d = D();
  int lib = LibraryIndex(d.libraryName);
  return lib < 0 ? d.model.base : d.model.library[lib];
}

// Whether the drive in this mode, the controller and the driver with the current machine
// type find anything on a track of the medium in this encoding: the mode's data rate must
// be the medium's, a 360 rpm medium needs the drive turning at 360 rpm (a 2-mode drive never
// does, and the model names the types with which the driver switches it), and the model
// names the types with which FM and (for the generic type) MFM tracks are handled. The drive
// is set as the mode says, so its own strictness agrees.
int32_t Reachable(Unit& u, int32_t device, media::Encoding enc) {
  const Driver& d = D();
  const media::Disk* disk = u.drive.disk();
  if (!disk) return kNotReady;
  const bool mode2dd = Is2ddCode(device);
  const bool lowRate = disk->rate != media::DataRate::k500 && disk->rate != media::DataRate::k1000;
  const LibraryModel& m = Model();
  const int32_t type = d.machineType;
  const bool generic = type == 9999;
  bool turns360 = !mode2dd;
  if (d.model.present && turns360) turns360 = !d.model.twoMode && (generic || m.hd.Has(type));
  u.drive.SetDataRate(mode2dd ? media::DataRate::k250 : media::DataRate::k500);
  u.drive.SetSpindle(turns360 ? 0 : 300);
  if (mode2dd != lowRate) return kNoAddressMark;
  if (disk->rpm == 360 && !turns360) return kNoAddressMark;
  if (!d.model.present) return kOk;
  if (!generic && !m.answers.Has(type)) return kNoAddressMark;
  if (enc == media::Encoding::FM && !(generic ? m.genericFm : m.fm.Has(type))) return kNoAddressMark;
  if (enc == media::Encoding::MFM && generic && !m.genericMfm) return kNoAddressMark;
  return kOk;
}

// A diskette transfer of whole sectors that goes on across the end of the track to the
// next head, then the next cylinder.
int32_t DisketteIo(bool write, Unit& u, uint8_t* buf, int32_t bytes, int32_t d1, int32_t d2,
                   int32_t cyl, int32_t head, int32_t sector, int32_t n, uint32_t* moved) {
  *moved = 0;
  const int32_t device = u.mode;
  n = SizeCode(device, n);
  if (n < 0 || n > 7 || bytes <= 0) return kBadRequest;
  const uint32_t size = media::SectorBytes(static_cast<uint8_t>(n));
  if (static_cast<uint32_t>(bytes) % size != 0 || cyl < 0 || cyl > 255 || head < 0 || head > 1 ||
      sector < 1) {
    return kBadRequest;
  }
  if (!u.usable || !u.drive.HasMedium()) return kNotReady;
  const uint8_t heads = u.drive.disk() && u.drive.disk()->heads == 1 ? 1 : 2;
  uint32_t left = static_cast<uint32_t>(bytes) / size;
  uint32_t r = static_cast<uint32_t>(sector);
  int32_t remark = kOk;
  while (left > 0) {
    const media::Encoding enc = PairEncoding(d1, d2, cyl, head);
    if (int32_t reach = Reachable(u, device, enc); reach != kOk) return reach;
    uint32_t eot = EndOfTrack(u.drive, static_cast<uint16_t>(cyl), static_cast<uint8_t>(head), enc,
                              static_cast<uint8_t>(n));
    if (eot > 0 && r > eot) {
      r -= eot;
      if (++head >= heads) {
        head = 0;
        if (++cyl > 255) return kBadRequest;
      }
      continue;
    }
    uint32_t count = eot > 0 ? std::min(left, eot - r + 1) : left;
    if (r > 255) return kNotFound;
    media::Request q = media::Request::At(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head),
                                          static_cast<uint8_t>(r), static_cast<uint8_t>(n), enc);
    uint32_t done = 0;
    media::Status st = write ? u.drive.WriteSectors(q, count, buf, &done)
                             : u.drive.ReadSectors(q, count, buf, &done);
    *moved += done * size;
    buf += static_cast<size_t>(done) * size;
    left -= done;
    r += done;
    if (st == media::Status::kDeletedData && !write) {
      remark = kDeletedRead;  // read on past a deleted mark; the caller hears of it
      continue;
    }
    if (st != media::Status::kOk) return Code(st);
  }
  return remark;
}

int32_t HardDiskIo(bool write, Unit& u, uint8_t* buf, int32_t bytes, int32_t cyl, int32_t head,
                   int32_t sector) {
  if (!u.usable) return kNotReady;
  const media::HddGeometry& g = u.hdd.geometry();
  if (bytes <= 0 || g.sectorSize == 0 || static_cast<uint32_t>(bytes) % g.sectorSize != 0 ||
      cyl < 0 || head < 0 || head >= g.heads || sector < 0) {
    return kBadRequest;
  }
  // Hard disks count a track's sectors from 0 (diskettes from 1, as their IDs say); sector
  // numbers past the track's end go on into the next tracks.
  uint64_t lba = (static_cast<uint64_t>(cyl) * g.heads + static_cast<uint64_t>(head)) * g.sectors +
                 static_cast<uint64_t>(sector);
  uint32_t count = static_cast<uint32_t>(bytes) / g.sectorSize;
  return Code(write ? u.hdd.Write(lba, count, buf) : u.hdd.Read(lba, count, buf));
}

int32_t Transfer(bool write, void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2,
                 int32_t cyl, int32_t head, int32_t sector, int32_t n, uint32_t* moved) {
  *moved = 0;
  Unit* u = Find(device);
  if (!u) return kNoDevice;
  if (!buffer) return kBadRequest;
  auto* buf = static_cast<uint8_t*>(buffer);
  if (IsHardDisk(device)) {
    int32_t st = HardDiskIo(write, *u, buf, bytes, cyl, head, sector);
    if (st == kOk) *moved = static_cast<uint32_t>(bytes);
    return st;
  }
  if (write && u->usable && u->drive.WriteProtected()) return kProtected;
  u->mode = device;
  int32_t st = DisketteIo(write, *u, buf, bytes, d1, d2, cyl, head, sector, n, moved);
  // Written sectors reach the image file at once.
  if (write && *moved > 0 && u->drive.Flush() != media::Status::kOk) return kSaveFailed;
  return st;
}

}  // namespace

void SetSettingsFile(const std::string& path) {
  D().settingsFile = path;
  D().settingsRead = false;
}

std::string SettingsFile() {
  if (const char* env = std::getenv("RAWFDD_INI"); env && *env) return env;
  return D().settingsFile.empty() ? std::string("rawfdd.ini") : D().settingsFile;
}

void SetLibraryName(const std::string& name) { D().libraryName = name; }

void Reset() {
  Driver& d = D();
  d.model = ControllerModel();
  d.libraryName.clear();
  d.units.clear();
  d.devlist.assign(1, 0);
  d.settingsFile.clear();
  d.settingsRead = false;
  d.bufferSize = kDefaultBuffer;
  d.machineType = 9999;
  d.machineMode = 0;
}

int32_t _dbinit(int32_t bufferSize) {
  Driver& d = D();
  d.bufferSize = bufferSize < 1024 ? 1024 : bufferSize > kMaxBuffer ? kMaxBuffer : bufferSize;
  ReadSettings();
  return kOk;
}

int32_t dbinit() {
  ReadSettings();
  return kOk;
}

int32_t dbend() {
  Driver& d = D();
  int32_t st = kOk;
  for (auto& u : d.units) {
    if (u->loaded && IsDiskette(u->cfg.device) && u->drive.Flush() != media::Status::kOk) st = kSaveFailed;
  }
  d.units.clear();
  d.settingsRead = false;
  return st;
}

int32_t ChangeAccessMode(int32_t) { return kOk; }

int32_t dskred(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n) {
  uint32_t moved = 0;
  return Transfer(false, buffer, bytes, device, d1, d2, cyl, head, sector, n, &moved);
}

int32_t dskred2(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
                int32_t head, int32_t sector, int32_t n, int32_t, uint16_t* done) {
  uint32_t moved = 0;
  int32_t st = Transfer(false, buffer, bytes, device, d1, d2, cyl, head, sector, n, &moved);
  if (done) *done = static_cast<uint16_t>(moved > 0xFFFF ? 0xFFFF : moved);
  return st;
}

int32_t dskwrt(void* buffer, int32_t bytes, int32_t device, int32_t d1, int32_t d2, int32_t cyl,
               int32_t head, int32_t sector, int32_t n) {
  uint32_t moved = 0;
  return Transfer(true, buffer, bytes, device, d1, d2, cyl, head, sector, n, &moved);
}

int32_t dskfmt(int32_t device, int32_t d1, int32_t d2, int32_t cyl, int32_t head, int32_t fill,
               int32_t n) {
  Unit* u = Find(device);
  if (!u || !IsDiskette(device)) return kNoDevice;
  if (!u->usable || !u->drive.HasMedium()) return kNotReady;
  if (u->drive.WriteProtected()) return kProtected;
  n = SizeCode(device, n);
  if (n < 0 || n > 7 || cyl < 0 || cyl > 255 || head < 0 || head > 1) return kBadRequest;
  const media::Encoding enc = PairEncoding(d1, d2, cyl, head);
  if (int32_t reach = Reachable(*u, device, enc); reach != kOk) return reach;
  uint32_t count = media::StandardSectorsPerTrack(u->drive.disk()->kind, enc, static_cast<uint8_t>(n));
  if (count == 0) return kBadRequest;
  media::Status st = u->drive.FormatTrack(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head), enc,
                                          media::DataRate::kDrive, static_cast<uint8_t>(n), count,
                                          static_cast<uint8_t>(fill));
  if (st != media::Status::kOk) return Code(st);
  return u->drive.Flush() == media::Status::kOk ? kOk : kSaveFailed;
}

int32_t recalibrate(int32_t device) {
  Unit* u = Find(device);
  if (!u || !IsDiskette(device)) return kNoDevice;
  if (u->usable && u->drive.HasMedium()) u->drive.Recalibrate();
  return kOk;  // the head goes home with or without a medium
}

int32_t fdd_sense(int32_t device) {
  Unit* u = Find(device);
  if (!u || !IsDiskette(device)) return kNoDevice;
  if (!u->usable || !u->drive.HasMedium()) return kNotReady;
  return u->drive.WriteProtected() ? kSenseProtected : kOk;
}

int32_t hdd_sense(int32_t device, uint16_t* first, uint16_t* sectorBytes, uint16_t* cylinders,
                  uint16_t* heads, uint16_t* sectors) {
  Unit* u = Find(device);
  if (!u || !IsHardDisk(device)) return kNoDevice;
  if (!u->usable) return kNotReady;
  const media::HddGeometry& g = u->hdd.geometry();
  if (first) *first = 0;
  if (sectorBytes) *sectorBytes = g.sectorSize;
  if (cylinders) *cylinders = g.cylinders;
  if (heads) *heads = g.heads;
  if (sectors) *sectors = g.sectors;
  return kOk;
}

int32_t getdvno(int32_t letter) {
  if (!D().settingsRead) ReadSettings();
  if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
  for (const auto& u : D().units) {
    if (IsDiskette(u->cfg.device) && u->cfg.letter == letter) return u->cfg.device;
  }
  return 0;
}

uint16_t* getdevlist() {
  if (!D().settingsRead) ReadSettings();
  return D().devlist.data();
}

// Medium kinds: 0 an index track of 128-byte FM sectors, 1 of 256-byte MFM sectors,
// 2 another format, 3 nothing readable on cylinder 0, head 0.
int32_t dskfmtchk(int32_t device, int32_t, int32_t, uint16_t* kind) {
  Unit* u = Find(device);
  if (!u || !IsDiskette(device)) return kNoDevice;
  if (!u->usable || !u->drive.HasMedium()) return kNotReady;
  uint16_t k = 3;
  auto has = [&](media::Encoding enc, uint8_t n) {
    for (const media::SectorId& id : u->drive.TrackIds(0, 0, enc)) {
      if (id.n == n) return true;
    }
    return false;
  };
  if (has(media::Encoding::FM, 0)) {
    k = 0;
  } else if (has(media::Encoding::MFM, 1)) {
    k = 1;
  } else if (!u->drive.TrackIds(0, 0, media::Encoding::FM).empty() ||
             !u->drive.TrackIds(0, 0, media::Encoding::MFM).empty()) {
    k = 2;
  }
  if (kind) *kind = k;
  return u->drive.WriteProtected() ? kProtected : kOk;
}

int32_t fdd_motor(int32_t device, int32_t) { return Find(device) ? kOk : kNoDevice; }

// A fresh start of the drive: the image is read again (a medium changed meanwhile shows).
int32_t fdd_init(int32_t device) {
  Unit* u = Find(device);
  if (!u) return kNoDevice;
  if (IsDiskette(device)) u->drive.Eject();
  else u->hdd.Close();
  Load(*u);
  return kOk;
}

int32_t fdd_init_rpm(int32_t device, int32_t) { return Find(device) ? kOk : kNoDevice; }
int32_t GetBufferSize() { return D().bufferSize; }
int32_t GetMachineType() { return D().machineType; }
int32_t SetMachineMode(int32_t mode) {
  D().machineMode = mode;
  return kOk;
}
int32_t SetMachineType(int32_t type) {
  D().machineType = type;
  return kOk;
}
int32_t ChkDriver() { return kOk; }

EntryPoint FindEntry(const char* name) {
  struct Named {
    const char* name;
    EntryPoint fn;
  };
#define RAWFDD_ENTRY(n) {#n, reinterpret_cast<EntryPoint>(&n)}
  static const Named table[] = {
      RAWFDD_ENTRY(_dbinit), RAWFDD_ENTRY(dbinit), RAWFDD_ENTRY(dbend),
      RAWFDD_ENTRY(ChangeAccessMode), RAWFDD_ENTRY(dskfmt), RAWFDD_ENTRY(dskred),
      RAWFDD_ENTRY(dskred2), RAWFDD_ENTRY(dskwrt), RAWFDD_ENTRY(recalibrate),
      RAWFDD_ENTRY(fdd_sense), RAWFDD_ENTRY(hdd_sense), RAWFDD_ENTRY(getdvno),
      RAWFDD_ENTRY(getdevlist), RAWFDD_ENTRY(dskfmtchk), RAWFDD_ENTRY(fdd_motor),
      RAWFDD_ENTRY(fdd_init), RAWFDD_ENTRY(fdd_init_rpm), RAWFDD_ENTRY(GetBufferSize),
      RAWFDD_ENTRY(GetMachineType), RAWFDD_ENTRY(SetMachineMode), RAWFDD_ENTRY(SetMachineType),
      RAWFDD_ENTRY(ChkDriver),
      {"dskfmtXP", reinterpret_cast<EntryPoint>(&dskfmt)},
      {"dskredXP", reinterpret_cast<EntryPoint>(&dskred)},
      {"dskwrtXP", reinterpret_cast<EntryPoint>(&dskwrt)},
  };
#undef RAWFDD_ENTRY
  for (const Named& e : table) {
    if (name && std::strcmp(e.name, name) == 0) return e.fn;
  }
  return nullptr;
}

}  // namespace rawfdd
