// The library's process entry: attached processes are counted in the shared section.
#include <windows.h>

#include "sysroster/drives.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: sysroster::ProcessAttach(); break;
    case DLL_PROCESS_DETACH: sysroster::ProcessDetach(); break;
    default: break;
  }
  return TRUE;
}
