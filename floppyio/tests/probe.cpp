// A program over FLOPIO32.DLL, run by the Windows tests from a folder of their choice.
// "bind": prints the back end that is loaded and detaches drive D:; no argument: sets the
// machine type, attaches drive A: and prints "<attach result> <getAttachErr>".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "floppyio/front/fdio.h"
#include "platform/devices/simulated.h"
#include "sysroster/mnu.h"
#include "sysroster/drives.h"
#include "sysroster/zqini.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "bind") == 0) {
    for (const char* m : {"FLOPW2K.DLL", "FLOPWNT.DLL", "FLOPW95.DLL"})
      if (GetModuleHandleA(m)) std::printf("%s\n", m);
    detachDisk(3);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "speed9x") == 0) {
    // Windows 9x: the speed and lamp requests and the volume lock, as the devices saw them.
    drvInf();
    iniWritePcTypeAndFddType(23);
    iniWriteChgRpmSts(1);
    MnuDiskInfo row{};
    chgRpmAuto(&row, 0, 1);
    chgRpmAuto(&row, 0, 0);
    chgRpmReturnAuto(&row, 0, 1);
    setVolLock(1);
    LockVolume_Level0(1);
    UnlockVolume_Level0(1);
    devices::SimulatedSystem* sim = devices::Simulated();
    if (!sim) return 1;
    for (const devices::DeviceCall& c : sim->Calls()) {
      std::string p = c.path;
      size_t slash = p.find_last_of('\\');
      unsigned v = c.in.size() >= 2 ? c.in[0] | c.in[1] << 8 : 0;
      unsigned cx = c.in.size() >= 12 ? c.in[8] | c.in[9] << 8 : 0;
      std::printf("%s %u %X\n", p.substr(slash + 1).c_str(), static_cast<unsigned>(c.code),
                  c.in.size() >= 28 ? cx : v);
    }
    return 0;
  }
  drvInf();  // the family's programs detect the drives first
  iniWritePcTypeAndFddType(23);
  int16_t r = attachDisk(0);
  std::printf("%d %d\n", r, r != 0 ? getAttachErr() : 0);
  detachDisk(0);
  return 0;
}
