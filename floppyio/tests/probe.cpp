// A program over FLOPIO32.DLL, run by the Windows tests from a folder of their choice.
// "bind": prints the back end that is loaded and detaches drive D:; no argument: sets the
// machine type, attaches drive A: and prints "<attach result> <getAttachErr>".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "floppyio/front/fdio.h"
#include "sysroster/drives.h"
#include "sysroster/zqini.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "bind") == 0) {
    for (const char* m : {"FLOPW2K.DLL", "FLOPWNT.DLL", "FLOPW95.DLL"})
      if (GetModuleHandleA(m)) std::printf("%s\n", m);
    detachDisk(3);
    return 0;
  }
  drvInf();  // the family's programs detect the drives first
  iniWritePcTypeAndFddType(23);
  int16_t r = attachDisk(0);
  std::printf("%d %d\n", r, r != 0 ? getAttachErr() : 0);
  detachDisk(0);
  return 0;
}
