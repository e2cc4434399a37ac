// A workbook stream from bytes: the sheet scan, the globals (SST and CONTINUE, FORMAT, XF,
// SHRFMLA) and every row of every sheet (LABEL, LABELSST, MULRK, FORMULA, STRING). The rows
// read are then written again in the stream's flavour, whole (XL_Write, whose BIFF8 texts
// look their shared strings up with keys of the row's own) and cell by cell (XL_WriteSel):
// both must give the same records, and so must the whole rows written with the row scans'
// plain path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/formats/biff/tests/memstream.h"
#include "engine/formats/biff/xl.h"

namespace {

std::vector<uint8_t>* g_out = nullptr;
int16_t Collect(uint16_t type, uint16_t length, const void* data) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  g_out->push_back(static_cast<uint8_t>(type));
  g_out->push_back(static_cast<uint8_t>(type >> 8));
  g_out->push_back(static_cast<uint8_t>(length));
  g_out->push_back(static_cast<uint8_t>(length >> 8));
  g_out->insert(g_out->end(), p, p + length);
  return 0;
}

// A row read, kept past the next read (its cells' data copied).
struct KeptRow {
  uint32_t row;
  std::vector<std::pair<int, XlCell>> cells;
  std::vector<std::string> data;
};

KeptRow Keep(const XlRow& row) {
  KeptRow k;
  k.row = row.row;
  for (int c = 0; c < 256; ++c) {
    if (row.cells[c].type == 0) continue;
    k.cells.push_back({c, row.cells[c]});
    const XlCell& x = row.cells[c];
    k.data.push_back(x.data && x.length > 0 ? std::string(x.data, static_cast<size_t>(x.length)) : std::string());
  }
  return k;
}

// The kept rows written again in one job, whole or cell by cell: the records spooled.
std::vector<uint8_t> WriteAgain(const std::vector<KeptRow>& rows, uint16_t flavour, bool whole) {
  static XlRow row;
  std::vector<uint8_t> out;
  g_out = &out;
  XlSetSpool(&Collect);
  if (XL_Begin() != 0) return out;
  for (const KeptRow& k : rows) {
    std::memset(&row, 0, sizeof row);
    row.flavour = flavour;
    row.row = k.row;
    std::vector<std::string> data = k.data;  // the cells' own copies
    for (size_t i = 0; i < k.cells.size(); ++i) {
      XlCell& c = row.cells[k.cells[i].first];
      c = k.cells[i].second;
      c.data = data[i].data();
      c.length = static_cast<int16_t>(data[i].size());
    }
    int16_t r = 0;
    if (whole) {
      r = XL_Write(&row);
    } else {
      for (int c = 0; c < 256 && r == 0; ++c)
        if (row.cells[c].type)
          r = XL_WriteSel(static_cast<int16_t>(c), static_cast<int32_t>(k.row) - 1, &row.cells[c],
                          static_cast<int16_t>(flavour));
    }
    out.push_back(r ? 0xEE : 0x00);  // where a row failed, and that it did
  }
  XL_End();
  XlSetSpool(nullptr);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static XlRow row;
  std::memset(&row, 0, sizeof row);
  // The first byte picks the flavour; the rest is the stream.
  MemStream stream(std::vector<uint8_t>(data + 1, data + size));
  if (XL_OpenStream(&stream, data[0] & 1, &row) != 0) return 0;
  char name[64];
  std::vector<std::string> names;
  std::vector<KeptRow> kept;
  for (int16_t next = 0; GetSheet(next, name) == 0 && names.size() < 16; next = 1) names.push_back(name);
  for (const auto& n : names) {
    if (XL_InfoGet(n.c_str(), &row) != 0 || XL_FposSet(n.c_str()) != 0) continue;
    row.end = 0;
    // A few hundred rows reach every record kind; a row far down only repeats the walk.
    for (uint32_t r = 1; !row.end && r < 300; ++r) {
      row.row = static_cast<uint32_t>(r);
      if (XL_Read(&row, n.c_str()) != 0) break;
      if (!row.end && kept.size() < 600) kept.push_back(Keep(row));
    }
  }
  const uint16_t flavour = row.flavour;
  XL_Close(&row);
  if (kept.empty()) return 0;
  const std::vector<uint8_t> whole = WriteAgain(kept, flavour, true);
  if (whole != WriteAgain(kept, flavour, false)) __builtin_trap();
  // The row scans' plain path finds the same cells as the AVX2 one.
  XlScanBaseline(true);
  const std::vector<uint8_t> plain = WriteAgain(kept, flavour, true);
  XlScanBaseline(false);
  if (plain != whole) __builtin_trap();
  return 0;
}
