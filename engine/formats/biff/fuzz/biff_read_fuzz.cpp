// A workbook stream from bytes: the sheet scan, the globals (SST and CONTINUE, FORMAT, XF,
// SHRFMLA) and every row of every sheet (LABEL, LABELSST, MULRK, FORMULA, STRING).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/biff/tests/memstream.h"
#include "engine/formats/biff/xl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static XlRow row;
  std::memset(&row, 0, sizeof row);
  // The first byte picks the flavour; the rest is the stream.
  MemStream stream(std::vector<uint8_t>(data + 1, data + size));
  if (XL_OpenStream(&stream, data[0] & 1, &row) != 0) return 0;
  char name[64];
  std::vector<std::string> names;
  for (int16_t next = 0; GetSheet(next, name) == 0 && names.size() < 16; next = 1) names.push_back(name);
  for (const auto& n : names) {
    if (XL_InfoGet(n.c_str(), &row) != 0 || XL_FposSet(n.c_str()) != 0) continue;
    row.end = 0;
    // A few hundred rows reach every record kind; a row far down only repeats the walk.
    for (uint32_t r = 1; !row.end && r < 300; ++r) {
      row.row = static_cast<uint32_t>(r);
      if (XL_Read(&row, n.c_str()) != 0) break;
    }
  }
  XL_Close(&row);
  return 0;
}
