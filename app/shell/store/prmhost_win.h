// The parameter store's host on Windows: the Windows folder, the engine's defaults and
// machine settings, the product key's Convert values and the record layer's drives.
#pragma once
#include "app/shell/store/prmstore.h"

class WinPrmStoreHost : public PrmStoreHost {
 public:
  std::string WindowsDir() override;
  void InitPrm(qbnprm_s* p, optprm_s* o) override;
  void MachinePrm(qbnprm_s* p) override;
  void InitPrm2(qbnprm_s* p, optprm_s* o) override;
  uint32_t ConvertValue(const char* name) override;
  void SetDriveModes(uint16_t pcFiles, uint16_t ptos, uint16_t hddNo) override;
  std::vector<uint16_t> DeviceList() override;
};
