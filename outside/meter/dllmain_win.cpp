#include <windows.h>

#include "outside/meter/meter.h"

namespace {
// The process's own environment (the C library's copy may be older).
const char* Env(const char* name, char* buf, DWORD size) {
  DWORD n = GetEnvironmentVariableA(name, buf, size);
  return n > 0 && n < size ? buf : nullptr;
}
}  // namespace

// The DLL reads its test mode from the environment when a process loads it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char first[512], log[1024];
    meter::StartTestModeFrom(Env("VELMORA_METER_CANCEL_AT", first, sizeof first),
                             Env("VELMORA_METER_LOG", log, sizeof log));
  }
  return TRUE;
}
