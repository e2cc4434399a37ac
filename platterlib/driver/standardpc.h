// The PC that programs running on images see: Windows 7 with the standard floppy driver,
// no registry and no message boxes. Where the library comes from is the deriving class's
// (the native default host; the test hosts of testsupport/driverhosts.h).
#pragma once
#include "platterlib/driver/rawfddbind.h"

namespace rawfddio {

// The PC's answers; where the library comes from is left to the class that derives.
class StandardPcHost : public DriverHost {
 public:
  int WindowsCode() override { return 2002; }
  bool ReadConfig(uint32_t* dll, uint32_t* mtype) override {
    *dll = 9999;
    *mtype = 0;
    return true;
  }
  uint32_t ConvertPC98() override { return 0; }
  int FloppyDriverKind() override { return 4; }
  int FdcMachineType() override { return -3; }
  int OmachineType() override { return 0; }
  int KeyboardSubtype() override { return 0; }
  void ShowMessage(const char*, const char*) override {}
};

}  // namespace rawfddio
