// flopw2k's access paths: the family's floppy driver (drive types 1 and 4), the raw volume
// device, the ATAPI layer (LS-240 class) and the USB floppy library; formatting and ID reads.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "common/clock.h"
#include "floppyio/w2k/w2k_state.h"
#include "platform/devices/devices.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/zqini.h"

namespace w2k {

// Carries out floppy reads, writes, track formats and ID reads over one of four access paths,
// picked on each call from the drive's type and the mode stored for it. FdOpen fills the control
// block with mode, geometry, sector table and driver medium id, and the transfers read them from
// there, so it has to run before FdIo. The transfer functions turn a logical sector range into
// device requests and device errors into kFd codes. Modes, open handles and last results live in
// g, which is shared by the whole process without a lock.
State g;

namespace {

constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u;
constexpr uint32_t kShareRw = 3, kOpenExisting = 3;
constexpr uint32_t kSenseAddressMark = 0x03130000u, kSenseNoMedium = 0x023A0000u,
                   kSenseBadField1 = 0x05240000u, kSenseBadField2 = 0x05260000u,
                   kSenseNoPage = 0x05200000u, kSenseNotSent = 0xFFFFFFFFu;

// Guards the 26-entry arrays in g. ModeOf and TypeOf answer 0 for a drive outside 0 to 25 instead
// of indexing with it.
bool ValidDrive(int16_t d) { return d >= 0 && d < 26; }
int16_t ModeOf(int16_t d) { return ValidDrive(d) ? g.modes[d] : 0; }
uint16_t TypeOf(int16_t d) { return ValidDrive(d) ? getdrvInf(static_cast<uint16_t>(d)) : 0; }

// AtapiTransfer compares this value with the rate the unit reports: 1 here needs a reported 1, and
// 0 needs a reported 2.
uint32_t LowRate(int16_t media) {
  switch (media) {
    case 0: case 4: case 8: case 12: case 10: case 14: return 1;
    default: return 0;
  }
}
uint32_t HighDensity(int16_t media) {
  switch (media) {
    case 1: case 5: case 9: case 13: return 1;
    default: return 0;
  }
}

// A 2HD medium asked in 2DD mode, or a 2DD medium in 2HD mode.
bool ModeMismatch(const FdIoCtl* ctl) {
  // Only medium codes 12 and 13 can clash with the mode; every other code passes, whatever the
  // mode.
  bool dd = isDosv2DD(ctl->ioMode) != 0;
  return (dd && ctl->mediaCode == 13) || (!dd && ctl->mediaCode == 12);
}

// Win32 codes 19, 21 and 27 are write protect, not ready and sector not found. Anything else
// becomes the caller's own failure code, so the same driver error reads differently after a
// transfer, a format or an ID read.
int16_t MapWinError(uint32_t e, int16_t other) {
  switch (e) {
    case 0: return 0;
    case 19: return kFdWriteProtected;
    case 21: return kFdNotReady;
    case 27: return kFdNotFound;
    default: return other;
  }
}

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint32_t Control(uint32_t h, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen) {
  uint32_t got = 0;
  return devices::Volumes().Control(h, code, in, inLen, out, outLen, &got);
}

std::string DevicePath(int16_t drive, char base) {
  char b[8];
  // Drive 2 with base 'A' gives \\.\C: which is six characters and a terminator, so it fits the
  // eight bytes.
  std::snprintf(b, sizeof b, "\\\\.\\%c:", base + drive);
  return b;
}

// ---- the special driver's path ----

int16_t SpecialTransfer(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, uint8_t* buf) {
  // Image mode skips the density check; all other modes go through it.
  if (ModeOf(ctl->drive) != kModeImage && ModeMismatch(ctl)) return kFdNotFound;
  uint8_t id = ctl->driverMediaId;
  // The driver is told the medium on every call, before any sector moves, and a refusal ends the
  // call with nothing transferred.
  if (Control(ctl->deviceHandle, kZqSelectMedium, &id, 1, nullptr, 0) != 0) return kFdMediumRefused;
  const uint32_t size = 128u << (ctl->sizeCode & 7);
  // Sector numbers above 32767 arrive as negative 16-bit values. Going through uint16_t restores
  // them: -25536 becomes 40000.
  int32_t l = static_cast<uint16_t>(lsn);
  int32_t left = count;
  while (left > 0) {
    FdChs a;
    if (ltop(ctl, static_cast<int16_t>(l), &a) != 0) return kFdFailed;
    // One request covers only the run availRepeat allows from this address, and the loop works out
    // a new address for the rest. A run of zero or less must end the loop, since left would never
    // shrink.
    int16_t n = availRepeat(ctl, &a, static_cast<int16_t>(left));
    if (n <= 0) return kFdFailed;
    uint8_t req[20];
    // The request is five 32-bit words: zero, cylinder, head, sector and sector count.
    Put32(req, 0);
    Put32(req + 4, static_cast<uint32_t>(a.cylinder));
    Put32(req + 8, static_cast<uint32_t>(a.head));
    Put32(req + 12, static_cast<uint32_t>(a.sector));
    Put32(req + 16, static_cast<uint32_t>(n));
    // The sector data travels in the output buffer argument for writes as well as reads; the input
    // buffer holds only the address request.
    uint32_t e = Control(ctl->deviceHandle, cmd == kFdcWrite ? kZqWriteSectors : kZqReadSectors,
                         req, sizeof req, buf, size * static_cast<uint32_t>(n));
    if (e != 0) return MapWinError(e, kFdTransferFailed);
    buf += size * static_cast<uint32_t>(n);
    l += n;
    left -= n;
  }
  return 0;
}

// ---- the raw path ----

int16_t RawTransfer(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, uint8_t* buf) {
  devices::VolumeDevices& v = devices::Volumes();
  // The volume handle stays open between calls and is replaced only when another drive is asked
  // for.
  if (g.rawHandle == 0 || g.rawDrive != ctl->drive) {
    CloseRaw();
    if (OpenRaw(ctl->drive) != 0) return kFdFailed;
  }
  // Mode 0 and image mode accept either density here.
  if (ctl->ioMode != 0 && ctl->ioMode != kModeImage && ModeMismatch(ctl)) return kFdDensity;
  // Size codes 0 and 1 mean 128 and 256 byte sectors, so 512 bytes is the smallest size this path
  // takes.
  if (ctl->sizeCode == 0 || ctl->sizeCode == 1) return kFdDensity;
  if (cmd != kFdcWrite && cmd != kFdcRead) return kFdFailed;
  const uint32_t size = 128u << (ctl->sizeCode & 7);
  // The raw device is addressed by byte offset, with no cylinder or head: sector 2879 of 512 bytes
  // starts at 1474048.
  const int64_t at = int64_t{static_cast<uint16_t>(lsn)} * size;
  if (count < 0) return kFdFailed;
  const uint32_t total = size * static_cast<uint32_t>(count);
  int64_t pos = -1;
  if (v.Seek(g.rawHandle, at, &pos) != 0 || pos != at) return kFdFailed;
  uint32_t done = 0;
  uint32_t e = cmd == kFdcWrite ? v.Write(g.rawHandle, buf, total, &done)
                                : v.Read(g.rawHandle, buf, total, &done);
  if (e != 0) return kFdFailed;
  // A short transfer without an error is redone from the first sector, not resumed at done, so it
  // does not matter where it stopped. In this second pass a short sector is a failure.
  if (done < total) {
    // Some devices move fewer bytes at once: go sector by sector.
    if (v.Seek(g.rawHandle, at, &pos) != 0 || pos != at) return kFdFailed;
    for (uint32_t off = 0; off < total; off += size) {
      uint32_t one = 0;
      e = cmd == kFdcWrite ? v.Write(g.rawHandle, buf + off, size, &one)
                           : v.Read(g.rawHandle, buf + off, size, &one);
      if (e != 0 || one != size) return kFdFailed;
    }
    done = total;
  }
  return done == total ? 0 : kFdFailed;
}

// ---- the ATAPI path ----

uint32_t Atapi(uint16_t op, void* buf, uint32_t len) { return zq_ATASPI_Control(op, buf, len); }

// Sends the diskette mode when it differs from what the unit holds; false when the unit did
// not take it. *sense is set when a command failed.
bool AtapiParams(uint32_t* p, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w12,
                 uint32_t* sense) {
  // Skips both commands when the parameter block already holds these values, which keeps repeated
  // transfers on one medium from sending the mode each time.
  if (p[4] == w4 && p[5] == w5 && p[6] == w6 && p[7] == w7 && p[12] == w12) return true;
  // Atapi takes only an opcode and a buffer, so the mode has to be in the shared block before the
  // commands go out.
  p[4] = w4, p[5] = w5, p[6] = w6, p[7] = w7, p[12] = w12;
  uint8_t b[2] = {0, 0};
  if ((*sense = Atapi(0xC1, b, 2)) != 0) return false;
  if ((*sense = Atapi(0xC2, b, 2)) != 0) return false;
  // The values read back must match those asked for. With w4 = 0, w5 = 1, w6 = 0, w7 = 2 and w12 =
  // 9 the unit has to answer 0x12 and 9.
  return ((b[0] >> 7) & 1) == w4 && ((b[0] >> 4) & 3) == w5 && ((b[0] >> 3) & 1) == w6 &&
         (b[0] & 3) == w7 && b[1] == w12;
}

int16_t AtapiTransfer(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, uint8_t* buf) {
  uint32_t* p = zq_ATASPI_Parm_Get();
  if (!p) return kFdFailed;
  if (ModeMismatch(ctl)) return kFdDensity;
  const uint32_t hdMode = isDosv2DD(ctl->ioMode) ? 0 : 1;
  const uint32_t low = LowRate(ctl->mediaCode);
  uint32_t sense = 0;
  // False with sense 0 means the commands went through but the unit reported other values, which
  // gives the general failure code.
  if (!AtapiParams(p, ctl->sizeCode == 0 ? 1 : 0, low, hdMode, static_cast<uint32_t>(ctl->sizeCode),
                   static_cast<uint32_t>(ctl->sectorsPerTrack), &sense))
    return sense != 0 ? zq_ATASPI_ErrCdChg(sense) : int16_t{kFdFailed};
  uint8_t st[2] = {0, 0};
  if ((sense = Atapi(0xC0, st, 2)) != 0) return zq_ATASPI_ErrCdChg(sense);
  // In the status byte bit 0 means not ready, bit 1 write protected, and bits 6 and 7 hold the
  // rate.
  if (st[0] & 1) return kFdNotReady;
  if (cmd == kFdcWrite && (st[0] & 2)) return kFdWriteProtected;
  uint32_t rate = (st[0] >> 6) & 3;
  // A status of 0x40 gives rate 1 and fits a low-rate medium; 0x80 gives 2 and fits the others.
  // Rates 0 and 3 are refused for every medium.
  if (!((rate == 1 && low == 1) || (rate == 2 && low == 0))) return kFdDensity;
  if (cmd != kFdcWrite && cmd != kFdcRead) return kFdFailed;
  const uint32_t size = 128u << (ctl->sizeCode & 7);
  int32_t l = static_cast<uint16_t>(lsn);
  int32_t left = count;
  while (left > 0) {
    FdChs a;
    if (ltop(ctl, static_cast<int16_t>(l), &a) != 0) return kFdFailed;
    // The address goes into the shared block before 0xCB, which is sent ahead of each run.
    p[1] = static_cast<uint32_t>(a.cylinder);
    p[2] = static_cast<uint32_t>(a.head);
    p[3] = static_cast<uint32_t>(a.sector);
    p[9] = 1;
    uint8_t pos[2];
    if ((sense = Atapi(0xCB, pos, 2)) != 0) return zq_ATASPI_ErrCdChg(sense);
    int16_t n = availRepeat(ctl, &a, static_cast<int16_t>(left));
    if (n <= 0) return kFdFailed;
    p[15] = static_cast<uint32_t>(n);
    const uint32_t bytes = size * static_cast<uint32_t>(n);
    if (cmd == kFdcWrite) {
      p[8] = 0;
      sense = Atapi(0xCA, buf, bytes);
    } else {
      sense = Atapi(0xC8, buf, bytes);
      // This sense alone earns a second read, and only one; a failure of that read is reported
      // like any other.
      if (sense == kSenseAddressMark) {
        // The other address-mark setting; it stays until a write.
        p[8] = p[8] ? 0 : 1;
        sense = Atapi(0xC8, buf, bytes);
      }
    }
    if (sense != 0) return zq_ATASPI_ErrCdChg(sense);
    buf += bytes;
    l += n;
    left -= n;
  }
  return 0;
}

// ---- the USB path ----

bool UsbModeDiffers(const uint32_t* before, const uint32_t* now) {
  // These are the words that describe the medium's format. Address and count words change with
  // each transfer and are left out, so moving to another sector does not trigger a mode select.
  for (int w : {3, 4, 5, 6, 11})
    if (before[w] != now[w]) return true;
  return false;
}

int16_t UsbTransfer(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, uint8_t* buf) {
  uint32_t* p = g.ufi.ufi_CommandParm_Get();
  if (!p) return kFdFailed;
  if (ModeMismatch(ctl)) return kFdDensity;
  uint32_t before[16];
  // The copy must be taken before the block is filled below, or the comparison would see the new
  // values on both sides.
  std::memcpy(before, p, sizeof before);
  FdChs a;
  if (ltop(ctl, lsn, &a) != 0) return kFdFailed;
  p[0] = static_cast<uint32_t>(a.cylinder);
  p[1] = static_cast<uint32_t>(a.head);
  p[2] = static_cast<uint32_t>(a.sector);
  p[3] = ctl->sizeCode == 0 ? 1 : 0;
  p[4] = LowRate(ctl->mediaCode);
  p[5] = HighDensity(ctl->mediaCode);
  p[6] = static_cast<uint32_t>(ctl->sizeCode);
  p[7] = 0, p[8] = 1, p[9] = 1, p[10] = 0;
  p[11] = static_cast<uint32_t>(ctl->sectorsPerTrack);
  p[12] = static_cast<uint32_t>(count);
  uint32_t code = 0;
  if (UsbModeDiffers(before, p) && (code = g.ufi.ufi_ModeSelect()) != 0)
    return zq_ATASPI_ErrCdChg(code);
  if (cmd != kFdcWrite && cmd != kFdcRead) return kFdFailed;
  const uint32_t size = 128u << (ctl->sizeCode & 7);
  int32_t l = static_cast<uint16_t>(lsn);
  int32_t left = count;
  while (left > 0) {
    if (ltop(ctl, static_cast<int16_t>(l), &a) != 0) return kFdFailed;
    p[0] = static_cast<uint32_t>(a.cylinder);
    p[1] = static_cast<uint32_t>(a.head);
    p[2] = static_cast<uint32_t>(a.sector);
    int16_t n = availRepeat(ctl, &a, static_cast<int16_t>(left));
    if (n <= 0) return kFdFailed;
    // Replaces the whole count set above with the length of this run.
    p[12] = static_cast<uint32_t>(n);
    if ((code = g.ufi.ufi_IO(cmd, buf)) != 0) return zq_ATASPI_ErrCdChg(code);
    buf += size * static_cast<uint32_t>(n);
    l += n;
    left -= n;
  }
  return 0;
}

}  // namespace

// ---- helpers shared with attach.cpp ----

uint32_t OpenRaw(int16_t drive) {
  // At most one raw handle is held at a time. When the open fails, g is left with no handle and
  // drive -1, so the next raw transfer tries again.
  CloseRaw();
  uint32_t h = 0;
  uint32_t e = devices::Volumes().Open(DevicePath(drive, 'A'), kGenericRead | kGenericWrite,
                                       kShareRw, kOpenExisting, 0, &h);
  if (e != 0) return e;
  g.rawHandle = h;
  g.rawDrive = drive;
  return 0;
}

void CloseRaw() {
  if (g.rawHandle != 0) devices::Volumes().Close(g.rawHandle);
  g.rawHandle = 0;
  g.rawDrive = -1;
}

// MODE SENSE until the unit is ready: 0, or 2 when it kept reporting no medium.
int16_t WaitAtapiReady() {
  uint32_t* p = zq_ATASPI_Parm_Get();
  if (!p) return 0;
  p[13] = 1;
  p[14] = 24;
  // Three no-medium or bad-field answers are waited out and the fourth gives up. Other errors do
  // not use this allowance and run on to kAtapiTries.
  int left = 3;
  for (int tries = 0; tries < kAtapiTries; ++tries) {
    uint8_t b[24];
    uint32_t s = Atapi(0x5A, b, 24);
    // Errors that say the page is unknown or the command was not sent also end the wait as ready,
    // because asking again would not change them.
    if (s == 0 || s == kSenseNoPage || s == kSenseNotSent) return 0;
    if (s == kSenseNoMedium || s == kSenseBadField1 || s == kSenseBadField2) {
      if (left == 0) return kFdUnsupported;
      --left;
    }
    sysclock::Pause(300);
  }
  return kFdUnsupported;
}

int16_t SpeedRequest(int16_t drive, int16_t speed, uint32_t mode) {
  // The mode goes to the driver before the drive and speed pair; if it is refused, no speed is
  // sent and the driver's error is returned.
  uint32_t e = Control(g.zqHandle, kZqSpeedMode, &mode, 4, nullptr, 0);
  if (e != 0) return static_cast<int16_t>(e);
  uint8_t b[2] = {static_cast<uint8_t>(drive), static_cast<uint8_t>(speed)};
  return static_cast<int16_t>(Control(g.zqHandle, kZqSetSpeed, b, 2, nullptr, 0));
}

// ---- the 25 entry points ----

uint8_t DriverMediaId(int16_t media, int16_t n) {
  // The id falls as the size code rises: medium 1 with n = 2 gives 104 - 2 = 102, and medium 0
  // with n = 2 gives 106. Medium 28 gives 109 whatever n is. FdOpen and FdFmt both refuse an id of
  // 0.
  switch (media) {
    case 0: case 4: case 8: case 12:
      return n >= 0 && n <= 3 ? static_cast<uint8_t>(108 - n) : 0;
    case 1: case 5: case 9: case 13:
      return n >= 0 && n <= 3 ? static_cast<uint8_t>(104 - n) : 0;
    case 28: return 109;
    default: return 0;
  }
}

void Skewfact(int16_t spt, int16_t skew, int16_t* table) { skewfact(spt, skew, table); }

int16_t FdOpen(FdIoCtl* ctl, int16_t drive, int16_t media, int16_t n, int16_t spt, int16_t skew) {
  int16_t r;
  ctl->ioMode = ModeOf(drive);
  ctl->mediaCode = media;
  ctl->sizeCode = n;
  ctl->drive = drive;
  ctl->ioDrive = drive;
  uint8_t id = DriverMediaId(media, n);
  // The count is checked before skewfact fills the table in the control block, so an oversized
  // value cannot write past its end.
  if (spt < 0 || spt > kFdMaxSectors) {
    // The sector table has 28 entries.
    r = kFdUnsupported;
  } else {
    ctl->sectorsPerTrack = spt;
    skewfact(spt, skew, ctl->sectorTable);
    if (id == 0 || !IsFloppyDevice(drive)) {
      r = kFdUnsupported;
    } else {
      ctl->driverMediaId = id;
      uint16_t type = TypeOf(drive);
      // Only the ATAPI layer is polled for readiness, and its result becomes the result of the
      // open; the USB library is reset without a check.
      if (type == kDrvLs240) {
        r = WaitAtapiReady();
      } else if (type == kDrvUsbFdu) {
        g.ufi.ufi_Reset();
        r = 0;
      } else {
        r = 0;
      }
    }
  }
  // The low byte keeps the last open result and the high byte the last transfer result. FdOpen and
  // FdIo each replace their own byte and leave the other.
  g.openIoSts = static_cast<uint16_t>((g.openIoSts & 0xFF00) | (static_cast<uint16_t>(r) & 0xFF));
  return r;
}

int16_t FdIo(FdIoCtl* ctl, int16_t cmd, int16_t lsn, int16_t count, void* buffer) {
  // Taken from g on every call, so a control block opened earlier follows a change of the driver
  // handle.
  ctl->deviceHandle = g.zqHandle;
  uint8_t* buf = static_cast<uint8_t*>(buffer);
  int16_t r;
  uint16_t type = TypeOf(ctl->ioDrive);
  // The order decides: ATAPI and USB drives keep their own path even in raw mode, raw mode
  // overrides the floppy driver, and drives of other types fall back to the raw volume. A count of
  // 0 is allowed without a buffer.
  if (count < 0 || (count > 0 && !buf)) r = kFdFailed;
  else if (type == kDrvLs240) r = AtapiTransfer(ctl, cmd, lsn, count, buf);
  else if (type == kDrvUsbFdu) r = UsbTransfer(ctl, cmd, lsn, count, buf);
  else if ((ModeOf(ctl->drive) & 0xFF) == kModeRaw) r = RawTransfer(ctl, cmd, lsn, count, buf);
  else if (type == kDrvFloppy || type == kDrvFloppy525) r = SpecialTransfer(ctl, cmd, lsn, count, buf);
  else r = RawTransfer(ctl, cmd, lsn, count, buf);
  g.openIoSts = static_cast<uint16_t>((g.openIoSts & 0x00FF) | (static_cast<uint16_t>(r) & 0xFF) << 8);
  return r;
}

int16_t FdClose(FdIoCtl* ctl) {
  if (TypeOf(ctl->ioDrive) == kDrvLs240) {
    if (uint32_t* p = zq_ATASPI_Parm_Get()) {
      // Zeroing the sector count in word 12 makes the next AtapiParams call see a difference, so
      // the mode is sent afresh after a close.
      p[1] = 0, p[2] = 0, p[3] = 1;
      for (int w = 4; w <= 8; ++w) p[w] = 0;
      p[12] = 0, p[13] = 0, p[14] = 0, p[15] = 1;
    }
  }
  return 0;
}

int16_t SetFdIoMode(int16_t drive, int16_t mode, const char*) {
  // Both result bytes are cleared even when the drive number is out of range and no mode is
  // stored.
  g.openIoSts = 0;
  if (ValidDrive(drive)) g.modes[drive] = mode;
  return 0;
}

int16_t ClrFdIoMode(int16_t) { return 0; }
// Bits 0 to 7 are the open result, 8 to 15 the transfer result and 16 to 31 the attach status. An
// open result of 0, a transfer result of 3 and an attach status of 1 give 0x00010300.
uint32_t GetFdOpenIoSts() { return uint32_t{g.openIoSts} | uint32_t{g.attachSts} << 16; }
int16_t ClrFdOpenIoSts() {
  g.openIoSts = 0;
  g.attachSts = 0;
  return 0;
}
// This call and the two below need no work on any path, but Table has to fill their slots, so they
// report success.
int16_t Recalibrate(int16_t) { return 0; }
int16_t TomcatReset(int16_t) { return 0; }
int16_t FmtClose(uint32_t) { return 0; }

int16_t FdReset(int16_t drive) {
  uint16_t type = TypeOf(drive);
  int16_t low = ModeOf(drive) & 0xFF;
  if (type == kDrvLs240) return 0;
  if (type == kDrvUsbFdu) {
    g.ufi.ufi_Reset();
    return 0;
  }
  // Raw mode is tested before the drive type and never resets. The virtual mode resets whatever
  // the type is, while image mode on a floppy drive leaves the device alone.
  if (low == kModeRaw) return 0;
  if (low == kModeVfd) return VfdReset(drive);
  if (type != kDrvFloppy && type != kDrvFloppy525) return 0;
  if (low == kModeImage) return 0;
  return VfdReset(drive);
}

int16_t SetFdFmtMode(int16_t drive, int16_t mode) {
  if (ValidDrive(drive)) g.fmtModes[drive] = mode;
  // Setting a mode forgets the last format result, which GetFmtSts would otherwise still report;
  // ClrFdFmtMode leaves it.
  g.lastFmt = 0;
  return 0;
}

int16_t ClrFdFmtMode(int16_t drive) {
  if (ValidDrive(drive)) g.fmtModes[drive] = 0;
  return 0;
}

namespace {

int16_t AtapiFormat(FdFmtReq* req) {
  uint32_t* p = zq_ATASPI_Parm_Get();
  if (!p) return kFdFailed;
  const uint32_t hdMode = HighDensity(req->mediaCode);
  uint32_t sense = 0;
  if (!AtapiParams(p, req->sizeCode == 0 ? 1 : 0, LowRate(req->mediaCode), hdMode,
                   static_cast<uint32_t>(req->sizeCode),
                   static_cast<uint32_t>(req->sectorsPerTrack), &sense))
    return sense != 0 ? zq_ATASPI_ErrCdChg(sense) : int16_t{kFdFailed};
  uint8_t st[2] = {0, 0};
  if ((sense = Atapi(0xC0, st, 2)) != 0) return zq_ATASPI_ErrCdChg(sense);
  if (st[0] & 1) return kFdNotReady;
  if (st[0] & 2) return kFdWriteProtected;
  // Covers one whole track: it starts at sector 1 and takes the count from word 12, where
  // AtapiParams has placed the sectors per track.
  p[1] = static_cast<uint32_t>(req->cylinder);
  p[2] = static_cast<uint32_t>(req->head);
  p[9] = 1;
  p[3] = 1;
  p[15] = p[12];
  const uint32_t bytes = (128u << (req->sizeCode & 7)) * static_cast<uint32_t>(req->sectorsPerTrack);
  // Checked before the fill buffer is built. 18 sectors of 512 bytes make 9216 and pass; 21 make
  // 10752 and fail.
  if (req->sectorsPerTrack <= 0 || bytes > 10240) return kFdFailed;
  uint8_t b8[8];
  if ((sense = Atapi(0xC4, b8, 8)) != 0) return zq_ATASPI_ErrCdChg(sense);
  if ((sense = Atapi(0xCF, b8, 8)) != 0) return zq_ATASPI_ErrCdChg(sense);
  // After the two format commands the track is written once with the fill byte, using the same
  // opcode as a normal write.
  std::vector<uint8_t> fill(bytes, static_cast<uint8_t>(req->fillByte));
  if ((sense = Atapi(0xCA, fill.data(), bytes)) != 0) return zq_ATASPI_ErrCdChg(sense);
  return 0;
}

int16_t UsbFormat(FdFmtReq* req) {
  uint32_t* p = g.ufi.ufi_CommandParm_Get();
  if (!p) return kFdFailed;
  p[4] = LowRate(req->mediaCode);
  p[5] = HighDensity(req->mediaCode);
  p[6] = static_cast<uint32_t>(req->sizeCode);
  p[7] = 0;
  p[11] = static_cast<uint32_t>(req->sectorsPerTrack);
  p[3] = req->sizeCode == 0 ? 1 : 0;
  p[0] = static_cast<uint32_t>(req->cylinder);
  p[1] = static_cast<uint32_t>(req->head);
  p[2] = 1, p[8] = 1, p[9] = 1, p[10] = 0;
  p[12] = p[11];
  // Unlike UsbTransfer, the mode is selected for every track without comparing, and the format
  // runs only if that succeeds.
  uint32_t code = g.ufi.ufi_ModeSelect();
  if (code == 0) code = g.ufi.ufi_Format(static_cast<uint8_t>(req->fillByte));
  return code != 0 ? zq_ATASPI_ErrCdChg(code) : 0;
}

}  // namespace

int16_t FdFmt(FdFmtReq* req) {
  int16_t r;
  uint8_t id = DriverMediaId(req->mediaCode, req->sizeCode);
  uint16_t type = TypeOf(req->drive);
  if (id == 0) {
    r = kFdNotFound;
  } else if (type == kDrvLs240) {
    r = AtapiFormat(req);
  } else if (type == kDrvUsbFdu) {
    r = UsbFormat(req);
  } else {
    // Follows the layout of Windows' FORMAT_EX_PARAMETERS: medium, first and last cylinder, first
    // and last head, gap length, sectors per track. Equal pairs limit the request to one track,
    // and the fill value goes in the last word.
    uint8_t f[28];
    Put32(f, id);
    Put32(f + 4, static_cast<uint32_t>(req->cylinder));
    Put32(f + 8, static_cast<uint32_t>(req->cylinder));
    Put32(f + 12, static_cast<uint32_t>(req->head));
    Put32(f + 16, static_cast<uint32_t>(req->head));
    uint16_t zero = 0, spt = static_cast<uint16_t>(req->sectorsPerTrack);
    std::memcpy(f + 20, &zero, 2);
    std::memcpy(f + 22, &spt, 2);
    Put32(f + 24, static_cast<uint32_t>(static_cast<int32_t>(req->fillByte)));
    r = MapWinError(Control(req->formatHandle, kZqFormatTrack, f, sizeof f, nullptr, 0),
                    kFdFormatFailed);
  }
  g.lastFmt = r;
  return r;
}

int16_t GetFmtSts() { return g.lastFmt; }

int16_t FmtOpen(int16_t drive, uint32_t* handle) {
  uint16_t type = TypeOf(drive);
  if (type == kDrvLs240) return WaitAtapiReady();
  if (type == kDrvUsbFdu) {
    g.ufi.ufi_Reset();
    return 0;
  }
  // Hands out the shared driver handle, which is why FmtClose closes nothing. The ATAPI and USB
  // branches return earlier and leave *handle untouched.
  if (handle) *handle = g.zqHandle;
  return 0;
}

int16_t ReadIdOpen(int16_t drive, int16_t) {
  // Opening again without ReadIdClose replaces the earlier handle instead of leaking it.
  if (g.readIdHandle != 0) devices::Volumes().Close(g.readIdHandle);
  g.readIdHandle = 0;
  return static_cast<int16_t>(devices::Volumes().Open(DevicePath(drive, 'A'), kGenericRead,
                                                      kShareRw, kOpenExisting, 0,
                                                      &g.readIdHandle));
}

int16_t ReadId(int16_t, int16_t, void* request, void* answer) {
  // The caller must supply 8 readable bytes at request and room for 20 at answer; the drive
  // argument is unused because ReadIdOpen chose the drive.
  uint32_t e = Control(g.readIdHandle, kZqReadId, request, 8, answer, 20);
  return MapWinError(e, kFdReadIdFailed);
}

int16_t ReadIdClose() {
  uint32_t e = devices::Volumes().Close(g.readIdHandle);
  g.readIdHandle = 0;
  return static_cast<int16_t>(e);
}

int16_t StartDisk() { return 0; }
int16_t StopDisk() { return 0; }

int16_t ChgRpmWin(int16_t drive, int16_t speed) { return SpeedRequest(drive, speed, 0); }

int16_t ChgFddSpdSet(int16_t drive, int16_t speed) {
  // The speed is sent only if the driver answers the three-mode query and the ini setting is on;
  // otherwise 0 comes back with nothing done.
  if (AvailableFdc3Mode() && iniReadChgRpmSts() != 0) return SpeedRequest(drive, speed, 1);
  return 0;
}

int16_t AvailableFdc3Mode() {
  return Control(g.zqHandle, kZqThreeMode, nullptr, 0, nullptr, 0) == 0 ? 1 : 0;
}

FdBackEnd Table() {
  // The slots are filled by position, so this order must match the member order of FdBackEnd;
  // several entries share a signature and a swap would still compile.
  return FdBackEnd{FdIo,        FdOpen,       FdClose,      SetFdIoMode, ClrFdIoMode,
                   GetFdOpenIoSts, ClrFdOpenIoSts, Recalibrate, FdReset,  TomcatReset,
                   SetFdFmtMode, ClrFdFmtMode, FdFmt,        GetFmtSts,   FmtOpen,
                   FmtClose,    ReadId,       ReadIdOpen,   ReadIdClose, StartDisk,
                   StopDisk,    AttachDisk,   DetachDisk,   ChgRpmWin,   ChgFddSpdSet};
}

void ResetForTests() {
  // Handles are closed before their fields are cleared, since the keys would be lost afterwards.
  CloseRaw();
  if (g.readIdHandle) devices::Volumes().Close(g.readIdHandle);
  if (g.zqHandle) devices::Volumes().Close(g.zqHandle);
  g.readIdHandle = 0;
  g.zqHandle = 0;
  std::memset(g.modes, 0, sizeof g.modes);
  std::memset(g.fmtModes, 0, sizeof g.fmtModes);
  g.lastFmt = 0;
  g.openIoSts = 0;
  g.attachSts = 0;
  g.pcType = 0;
  g.usbTableBuilt = false;
  // Destroyed and built again in place, because g itself lives on and other code keeps referring
  // to it.
  g.ufi.~CUFI_SLIB();
  new (&g.ufi) CUFI_SLIB();
}

}  // namespace w2k
