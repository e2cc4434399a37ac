// The menu files lie beside the programs where anyone can edit them: every reader takes any
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sysroster/mnu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sysroster::ParseQzrMnu(text);
  sysroster::ParseKisyuMnu(text);
  std::vector<MnuDiskInfo> rows(100);
  for (const char* m : {"#DISK32", "#DISK", "#FLOPW2K"}) sysroster::ParseDiskMnu(text, m, rows.data());
  bool ended = false;
  sysroster::ParseQzvList(text, "#KNJCODE", &ended);
  sysroster::ParseQzvList(text, "#ANKCODE", &ended);
  return 0;
}
