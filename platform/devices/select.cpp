// Which side answers: a test's own, the simulated one of devices.ini, or the real system.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
  // Read again when the file named changes (tests run several systems in one process, and
  // every library of the process shares this one); earlier systems stay for their users.
  static std::string readPath;
  static bool tried = false;
  static SimulatedSystem* sim = nullptr;
  static std::vector<std::unique_ptr<SimulatedSystem>> kept;
  std::string path = Setting("VELMORA_DEVICES_INI");
  if (path.empty()) path = ModuleFolder() + "devices.ini";
  if (!tried || path != readPath) {
    tried = true;
    readPath = path;
    kept.push_back(LoadSimulatedSystem(path));
    sim = kept.back().get();
  }
  return sim;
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
