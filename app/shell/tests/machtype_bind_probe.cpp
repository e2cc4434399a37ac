// machtype_bind_probe: binds the floppy driver library as a program starting now does (from
// the product key's Config and the installed floppy driver) and prints its number
// ("bound N", 0 for none). Run from the folder that holds the libraries.
#include <cstdio>

#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"

int main() {
  BeginRAWFDDIO(0);
  std::printf("bound %d\n", rawfddio::BoundLibrary());
  return 0;
}
