// devices.ini comes from users and test scripts: any text parses or is refused cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/devices/simulated.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  devices::SystemConfig cfg;
  std::string why;
  devices::ParseDevicesIni(std::string(reinterpret_cast<const char*>(data), size), "base", &cfg,
                           &why);
  return 0;
}
