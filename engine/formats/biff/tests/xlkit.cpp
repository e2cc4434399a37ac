/*
 * Builds a workbook in two passes and reads one back cell by cell. Writing first sends each
 * sheet's rows through XL_Write into a byte buffer of its own, because the formats, XFs and shared
 * texts gathered on the way stand ahead of the sheets in the file. XL_Write_Init2 then writes
 * those globals, and the buffers are replayed sheet by sheet. Reading lists the sheet names, loads
 * a sheet's formats and then walks its rows.
 */
#include "engine/formats/biff/tests/xlkit.h"

#include <cstring>

#include "engine/formats/biff/xl.h"

namespace xlkit {
namespace {

std::vector<uint8_t>* g_spool = nullptr;

// Appends type and length, two little-endian bytes each, then the data; the replay in
// WriteWorkbook relies on this layout.
int16_t Spool(uint16_t type, uint16_t length, const void* data) {
  if (!g_spool) return -1;
  uint8_t h[4] = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                  static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  g_spool->insert(g_spool->end(), h, h + 4);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  g_spool->insert(g_spool->end(), p, p + length);
  return 0;
}

// The data comes from new char[] because XlXfmCls releases it with delete[].
void Fill(XlCell* c, const Cell& s) {
  c->type = s.type;
  c->align = s.align;
  c->kind = s.kind;
  c->decimals = s.decimals;
  c->top = s.top;
  c->left = s.left;
  c->bottom = s.bottom;
  c->right = s.right;
  if (s.type == 2) {
    c->data = new char[9];
    std::memcpy(c->data, &s.number, 8);
    c->data[8] = 0;
    c->length = 8;
  } else {
    c->data = new char[s.text.size() + 1];
    std::memcpy(c->data, s.text.data(), s.text.size());
    c->data[s.text.size()] = 0;
    c->length = static_cast<int16_t>(s.text.size());
  }
}

}  // namespace

int WriteWorkbook(const std::string& path, int flavour, const std::vector<Sheet>& sheets,
                  std::string* where) {
  // Ends the job so that a later XL_Begin is not refused; a zero result becomes -99 so that a
  // failure never reads as success.
  auto fail = [&](const char* step, int r) {
    if (where) *where = step;
    XL_End();
    XlSetSpool(nullptr);
    return r ? r : -99;
  };
  static XlRow row;  // 256 cells: kept off the stack
  std::memset(&row, 0, sizeof row);
  // Set once: XlXfmCls clears the cells and their count but leaves the flavour.
  row.flavour = static_cast<uint16_t>(flavour);
  if (int r = XL_Begin()) return fail("XL_Begin", r);
  std::vector<std::vector<uint8_t>> spools(sheets.size());
  XlSetSpool(&Spool);
  for (size_t s = 0; s < sheets.size(); ++s) {
    g_spool = &spools[s];
    for (const auto& rw : sheets[s].rows) {
      XlXfmCls(&row);
      row.row = rw.row;
      for (const auto& c : rw.cells) Fill(&row.cells[c.col], c);
      if (int r = XL_Write(&row)) {
        XlXfmCls(&row);
        return fail("XL_Write", r);
      }
    }
  }
  XlXfmCls(&row);
  g_spool = nullptr;
  std::vector<std::string> names;
  for (const auto& s : sheets) names.push_back(s.name);
  std::vector<const char*> list;
  for (const auto& n : names) list.push_back(n.c_str());
  list.push_back(nullptr);
  if (int r = XL_Write_Init2(path.c_str(), list.data(), &row)) return fail("XL_Write_Init2", r);
  for (size_t s = 0; s < sheets.size(); ++s) {
    std::memset(row.widths, 8, sizeof row.widths);
    for (auto [c, w] : sheets[s].widths) row.widths[c] = static_cast<uint8_t>(w);
    if (int r = XL_Sheet_Init(static_cast<int16_t>(s + 1), &row, static_cast<int16_t>(flavour)))
      return fail("XL_Sheet_Init", r);
    const auto& sp = spools[s];
    // A shared text cell starts FD 00 0A 00: type 0x00FD, length 10, so the next record lies 14
    // bytes on.
    for (size_t off = 0; off + 4 <= sp.size();) {
      uint16_t type = static_cast<uint16_t>(sp[off] | sp[off + 1] << 8);
      uint16_t len = static_cast<uint16_t>(sp[off + 2] | sp[off + 3] << 8);
      if (int r = XL_Write_Data(type, len, sp.data() + off + 4)) return fail("XL_Write_Data", r);
      off += 4 + len;
    }
    if (int r = XL_Write_Term()) return fail("XL_Write_Term", r);
  }
  XlSetSpool(nullptr);
  return XL_Close2();
}

int ReadWorkbook(const std::string& path, std::vector<ReadSheet>* out, int* flavour) {
  static XlRow row;
  std::memset(&row, 0, sizeof row);
  out->clear();
  if (int r = XL_Open(path.c_str(), &row, 0)) return r;
  if (flavour) *flavour = row.flavour;
  std::vector<std::string> names;
  char name[64];
  for (int16_t next = 0; GetSheet(next, name) == 0; next = 1) names.push_back(name);
  for (const auto& n : names) {
    ReadSheet sheet;
    sheet.name = n;
    int r = XL_InfoGet(n.c_str(), &row);
    // XL_InfoGet stops at the end of the sheet, so the position must go back before the cells can
    // be read.
    if (r == 0) r = XL_FposSet(n.c_str());
    if (r) {
      XL_Close(&row);
      return r;
    }
    // Taken now, as XL_Read resets count.
    sheet.rowBound = row.count;
    sheet.widths.assign(row.widths, row.widths + 256);
    // XL_Read sets end but never clears it, so the last sheet's value would stop this loop at
    // once.
    row.end = 0;
    for (uint32_t number = 1; !row.end; ++number) {
      row.row = number;
      if (XL_Read(&row, n.c_str()) != 0) {
        XL_Close(&row);
        return -1;
      }
      for (int c = 0; c < 256; ++c) {
        const XlCell& x = row.cells[c];
        if (x.type == 0) continue;
        ReadCell rc;
        rc.type = x.type;
        rc.align = x.align;
        rc.kind = x.kind;
        rc.decimals = x.decimals;
        rc.top = x.top;
        rc.left = x.left;
        rc.bottom = x.bottom;
        rc.right = x.right;
        rc.data.assign(x.data, static_cast<size_t>(x.length));
        sheet.cells[{static_cast<int>(number - 1), c}] = rc;
      }
      if (number >= 70000) break;
    }
    out->push_back(std::move(sheet));
  }
  XL_Close(&row);
  return 0;
}

// Takes the last eight bytes, which serves both a plain number and a formula, whose value follows
// its tokens; shorter data gives 0.
double AsNumber(const ReadCell& c) {
  double v = 0;
  if (c.data.size() >= 8) std::memcpy(&v, c.data.data() + c.data.size() - 8, 8);
  return v;
}

}  // namespace xlkit
