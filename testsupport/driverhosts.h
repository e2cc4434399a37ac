// Hosts of the driver binding for tests, fuzz targets and benchmarks, in both builds:
//   rawfddio::StandardPcHost      the PC's answers (platterlib/driver/standardpc.h)
//   rawfddio::LinkedHost          every library number served by the rawfdd entry points
//                                 linked into the program (link rawfdd_core)
//   rawfddio::DefaultLibraryHost  the build's default library: the rawfdd DLLs under
//                                 Windows, the linked-in entry points natively
#pragma once
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/standardpc.h"

namespace rawfddio {

class LinkedHost : public StandardPcHost {
 public:
  void* Load(int number) override { return number >= 1 && number <= 4 ? &token_ : nullptr; }
  EntryPoint Find(void*, const char* name) override { return rawfdd::FindEntry(name); }
  void Free(void*) override {}

 private:
  int token_ = 0;
};

class DefaultLibraryHost : public StandardPcHost {
 public:
  void* Load(int number) override { return DefaultHost().Load(number); }
  EntryPoint Find(void* module, const char* name) override { return DefaultHost().Find(module, name); }
  void Free(void* module) override { DefaultHost().Free(module); }
};

}  // namespace rawfddio
