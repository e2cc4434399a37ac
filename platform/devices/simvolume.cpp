// The simulated device paths: volume devices "\\.\X:" with the raw view of their medium and
// the family's floppy driver (its private requests on floppy drives), VWIN32 and the VxDs of
// Windows 9x (requests recorded), and QueryDosDevice.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/devices/simulated.h"
#include "platform/media/drive.h"

namespace devices {
bool IsFloppyDeviceKind(DeviceKind k);
namespace {

constexpr uint32_t kGenericWrite = 0x40000000u;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool IsFloppyKind(DeviceKind k) {
  return k == DeviceKind::kFloppy35 || k == DeviceKind::kFloppy525;
}

// What a floppy driver reports for a controller result.
uint32_t WinErrorOf(media::Status st) {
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

}  // namespace

SimulatedSystem::VolumeHandle* SimulatedSystem::Handle(uint32_t key) {
  if (key == 0 || key > handles_.size() || !handles_[key - 1].used) return nullptr;
  return &handles_[key - 1];
}

size_t SimulatedSystem::OpenHandles() const {
  return static_cast<size_t>(
      std::count_if(handles_.begin(), handles_.end(), [](const VolumeHandle& h) { return h.used; }));
}

uint32_t SimulatedSystem::Open(const std::string& path, uint32_t access, uint32_t share,
                               uint32_t creation, uint32_t flags, uint32_t* handle) {
  *handle = 0;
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
    if (!d) return kErrFileNotFound;
    if (h.write && d->config().readOnlyOpen) return kErrAccessDenied;
    h.drive = drive;
  } else if (p == "\\\\.\\vwin32" || (p.size() > 4 && p.compare(p.size() - 4, 4, ".vxd") == 0 &&
                                     p.compare(0, 4, "\\\\.\\") == 0)) {
    if (cfg_.os.platform != 1 || !cfg_.vxds) return kErrFileNotFound;
  } else {
    return kErrFileNotFound;
  }
  for (size_t i = 0; i < handles_.size(); ++i) {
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
  int drive = h->drive;
  *h = VolumeHandle();
  return drive >= 0 ? Device(drive)->Flush() : 0;
}

void SimulatedSystem::FlushAll() {
  for (auto& d : dev_)
    if (d) d->Flush();
}

uint32_t SimulatedSystem::Control(uint32_t key, uint32_t code, const void* in, uint32_t inLen,
                                  void* out, uint32_t outLen, uint32_t* returned) {
  if (returned) *returned = 0;
  VolumeHandle* h = Handle(key);
  if (!h) return kErrInvalidHandle;
  const uint8_t* ib = static_cast<const uint8_t*>(in);
  calls_.push_back({h->path, code, ib ? std::vector<uint8_t>(ib, ib + inLen) : std::vector<uint8_t>()});
  if (h->drive < 0) {
    if (Lower(h->path) == "\\\\.\\vwin32") {
      // The DOS IOCTL register block goes back with the carry flag as the test set it.
      if (!in || inLen < 28 || !out || outLen < 28) return kErrInvalidParameter;
      std::memmove(out, in, 28);
      uint8_t* flags = static_cast<uint8_t*>(out) + 24;
      flags[0] = static_cast<uint8_t>(vwin32Carry > 0 ? flags[0] | 1 : flags[0] & ~1);
      if (vwin32Carry > 0) --vwin32Carry;
      if (returned) *returned = 28;
      return 0;
    }
    if (out && outLen) std::memset(out, 0, outLen);
    if (returned) *returned = outLen;
    return 0;
  }
  return DriverRequest(h->drive, code, ib, inLen, static_cast<uint8_t*>(out), outLen, returned);
}

uint32_t SimulatedSystem::DriverRequest(int drive, uint32_t code, const uint8_t* in,
                                        uint32_t inLen, uint8_t* out, uint32_t outLen,
                                        uint32_t* returned) {
  SimDevice* d = Device(drive);
  if (!d || !IsFloppyKind(d->config().kind) || !cfg_.zqflpy) return kErrInvalidFunction;
  SimDevice::DriverState& st = d->driver();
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
    st.mediaN = -1;
    return 0;
  }
  if (!st.attached) return kErrInvalidFunction;
  media::FloppyDrive* f = d->Floppy();
  switch (code) {
    case kSelectMedium: {
      if (!in || inLen < 1) return kErrInvalidParameter;
      uint8_t id = in[0];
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
      uint32_t cyl = Le32(in + 4), head = Le32(in + 8), sector = Le32(in + 12), count = Le32(in + 16);
      uint8_t n = static_cast<uint8_t>(st.mediaN);
      uint64_t bytes = uint64_t{count} * media::SectorBytes(n);
      if (cyl > 255 || head > 1 || sector == 0 || sector > 255 || bytes > outLen || !out)
        return kErrInvalidParameter;
      media::Request q = media::Request::At(static_cast<uint16_t>(cyl), static_cast<uint8_t>(head),
                                            static_cast<uint8_t>(sector), n,
                                            n == 0 ? media::Encoding::FM : media::Encoding::MFM);
      q.rate = st.rate;
      uint32_t done = 0;
      media::Status s = code == kReadSectors ? f->ReadSectors(q, count, out, &done)
                                             : f->WriteSectors(q, count, out, &done);
      if (returned) *returned = done * media::SectorBytes(n);
      return WinErrorOf(s);
    }
    case kFormatTrack: {
      if (!in || inLen < 28) return kErrInvalidParameter;
      if (!f || !f->HasMedium()) return kErrNotReady;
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
      uint16_t cyl = Le16(in), head = Le16(in + 2), media = Le16(in + 4);
      media::DataRate rate =
          (media & 1) || media == 28 ? media::DataRate::k500 : media::DataRate::k250;
      media::SectorId id;
      media::Status s = media::Status::kBadRequest;
      if (cyl <= 255 && head <= 1) {
        s = f->ReadId(cyl, static_cast<uint8_t>(head), media::Encoding::MFM, rate, &id);
        if (s == media::Status::kOk) {
          out[16] = 1;
        } else if (s != media::Status::kNotReady) {
          s = f->ReadId(cyl, static_cast<uint8_t>(head), media::Encoding::FM, rate, &id);
        }
      }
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
      if (f) f->Recalibrate();
      return 0;
    case kMachineType:
      if (!in || inLen < 1) return kErrInvalidParameter;
      st.machineType = in[0];
      return 0;
    case kThreeMode:
      return d->config().threeMode ? 0u : uint32_t{kErrInvalidFunction};
    case kSpeedMode:
      if (!in || inLen < 4) return kErrInvalidParameter;
      st.speedMode = Le32(in);
      return 0;
    case kSetSpeed: {
      if (!in || inLen < 2) return kErrInvalidParameter;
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
  h->pos += *done;
  return e;
}

uint32_t SimulatedSystem::Write(uint32_t key, const void* buf, uint32_t n, uint32_t* done) {
  *done = 0;
  VolumeHandle* h = Handle(key);
  if (!h || h->drive < 0) return kErrInvalidHandle;
  if (!h->write) return kErrAccessDenied;
  uint32_t e = Device(h->drive)->RawIo(true, h->pos, static_cast<uint8_t*>(const_cast<void*>(buf)),
                                       n, done);
  h->pos += *done;
  return e;
}

bool SimulatedSystem::DosDeviceName(const std::string& name, std::string* target,
                                     uint32_t* error) {
  std::string p = Lower(name);
  if (p.size() != 2 || p[1] != ':' || p[0] < 'a' || p[0] > 'z' || !Device(p[0] - 'a')) {
    *error = kErrFileNotFound;
    return false;
  }
  int drive = p[0] - 'a';
  const DriveConfig& c = Device(drive)->config();
  if (!c.dosDevice.empty()) {
    *target = c.dosDevice;
    return true;
  }
  int floppies = 0, volumes = 0, cds = 0;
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
