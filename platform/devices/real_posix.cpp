// Natively there is no real side: an empty drive table answers.
#include "platform/devices/simulated.h"

namespace devices {

SystemQueries& RealQueries() {
  static SimulatedSystem empty{SystemConfig{}};
  return empty;
}

ScsiTransport& RealTransport() {
  return static_cast<SimulatedSystem&>(RealQueries());
}

std::string ModuleFolder() { return std::string(); }

}  // namespace devices
