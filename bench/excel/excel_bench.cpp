// excel_bench gen OUT ROWS SPOOL   writes the benchmark sheet the way the export job does:
//                                  rows spooled to a file, the workbook made, the spool copied
// excel_bench read IN              reads every row back; prints cells and a checksum
// excel_bench dump IN              reads every row back; prints every cell (row,column,value)
// excel_bench cells ROWS           prints the cells as CSV (UTF-8 is not needed: ASCII and
//                                  Shift-JIS as the peers are given them)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/formats/biff/xl.h"

namespace {

// The spool of the first pass: records framed as the engine's temporary file frames them,
// gathered in a large buffer and written a megabyte at a time (the harness itself should cost
// little beside the layer).
FILE* g_spool = nullptr;
constexpr size_t kSpoolBuffer = 1 << 20;
uint8_t* g_spoolBuf = nullptr;
size_t g_spoolHave = 0;
bool g_spoolFailed = false;

bool SpoolFlush() {
  if (g_spoolHave && std::fwrite(g_spoolBuf, 1, g_spoolHave, g_spool) != g_spoolHave) g_spoolFailed = true;
  g_spoolHave = 0;
  return !g_spoolFailed;
}

int16_t Spool(uint16_t type, uint16_t length, const void* data) {
  if (g_spoolHave + 4u + length > kSpoolBuffer && !SpoolFlush()) return -1;
  uint8_t* rec = g_spoolBuf + g_spoolHave;
  rec[0] = static_cast<uint8_t>(type);
  rec[1] = static_cast<uint8_t>(type >> 8);
  rec[2] = static_cast<uint8_t>(length);
  rec[3] = static_cast<uint8_t>(length >> 8);
  // Cell records are 8 to 16 bytes: two fixed 8-byte copies (overlapping) instead of a call.
  const uint8_t* in = static_cast<const uint8_t*>(data);
  if (length >= 8 && length <= 16) {
    std::memcpy(rec + 4, in, 8);
    std::memcpy(rec + 4 + length - 8, in + length - 8, 8);
  } else {
    std::memcpy(rec + 4, in, length);
  }
  g_spoolHave += 4u + length;
  return 0;
}

// The same cells as run_vs_peers.py makes for the peers: five numbers and five texts a row,
// a third of the rows with texts from a small repeated pool.
double Number(uint32_t r, int c) { return r * 10.0 + c + 0.25; }
// The decimal digits of v at p; the end.
char* Digits(char* p, uint32_t v) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char tmp[10];
  int n = 10;
  while (v >= 100) {
    n -= 2;
    std::memcpy(tmp + n, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    n -= 2;
    std::memcpy(tmp + n, kPairs + 2 * v, 2);
  } else {
    tmp[--n] = static_cast<char>('0' + v);
  }
  std::memcpy(p, tmp + n, static_cast<size_t>(10 - n));
  return p + (10 - n);
}
// The text of a cell into out (at least 32 bytes); its length.
size_t Text(uint32_t r, int c, char* out) {
  char* p = out;
  if (r % 3 == 0) {
    std::memcpy(p, "item", 4);
    p = Digits(p + 4, static_cast<uint32_t>(c * 7) + r % 50);
  } else {
    std::memcpy(p, "customer", 8);
    p = Digits(p + 8, r);
    *p++ = '-';
    p = Digits(p, static_cast<uint32_t>(c));
  }
  return static_cast<size_t>(p - out);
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
  g_spoolBuf = new uint8_t[kSpoolBuffer];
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
      char t[32];
      SetCell(&g_row.cells[c], 1, t, Text(r, c, t));
    }
    if (XL_Write(&g_row)) return 4;
  }
  XlXfmCls(&g_row);
  if (!SpoolFlush()) return 4;
  const char* names[] = {"Bench", nullptr};
  if (XL_Write_Init2(out, names, &g_row)) return 5;
  std::memset(g_row.widths, 8, sizeof g_row.widths);
  if (XL_Sheet_Init(1, &g_row, 7)) return 6;
  // The spool back in large reads, record by record into the sheet.
  std::fflush(g_spool);
  std::rewind(g_spool);
  uint8_t* buf = g_spoolBuf;
  size_t have = 0;
  while (true) {
    size_t got = std::fread(buf + have, 1, kSpoolBuffer - have, g_spool);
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
  delete[] g_spoolBuf;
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
    for (int c = 5; c < 10; ++c) {
      char t[32];
      std::printf("%.*s%s", static_cast<int>(Text(r, c, t)), t, c == 9 ? "\n" : ",");
    }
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
