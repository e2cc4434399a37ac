// Setting a drive up and taking it down: the choice by drive type, attaching a drive to the
// family's floppy driver after the machine-type setup program checked the drivers, the
// floppy-device test, the driver reset, and the USB units.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/clock.h"
#include "floppyio/w2k/w2k_state.h"
#include "platform/devices/devices.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/helpers/zqhelp.h"
#include "sysroster/names.h"
#include "sysroster/zqini.h"

namespace w2k {
namespace {

constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u;
constexpr uint32_t kShareRw = 3, kOpenExisting = 3;
constexpr uint32_t kDriverWarning = 0xE00000A9u;
constexpr uint32_t kSenseNoPage = 0x05200000u, kSenseNoMedium = 0x023A0000u,
                   kSenseBadField1 = 0x05240000u, kSenseBadField2 = 0x05260000u;

bool IsAttention(uint32_t s) { return s == 0x06280000u || s == 0x06290000u; }

std::string LowerDevice(int16_t drive) {
  char b[8];
  std::snprintf(b, sizeof b, "\\\\.\\%c:", 'a' + drive);
  return b;
}

uint16_t TypeOf(int16_t d) { return d >= 0 && d < 26 ? getdrvInf(static_cast<uint16_t>(d)) : 0; }

}  // namespace
int16_t CloseAtapi();
namespace {

// The ATAPI path of a drive: open it and wait while the unit settles.
int16_t OpenAtapi(int16_t drive) {
  int16_t r = zq_ATASPI_Open(static_cast<uint16_t>(drive)) != 0 ? 1 : 0;
  uint32_t* p = zq_ATASPI_Parm_Get();
  if (!p) return 1;
  p[13] = 1;
  p[14] = 24;
  int noMedium = 0;
  for (int tries = 0; tries < kAtapiTries; ++tries) {
    uint8_t b[24];
    uint32_t s = zq_ATASPI_Control(0x5A, b, 24);
    if (IsAttention(s)) {
      r = 0;
    } else if (s == kSenseNoMedium || s == kSenseBadField1 || s == kSenseBadField2) {
      r = 1;
      if (++noMedium == 2) {
        CloseAtapi();
        return 1;
      }
    } else {
      (void)kSenseNoPage;  // success, no such page, or any other answer: settled
      return r;
    }
    sysclock::Pause(300);
  }
  return r;
}

Processes* g_procs = nullptr;

}  // namespace

// Sends the unit's release command and waits for its unit attention to pass.
int16_t CloseAtapi() {
  uint8_t b[24];
  zq_ATASPI_Control(0x3D03, b, 2);
  sysclock::Pause(1000);
  uint32_t* p = zq_ATASPI_Parm_Get();
  if (p) {
    p[13] = 1;
    p[14] = 24;
    for (int tries = 0; tries < kAtapiTries && IsAttention(zq_ATASPI_Control(0x5A, b, 24)); ++tries)
      sysclock::Pause(300);
  }
  zq_ATASPI_Close();
  return 0;
}

Processes& SystemProcs();
Processes& Procs() { return g_procs ? *g_procs : SystemProcs(); }
void SetProcesses(Processes* p) { g_procs = p; }

int16_t IsFloppyDevice(int16_t drive) {
  if (drive < 0 || drive >= 26) return 0;
  char name[3] = {static_cast<char>('a' + drive), ':', 0};
  std::string target;
  uint32_t err = 0;
  if (!devices::Volumes().DosDeviceName(name, &target, &err)) return 0;
  // The answer must hold the seven characters "FloppyN" at its end, within 255 bytes.
  if (target.size() < 7 || target.size() > 255) return 0;
  std::string six = target.substr(target.size() - 7, 6);
  for (char& c : six)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return six == "FLOPPY" ? 1 : 0;
}

int16_t ZqfdAttach(int16_t drive) {
  char folder[zqhelp::kPathMax + 1] = {};
  exePathMake(folder);
  pathYenAdd(folder);
  std::string app = std::string(folder) + "Modelpick.EXE";
  // The program is given apart and quoted on its command line: the folder may hold blanks.
  std::string line = "\"" + app + "\" 7";
  Processes& procs = Procs();
  if (uint32_t p = procs.Start(app, line)) {
    uint32_t code = 0;
    while (!procs.Ended(p, &code)) sysclock::Pause(300);
    procs.Close(p);
    if (code == kDriverWarning) {
      g.attachSts = 169;
      return 169;
    }
  }
  devices::VolumeDevices& v = devices::Volumes();
  const std::string dev = LowerDevice(drive);
  uint32_t h = 0;
  uint32_t e = v.Open(dev, 0, kShareRw, kOpenExisting, 0, &h);
  if (e == 0) {
    uint32_t got = 0;
    e = v.Control(h, kZqAttach, nullptr, 0, nullptr, 0, &got);
    v.Close(h);
  }
  if (e == 0) {
    if (g.zqHandle) v.Close(g.zqHandle);
    g.zqHandle = 0;
    e = v.Open(dev, kGenericRead | kGenericWrite, kShareRw, kOpenExisting, 0, &g.zqHandle);
    if (e == 0) return 0;
    g.zqHandle = 0;
    ZqfdDetach(drive);
  }
  g.attachSts = 167;
  return static_cast<int16_t>(e & 0xFFFF);
}

int16_t ZqfdDetach(int16_t drive) {
  devices::VolumeDevices& v = devices::Volumes();
  if (g.zqHandle) {
    v.Close(g.zqHandle);
    g.zqHandle = 0;
  }
  uint32_t h = 0;
  uint32_t e = v.Open(LowerDevice(drive), 0, kShareRw, kOpenExisting, 0, &h);
  if (e == 0) {
    uint32_t got = 0;
    e = v.Control(h, kZqDetach, nullptr, 0, nullptr, 0, &got);
    v.Close(h);
  }
  if (e == 0) return 0;
  g.attachSts = 168;
  return static_cast<int16_t>(e & 0xFFFF);
}

int16_t VfdReset(int16_t drive) {
  devices::VolumeDevices& v = devices::Volumes();
  uint32_t h = 0;
  uint32_t e = v.Open(LowerDevice(drive), kGenericRead | kGenericWrite, kShareRw, kOpenExisting,
                      0, &h);
  if (e != 0) return static_cast<int16_t>(e);
  uint32_t got = 0;
  e = v.Control(h, kZqReset, nullptr, 0, nullptr, 0, &got);
  v.Close(h);
  return static_cast<int16_t>(e);
}

uint32_t LookDriveHandleZqfd() { return g.zqHandle; }
uint16_t GetZqfdCtlStsNT() { return g.attachSts; }
int16_t ClrZqfdCtlStsNT() {
  g.attachSts = 0;
  return 0;
}

namespace {

int16_t OpenUsb(int16_t drive) {
  if (!g.usbTableBuilt) {
    const DrvMapEntry* map = getPtrdrvMap();
    for (int d = 0; d < 26; ++d) {
      uint8_t* e = g.usbTable + d * 4;
      if (getdrvInf(static_cast<uint16_t>(d)) == kDrvUsbFdu) {
        e[0] = 1;
        e[1] = static_cast<uint8_t>(map[d].adapter);
        e[2] = static_cast<uint8_t>(map[d].target);
        e[3] = static_cast<uint8_t>(map[d].lun);
      } else {
        e[0] = 0;
        e[1] = e[2] = e[3] = 0xFF;
      }
    }
    g.ufi.CUFI_PARM_Set(g.usbTable);
    g.usbTableBuilt = true;
  }
  char name[3] = {static_cast<char>('A' + drive), ':', 0};
  return g.ufi.ufi_Open(name) != 0 ? 1 : 0;
}

}  // namespace

int16_t AttachDisk(int16_t drive) {
  g.pcType = iniReadPcTypeAndFddType();
  int16_t r = 0;
  if (getWinVerEX() == 4 && g.pcType == 0) {
    g.attachSts = 254;
    r = 1;
  } else {
    switch (TypeOf(drive)) {
      case kDrvFloppy:
      case kDrvFloppy525:
        r = IsFloppyDevice(drive) ? ZqfdAttach(drive) : 0;
        break;
      case kDrvFloppyOther:
        r = IsFloppyDevice(drive) ? (OpenRaw(drive) == 0 ? 0 : 1) : 0;
        break;
      case kDrvLs120:
        r = OpenRaw(drive) == 0 ? 0 : 1;
        OpenAtapi(drive);
        g.pcType = kModeRaw;
        break;
      case kDrvLs240:
      case kDrvMo:
      case kDrvCdrom:
      case kDrvZip:
        r = OpenAtapi(drive);
        break;
      case kDrvUsbFdu:
        r = OpenUsb(drive);
        break;
      default:
        r = 0;
        break;
    }
  }
  if (g.pcType != 0 && g.zqHandle != 0) {
    uint8_t t = static_cast<uint8_t>(g.pcType);
    uint32_t got = 0;
    devices::Volumes().Control(g.zqHandle, kZqMachineType, &t, 1, nullptr, 0, &got);
  }
  return r;
}

int16_t DetachDisk(int16_t drive) {
  switch (TypeOf(drive)) {
    case kDrvLs240:
    case kDrvMo:
    case kDrvCdrom:
    case kDrvZip:
      CloseAtapi();
      return 0;
    case kDrvUsbFdu:
      g.ufi.ufi_Reset();
      g.ufi.ufi_Close();
      return 0;
    case kDrvFloppy:
    case kDrvFloppy525:
      if (!IsFloppyDevice(drive)) return 0;
      if (TypeOf(drive) == kDrvFloppy) {
        ChgRpmWin(drive, 0);
        ChgFddSpdSet(drive, 0);
      }
      return ZqfdDetach(drive);
    case kDrvFloppyOther:
      if (IsFloppyDevice(drive)) CloseRaw();
      return 0;
    case kDrvLs120:
      CloseRaw();
      CloseAtapi();
      return 0;
    default:
      return 0;
  }
}

}  // namespace w2k
