// The driver queries over the floppy I/O library (flopio32).
#pragma once
#include <functional>

#include "modelpick/core/environment.h"

namespace modelpick {

class FlopioQueries : public DriverQueries {
 public:
  // adapterProbe: the registry probe of the floppy disk adapter's uninstall entry.
  explicit FlopioQueries(std::function<bool()> adapterProbe) : probe_(std::move(adapterProbe)) {}
  int16_t FileInfo(int16_t mode, DriverFile* out) override;
  int16_t FileInfoFdc(int16_t mode, DriverFile* out) override;
  int16_t DrvSysV(const char* driver, uint32_t minimum) override;
  bool AdapterPackagePresent() override { return probe_ && probe_(); }

 private:
  std::function<bool()> probe_;
};

}  // namespace modelpick
