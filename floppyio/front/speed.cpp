// Drive speed and lamp (the back end, and CHG_RPM.VXD on Windows 9x), the drive-type
// questions of the converters, and the Windows 9x physical-volume lock through VWIN32.
#include <cstring>
#include <string>

#include "common/clock.h"
#include "floppyio/front/front.h"
#include "platform/devices/devices.h"
#include "sysroster/drives.h"
#include "sysroster/mnu.h"
#include "sysroster/zqini.h"

namespace {

// Decides when a drive needs its speed or lamp switched and sends the requests, and answers the
// converters' questions from the drive type, the ini settings and the disk's table row. On Windows
// 9x a request goes to the VxD, which is opened for one action and closed again; chgRpmWin serves
// both 9x and NT. The volume lock takes effect only after setVolLock has switched it on. The VxD
// handle and the lock switch live in g.
constexpr uint32_t kVxdSpeed = 1, kVxdLamp = 2;
constexpr uint32_t kCreateAlways = 2, kDeleteOnClose = 0x04000000u;
constexpr uint32_t kDriveRemovable = 2;

struct State {
  uint32_t vxd = 0;  // CHG_RPM.VXD, open for one action
  int16_t volLock = 0;
};
State g;

// Fields are numbered from 19, so field 22 is num[3]. A null row reads as 0, which the callers
// take as no.
uint16_t Field(const MnuDiskInfo* row, int field) {
  return row ? row->num[field - 19] : 0;
}

bool Is9x() { return getWinVer() == 2; }
bool IsNt() { return getWinVer() == 3; }
bool Removable(int16_t drive) { return drvTypeGet(drive) == kDriveRemovable; }

std::string VxdPath() {
  char b[300];
  getVxdPath(b);
  return b;
}

bool OpenVxd() {
  // 0 means closed, and a handle that is still open is used again.
  if (g.vxd) return true;
  uint32_t h = 0;
  if (devices::Volumes().Open(VxdPath() + "CHG_RPM.VXD", 0, 0, kCreateAlways, kDeleteOnClose,
                              &h) != 0)
    return false;
  g.vxd = h;
  return true;
}

void CloseVxd() {
  if (g.vxd) devices::Volumes().Close(g.vxd);
  g.vxd = 0;
}

void VxdRequest(uint32_t code, uint16_t value) {
  uint8_t out[32];
  uint32_t got = 0;
  devices::Volumes().Control(g.vxd, code, &value, 2, out, sizeof out, &got);
}

// One DOS IOCTL 0x440D through VWIN32: 0, the Windows error, or 997 when the call set carry.
uint32_t DosIoctl(uint8_t drive, uint32_t ecx, uint32_t permissions) {
  devices::VolumeDevices& v = devices::Volumes();
  uint32_t h = 0;
  uint32_t e = v.Open("\\\\.\\vwin32", 0, 0, 0, kDeleteOnClose, &h);
  if (e != 0) return e;
  // The order is EBX, EDX, ECX, EAX, EDI, ESI and flags. Carry starts out set, so the call counts
  // as failed unless DOS clears it. With an 8-bit drive the lock-level byte above it stays 0.
  uint32_t regs[7] = {drive, permissions, ecx, 0x440D, 0, 0, 1};
  uint32_t got = 0;
  e = v.Control(h, 1, regs, sizeof regs, regs, sizeof regs, &got);
  v.Close(h);
  if (e != 0) return e;
  return (regs[6] & 1) ? 997 : 0;
}

}  // namespace

extern "C" {

uint32_t drvTypeGet(int16_t drive) {
  // 1 is the Windows answer for a drive without a root, so an invalid number is not taken for
  // removable.
  return drive >= 0 && drive < 26 ? devices::Queries().DriveType(drive) : 1;
}

// The caller's buffer must hold 260 bytes, because strncpy pads with zeros to the full length. The
// result ends in a backslash, ready for a file name, as in \\.\C:\PROG\.
void getVxdPath(char* out) {
  std::string dir = front::Sys().ProgramDirShort();
  std::string p = "\\\\.\\";
  if (!dir.empty()) {
    p += dir;
    if (p.back() != '\\') p += '\\';
  }
  std::strncpy(out, p.c_str(), 259);
  out[259] = 0;
}

int16_t isChgRpm(MnuDiskInfo*, int16_t drive, int16_t hd) {
  return iniReadChgRpmSts() != 0 && hd != 0 && Is9x() && Removable(drive) &&
                 iniReadPcTypeAndFddType() != 62
             ? 1
             : 0;
}

// The counterpart of isChgRpm for hd 0; the two cannot both hold for one call.
int16_t isChgRpm2dd(MnuDiskInfo*, int16_t drive, int16_t hd) {
  return iniReadChgRpmSts() != 0 && hd == 0 && Is9x() && Removable(drive) &&
                 iniReadPcTypeAndFddType() != 62
             ? 1
             : 0;
}

int16_t chgRpmAuto(MnuDiskInfo* row, int16_t drive, int16_t hd) {
  // On 9x chgRpmWin runs before the VxD requests, on NT it runs by itself further down.
  if (Is9x() && Removable(drive)) chgRpmWin(drive, hd ? 1 : 0);
  if (isChgRpm(row, drive, hd)) {
    if (OpenVxd()) {
      VxdRequest(kVxdSpeed, 1);
      CloseVxd();
    }
  } else if (isChgRpm2dd(row, drive, hd)) {
    if (OpenVxd()) {
      VxdRequest(kVxdLamp, 1);
      VxdRequest(kVxdSpeed, 2);
      CloseVxd();
    }
  }
  if (IsNt() && Removable(drive)) chgRpmWin(drive, hd ? 1 : 0);
  chgFddSpdSet(drive, hd);
  sysclock::Pause(200);
  return 0;
}

// Undoes chgRpmAuto by sending the same lamp and speed requests as its hd 0 branch. The VxD part
// is needed only where isChgRpm had raised the speed; && keeps the driver unopened otherwise.
int16_t chgRpmReturnAuto(MnuDiskInfo* row, int16_t drive, int16_t hd) {
  if (isChgRpm(row, drive, hd) && OpenVxd()) {
    VxdRequest(kVxdLamp, 1);
    VxdRequest(kVxdSpeed, 2);
    CloseVxd();
  }
  if ((Is9x() || IsNt()) && Removable(drive)) chgRpmWin(drive, 0);
  return 0;
}

int16_t isLightOff(MnuDiskInfo* row, int16_t drive) {
  return Field(row, 22) != 0 && Is9x() && Removable(drive) ? 1 : 0;
}

// Returns 0 when there was nothing to do as well as after the request was sent, and 1 when the VxD
// could not be opened.
int16_t lightOffAuto(MnuDiskInfo* row, int16_t drive) {
  if (!isLightOff(row, drive)) return 0;
  sysclock::Pause(500);
  if (!OpenVxd()) return 1;
  VxdRequest(kVxdLamp, 1);
  CloseVxd();
  return 0;
}

uint16_t isNeed2dd2hd(MnuDiskInfo* row) { return Field(row, 20); }
uint16_t is2hdFmt(MnuDiskInfo* row) { return Field(row, 26); }
uint16_t isShomFmt(MnuDiskInfo* row) { return Field(row, 27); }

int16_t selectDlg(int16_t drive) {
  // A drive number outside 0 to 25 gives type 0, so the PC type from the ini decides.
  uint16_t t = drive >= 0 && drive < 26 ? getdrvInf(static_cast<uint16_t>(drive)) : 0;
  if (t == 2 || t == 8 || t == 0x2000) return 1;
  if (t == 0x800) return 0;
  int16_t pc = iniReadPcTypeAndFddType();
  if (pc == 0 || pc == 1) return 2;
  if (pc == 61 || pc == 62) return 1;
  return 0;
}

// Differs from selectDlg where that one returns 0: here the ini's ask setting can turn the answer
// into 2. Type 0x800 thus gives 0 or 2.
int16_t selectDlgQZR(int16_t drive) {
  uint16_t t = drive >= 0 && drive < 26 ? getdrvInf(static_cast<uint16_t>(drive)) : 0;
  if (t == 2 || t == 8 || t == 0x2000) return 1;
  if (t == 0x800) return getDiskTypeAskIni() != 0 ? 2 : 0;
  int16_t pc = iniReadPcTypeAndFddType();
  if (pc == 0 || pc == 1) return 2;
  if (pc == 61 || pc == 62) return 1;
  return getDiskTypeAskIni() != 0 ? 2 : 0;
}

int16_t isAutoDlg(int16_t drive) { return selectDlgQZR(drive); }

int16_t isFormat(int16_t drive) {
  uint16_t t = drive >= 0 && drive < 26 ? getdrvInf(static_cast<uint16_t>(drive)) : 0;
  if (t == 2 || t == 8) return 1;
  // Type 0x2000 is refused here although selectDlg answers 1 for it.
  if (t == 0x800 || t == 0x2000) return 0;
  return iniReadPcTypeAndFddType() == 61 ? 1 : 0;
}

int16_t setVolLock(int16_t on) {
  g.volLock = on;
  return on;
}
int16_t lookVolLock() { return g.volLock; }

uint32_t LockVolume_Level0(uint8_t drive) {
  if (!g.volLock) return 0;
  // Two lock calls are made, with permissions 0 and then 4; the second is tried only if the first
  // succeeded.
  uint32_t e = DosIoctl(drive, 0x084B, 0);
  if (e != 0) return e;
  return DosIoctl(drive, 0x084B, 4);
}

uint32_t UnlockVolume_Level0(uint8_t drive) {
  if (!g.volLock) return 0;
  return DosIoctl(drive, 0x086B, 0);
}

int16_t isMachineOK() {
  if (getWinVer() != 2) return 0;
  devices::OsVersion v = devices::Queries().Version();
  int16_t pc = iniReadPcTypeAndFddType();
  bool b = false;
  for (char c : v.service)
    if (c == 'B' || c == 'b') b = true;
  // Minor version 10 or later, or a B in the service text, requires PC type 1; the rest of 9x
  // requires 0. Minor 0 with " B" therefore needs 1.
  if (v.minor >= 10 || b) return pc == 1 ? 1 : 0;
  return pc == 0 ? 1 : 0;
}

}  // extern "C"

namespace front {
void ResetSpeedForTests() {
  if (g.vxd) devices::Volumes().Close(g.vxd);
  g = State();
}
}  // namespace front
