// Which side answers: a test's own, the simulated one of devices.ini, or the real system.
#include <cstdlib>
#include <memory>

#include "platform/devices/simulated.h"

namespace devices {

// The real side (Windows) or an empty table (native), and the folder of this module.
SystemQueries& RealQueries();
ScsiTransport& RealTransport();
VolumeDevices& RealVolumes();
std::string ModuleFolder();
std::string Setting(const char* name);

namespace {

SystemQueries* g_queries = nullptr;
ScsiTransport* g_transport = nullptr;
VolumeDevices* g_volumes = nullptr;
SimulatedSystem* g_sim = nullptr;
bool g_simSet = false;

SimulatedSystem* Configured() {
  if (g_simSet) return g_sim;
  static bool tried = false;
  static std::unique_ptr<SimulatedSystem> sim;
  if (!tried) {
    tried = true;
    std::string path = Setting("VELMORA_DEVICES_INI");
    if (path.empty()) path = ModuleFolder() + "devices.ini";
    sim = LoadSimulatedSystem(path);
  }
  return sim.get();
}

}  // namespace

SystemQueries& Queries() {
  if (g_queries) return *g_queries;
  if (SimulatedSystem* s = Configured()) return *s;
  return RealQueries();
}

ScsiTransport& Transport() {
  if (g_transport) return *g_transport;
  if (SimulatedSystem* s = Configured()) return *s;
  return RealTransport();
}

VolumeDevices& Volumes() {
  if (g_volumes) return *g_volumes;
  if (SimulatedSystem* s = Configured()) return *s;
  return RealVolumes();
}

SimulatedSystem* Simulated() { return Configured(); }

void SetQueries(SystemQueries* q) { g_queries = q; }
void SetTransport(ScsiTransport* t) { g_transport = t; }
void SetVolumes(VolumeDevices* v) { g_volumes = v; }
void SetSimulated(SimulatedSystem* s) {
  g_sim = s;
  g_simSet = s != nullptr;
  g_queries = nullptr;
  g_transport = nullptr;
  g_volumes = nullptr;
}

}  // namespace devices
