// The drive table shared by every process that loads the library, and the process entry
// that counts them and loads the Windows 9x ASPI manager.
#include <cstring>

#include "sysroster/drives.h"

namespace sysroster {
// ASPI manager of this process (aspi_win.cpp / none natively).
bool LoadAspiManager();
uint32_t CallSendAspi(void* srb);
uint32_t CallGetAspiSupportInfo();

void ProcessAttach() {
  bool aspi = getWinVer() == 3 || LoadAspiManager();
  LockShared();
  DrvInfShared* s = Shared();
  if (!aspi)
    s->fgetdrvInfASPI = -1;
  else if (s->drvInfCount == 0)
    s->fgetdrvInfASPI = 0;
  s->drvInfCount = static_cast<uint16_t>(s->drvInfCount + 1);
  UnlockShared();
}

void ProcessDetach() {
  LockShared();
  DrvInfShared* s = Shared();
  if (s->drvInfCount > 0) s->drvInfCount = static_cast<uint16_t>(s->drvInfCount - 1);
  if (s->drvInfCount == 0) s->fgetdrvInfASPI = -1;
  UnlockShared();
}

}  // namespace sysroster

using sysroster::Shared;

extern "C" {

uint16_t getdrvInf(uint16_t drive) {
  if (drive > 25) return 0;
  const DrvTypeTblEntry& e = Shared()->DrvTypeTbl[drive];
  return e.present ? e.code : 0;
}

DrvMapEntry* getdrvInfASPI() { return Shared()->DrvMap; }
DrvMapEntry* getPtrdrvMap() { return Shared()->DrvMap; }
DrvTypeTblEntry* getPtrdrvType() { return Shared()->DrvTypeTbl; }

uint16_t* setPtrdrvType(uint16_t* buffer) {
  if (buffer) std::memcpy(buffer, Shared()->DrvTypeTbl, sizeof Shared()->DrvTypeTbl);
  return buffer;
}

uint16_t* setPtrdrvMap(uint16_t* buffer) {
  if (buffer) std::memcpy(buffer, Shared()->DrvMap, sizeof Shared()->DrvMap);
  return buffer;
}

uint16_t getPtrfgetdrvInf() { return Shared()->fgetdrvInf; }
void setPtrfgetdrvInf(uint16_t v) { Shared()->fgetdrvInf = v; }
int16_t getPtrfgetdrvInfASPI() { return Shared()->fgetdrvInfASPI; }
void setPtrfgetdrvInfASPI(int16_t v) { Shared()->fgetdrvInfASPI = v; }

uint32_t SendASPI32CommandExp(void* srb) { return sysroster::CallSendAspi(srb); }
uint32_t GetASPI32SupportInfoExp() { return sysroster::CallGetAspiSupportInfo(); }

}  // extern "C"
