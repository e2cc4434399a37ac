// excel_bench gen OUT ROWS SPOOL   writes the benchmark sheet the way the export job does:
//                                  rows spooled to a file, the workbook made, the spool copied
// excel_bench read IN              reads every row back; prints cells and a checksum
// excel_bench dump IN              reads every row back; prints every cell (row,column,value)
// excel_bench cells ROWS           prints the cells as CSV (UTF-8 is not needed: ASCII and
//                                  Shift-JIS as the peers are given them)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/formats/biff/xl.h"

namespace {

FILE* g_spool = nullptr;

int16_t Spool(uint16_t type, uint16_t length, const void* data) {
  uint8_t rec[4 + 65535];
  rec[0] = static_cast<uint8_t>(type);
  rec[1] = static_cast<uint8_t>(type >> 8);
  rec[2] = static_cast<uint8_t>(length);
  rec[3] = static_cast<uint8_t>(length >> 8);
  std::memcpy(rec + 4, data, length);
  return std::fwrite(rec, 1, 4u + length, g_spool) == 4u + length ? 0 : -1;
}

// The same cells as run_vs_peers.py makes for the peers: five numbers and five texts a row,
// a third of the rows with texts from a small repeated pool.
double Number(uint32_t r, int c) { return r * 10.0 + c + 0.25; }
std::string Text(uint32_t r, int c) {
  if (r % 3 == 0) return "item" + std::to_string(c * 7 + r % 50);
  return "customer" + std::to_string(r) + "-" + std::to_string(c);
}

XlRow g_row;

void SetCell(XlCell* c, uint8_t type, const void* data, size_t n) {
  c->type = type;
  c->align = 1;
  c->decimals = 10;
  c->data = new char[n + 1];
  std::memcpy(c->data, data, n);
  c->data[n] = 0;
  c->length = static_cast<int16_t>(n);
}

int Gen(const char* out, uint32_t rows, const char* spoolPath) {
  g_spool = std::fopen(spoolPath, "w+b");
  if (!g_spool) return 2;
  XlSetSpool(&Spool);
  g_row.flavour = 7;
  if (XL_Begin()) return 3;
  for (uint32_t r = 0; r < rows; ++r) {
    XlXfmCls(&g_row);
    g_row.row = static_cast<uint32_t>(r + 1);
    for (int c = 0; c < 5; ++c) {
      double v = Number(r, c);
      SetCell(&g_row.cells[c], 2, &v, 8);
    }
    for (int c = 5; c < 10; ++c) {
      std::string t = Text(r, c);
      SetCell(&g_row.cells[c], 1, t.data(), t.size());
    }
    if (XL_Write(&g_row)) return 4;
  }
  XlXfmCls(&g_row);
  const char* names[] = {"Bench", nullptr};
  if (XL_Write_Init2(out, names, &g_row)) return 5;
  std::memset(g_row.widths, 8, sizeof g_row.widths);
  if (XL_Sheet_Init(1, &g_row, 7)) return 6;
  // The spool back in large reads, record by record into the sheet.
  std::fflush(g_spool);
  std::rewind(g_spool);
  static uint8_t buf[1 << 20];
  size_t have = 0;
  while (true) {
    size_t got = std::fread(buf + have, 1, sizeof buf - have, g_spool);
    have += got;
    size_t off = 0;
    while (off + 4 <= have) {
      uint16_t type = static_cast<uint16_t>(buf[off] | buf[off + 1] << 8);
      uint16_t len = static_cast<uint16_t>(buf[off + 2] | buf[off + 3] << 8);
      if (off + 4 + len > have) break;
      if (XL_Write_Data(type, len, buf + off + 4)) return 8;
      off += 4u + len;
    }
    std::memmove(buf, buf + off, have - off);
    have -= off;
    if (got == 0) break;
  }
  if (have) return 7;
  if (XL_Write_Term()) return 9;
  XL_Close2();
  std::fclose(g_spool);
  std::remove(spoolPath);
  return 0;
}

// dump: every cell as "row,column,value" (numbers with two decimals), row by row, as
// run_vs_peers.py has xlrd print them.
int Read(const char* in, bool dump = false) {
  if (XL_Open(in, &g_row, 0)) return 2;
  char name[64];
  if (GetSheet(0, name)) return 3;
  if (XL_InfoGet(name, &g_row) || XL_FposSet(name)) return 4;
  uint64_t cells = 0;
  double sum = 0;
  uint64_t textBytes = 0;
  g_row.end = 0;
  for (uint32_t n = 1; !g_row.end && n <= 65535; ++n) {
    g_row.row = static_cast<uint32_t>(n);
    if (XL_Read(&g_row, name)) return 5;
    for (int col = 0; col < 256; ++col) {
      const XlCell& c = g_row.cells[col];
      if (c.type == 0) continue;
      ++cells;
      if (c.type == 2) {
        double v;
        std::memcpy(&v, c.data, 8);
        sum += v;
        if (dump) std::printf("%u,%d,%.2f\n", n - 1, col, v);
      } else {
        textBytes += static_cast<uint64_t>(c.length);
        if (dump) std::printf("%u,%d,%.*s\n", n - 1, col, int(c.length), c.data);
      }
    }
  }
  XL_Close(&g_row);
  if (dump) return 0;
  std::printf("cells %llu sum %.2f textbytes %llu\n", static_cast<unsigned long long>(cells), sum,
              static_cast<unsigned long long>(textBytes));
  return 0;
}

int Cells(uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) {
    for (int c = 0; c < 5; ++c) std::printf("%.2f,", Number(r, c));
    for (int c = 5; c < 10; ++c) std::printf("%s%s", Text(r, c).c_str(), c == 9 ? "\n" : ",");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "gen") == 0)
    return Gen(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), argv[4]);
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return Read(argv[2], true);
  if (argc == 3 && std::strcmp(argv[1], "cells") == 0)
    return Cells(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  std::fprintf(stderr, "usage: excel_bench gen OUT ROWS SPOOL | read IN | dump IN | cells ROWS\n");
  return 2;
}
