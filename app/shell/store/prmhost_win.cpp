/*
 * Connects the parameter store to Windows, the engine and the registry. Most calls are passed
 * straight on; the registry and device lookups turn a missing source into 0 or an empty list, so
 * the store needs no error path for them.
 */
#include "app/shell/store/prmhost_win.h"

#include <windows.h>

#include "common/registry.h"
#include "engine/core/xfm.h"
#include "platterlib/record/record.h"

std::string WinPrmStoreHost::WindowsDir() {
  char dir[MAX_PATH] = {};
  GetWindowsDirectoryA(dir, sizeof dir);
  return dir;
}

void WinPrmStoreHost::InitPrm(qbnprm_s* p, optprm_s* o) { GetInitPrm(p, o); }
void WinPrmStoreHost::MachinePrm(qbnprm_s* p) { GetMachinePrm(p); }
void WinPrmStoreHost::InitPrm2(qbnprm_s* p, optprm_s* o) { GetInitPrm2(p, o); }

uint32_t WinPrmStoreHost::ConvertValue(const char* name) {
  // A missing product key or Convert key reads as 0, which the caller cannot tell from a stored 0.
  regkey_s* product = RegKeyTryOpenProduct();
  regkey_s* convert = product ? RegKeyOpenSub(product, "Convert", 0) : nullptr;
  uint32_t v = convert ? RegKeyGetDword(convert, name) : 0;
  RegKeyClose(convert);
  RegKeyClose(product);
  return v;
}

void WinPrmStoreHost::SetDriveModes(uint16_t pcFiles, uint16_t ptos, uint16_t hddNo) {
  ibm_drvmod_set(pcFiles, ptos, hddNo);
}

std::vector<uint16_t> WinPrmStoreHost::DeviceList() {
  std::vector<uint16_t> out;
  const uint16_t* list = getdevlist2();
  // The list ends at its first zero or after 64 entries; a null list gives an empty answer.
  for (int i = 0; list && i < 64 && list[i] != 0; ++i) out.push_back(list[i]);
  return out;
}
