// The device installer's four calls that flopio32 binds from SETUPAPI.DLL (by full path from
// the system folder) for each driver question; on a simulated system they answer from the
// devices' floppy and controller classes.
#pragma once
#include <cstdint>

namespace front {

struct Guid {
  uint32_t d1;
  uint16_t d2, d3;
  uint8_t d4[8];
};

// SP_DEVINFO_DATA
struct DevInfoData {
  uint32_t cbSize;
  Guid classGuid;
  uint32_t devInst;
  uintptr_t reserved;
};

struct SetupApi {
  void* (*getClassDevs)(const Guid* cls, const char* enumerator, void* window, uint32_t flags);
  int32_t (*enumDeviceInfo)(void* set, uint32_t index, DevInfoData* data);
  int32_t (*destroy)(void* set);
  int32_t (*getProperty)(void* set, DevInfoData* data, uint32_t property, uint32_t* type,
                         uint8_t* buffer, uint32_t size, uint32_t* required);
};

// false when the library or one of the names is missing.
bool BindSetupApi();
void UnbindSetupApi();
bool HasSetupApi();
const SetupApi& BoundSetupApi();
// The simulated calls (used when a simulated system is in place).
const SetupApi& SimulatedSetupApi();
// Tests: the system's library is missing.
void SetSetupApiMissing(bool missing);

}  // namespace front

extern "C" {
void* SetupDiGetClassDevs(const front::Guid* cls, const char* enumerator, void* window,
                          uint32_t flags);
int32_t SetupDiEnumDeviceInfo(void* set, uint32_t index, front::DevInfoData* data);
int32_t SetupDiDestroyDeviceInfoList(void* set);
int32_t SetupDiGetDeviceRegistryProperty(void* set, front::DevInfoData* data, uint32_t property,
                                         uint32_t* type, uint8_t* buffer, uint32_t size,
                                         uint32_t* required);
}
