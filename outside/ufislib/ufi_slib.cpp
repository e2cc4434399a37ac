// The USB floppy unit library over the simulated units: sectors by cylinder, head and
// number on the unit's diskette.
#include "outside/ufislib/ufi_slib.h"

#include <cstring>

#include "platform/devices/simulated.h"
#include "platform/media/drive.h"

namespace {

// Each value packs key, ASC and ASCQ from the top byte down: 0x023A0000 is key 2, ASC 3A, ASCQ 0.
constexpr uint32_t kNoMedium = 0x023A0000u, kProtected = 0x07270000u,
                   kInvalidField = 0x05260000u, kChanged = 0x06280000u,
                   kNotFound = 0x03140000u, kIdCrc = 0x03100000u, kDataCrc = 0x03110000u,
                   kNoMark = 0x03130000u, kNotOpen = 0x05250000u, kFormatFailed = 0x03310000u;

// Gives null for drive_ -1, the value while no unit is open, so callers need only the one null
// check.
devices::SimDevice* Unit(int32_t drive) {
  devices::SimulatedSystem* s = devices::Simulated();
  return s && drive >= 0 ? s->Device(drive) : nullptr;
}

uint32_t SenseOf(media::Status st) {
  switch (st) {
    case media::Status::kOk: return 0;
    case media::Status::kNotReady: return kNoMedium;
    case media::Status::kWriteProtected: return kProtected;
    case media::Status::kIdCrcError: return kIdCrc;
    case media::Status::kDataCrcError: return kDataCrc;
    case media::Status::kNoAddressMark:
    case media::Status::kWrongDensity:
    case media::Status::kNoDataMark: return kNoMark;
    // Any status without a case of its own, not only a missing sector, is reported as kNotFound.
    default: return kNotFound;
  }
}

}  // namespace

CUFI_SLIB::CUFI_SLIB() : parm_{}, units_{}, drive_(-1), modeN_(-1), modeRate_(500), modeSpt_(0) {
  // With 0xFF in the present bytes ufi_Open refuses each letter until CUFI_PARM_Set supplies a
  // table; modeN_ -1 likewise holds off ufi_IO and ufi_Format until a mode select succeeds.
  std::memset(units_, 0xFF, sizeof units_);
}
CUFI_SLIB::~CUFI_SLIB() = default;

void CUFI_SLIB::CUFI_PARM_Set(const uint8_t* units) {
  // The caller must pass all 104 bytes (26 entries of 4); null keeps the current table.
  if (units) std::memcpy(units_, units, sizeof units_);
}

int32_t CUFI_SLIB::ufi_Open(const char* drive) {
  // Cleared first, so a failed open leaves no unit selected even if one was open before.
  drive_ = -1;
  if (!drive || drive[0] < 'A' || drive[0] > 'Z' || drive[1] != ':') return 1;
  int32_t d = drive[0] - 'A';
  devices::SimDevice* u = Unit(d);
  // The present byte starts each 4-byte entry: "C:" gives d = 2 and reads units_[8]. Only a value
  // of exactly 1 counts as present.
  if (units_[d * 4] != 1 || !u || u->config().kind != devices::DeviceKind::kUsbFdu) return 1;
  drive_ = d;
  return 0;
}

int32_t CUFI_SLIB::ufi_Close() {
  if (devices::SimDevice* u = Unit(drive_)) u->Flush();
  drive_ = -1;
  return 0;
}

// A reset recalibrates; the unit keeps the mode last selected (callers select again only when
// their parameters change).
void CUFI_SLIB::ufi_Reset() {
  if (devices::SimDevice* u = Unit(drive_))
    if (media::FloppyDrive* f = u->Floppy()) f->Recalibrate();
}

// Hands out the live block, not a copy: callers fill its words in place, and the next command
// reads whatever they hold then.
uint32_t* CUFI_SLIB::ufi_CommandParm_Get() { return parm_; }

uint32_t CUFI_SLIB::ufi_ModeSelect() {
  devices::SimDevice* u = Unit(drive_);
  if (!u) return kNotOpen;
  if (u->TakeAttention()) return kChanged;
  if (!u->Floppy() || !u->Floppy()->HasMedium()) return kNoMedium;
  // All checks come before the first assignment, so a refused select leaves the earlier mode in
  // force.
  if (parm_[3] != 0 || parm_[6] > 3 || parm_[11] == 0 || parm_[11] > 255) return kInvalidField;
  modeN_ = static_cast<int32_t>(parm_[6]);
  modeRate_ = parm_[4] ? 250 : 500;
  modeSpt_ = static_cast<int32_t>(parm_[11]);
  return 0;
}

// Command 5 writes and 6 reads. The buffer must hold parm_[12] sectors of the selected size; a
// count of 0 succeeds without touching the diskette.
uint32_t CUFI_SLIB::ufi_IO(int16_t cmd, void* buffer) {
  devices::SimDevice* u = Unit(drive_);
  if (!u) return kNotOpen;
  if (u->TakeAttention()) return kChanged;
  media::FloppyDrive* f = u->Floppy();
  if (!f || !f->HasMedium()) return kNoMedium;
  if (modeN_ < 0 || (cmd != 5 && cmd != 6) || !buffer) return kInvalidField;
  const uint32_t size = media::SectorBytes(static_cast<uint8_t>(modeN_));
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < parm_[12]; ++i) {
    // Checked per sector, so a run can fail partway: start 254 with count 3 transfers 254 and 255,
    // then returns kNotFound. The run stays on one cylinder and head.
    if (parm_[0] > 255 || parm_[1] > 1 || parm_[2] + i > 255) return kNotFound;
    media::Request q = media::Request::At(static_cast<uint16_t>(parm_[0]),
                                          static_cast<uint8_t>(parm_[1]),
                                          static_cast<uint8_t>(parm_[2] + i),
                                          static_cast<uint8_t>(modeN_), media::Encoding::MFM);
    q.rate = modeRate_ == 250 ? media::DataRate::k250 : media::DataRate::k500;
    // The offset is computed in 64 bits, since i * size could wrap in 32.
    media::Status st = cmd == 6 ? f->Read(q, p + uint64_t{i} * size) : f->Write(q, p + uint64_t{i} * size);
    // Stops at the first failure; sectors already transferred stay so, and their number is not
    // reported.
    if (st != media::Status::kOk) return SenseOf(st);
  }
  return 0;
}

// Takes cylinder and head from the parameter block, but N, rate and sectors per track from the
// last successful mode select, so changing those words alone has no effect here.
uint32_t CUFI_SLIB::ufi_Format(uint8_t fill) {
  devices::SimDevice* u = Unit(drive_);
  if (!u) return kNotOpen;
  media::FloppyDrive* f = u->Floppy();
  if (!f || !f->HasMedium()) return kNoMedium;
  if (modeN_ < 0 || parm_[0] > 255 || parm_[1] > 1) return kInvalidField;
  media::Status st = f->FormatTrack(static_cast<uint16_t>(parm_[0]), static_cast<uint8_t>(parm_[1]),
                                    media::Encoding::MFM,
                                    modeRate_ == 250 ? media::DataRate::k250 : media::DataRate::k500,
                                    static_cast<uint8_t>(modeN_), static_cast<uint32_t>(modeSpt_),
                                    fill);
  if (st == media::Status::kWriteProtected) return kProtected;
  return st == media::Status::kOk ? 0 : kFormatFailed;
}
