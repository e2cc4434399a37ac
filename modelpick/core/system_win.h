// The Windows side of Modelpick's system seams: processes, the process token, the registry.
#pragma once
#include "modelpick/core/settings.h"
#include "modelpick/core/system.h"

namespace modelpick {

class WinSystemOps : public SystemOps {
 public:
  bool RunAndWait(const std::string& path, uint32_t* exitCode) override;
  bool AdminRights() override;
  bool AdapterUninstallEntry() override;
  bool StartHidden(const std::string& path) override;
  bool StartedEnded() override;
  ~WinSystemOps() override;

 private:
  void* started_ = nullptr;  // the process StartHidden started
};

// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Flpydisk, value FDCType.
class WinFdcRegistry : public FdcRegistry {
 public:
  ~WinFdcRegistry() override { Close(); }
  bool Open(bool write) override;
  bool Read(uint32_t* value) override;
  bool Write(uint32_t value) override;
  void Close() override;

 private:
  void* key_ = nullptr;
};

extern const char kFlpydiskServiceKey[];

}  // namespace modelpick
