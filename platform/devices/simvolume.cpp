// The simulated device paths: volume devices "\\.\X:" with the raw view of their medium and
// the family's floppy driver (its private requests on floppy drives), VWIN32 and the VxDs of
// Windows 9x (requests recorded), and QueryDosDevice.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "platform/devices/fat12.h"
#include "platform/devices/simulated.h"
#include "platform/media/drive.h"

namespace devices {
// Used by DosDeviceName to number drives; the driver requests use the separate IsFloppyKind below.
bool IsFloppyDeviceKind(DeviceKind k);
namespace {

constexpr uint32_t kGenericWrite = 0x40000000u;

// Folds only A to Z, whatever the locale, which is enough for drive letters and device names.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Each byte is widened to uint32_t before shifting, because a plain byte becomes a signed int and
// a top byte of 0x80 or more would reach its sign bit at << 24. It reads single bytes, so p needs
// no alignment.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The kinds DriverRequest serves: just the two drives on the standard controller, so USB and LS
// units get kErrInvalidFunction from it.
bool IsFloppyKind(DeviceKind k) {
  return k == DeviceKind::kFloppy35 || k == DeviceKind::kFloppy525;
}

// What a floppy driver reports for a controller result.
uint32_t WinErrorOf(media::Status st) {
  // Several controller results collapse into one Windows error: a missing mark, a wrong density or
  // cylinder and an absent sector all read as "sector not found". Anything unlisted, kBadRequest
  // included, becomes a general failure, so a caller that wants another error for it must test the
  // status first, as kReadId does.
  switch (st) {
    case media::Status::kOk: return 0;
    case media::Status::kNotReady: return kErrNotReady;
    case media::Status::kWriteProtected: return kErrWriteProtect;
    case media::Status::kIdCrcError:
    case media::Status::kDataCrcError: return kErrCrc;
    case media::Status::kNoAddressMark:
    case media::Status::kWrongDensity:
    case media::Status::kSectorNotFound:
    case media::Status::kWrongCylinder:
    case media::Status::kNoDataMark: return kErrSectorNotFound;
    default: return kErrGenFailure;
  }
}

// Request codes of the family's floppy driver.
enum : uint32_t {
  kSelectMedium = 0x73808,
  kReadSectors = 0x7F80D,
  kWriteSectors = 0x7B812,
  kFormatTrack = 0x73814,
  kReadId = 0x73818,
  kResetDrive = 0x7381F,
  kMachineType = 0x73828,
  kVersion = 0x7382C,
  kThreeMode = 0x73833,
  kSpeedMode = 0x73834,
  kSetSpeed = 0x73838,
  kAttach = 0x7383F,
  kDetach = 0x73843,
};

// Standard disk and volume requests of Windows NT.
enum : uint32_t {
  kGetMediaTypes = 0x70C00,   // IOCTL_DISK_GET_MEDIA_TYPES
  kFormatTracks = 0x7C018,    // IOCTL_DISK_FORMAT_TRACKS
  kLockVolume = 0x90018,      // FSCTL_LOCK_VOLUME
  kUnlockVolume = 0x9001C,    // FSCTL_UNLOCK_VOLUME
  kDismountVolume = 0x90020,  // FSCTL_DISMOUNT_VOLUME
};
constexpr uint32_t kErrNotLocked = 158;

// The geometry of a floppy MEDIA_TYPE: cylinders, heads, sectors per track, data rate.
struct FloppyGeometry {
  uint32_t type, cylinders, heads, sectors;
  media::DataRate rate;
};
constexpr FloppyGeometry kFloppyGeometries[] = {
    {1, 80, 2, 15, media::DataRate::k500},  // F5_1Pt2_512
    {2, 80, 2, 18, media::DataRate::k500},  // F3_1Pt44_512
    {4, 40, 2, 9, media::DataRate::k250},   // F5_360_512
    {5, 80, 2, 9, media::DataRate::k250},   // F3_720_512
};
// Returns nullptr for a type outside the table. kFormatTracks refuses such a type, while
// kGetMediaTypes still lists it with placeholder geometry.
const FloppyGeometry* GeometryOf(uint32_t type) {
  for (const auto& g : kFloppyGeometries)
    if (g.type == type) return &g;
  return nullptr;
}

// Low word first, so 512 is stored as the bytes 00 02 00 00.
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// A key is the slot index plus one, which leaves 0 free to mean "no handle" here and "not locked"
// in lockedBy_. The pointer holds only until the next Open, since that may grow handles_ and move
// its elements.
SimulatedSystem::VolumeHandle* SimulatedSystem::Handle(uint32_t key) {
  if (key == 0 || key > handles_.size() || !handles_[key - 1].used) return nullptr;
  return &handles_[key - 1];
}

// Closed slots stay in the vector for reuse, so its size would count too many.
size_t SimulatedSystem::OpenHandles() const {
  return static_cast<size_t>(
      std::count_if(handles_.begin(), handles_.end(), [](const VolumeHandle& h) { return h.used; }));
}

uint32_t SimulatedSystem::Open(const std::string& path, uint32_t access, uint32_t share,
                               uint32_t creation, uint32_t flags, uint32_t* handle) {
  *handle = 0;
  // Recorded before any check, so refused opens and unknown paths show up in Opens() too.
  opens_.push_back(path);
  std::string p = Lower(path);
  VolumeHandle h;
  h.used = true;
  h.path = path;
  h.write = (access & kGenericWrite) != 0;
  if (p.size() == 6 && p.compare(0, 4, "\\\\.\\") == 0 && p[5] == ':' && p[4] >= 'a' &&
      p[4] <= 'z') {
    int drive = p[4] - 'a';
    SimDevice* d = Device(drive);
    // Volume handles are only given out for drives that have a device; Close, Read and Write rely
    // on this and use Device() without a check.
    if (!d) return kErrFileNotFound;
    // Only an open that asks for write access is refused, so a caller can fall back to a read-only
    // open.
    if (h.write && d->config().readOnlyOpen) return kErrAccessDenied;
    h.drive = drive;
  } else if (p == "\\\\.\\vwin32" || (p.size() > 4 && p.compare(p.size() - 4, 4, ".vxd") == 0 &&
                                     p.compare(0, 4, "\\\\.\\") == 0)) {
    // VWIN32 and the VxDs exist on platform 1 (Windows 9x) only. Their handles keep drive at -1,
    // which is how Control, Seek, Read and Write tell them from volumes.
    if (cfg_.os.platform != 1 || !cfg_.vxds) return kErrFileNotFound;
  } else {
    return kErrFileNotFound;
  }
  for (size_t i = 0; i < handles_.size(); ++i) {
    // The first free slot is taken, so a key can come back after Close: with keys 1 and 2 open,
    // closing 1 makes the next Open return 1 again. A caller must drop a key once it is closed.
    if (!handles_[i].used) {
      handles_[i] = h;
      *handle = static_cast<uint32_t>(i + 1);
      return 0;
    }
  }
  handles_.push_back(h);
  *handle = static_cast<uint32_t>(handles_.size());
  return 0;
}

uint32_t SimulatedSystem::Close(uint32_t key) {
  VolumeHandle* h = Handle(key);
  if (!h) return kErrInvalidHandle;
  // Copied out because the slot is reset before the drive is flushed.
  int drive = h->drive;
  // Closing the handle releases its lock, as on Windows.
  if (drive >= 0 && lockedBy_[drive] == key) lockedBy_[drive] = 0;
  *h = VolumeHandle();
  // The result of Close is the result of saving the image, so an error here does not mean the
  // handle is still open; the slot is already free.
  return drive >= 0 ? Device(drive)->Flush() : 0;
}

void SimulatedSystem::FlushAll() {
  // Save errors are dropped here; call Flush on the device to see them.
  for (auto& d : dev_)
    if (d) d->Flush();
}

uint32_t SimulatedSystem::Control(uint32_t key, uint32_t code, const void* in, uint32_t inLen,
                                  void* out, uint32_t outLen, uint32_t* returned) {
  // Cleared first so that a failing request reports no bytes unless its handler sets a count.
  if (returned) *returned = 0;
  VolumeHandle* h = Handle(key);
  if (!h) return kErrInvalidHandle;
  const uint8_t* ib = static_cast<const uint8_t*>(in);
  // Logged before the request is carried out, so refused ones are in Calls() as well. Only the
  // input buffer is kept; the data of kWriteSectors travels in the output buffer and is not in the
  // log.
  calls_.push_back({h->path, code, ib ? std::vector<uint8_t>(ib, ib + inLen) : std::vector<uint8_t>()});
  if (h->drive < 0) {
    // The handle keeps the path as the caller spelled it, so it is folded again for the
    // comparison.
    if (Lower(h->path) == "\\\\.\\vwin32") {
      // The DOS IOCTL register block goes back with the carry flag as the test set it.
      if (!in || inLen < 28 || !out || outLen < 28) return kErrInvalidParameter;
      // memmove, because callers may pass one register block as both input and output.
      std::memmove(out, in, 28);
      uint8_t* flags = static_cast<uint8_t*>(out) + 24;
      // The flags are the last of seven 32-bit registers, at offset 24, and carry is bit 0. With
      // vwin32Carry at 1 this request returns carry set and the next one returns it clear.
      flags[0] = static_cast<uint8_t>(vwin32Carry > 0 ? flags[0] | 1 : flags[0] & ~1);
      if (vwin32Carry > 0) --vwin32Carry;
      if (returned) *returned = 28;
      return 0;
    }
    // Any other VxD accepts every request and answers with zeros for the full output length.
    if (out && outLen) std::memset(out, 0, outLen);
    if (returned) *returned = outLen;
    return 0;
  }
  // The return value cannot show whether VolumeRequest knew the code, since 0 is also success; the
  // flag does, and unknown codes go on to the floppy driver.
  bool handled = false;
  uint32_t e = VolumeRequest(key, h, code, ib, inLen, static_cast<uint8_t*>(out), outLen,
                             returned, &handled);
  if (handled) return e;
  return DriverRequest(h->drive, code, ib, inLen, static_cast<uint8_t*>(out), outLen, returned);
}

uint32_t SimulatedSystem::VolumeRequest(uint32_t key, VolumeHandle* h, uint32_t code,
                                        const uint8_t* in, uint32_t inLen, uint8_t* out,
                                        uint32_t outLen, uint32_t* returned, bool* handled) {
  *handled = true;
  const int drive = h->drive;
  switch (code) {
    case kLockVolume:
      // Locking again with the same handle succeeds but does not nest: one unlock releases it.
      if (lockedBy_[drive] != 0 && lockedBy_[drive] != key) return kErrAccessDenied;
      lockedBy_[drive] = key;
      return 0;
    case kUnlockVolume:
      // A handle that does not hold the lock cannot release it, even when another handle does.
      if (lockedBy_[drive] != key) return kErrNotLocked;
      lockedBy_[drive] = 0;
      return 0;
    case kDismountVolume:
      // No mounted state is kept for a volume, so there is nothing to drop.
      return 0;
    case kGetMediaTypes: {
      std::vector<uint32_t> types;
      if (!MediaTypes(drive, &types)) return kErrInvalidFunction;
      // Each answer is a 24-byte DISK_GEOMETRY. The whole list must fit or nothing is written:
      // three types need 72 bytes.
      if (types.size() * 24 > outLen || !out) return kErrInsufficientBuffer;
      std::memset(out, 0, types.size() * 24);
      for (size_t i = 0; i < types.size(); ++i) {
        uint8_t* g = out + i * 24;
        const FloppyGeometry* fg = GeometryOf(types[i]);
        // Cylinders is a 64-bit field; its upper half at offset 4 stays zero from the memset.
        Put32(g, fg ? fg->cylinders : 0);
        Put32(g + 8, types[i]);
        Put32(g + 12, fg ? fg->heads : 1);
        Put32(g + 16, fg ? fg->sectors : 1);
        Put32(g + 20, 512);
      }
      if (returned) *returned = static_cast<uint32_t>(types.size() * 24);
      return 0;
    }
    case kFormatTracks: {
      // FORMAT_PARAMETERS: media type, start and end cylinder, start and end head.
      if (!in || inLen < 20) return kErrInvalidParameter;
      // Formatting needs a handle opened with write access, but not the volume lock.
      if (!h->write) return kErrAccessDenied;
      const FloppyGeometry* g = GeometryOf(Le32(in));
      uint32_t c0 = Le32(in + 4), c1 = Le32(in + 8), h0 = Le32(in + 12), h1 = Le32(in + 16);
      // End values are inclusive and counted from 0, so 80 cylinders and 2 heads allow at most
      // cylinder 79 and head 1. Checking the ends against the geometry also keeps the narrowing
      // casts below from losing bits.
      if (!g || c0 > c1 || c1 >= g->cylinders || h0 > h1 || h1 >= g->heads)
        return kErrInvalidParameter;
      // Only a diskette image has a FloppyDrive; a block image answers "not ready" here.
      media::FloppyDrive* f = Device(drive)->Floppy();
      if (!f || !f->HasMedium()) return kErrNotReady;
      for (uint32_t c = c0; c <= c1; ++c)
        for (uint32_t hd = h0; hd <= h1; ++hd) {
          // Size code 2 is 512 bytes per sector. The first failing track ends the request, and
          // tracks formatted before it stay formatted.
          media::Status s = f->FormatTrack(static_cast<uint16_t>(c), static_cast<uint8_t>(hd),
                                           media::Encoding::MFM, g->rate, 2, g->sectors, 0xF6);
          if (s != media::Status::kOk) return WinErrorOf(s);
        }
      // No bad tracks to list.
      if (returned) *returned = 0;
      return 0;
    }
    // Not an error: Control tries DriverRequest next.
    default:
      *handled = false;
      return 0;
  }
}

namespace {
VolumeIo RawIoOf(SimDevice* d) {
  // The lambda keeps the bare device pointer, so it must not outlive the device. A transfer that
  // ends short without an error is turned into "sector not found", so the FAT12 code never takes a
  // partly filled buffer for a full one.
  return [d](bool write, uint64_t offset, uint8_t* buf, uint32_t n) -> uint32_t {
    uint32_t done = 0;
    uint32_t e = d->RawIo(write, offset, buf, n, &done);
    return e ? e : done == n ? 0u : uint32_t{kErrSectorNotFound};
  };
}
}  // namespace

uint32_t SimulatedSystem::WriteRootFile(int drive, const std::string& name,
                                        const std::vector<uint8_t>& data) {
  SimDevice* d = Device(drive);
  if (!d || !d->HasMedium()) return kErrNotReady;
  // Any lock refuses the access, whichever handle holds it.
  if (VolumeLocked(drive)) return kErrAccessDenied;
  sysclock::LocalTime t = sysclock::Now();
  Fat12Stamp stamp;
  // FAT date: years since 1980 from bit 9, month from bit 5, day below. 5 March 1998 gives 18 << 9
  // | 3 << 5 | 5 = 0x2465. A clock before 1980 is held at year 0, as a negative value would spill
  // over the field.
  stamp.date = static_cast<uint16_t>(std::max(t.year - 1980, 0) << 9 | t.month << 5 | t.day);
  // FAT time counts in steps of two seconds: 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF.
  stamp.time = static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
  if (uint32_t e = Fat12WriteRootFile(RawIoOf(d), name, data, stamp)) return e;
  return d->Flush();
}

uint32_t SimulatedSystem::ReadRootFile(int drive, const std::string& name,
                                       std::vector<uint8_t>* data) {
  // Cleared before the checks, so a refused read leaves no old contents behind.
  data->clear();
  SimDevice* d = Device(drive);
  if (!d || !d->HasMedium()) return kErrNotReady;
  if (VolumeLocked(drive)) return kErrAccessDenied;
  return Fat12ReadRootFile(RawIoOf(d), name, data);
}

uint32_t SimulatedSystem::DriverRequest(int drive, uint32_t code, const uint8_t* in,
                                        uint32_t inLen, uint8_t* out, uint32_t outLen,
                                        uint32_t* returned) {
  SimDevice* d = Device(drive);
  if (!d || !IsFloppyKind(d->config().kind) || !cfg_.zqflpy) return kErrInvalidFunction;
  SimDevice::DriverState& st = d->driver();
  // Version, attach and detach are answered in any state; every request after them needs kAttach
  // first.
  if (code == kVersion) {
    if (!out || outLen < 4) return kErrInsufficientBuffer;
    std::memcpy(out, &cfg_.driverVersion, 4);
    if (returned) *returned = 4;
    return 0;
  }
  if (code == kAttach) {
    if (d->config().attachFails) return kErrInvalidFunction;
    st.attached = true;
    return 0;
  }
  if (code == kDetach) {
    st.attached = false;
    // The selected medium is forgotten, so after a new attach kReadSectors and kWriteSectors fail
    // until kSelectMedium is sent again.
    st.mediaN = -1;
    return 0;
  }
  if (!st.attached) return kErrInvalidFunction;
  media::FloppyDrive* f = d->Floppy();
  switch (code) {
    case kSelectMedium: {
      if (!in || inLen < 1) return kErrInvalidParameter;
      uint8_t id = in[0];
      // Within each group the size code falls as the id rises: 105 gives 3 (1024 bytes) and 108
      // gives 0 (128 bytes), at the low rate. 101 to 104 repeat this at the high rate, and 109 is
      // again size code 2. An unknown id leaves the earlier selection in place.
      if (id >= 105 && id <= 108) {
        st.mediaN = 108 - id;
        st.rate = media::DataRate::k250;
      } else if (id >= 101 && id <= 104) {
        st.mediaN = 104 - id;
        st.rate = media::DataRate::k500;
      } else if (id == 109) {
        st.mediaN = 2;
        st.rate = media::DataRate::k500;
      } else {
        return kErrInvalidParameter;
      }
      return 0;
    }
    case kReadSectors:
    case kWriteSectors: {
      if (!in || inLen < 20 || st.mediaN < 0) return kErrInvalidParameter;
      if (!f || !f->HasMedium()) return kErrNotReady;
      // The first four input bytes are not read.
      uint32_t cyl = Le32(in + 4), head = Le32(in + 8), sector = Le32(in + 12), count = Le32(in + 16);
      uint8_t n = static_cast<uint8_t>(st.mediaN);
      // Multiplied in 64 bits: 0x400000 sectors of 1024 bytes are 2^32 bytes, which would wrap to
      // 0 in 32 bits and pass the length check below.
      uint64_t bytes = uint64_t{count} * media::SectorBytes(n);
      if (cyl > 255 || head > 1 || sector == 0 || sector > 255 || bytes > outLen || !out)
        return kErrInvalidParameter;
      // 128-byte sectors (size code 0) are taken as FM, all larger ones as MFM.
      media::Request q = media::Request::At(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head),
                                            static_cast<uint8_t>(sector), n,
                                            n == 0 ? media::Encoding::FM : media::Encoding::MFM);
      q.rate = st.rate;
      uint32_t done = 0;
      // Both directions use the output buffer: for kWriteSectors it holds the data to be written,
      // which is why outLen bounds both.
      media::Status s = code == kReadSectors ? f->ReadSectors(q, count, out, &done)
                                             : f->WriteSectors(q, count, out, &done);
      // Set on failure too, so the caller learns how many bytes were moved before the error.
      if (returned) *returned = done * media::SectorBytes(n);
      return WinErrorOf(s);
    }
    case kFormatTrack: {
      if (!in || inLen < 28) return kErrInvalidParameter;
      if (!f || !f->HasMedium()) return kErrNotReady;
      // The medium id comes from this request and not from kSelectMedium, whose selection is
      // neither needed nor changed. The ids map as they do there.
      uint32_t id = Le32(in), cyl = Le32(in + 4), head = Le32(in + 12);
      uint16_t spt = Le16(in + 22);
      uint8_t fill = in[24];
      int n;
      media::DataRate rate;
      if (id >= 105 && id <= 108) n = 108 - static_cast<int>(id), rate = media::DataRate::k250;
      else if (id >= 101 && id <= 104) n = 104 - static_cast<int>(id), rate = media::DataRate::k500;
      else if (id == 109) n = 2, rate = media::DataRate::k500;
      else return kErrInvalidParameter;
      if (cyl > 255 || head > 1) return kErrInvalidParameter;
      media::Status s = f->FormatTrack(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head),
                                       n == 0 ? media::Encoding::FM : media::Encoding::MFM, rate,
                                       static_cast<uint8_t>(n), spt, fill);
      return s == media::Status::kBadRequest ? uint32_t{kErrGenFailure} : WinErrorOf(s);
    }
    case kReadId: {
      // Answer: words status 0 at 2, 1 at 4, 2 at 6; C, H, R, N at 8, 10, 12, 14; 1 for MFM at 16.
      if (!in || inLen < 8 || !out || outLen < 20) return kErrInvalidParameter;
      if (!f || !f->HasMedium()) return kErrNotReady;
      std::memset(out, 0, 20);
      // The variable does not hide the namespace of the same name: a name before :: is looked up
      // only among namespaces, types and templates, so media::DataRate below still works.
      uint16_t cyl = Le16(in), head = Le16(in + 2), media = Le16(in + 4);
      media::DataRate rate =
          (media & 1) || media == 28 ? media::DataRate::k500 : media::DataRate::k250;
      media::SectorId id;
      // A cylinder or head out of range skips the read, keeps this status and ends as
      // kErrInvalidParameter.
      media::Status s = media::Status::kBadRequest;
      if (cyl <= 255 && head <= 1) {
        s = f->ReadId(cyl, static_cast<uint8_t>(head), media::Encoding::MFM, rate, &id);
        if (s == media::Status::kOk) {
          // Set only when the MFM attempt succeeds; after the FM attempt the byte stays 0, which
          // tells the caller the encoding.
          out[16] = 1;
        } else if (s != media::Status::kNotReady) {
          // FM is tried when MFM finds no ID, but not for a drive that is not ready, where another
          // encoding cannot help.
          s = f->ReadId(cyl, static_cast<uint8_t>(head), media::Encoding::FM, rate, &id);
        }
      }
      // The answer block counts as returned even on failure, because it then carries the status
      // words.
      if (returned) *returned = 20;
      if (s != media::Status::kOk) {
        Put16(out + 2, 0x40);  // abnormal end
        Put16(out + 4, 0x01);  // missing address mark
        return s == media::Status::kBadRequest ? uint32_t{kErrInvalidParameter} : WinErrorOf(s);
      }
      Put16(out + 8, id.c);
      Put16(out + 10, id.h);
      Put16(out + 12, id.r);
      Put16(out + 14, id.n);
      return 0;
    }
    case kResetDrive:
      // Succeeds without a medium, and without a diskette drive object at all.
      if (f) f->Recalibrate();
      return 0;
    case kMachineType:
      if (!in || inLen < 1) return kErrInvalidParameter;
      // Stored in the drive's driver state only; no request here acts on it.
      st.machineType = in[0];
      return 0;
    case kThreeMode:
      // Carries no data: the return code alone tells whether this is a 3-mode drive.
      return d->config().threeMode ? 0u : uint32_t{kErrInvalidFunction};
    case kSpeedMode:
      if (!in || inLen < 4) return kErrInvalidParameter;
      // Only remembered; the spindle itself is changed by kSetSpeed.
      st.speedMode = Le32(in);
      return 0;
    case kSetSpeed: {
      if (!in || inLen < 2) return kErrInvalidParameter;
      // The request names its own drive, 0 for A:, which may differ from the one the handle is
      // open on. That drive must be a 3-mode one but need not be attached.
      SimDevice* target = Device(in[0]);
      if (!target || !target->config().threeMode) return kErrInvalidFunction;
      if (media::FloppyDrive* tf = target->Floppy()) tf->SetSpindle(in[1] ? 360 : 300);
      return 0;
    }
    default:
      return kErrInvalidFunction;
  }
}

uint32_t SimulatedSystem::Seek(uint32_t key, int64_t offset, int64_t* at) {
  VolumeHandle* h = Handle(key);
  if (!h || h->drive < 0) return kErrInvalidHandle;
  // Positions are absolute from the start of the medium. No upper limit is checked here, so a seek
  // past the end succeeds.
  if (offset < 0) return kErrInvalidParameter;
  h->pos = static_cast<uint64_t>(offset);
  if (at) *at = offset;
  return 0;
}

uint32_t SimulatedSystem::Read(uint32_t key, void* buf, uint32_t n, uint32_t* done) {
  *done = 0;
  VolumeHandle* h = Handle(key);
  if (!h || h->drive < 0) return kErrInvalidHandle;
  uint32_t e = Device(h->drive)->RawIo(false, h->pos, static_cast<uint8_t*>(buf), n, done);
  // Moves by the bytes really transferred, also after an error, so the next call continues where
  // this one stopped.
  h->pos += *done;
  return e;
}

uint32_t SimulatedSystem::Write(uint32_t key, const void* buf, uint32_t n, uint32_t* done) {
  *done = 0;
  VolumeHandle* h = Handle(key);
  if (!h || h->drive < 0) return kErrInvalidHandle;
  if (!h->write) return kErrAccessDenied;
  // RawIo takes one non-const buffer for both directions, hence the cast.
  uint32_t e = Device(h->drive)->RawIo(true, h->pos, static_cast<uint8_t*>(const_cast<void*>(buf)),
                                       n, done);
  h->pos += *done;
  return e;
}

bool SimulatedSystem::DosDeviceName(const std::string& name, std::string* target,
                                     uint32_t* error) {
  std::string p = Lower(name);
  // Only a bare letter and colon is accepted, so "A:\" fails like a drive without a device. On
  // failure target is left as it was.
  if (p.size() != 2 || p[1] != ':' || p[0] < 'a' || p[0] > 'z' || !Device(p[0] - 'a')) {
    *error = kErrFileNotFound;
    return false;
  }
  int drive = p[0] - 'a';
  const DriveConfig& c = Device(drive)->config();
  // A configured name replaces the built one, yet the drive still counts when later letters are
  // numbered.
  if (!c.dosDevice.empty()) {
    *target = c.dosDevice;
    return true;
  }
  int floppies = 0, volumes = 0, cds = 0;
  // The number of a drive is how many drives of its group have lower letters. Whatever is neither
  // floppy nor CD-ROM counts as a volume, remote and RAM disks too. Volumes start at 1 and the
  // others at 0, so the second volume is \Device\HarddiskVolume2 while the first CD-ROM is
  // \Device\CdRom0.
  for (int i = 0; i < drive; ++i) {
    SimDevice* d = Device(i);
    if (!d) continue;
    DeviceKind k = d->config().kind;
    if (IsFloppyDeviceKind(k)) ++floppies;
    else if (k == DeviceKind::kCdrom) ++cds;
    else ++volumes;
  }
  char b[64];
  if (IsFloppyDeviceKind(c.kind))
    std::snprintf(b, sizeof b, "\\Device\\Floppy%d", floppies);
  else if (c.kind == DeviceKind::kCdrom)
    std::snprintf(b, sizeof b, "\\Device\\CdRom%d", cds);
  else
    std::snprintf(b, sizeof b, "\\Device\\HarddiskVolume%d", volumes + 1);
  *target = b;
  return true;
}

}  // namespace devices
