#include <windows.h>

#include "platform/outside/faultbox/faultbox.h"

// The DLL reads its test mode from the environment when a process loads it.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) faultbox::StartTestModeFromEnvironment();
  return TRUE;
}
