// ZQLIB.INI is shared by every program of both lines: the section parser takes any text, and
// what it writes back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sysroster/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  sysroster::IniDoc d = sysroster::IniDoc::Parse(text);
  std::string v;
  for (const std::string& s : d.Sections()) {
    d.Get(s, "OmachineType", &v);
    sysroster::ProfileNumber(v);
  }
  d.Set("PC_TYPE_15", "OmachinePuncList", "A:[0001],");
  d.DeleteKey("ADD_IN15", "QzrPath");
  d.DeleteSection("QZVDlG_INFO_0001");
  sysroster::IniDoc again = sysroster::IniDoc::Parse(d.Text());
  if (!again.Get("PC_TYPE_15", "OmachinePuncList", &v)) std::abort();
  return 0;
}
