// Natively there is no real side: an empty drive table answers.
#include <cstdlib>

#include "platform/devices/simulated.h"

namespace devices {

SystemQueries& RealQueries() {
  static SimulatedSystem empty{SystemConfig{}};
  return empty;
}

ScsiTransport& RealTransport() {
  return static_cast<SimulatedSystem&>(RealQueries());
}

VolumeDevices& RealVolumes() {
  return static_cast<SimulatedSystem&>(RealQueries());
}

std::string ModuleFolder() { return std::string(); }

std::string Setting(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace devices
