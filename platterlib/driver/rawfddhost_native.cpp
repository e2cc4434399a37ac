// Natively the binding serves the rawfdd entry points linked into the program, over the
// images of the rawfdd settings, on a PC that looks like Windows 7 with the standard floppy
// driver and no registry.
#include "platform/rawfdd/rawfdd.h"
#include "platterlib/driver/standardpc.h"

namespace rawfddio {
namespace {

class NativeHost : public StandardPcHost {
 public:
  void* Load(int number) override { return number >= 1 && number <= 4 ? &token_ : nullptr; }
  EntryPoint Find(void*, const char* name) override { return rawfdd::FindEntry(name); }
  void Free(void*) override {}

 private:
  int token_ = 0;
};

}  // namespace

DriverHost& DefaultHost() {
  static NativeHost host;
  return host;
}

}  // namespace rawfddio
