// Binding of the device installer's calls, their forwarding exports, and the simulated calls
// over the devices' floppy and controller classes.
#include "floppyio/front/setupapi.h"

#include <cstring>
#include <string>

#include "platform/devices/simulated.h"

namespace front {

// Routes the installer calls through one table, g_api, filled either from the system library or
// from the simulated classes. BindSetupApi drops the old binding, picks the source and sets
// g_bound last. SetupDiGetClassDevs binds on demand, while the other three exports answer 0 until
// a binding exists, so a class query has to come first. The flags and the table are shared without
// a lock.
bool BindSystemSetupApi(SetupApi* api);  // setupapi_win.cpp / setupapi_posix.cpp
void UnbindSystemSetupApi();

namespace {

SetupApi g_api{};
bool g_bound = false;
// Set when the system library supplied the table, so that UnbindSetupApi knows there is a library
// to let go.
bool g_system = false;
bool g_missing = false;

const devices::ClassDevice* ClassOf(const Guid* g) {
  devices::SimulatedSystem* s = devices::Simulated();
  if (!s || !g) return nullptr;
  // The first 32 bits of the class GUID decide; the rest is not compared. A class without a
  // service name counts as absent.
  static const uint32_t kFloppy = 0x4D36E980, kFdc = 0x4D36E969;
  const devices::ClassDevice* c = g->d1 == kFloppy ? &s->config().floppyClass
                                  : g->d1 == kFdc  ? &s->config().fdcClass
                                                   : nullptr;
  return c && !c->service.empty() ? c : nullptr;
}

// A device information set of the simulation is the class record itself.
void* SimClassDevs(const Guid* cls, const char*, void*, uint32_t) {
  const devices::ClassDevice* c = ClassOf(cls);
  // -1 is INVALID_HANDLE_VALUE, the installer's own answer for failure.
  return c ? const_cast<devices::ClassDevice*>(c) : reinterpret_cast<void*>(-1);
}
int32_t SimEnum(void* set, uint32_t index, DevInfoData* d) {
  // A simulated class holds one device, so index 1 ends the caller's enumeration.
  if (!set || set == reinterpret_cast<void*>(-1) || index != 0 || !d) return 0;
  d->devInst = 1;
  return 1;
}
// Nothing to free: the set points into the simulation's configuration.
int32_t SimDestroy(void*) { return 1; }
int32_t SimProperty(void* set, DevInfoData*, uint32_t prop, uint32_t* type, uint8_t* buf,
                    uint32_t size, uint32_t* required) {
  if (!set || set == reinterpret_cast<void*>(-1)) return 0;
  const auto* c = static_cast<const devices::ClassDevice*>(set);
  std::string v = prop == 0 ? c->description : prop == 4 ? c->service : std::string();
  // The size counts the closing zero, so an 8-letter name needs 9. It is reported before the
  // buffer is checked, which lets a caller ask for the size first.
  uint32_t need = static_cast<uint32_t>(v.size() + 1);
  if (type) *type = 1;  // REG_SZ
  if (required) *required = need;
  if (!buf || size < need) return 0;
  std::memcpy(buf, v.c_str(), need);
  return 1;
}

}  // namespace

const SetupApi& SimulatedSetupApi() {
  static const SetupApi s{SimClassDevs, SimEnum, SimDestroy, SimProperty};
  return s;
}

bool BindSetupApi() {
  UnbindSetupApi();
  // Tested before the simulation, so the missing-library case can be played on a simulated system
  // too.
  if (g_missing) return false;
  if (devices::Simulated()) {
    g_api = SimulatedSetupApi();
  } else {
    if (!BindSystemSetupApi(&g_api)) return false;
    g_system = true;
  }
  g_bound = true;
  return true;
}

void UnbindSetupApi() {
  // The library goes before the flag is cleared; the emptied table then holds null pointers, which
  // the exports avoid by testing g_bound.
  if (g_system) UnbindSystemSetupApi();
  g_system = false;
  g_bound = false;
  g_api = SetupApi{};
}

bool HasSetupApi() { return g_bound; }
// Refers to the live table, whose contents change with the next bind or unbind.
const SetupApi& BoundSetupApi() { return g_api; }
void SetSetupApiMissing(bool missing) { g_missing = missing; }

}  // namespace front

extern "C" {

void* SetupDiGetClassDevs(const front::Guid* cls, const char* e, void* w, uint32_t flags) {
  if (!front::g_bound && !front::BindSetupApi()) return reinterpret_cast<void*>(-1);
  return front::g_api.getClassDevs(cls, e, w, flags);
}
int32_t SetupDiEnumDeviceInfo(void* set, uint32_t index, front::DevInfoData* data) {
  return front::g_bound ? front::g_api.enumDeviceInfo(set, index, data) : 0;
}
int32_t SetupDiDestroyDeviceInfoList(void* set) {
  return front::g_bound ? front::g_api.destroy(set) : 0;
}
int32_t SetupDiGetDeviceRegistryProperty(void* set, front::DevInfoData* data, uint32_t property,
                                         uint32_t* type, uint8_t* buffer, uint32_t size,
                                         uint32_t* required) {
  return front::g_bound ? front::g_api.getProperty(set, data, property, type, buffer, size, required)
                        : 0;
}

}  // extern "C"
