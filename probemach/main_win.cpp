// Probemach.exe: the probe dialog, modal.
#include "probemach/win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  probemach::WinHost host;
  probemach::RunProbeDialog(instance, host);
  return 0;
}
