#include <windows.h>

#include "platform/outside/meter/meter.h"

// The DLL reads its test mode from the environment when a process loads it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) meter::StartTestModeFromEnvironment();
  return TRUE;
}
