// PC records of the CSV, SDF and COBOL import read into office records through a table of
// every kind of field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/datafile/csv/csc.h"
#include "engine/datafile/fldtbl.h"

namespace {

// Puts one field of each kind in the list into the shared field set and builds the table from it.
// The caller keeps the answer in a static, so this runs once per process, and after a failure
// every input returns at once.
bool Table() {
  static const struct {
    const char* attr;
    uint16_t digits, decimals;
  } kFields[] = {{"AK", 6, 0}, {"NU", 5, 0}, {"SU", 7, 2}, {"NP", 5, 0}, {"SP", 7, 2},
                 {"B1", 3, 0}, {"B2", 5, 0}, {"B4", 9, 0}, {"B3", 7, 0}, {"I3", 7, 0},
                 {"BK", 2, 0}, {"MV", 3, 0}, {"BD", 6, 0}, {"NZ", 3, 0}, {"SK", 4, 0},
                 {"NX", 4, 0}, {"nk", 3, 0}, {"BP", 2, 0}, {"N1", 4, 0}};
  if (fldinit() != 0 || fldtblinit() != 0) return false;
  fldset_s* s = get_fldptr();
  std::memset(s, 0, sizeof(*s));
  int i = 0;
  for (const auto& f : kFields) {
    fldrec_s& r = s->rec[i];
    std::memset(r.name, 'F', sizeof(r.name));
    r.attr[0] = f.attr[0];
    r.attr[1] = f.attr[1];
    r.digits = f.digits;
    r.decimals = f.decimals;
    r.level = 1;
    r.repeat = 1;
    // The index moves on only here, after r was bound to the same entry, so the call gets the
    // field just filled.
    fldopt_1(int16_t(i++));
  }
  s->count = int16_t(i);
  return fldtblchg(0, 2) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Table();
  if (!ready || size < 1) return 0;
  csvprm_s csc{};
  // One byte picks the whole form: 0x2D (45) gives mode 1 as 45 % 3 is 0, dq 2, sv 2, and ch 3
  // from its high half.
  csc.mode = int16_t(1 + data[0] % 3);
  csc.dq = int16_t(data[0] & 4 ? 2 : 1);
  csc.sv = int16_t(data[0] & 8 ? 2 : 1);
  csc.ch = int16_t(1 + (data[0] >> 4) % 4);
  csc.cl = 1;
  // The record length is set to the line's own length, without the form byte.
  csc.mr = int16_t(size - 1);
  std::vector<uint8_t> rec(size_t(get_tblptr()->reclen) + 16, 0x40);
  // The result is dropped because a refused line is as good as a converted one; only a fault
  // counts.
  datafile::CscRecordFromLine(csc, reinterpret_cast<const char*>(data + 1), int(size - 1),
                              rec.data(), 0);
  return 0;
}
