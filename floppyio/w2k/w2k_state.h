// flopw2k's per-process state and the helpers its two sources share.
#pragma once
#include <cstdint>

#include "floppyio/w2k/w2k.h"
#include "outside/ufislib/ufi_slib.h"

namespace w2k {

// Requests of the family's floppy driver.
enum : uint32_t {
  kZqSelectMedium = 0x73808,
  kZqReadSectors = 0x7F80D,
  kZqWriteSectors = 0x7B812,
  kZqFormatTrack = 0x73814,
  kZqReadId = 0x73818,
  kZqReset = 0x7381F,
  kZqMachineType = 0x73828,
  kZqVersion = 0x7382C,
  kZqThreeMode = 0x73833,
  kZqSpeedMode = 0x73834,
  kZqSetSpeed = 0x73838,
  kZqAttach = 0x7383F,
  kZqDetach = 0x73843,
};

// Waits on a unit that keeps answering the same way end after this many tries.
constexpr int kAtapiTries = 20;

struct State {
  int16_t modes[26] = {};
  int16_t fmtModes[26] = {};
  int16_t lastFmt = 0;
  uint16_t openIoSts = 0;
  uint16_t attachSts = 0;
  uint32_t rawHandle = 0;  // keys of devices::Volumes(); 0 none
  int16_t rawDrive = -1;
  uint32_t readIdHandle = 0;
  uint32_t zqHandle = 0;   // the special driver's handle
  int16_t pcType = 0;      // PcFddType read at the last attach
  CUFI_SLIB ufi;
  bool usbTableBuilt = false;
  uint8_t usbTable[26 * 4] = {};
};
extern State g;

uint32_t OpenRaw(int16_t drive);
void CloseRaw();
int16_t WaitAtapiReady();
int16_t CloseAtapi();
Processes& SystemProcs();
int16_t SpeedRequest(int16_t drive, int16_t speed, uint32_t mode);

}  // namespace w2k
