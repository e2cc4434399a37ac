// Probemach.INI and FDCREG.SYS texts: any bytes parse, and an updated settings text reads
// back with the values written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "probemach/probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  probemach::SettingsValues v = probemach::ParseSettingsText(text);
  (void)v;
  int32_t t = probemach::JudgementType(text);
  if (t < -1) __builtin_trap();
  probemach::SettingsValues back = probemach::ParseSettingsText(probemach::UpdateSettingsText(text, 199, 0));
  if (back.type != 199 || back.nx != 0) __builtin_trap();
  return 0;
}
