// The MACINFO lists lie beside the program where anyone can edit them, and Mac names come from
// the medium: every parser and name maker takes any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "floppyio/front/hfs/maclayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  hfs::MacInfoList l = hfs::ParseMacInfo(text);
  hfs::ParseMacInfo(hfs::FormatMacInfo(l));
  hfs::ParseMacInfoLog(text);
  std::string name = text.substr(0, 64);
  char out[128];
  hfs::MakeWindowsName(name.c_str(), out);
  hfs::MakeSegmentName(out, name.substr(0, 40).c_str(), static_cast<int16_t>(size % 300));
  if (size >= 4) hfs::MacDateText(static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3]);
  return 0;
}
