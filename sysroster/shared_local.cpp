// Natively the shared sections are process memory: one process is the whole system.
#include <cstring>

#include "sysroster/drives.h"

namespace sysroster {
namespace {

DrvInfShared Initial() {
  DrvInfShared s;
  std::memset(&s, 0, sizeof s);
  s.fgetdrvInfASPI = -1;
  return s;
}

DrvInfShared g_shared = Initial();

}  // namespace

DrvInfShared* Shared() { return &g_shared; }
void LockShared() {}
void UnlockShared() {}
void ResetSharedForTests() { g_shared = Initial(); }

bool LoadAspiManager() { return false; }
// No ASPI manager: SS_FAILED_INIT, in the status byte where the support call puts it.
uint32_t CallSendAspi(void*) { return 0xE4; }
uint32_t CallGetAspiSupportInfo() { return 0xE4u << 8; }

}  // namespace sysroster
