// The LANPLAN reader's work buffers and the header test of a LANPLAN file.
#include "engine/sheet/plan/lanplan.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/sheet/plan/lpfile.h"
#include "platterlib/codes/ebcdic.h"

namespace {
// The table is a 2-byte count and 32 entries of 18 bytes: 2 + 32 * 18 = 578.
constexpr int kNameTable = 578;  // count and 32 named ranges
struct Buffers {
  uint8_t* names = nullptr;
  uint8_t* work = nullptr;    // 8,192
  uint8_t* record = nullptr;  // 1,024: the current record and its position
  uint8_t* text = nullptr;    // 1,024: formula results
  int32_t streamPos = 0;
};
Buffers g;
}  // namespace

namespace lanplan {
// Needs at least six readable bytes. The sixth character separates the versions: a blank gives 3,
// a 5 or a G gives 5.
int HeaderVersion(const uint8_t* r) {
  const char* s = reinterpret_cast<const char*>(r);
  if (std::memcmp(s, "@PLAN ", 6) == 0 || std::memcmp(s, "@GRPH ", 6) == 0) return 3;
  if (std::memcmp(s, "@PLAN5", 6) == 0 || std::memcmp(s, "@GRPH5", 6) == 0 ||
      std::memcmp(s, "@PLANG", 6) == 0)
    return 5;
  return 0;
}
bool Ready() { return g.work != nullptr; }

void ClearNames() {
  if (g.names) std::memset(g.names, 0, kNameTable);
}

// An entry has the number at 0, the name at 1 to 8, a zero at 9 and four little-endian words from
// 10 on. With two entries stored, the next one starts at 2 + 18 * 2 = 38.
bool AddName(uint8_t number, const char* name, uint16_t col, uint16_t row, uint16_t endCol,
             uint16_t endRow) {
  if (!g.names) return false;
  uint16_t count = uint16_t(g.names[0] | g.names[1] << 8);
  if (count >= 32) return false;
  uint8_t* e = g.names + 2 + 18 * count;
  std::memset(e, 0, 18);
  e[0] = number;
  // strncpy adds no end to a name of eight characters; byte 9, cleared above, ends it.
  if (name) std::strncpy(reinterpret_cast<char*>(e + 1), name, 8);
  const uint16_t v[4] = {col, row, endCol, endRow};
  for (int i = 0; i < 4; ++i) {
    e[10 + 2 * i] = uint8_t(v[i]);
    e[11 + 2 * i] = uint8_t(v[i] >> 8);
  }
  ++count;
  g.names[0] = uint8_t(count);
  g.names[1] = uint8_t(count >> 8);
  return true;
}
}  // namespace lanplan

extern "C" int16_t lp_term(void) {
  delete[] g.names;
  delete[] g.work;
  delete[] g.record;
  delete[] g.text;
  // The pointers go back to null, so a second call frees nothing twice and Ready turns false.
  g = Buffers{};
  return 0;
}

extern "C" int16_t lp_init(void) {
  // Frees the buffers of an earlier call, so a repeated call starts with an empty name table and
  // leaks nothing.
  lp_term();
  g.names = new (std::nothrow) uint8_t[kNameTable]();
  g.work = new (std::nothrow) uint8_t[8192]();
  g.record = new (std::nothrow) uint8_t[1024]();
  g.text = new (std::nothrow) uint8_t[1024]();
  if (!g.names || !g.work || !g.record || !g.text) {
    lp_term();
    lp5init();
    return -1;
  }
  lp5init();
  return 0;
}

extern "C" int16_t getplan2(ibmhdl_s* hdl, char* version, char* date) {
  if (!g.work) return -1;
  if (ibm_lp_read(hdl, g.work) != 0) return -1;
  etoan(g.work, g.work, 256);
  if (lanplan::HeaderVersion(g.work) == 0) return -1;
  const char* h = reinterpret_cast<const char*>(g.work);
  // Six characters, a blank, six more and the end fill the 14 bytes.
  if (version) {
    std::memcpy(version, h, 6);
    version[6] = ' ';
    std::memcpy(version + 7, h + 18, 6);
    version[13] = 0;
  }
  // The digits 900101123124 become 90-01-01 12:31:24, 17 characters and the end.
  if (date) {
    std::snprintf(date, 18, "%.2s-%.2s-%.2s %.2s:%.2s:%.2s", h + 6, h + 8, h + 10, h + 12, h + 14,
                  h + 16);
  }
  return 0;
}

extern "C" int16_t getplan(ibmhdl_s* hdl, char* version, char* date) {
  if (ibm_lp_open(hdl, 0) != 0) return -1;
  int16_t r = getplan2(hdl, version, date);
  ibm_lp_close(hdl);
  return r;
}

extern "C" int16_t LP_GetName(int16_t number, int16_t* col, int16_t* row, int16_t* endCol,
                              int16_t* endRow) {
  if (!g.names) return 0;
  int count = g.names[0] | g.names[1] << 8;
  if (count > 32) count = 32;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = g.names + 2 + 18 * i;
    // With a number stored twice, the first entry wins.
    if (e[0] != number) continue;
    auto at = [&](int k) { return uint16_t(e[10 + 2 * k] | e[11 + 2 * k] << 8); };
    // The table counts from 1, so column 1 gives 0 and an unset 0 gives -1.
    auto zero = [](uint16_t v) { return int16_t(int(v) - 1); };
    if (col) *col = zero(at(0));
    if (row) *row = zero(at(1));
    // Two end words of 0xFFFF mean one cell; endCol and endRow stay untouched.
    if (at(2) == 0xFFFF && at(3) == 0xFFFF) return 1;
    if (endCol) *endCol = zero(at(2));
    if (endRow) *endRow = zero(at(3));
    return 2;
  }
  return 0;
}
