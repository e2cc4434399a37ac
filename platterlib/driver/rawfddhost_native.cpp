// Natively the binding serves the rawfdd entry points linked into the program, over the
// images of the rawfdd settings, on a PC that looks like Windows 7 with the standard floppy
// driver and no registry.
#include "platterlib/driver/standardpc.h"

namespace rawfddio {

DriverHost& DefaultHost() {
  static LinkedHost host;
  return host;
}

}  // namespace rawfddio
