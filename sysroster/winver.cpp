// Windows family and machine kind, from what the system reports.
#include "platform/devices/devices.h"
#include "sysroster/drives.h"

extern "C" {

int16_t getWinVer() {
  devices::OsVersion v = devices::Queries().Version();
  if (v.platform == 0) return 1;
  if (v.platform == 1) return 2;
  return 3;
}

// Only family 3 is split further: major 5 or later gives 4, while major 4 stays 3.
int16_t getWinVerEX() {
  int16_t w = getWinVer();
  if (w == 3 && devices::Queries().Version().major >= 5) return 4;
  return w;
}

int16_t isWinOs32() { return getWinVer() >= 2 ? 1 : 0; }

int16_t checkMachineType() {
  devices::SystemQueries& q = devices::Queries();
  // The subtype is checked first, so a match settles the answer; the keyboard type only separates
  // 1 from 0 afterwards.
  int sub = q.KeyboardType(1);
  if (sub == 2) return 1;
  if (sub == 0x0D01 || sub == 0x0D04 || sub == 0x0D07) return 2;
  return q.KeyboardType(0) != 0 ? 1 : 0;
}

}  // extern "C"
