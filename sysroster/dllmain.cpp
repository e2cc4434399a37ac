// The library's process entry: attached processes are counted in the shared section.
#include <windows.h>

#include "sysroster/drives.h"

namespace sysroster {
void CloseShared();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: sysroster::ProcessAttach(); break;
    case DLL_PROCESS_DETACH:
      sysroster::ProcessDetach();
      sysroster::CloseShared();  // the mapping goes with its last holder
      break;
    default: break;
  }
  return TRUE;
}
