// Hosts of the binding for programs that run on images: a PC that looks like Windows 7
// with the standard floppy driver, no registry and no message boxes.
#pragma once
#include "platform/rawfdd/rawfdd.h"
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

// Every library number is served by the rawfdd entry points linked into the program (link
// rawfdd_core). The native build's default host; tests and fuzz targets use it in both builds.
class LinkedHost : public StandardPcHost {
 public:
  void* Load(int number) override { return number >= 1 && number <= 4 ? &token_ : nullptr; }
  EntryPoint Find(void*, const char* name) override { return rawfdd::FindEntry(name); }
  void Free(void*) override {}

 private:
  int token_ = 0;
};

// The library of the build's default host: the rawfdd DLLs in the Windows build, the linked-in
// entry points natively.
class DefaultLibraryHost : public StandardPcHost {
 public:
  void* Load(int number) override { return DefaultHost().Load(number); }
  EntryPoint Find(void* module, const char* name) override { return DefaultHost().Find(module, name); }
  void Free(void* module) override { DefaultHost().Free(module); }
};

}  // namespace rawfddio
