// The command line, as the engine or a user starts the program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/startup/cmdline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  StartCommand c = ParseCommandLine(line.c_str());
  if (c.path.size() > kDumpPathMax || (c.refusal == 0 && c.className.size() > kAutoWndClassMax))
    __builtin_trap();
  return 0;
}
