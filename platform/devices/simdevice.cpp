// A simulated SCSI/ATAPI device: INQUIRY strings by kind, TEST UNIT READY, MODE SENSE with
// the medium-type byte, READ CAPACITY, READ/WRITE(10) over a block image or a diskette
// image, the LS-120/240 vendor commands, a unit attention after a medium change, and sense
// injected by tests.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/devices/simulated.h"
#include "platform/media/drive.h"

namespace devices {
namespace {

// Answers SCSI commands and raw sector transfers for one drive from an image file. OpenMedium
// fills either floppy_ (a diskette) or block_ (a plain block image held in memory), and later
// calls choose their path by whether floppy_ is set. Execute takes a command through a fixed
// order: log, injected sense, pending attention, then the opcode itself. Execute and RawIo both
// reach ordinary blocks through BlockIo, while LsCommand addresses diskette sectors by cylinder,
// head and record. Failures travel as a sense key and code, which Check packs for SCSI callers and
// RawIo turns into system error numbers.
constexpr uint32_t kBlock = 512;

// One row ties a kind to its name in devices.ini and its INQUIRY identity. When scsi is false,
// SimulatedSystem::Send refuses the drive, so the strings can stay empty.
struct KindInfo {
  DeviceKind kind;
  const char* name;
  uint8_t deviceType;  // INQUIRY byte 0
  const char* vendor;
  const char* product;
  const char* revision;
  bool scsi;
};

// The kNone row must stay first because Info falls back to it. Names must be lower case, since the
// ini parser lowers a value before looking it up.
const KindInfo kKinds[] = {
    {DeviceKind::kNone, "none", 0x1F, "", "", "", false},
    {DeviceKind::kFloppy35, "floppy35", 0, "", "", "", false},
    {DeviceKind::kFloppy525, "floppy525", 0, "", "", "", false},
    {DeviceKind::kUsbFloppy, "usbfloppy", 0, "TEAC    ", "USB UFI FDD", "1.00", true},
    {DeviceKind::kUsbFdu, "usbfdu", 0, "Y-E DATA", "USB-FDU", "4.01", true},
    {DeviceKind::kLs120, "ls120", 0, "MATSHITA", "LS-120 VER5 00UF", "0500", true},
    {DeviceKind::kLs120Old, "ls120old", 0, "MATSHITA", "LS-120 COSM 02", "0200", true},
    {DeviceKind::kLs240, "ls240", 0, "MATSHITA", "LS-240 COSM", "0300", true},
    {DeviceKind::kZip, "zip", 0, "IOMEGA  ", "ZIP 100", "12.A", true},
    {DeviceKind::kMo, "mo", 7, "FUJITSU ", "M2513A", "1300", true},
    {DeviceKind::kCdrom, "cdrom", 5, "SIMULATE", "CD-ROM DRIVE", "1.00", true},
    {DeviceKind::kRemovable, "removable", 0, "", "", "", false},
    {DeviceKind::kFixed, "fixed", 0, "", "", "", false},
    {DeviceKind::kRemote, "remote", 0, "", "", "", false},
    {DeviceKind::kRamdisk, "ramdisk", 0, "", "", "", false},
};

// A kind without a row gets the kNone entry, so callers can use the reference without a check.
const KindInfo& Info(DeviceKind k) {
  for (const KindInfo& i : kKinds)
    if (i.kind == k) return i;
  return kKinds[0];
}

// INQUIRY text is padded with blanks and has no terminator. "ZIP 100" in a 16-byte field becomes 7
// characters and 9 blanks; longer text is cut at n.
void PutField(uint8_t* dst, size_t n, const std::string& s) {
  std::memset(dst, ' ', n);
  std::memcpy(dst, s.data(), std::min(n, s.size()));
}

// SCSI puts the high byte first, whatever the byte order of the host.
void Be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Each byte is widened before the shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int.
uint32_t GetBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool IsLsDrive(DeviceKind k) {
  return k == DeviceKind::kLs120 || k == DeviceKind::kLs120Old || k == DeviceKind::kLs240;
}

}  // namespace

const char* DeviceKindName(DeviceKind k) { return Info(k).name; }

// The match is exact and case-sensitive. An unknown name leaves *k as it was.
bool DeviceKindByName(const std::string& name, DeviceKind* k) {
  for (const KindInfo& i : kKinds) {
    if (name == i.name) {
      *k = i.kind;
      return true;
    }
  }
  return false;
}

// The medium is loaded at once. An image that fails to load still gives a usable device, but one
// without a medium.
SimDevice::SimDevice(const DriveConfig& cfg) : cfg_(cfg) { OpenMedium(); }
// A destructor cannot return the result of Flush, so a caller that needs to know of a write
// failure must call Flush first.
SimDevice::~SimDevice() { Flush(); }

// Only a diskette has anything to flush, because BlockIo writes changes to a block image straight
// to its file.
uint32_t SimDevice::Flush() {
  if (floppy_ && floppy_->Flush() != media::Status::kOk) return kErrGenFailure;
  return 0;
}

bool SimDevice::IsScsi() const { return Info(cfg_.kind).scsi; }
bool SimDevice::HasMedium() const { return Present(); }

// A diskette may be taken out under the drive (tests set the drive's medium absent).
bool SimDevice::Present() const { return present_ && (!floppy_ || floppy_->HasMedium()); }

// The old medium is dropped first and present_ is set last, so each early return leaves an empty
// drive. Run Flush before this when a diskette may hold unsaved changes, since floppy_ is
// discarded here.
void SimDevice::OpenMedium() {
  present_ = false;
  block_.clear();
  floppy_.reset();
  if (cfg_.image.empty()) return;
  if (cfg_.diskette) {
    auto d = std::make_unique<media::FloppyDrive>();
    if (d->InsertFile(cfg_.image) != media::ImageError::kOk) return;
    d->SetWriteProtect(cfg_.protect);
    if (cfg_.threeMode) d->SetSpindle(300);
    floppy_ = std::move(d);
    present_ = true;
    return;
  }
  // The whole block image is read into block_, and reads are then served from memory without
  // touching the file again.
  std::ifstream f(cfg_.image, std::ios::binary);
  if (!f) return;
  block_.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  present_ = true;
}

// Flush has to run while floppy_ still holds the old diskette. The attention is raised even if the
// new image cannot be opened, since the medium did change.
void SimDevice::ChangeMedium(const std::string& image, bool diskette) {
  Flush();
  cfg_.image = image;
  cfg_.diskette = diskette;
  OpenMedium();
  attention_ = true;
}

// An empty image path makes OpenMedium stop right after clearing, which is how the drive becomes
// empty.
void SimDevice::RemoveMedium() {
  Flush();
  cfg_.image.clear();
  OpenMedium();
  attention_ = true;
}

// A negative opcode matches any command, skip lets that many matches pass first, and times of 0 or
// less never runs out. With opcode 0x28, times 2 and skip 1, the first READ(10) passes, the second
// and third fail, and the fourth works again.
void SimDevice::InjectSense(int opcode, uint8_t key, uint8_t asc, uint8_t ascq, int times,
                            int skip) {
  injected_.push_back({opcode, key, asc, ascq, times, skip});
}
void SimDevice::ClearInjected() { injected_.clear(); }

// Builds fixed-format sense data: 0x70 marks a current error, and byte 7 counts the bytes after
// it, so 8 + 10 = 18. The result 2 is the CHECK CONDITION status, so callers can return it
// directly. A null or short sense buffer gets nothing or a cut copy.
uint8_t SimDevice::Check(uint8_t* sense, uint32_t senseLen, uint8_t key, uint8_t asc,
                         uint8_t ascq) {
  uint8_t s[18] = {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, ascq, 0, 0, 0, 0};
  if (sense) std::memcpy(sense, s, std::min<uint32_t>(senseLen, sizeof s));
  return 2;
}

// For a diskette, one sampled MFM track stands for the whole disk: 9 sector IDs on 80 cylinders
// and 2 heads give 1440 blocks. If that track has no IDs the count is 0, and BlockIo then rejects
// every non-empty transfer. A partial block at the end of a block image is not counted.
uint32_t SimDevice::BlockCount() const {
  if (floppy_) {
    media::Disk* d = floppy_->disk();
    if (!d) return 0;
    auto ids = floppy_->TrackIds(1, 0, media::Encoding::MFM);
    return static_cast<uint32_t>(ids.size()) * d->cylinders * d->heads;
  }
  return static_cast<uint32_t>(block_.size() / BlockBytes());
}

// The size of the first sector ID on the sampled track counts for the whole diskette. The result
// must never be 0, because BlockCount and RawIo divide by it; hence the fallback for a track
// without IDs.
uint32_t SimDevice::BlockBytes() const {
  if (floppy_) {
    auto ids = floppy_->TrackIds(1, 0, media::Encoding::MFM);
    return ids.empty() ? kBlock : media::SectorBytes(ids[0].n);
  }
  return cfg_.kind == DeviceKind::kCdrom ? 2048 : kBlock;
}

// Reading the flag clears it. Execute uses up the same flag, so a medium change is reported once,
// to whichever asks first.
bool SimDevice::TakeAttention() {
  bool a = attention_;
  attention_ = false;
  return a;
}

// Byte-addressed access that bypasses injected sense and the pending attention. Offset and length
// must be whole blocks, and *done counts the bytes finished before an error. Diskette writes are
// not flushed here; that is left to Flush.
uint32_t SimDevice::RawIo(bool write, uint64_t offset, uint8_t* buf, uint32_t n,
                          uint32_t* done) {
  *done = 0;
  if (!Present()) return kErrNotReady;
  const uint32_t bs = BlockBytes();
  if (offset % bs || n % bs) return kErrInvalidParameter;
  uint64_t first = offset / bs, count = n / bs, total = BlockCount();
  // Reading at or past the end succeeds with *done at 0, like the end of a file, while writing
  // there is an error.
  if (first >= total) return write ? uint32_t{kErrSectorNotFound} : 0u;
  // A transfer that crosses the end is shortened: with 2048 blocks of 512 bytes, a request for
  // 1024 bytes at block 2047 moves 512 and returns 0.
  count = std::min<uint64_t>(count, total - first);
  uint8_t key = 0, asc = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // Going one block at a time keeps *done exact when a later block fails.
    if (!BlockIo(write, static_cast<uint32_t>(first + i), 1, buf + i * bs, bs, &key, &asc)) {
      if (key == 2) return kErrNotReady;
      if (key == 7) return kErrWriteProtect;
      if (asc == 0x10 || asc == 0x11) return kErrCrc;
      if (asc == 0x13 || asc == 0x14 || asc == 0x21) return kErrSectorNotFound;
      return kErrGenFailure;
    }
    *done += bs;
  }
  return 0;
}

// A configured value of 0 or more wins over everything else, even an empty drive. Otherwise the
// order of the tests matters: an LS-240 holding a diskette must report the diskette, not a large
// medium.
uint8_t SimDevice::MediumTypeByte() const {
  if (cfg_.mediumType >= 0) return static_cast<uint8_t>(cfg_.mediumType);
  if (!Present()) return 0x70;  // no medium
  if (floppy_) return 0x24;    // a 2HD diskette
  if (cfg_.kind == DeviceKind::kLs240) return 0x26;  // a large medium
  return 0x00;
}

// On failure *key and *asc hold the sense values; on success they are left alone. The range is
// tested before write protection, so a write past the end reports 5/0x21 even on a protected
// medium.
bool SimDevice::BlockIo(bool write, uint32_t lba, uint32_t blocks, uint8_t* buf, uint32_t len,
                        uint8_t* key, uint8_t* asc) {
  if (blocks == 0) return true;
  // The sum is made in 64 bits, so block 0xFFFFFFFF plus 1 does not wrap to 0 and pass the range
  // test.
  uint64_t end = uint64_t{lba} + blocks;
  if (end > BlockCount()) {
    *key = 5;
    *asc = 0x21;
    return false;
  }
  if (write && cfg_.protect) {
    *key = 7;
    *asc = 0x27;
    return false;
  }
  if (!floppy_) {
    const uint64_t kb = BlockBytes();
    uint64_t bytes = uint64_t{blocks} * kb;
    if (bytes > len) {
      *key = 5;
      *asc = 0x24;
      return false;
    }
    uint8_t* at = block_.data() + uint64_t{lba} * kb;
    if (!write) {
      std::memcpy(buf, at, bytes);
      return true;
    }
    // The memory copy has to change along with the file, because later reads come from block_
    // alone.
    std::memcpy(at, buf, bytes);
    // Opening for both input and output keeps the existing contents; output alone would truncate
    // the image.
    std::fstream f(cfg_.image, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(uint64_t{lba} * kb));
    f.write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(bytes));
    if (!f) {
      *key = 3;
      *asc = 0x03;
      return false;
    }
    return true;
  }
  // A diskette in an LS drive: blocks are its sectors, cylinder by cylinder, head by head.
  media::Disk* d = floppy_->disk();
  auto ids = floppy_->TrackIds(1, 0, media::Encoding::MFM);
  if (!d || ids.empty()) {
    *key = 3;
    *asc = 0x30;
    return false;
  }
  uint32_t spt = static_cast<uint32_t>(ids.size());
  uint8_t n = ids[0].n;
  uint32_t size = media::SectorBytes(n);
  // The caller's buffer must cover every requested sector before the first one is moved.
  if (uint64_t{blocks} * size > len) {
    *key = 5;
    *asc = 0x24;
    return false;
  }
  for (uint32_t i = 0; i < blocks; ++i) {
    uint32_t b = lba + i;
    // With 9 sectors per track and 2 heads, block 25 gives cylinder 25 / 18 = 1, head (25 / 9) % 2
    // = 0 and record 25 % 9 + 1 = 8. Records count from 1.
    uint16_t cyl = static_cast<uint16_t>(b / (spt * d->heads));
    uint8_t head = static_cast<uint8_t>((b / spt) % d->heads);
    uint8_t r = static_cast<uint8_t>(b % spt + 1);
    media::Request q = media::Request::At(cyl, head, r, n, media::Encoding::MFM);
    media::Status st = write ? floppy_->Write(q, buf + uint64_t{i} * size)
                             : floppy_->Read(q, buf + uint64_t{i} * size);
    // The first failing sector ends the transfer; sectors before it have already been moved.
    if (st == media::Status::kOk) continue;
    switch (st) {
      case media::Status::kNotReady: *key = 2; *asc = 0x3A; break;
      case media::Status::kWriteProtected: *key = 7; *asc = 0x27; break;
      case media::Status::kIdCrcError: *key = 3; *asc = 0x10; break;
      case media::Status::kDataCrcError: *key = 3; *asc = 0x11; break;
      case media::Status::kNoDataMark: *key = 3; *asc = 0x13; break;
      case media::Status::kSectorNotFound:
      case media::Status::kWrongCylinder: *key = 3; *asc = 0x14; break;
      default: *key = 3; *asc = 0x12; break;
    }
    return false;
  }
  return true;
}

// Returns the SCSI status byte, 0 for success or the 2 from Check. Commands are logged before any
// test, so refused ones appear in log_ too.
uint8_t SimDevice::Execute(const uint8_t* cdb, uint8_t cdbLen, bool dataIn, uint8_t* buf,
                           uint32_t len, uint8_t* sense, uint32_t senseLen) {
  log_.emplace_back(cdb, cdb + cdbLen);
  if (cdbLen == 0) return Check(sense, senseLen, 5, 0x20, 0);
  const uint8_t op = cdb[0];
  // The first matching entry in insertion order decides. One that is still skipping ends the
  // search, so later entries neither fire nor count down for this command.
  for (auto it = injected_.begin(); it != injected_.end(); ++it) {
    if (it->opcode >= 0 && it->opcode != op) continue;
    if (it->skip > 0) {
      --it->skip;
      break;
    }
    // The entry is copied because erase destroys the element that the sense values come from.
    Injected hit = *it;
    if (it->times > 0 && --it->times == 0) injected_.erase(it);
    return Check(sense, senseLen, hit.key, hit.asc, hit.ascq);
  }
  // INQUIRY and REQUEST SENSE pass without using up the attention. Injected sense is handled
  // earlier, so a command failed that way leaves it pending for the next one.
  if (attention_ && op != 0x12 && op != 0x03) {
    attention_ = false;
    return Check(sense, senseLen, 6, 0x28, 0);
  }
  const KindInfo& info = Info(cfg_.kind);
  switch (op) {
    case 0x12: {  // INQUIRY
      uint8_t d[96] = {};
      d[0] = info.deviceType;
      d[1] = 0x80;  // removable
      d[2] = 0;
      d[3] = 2;
      // Additional length: the bytes after this one, 96 - 5 = 91.
      d[4] = 91;
      PutField(d + 8, 8, cfg_.vendor.empty() ? info.vendor : cfg_.vendor);
      PutField(d + 16, 16, cfg_.product.empty() ? info.product : cfg_.product);
      PutField(d + 32, 4, cfg_.revision.empty() ? info.revision : cfg_.revision);
      if (buf) std::memcpy(buf, d, std::min<uint32_t>(len, sizeof d));
      return 0;
    }
    case 0x03:  // REQUEST SENSE: nothing pending
      if (buf && len) std::memset(buf, 0, std::min<uint32_t>(len, 18)), buf[0] = 0x70;
      return 0;
    case 0x00:  // TEST UNIT READY
    case 0x01:  // REZERO UNIT
      if (!Present()) return Check(sense, senseLen, 2, 0x3A, 0);
      return 0;
    case 0x25: {  // READ CAPACITY
      if (!Present()) return Check(sense, senseLen, 2, 0x3A, 0);
      uint8_t d[8];
      uint32_t count = BlockCount();
      // READ CAPACITY reports the last block address, not the count: 1440 blocks give 1439. The
      // test for 0 prevents a wrap to 0xFFFFFFFF.
      Be32(d, count ? count - 1 : 0);
      Be32(d + 4, BlockBytes());
      if (buf) std::memcpy(buf, d, std::min<uint32_t>(len, 8));
      return 0;
    }
    case 0x5A: {  // MODE SENSE(10): the header's medium-type byte
      if (!Present()) return Check(sense, senseLen, 2, 0x3A, 0);
      uint8_t d[24] = {};
      // The mode data length leaves out its own two bytes, so 24 bytes give 22.
      d[1] = 22;
      d[2] = MediumTypeByte();
      d[3] = cfg_.protect ? 0x80 : 0;
      d[8] = cdbLen > 2 ? (cdb[2] & 0x3F) : 0;
      d[9] = 10;
      uint32_t n = std::min<uint32_t>(len, sizeof d);
      if (cdbLen > 8) n = std::min<uint32_t>(n, cdb[8]);
      if (buf) std::memcpy(buf, d, n);
      return 0;
    }
    case 0x28:
    case 0x2A: {  // READ(10), WRITE(10)
      if (!Present()) return Check(sense, senseLen, 2, 0x3A, 0);
      // The direction of the data phase must fit the opcode: in for READ(10), out for WRITE(10).
      if (cdbLen < 10 || dataIn != (op == 0x28)) return Check(sense, senseLen, 5, 0x24, 0);
      uint32_t lba = GetBe32(cdb + 2);
      uint32_t blocks = (uint32_t{cdb[7]} << 8) | cdb[8];
      uint8_t key = 0, asc = 0;
      if (!BlockIo(op == 0x2A, lba, blocks, buf, len, &key, &asc))
        return Check(sense, senseLen, key, asc, 0);
      // SCSI writes reach the diskette's file at once.
      if (op == 0x2A && Flush() != 0) return Check(sense, senseLen, 3, 0x03, 0);
      return 0;
    }
    case 0xC0:
    case 0xC1:  // large-medium vendor commands: only the newer LS drives accept them
      if (cfg_.kind != DeviceKind::kLs120 && cfg_.kind != DeviceKind::kLs240)
        return Check(sense, senseLen, 5, 0x20, 0);
      // Unit status must work without a diskette, since that is how an empty drive is reported.
      // Setting the mode matters only for a diskette, so otherwise it succeeds with zeroed data.
      if (floppy_ || op == 0xC0) return LsCommand(cdb, cdbLen, dataIn, buf, len, sense, senseLen);
      if (buf) std::memset(buf, 0, len);
      return 0;
    case 0x1B:  // START STOP UNIT: eject
      if (!IsLsDrive(cfg_.kind) && cfg_.kind != DeviceKind::kZip && cfg_.kind != DeviceKind::kMo &&
          cfg_.kind != DeviceKind::kCdrom)
        return Check(sense, senseLen, 5, 0x20, 0);
      if (cdbLen > 4 && (cdb[4] & 2)) {
        cfg_.image.clear();
        OpenMedium();
      }
      return 0;
    default:
      // The other vendor commands are the LS drives' own; they answer without data here.
      if (IsLsDrive(cfg_.kind) && floppy_ &&
          (op == 0xC2 || op == 0xC4 || op == 0xC8 || op == 0xCA || op == 0xCB || op == 0xCF))
        return LsCommand(cdb, cdbLen, dataIn, buf, len, sense, senseLen);
      // Reached by LS drives for opcodes not passed to LsCommand above, including the diskette
      // commands when no diskette is loaded.
      if (IsLsDrive(cfg_.kind) &&
          (op == 0x3C || op == 0x3D || op == 0x3E || op == 0x55 || (op >= 0xC2 && op <= 0xCF))) {
        if (!Present()) return Check(sense, senseLen, 2, 0x3A, 0);
        if (buf && dataIn) std::memset(buf, 0, len);
        return 0;
      }
      return Check(sense, senseLen, 5, 0x20, 0);
  }
}

// The LS drives' diskette commands: 0xC1 sets the mode (FM, low rate, 2HD mode, N) and the
// sectors per track, 0xC2 answers them, 0xC0 the unit status (bit 0 no medium, bit 1
// protected, bits 6-7 01 low-rate or 10 high-rate medium), 0xCB and 0xC4 position the head
// (byte 2: cylinder << 1 | head), 0xC8/0xCA read/write sectors from byte 3 (count in bytes
// 6-9), 0xCF formats the track with that many sectors of the mode's size (filled with 0).
uint8_t SimDevice::LsCommand(const uint8_t* cdb, uint8_t cdbLen, bool dataIn, uint8_t* buf,
                             uint32_t len, uint8_t* sense, uint32_t senseLen) {
  const uint8_t op = cdb[0];
  // Checked once for all commands, because the fields below read as far as cdb[9].
  if (cdbLen < 10) return Check(sense, senseLen, 5, 0x24, 0);
  if (op == 0xC0) {
    uint8_t st[2] = {0, 0};
    if (!Present()) {
      st[0] = 1;
    } else {
      if (cfg_.protect || (floppy_ && floppy_->WriteProtected())) st[0] |= 2;
      media::Disk* d = floppy_ ? floppy_->disk() : nullptr;
      if (d) st[0] |= d->rate == media::DataRate::k250 ? 0x40 : 0x80;
    }
    if (buf) std::memcpy(buf, st, std::min<uint32_t>(len, 2));
    return 0;
  }
  if (op == 0xC1) {
    // Mode and sectors per track stay in the device between commands, so 0xC1 has to come before
    // the reads, writes and formats that depend on the mode.
    lsMode_ = cdb[2];
    lsSpt_ = cdb[3];
    return 0;
  }
  if (op == 0xC2) {
    uint8_t st[2] = {lsMode_, lsSpt_};
    if (buf) std::memcpy(buf, st, std::min<uint32_t>(len, 2));
    return 0;
  }
  if (!Present() || !floppy_) return Check(sense, senseLen, 2, 0x3A, 0);
  // Cylinder and head share one byte: 0x4F gives cylinder 39, head 1.
  lsCyl_ = static_cast<uint8_t>(cdb[2] >> 1);
  lsHead_ = cdb[2] & 1;
  if (op == 0xCB || op == 0xC4) return 0;
  // Mode 0x12, for example, means MFM (bit 7 clear), the 250 rate (bits 4-5 are 1) and size code
  // 2.
  const bool fm = (lsMode_ & 0x80) != 0;
  const uint8_t n = lsMode_ & 3;
  const media::Encoding enc = fm ? media::Encoding::FM : media::Encoding::MFM;
  const media::DataRate rate =
      ((lsMode_ >> 4) & 3) == 1 ? media::DataRate::k250 : media::DataRate::k500;
  const uint32_t count = GetBe32(cdb + 6);
  const uint32_t size = media::SectorBytes(n);
  if (op == 0xCF) {
    // For a format the count is the number of sectors to lay down, so 0 or more than 255 is
    // refused.
    if (count == 0 || count > 255) return Check(sense, senseLen, 5, 0x24, 0);
    media::Status st = floppy_->FormatTrack(lsCyl_, lsHead_, enc, rate, n, count, 0);
    if (st == media::Status::kWriteProtected) return Check(sense, senseLen, 7, 0x27, 0);
    if (st != media::Status::kOk) return Check(sense, senseLen, 3, 0x31, 0);
    return 0;
  }
  // 0xC8, 0xCA
  if (dataIn != (op == 0xC8) || uint64_t{count} * size > len || !buf)
    return Check(sense, senseLen, 5, 0x24, 0);
  for (uint32_t i = 0; i < count; ++i) {
    // Record numbers fit in one byte. Starting at 250, a count of 6 ends at 255; with 7, the last
    // one fails after six sectors have been moved.
    if (cdb[3] + i > 255) return Check(sense, senseLen, 3, 0x14, 0);
    media::Request q = media::Request::At(lsCyl_, lsHead_, static_cast<uint8_t>(cdb[3] + i), n, enc);
    q.rate = rate;
    media::Status st = op == 0xC8 ? floppy_->Read(q, buf + uint64_t{i} * size)
                                  : floppy_->Write(q, buf + uint64_t{i} * size);
    switch (st) {
      // This continue belongs to the for loop, so a good sector goes on to the next one.
      case media::Status::kOk: continue;
      case media::Status::kNotReady: return Check(sense, senseLen, 2, 0x3A, 0);
      case media::Status::kWriteProtected: return Check(sense, senseLen, 7, 0x27, 0);
      case media::Status::kIdCrcError: return Check(sense, senseLen, 3, 0x10, 0);
      case media::Status::kDataCrcError: return Check(sense, senseLen, 3, 0x11, 0);
      case media::Status::kNoAddressMark:
      case media::Status::kWrongDensity:
      case media::Status::kNoDataMark: return Check(sense, senseLen, 3, 0x13, 0);
      default: return Check(sense, senseLen, 3, 0x14, 0);
    }
  }
  return 0;
}

}  // namespace devices
