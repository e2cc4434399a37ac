// Natively there is no Windows to ask: the simulated side's defaults, with no folder.
#include "platform/system/system.h"

namespace sysapi {

System& RealSystem() {
  static SimSystem sys{SimSettings{}};
  return sys;
}

std::string DefaultSettingsPath() { return std::string(); }

}  // namespace sysapi
