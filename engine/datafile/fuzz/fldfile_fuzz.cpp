// The field-file reader over arbitrary bytes (all three forms), then the flattening of
// what it read with the kanji kind and SK flag the input chooses. The table built reads a
// record of the input's bytes: msrec_numset (compiled readers, the fast path on the second
// reading) must give the number the attribute's own reader gives, and msrec_strset the
// bytes and result of the plain byte copy or bcd_im for MV, BD and BP fields, also after
// entries are rewritten in place.
#include <cstdint>
#include <cstring>

#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/session.h"
#include "engine/core/jobrun.h"
#include "platterlib/fields/fldxfm.h"

namespace {

// The plain reading of a number field: the attribute's reader called with the entry.
double Plain(const fldent_s& e, const uint8_t* rec) {
  const uint8_t* f = rec + e.offset;
  const int16_t d = int16_t(e.digits), s = int16_t(e.decimals);
  double v = 0;
  switch (e.attr) {
    case FA_NU: case FA_SU: case FA_NZ: case FA_SZ: case FA_NX: case FA_SX: u_im(&v, f, d, s); break;
    case FA_NP: case FA_SP: case FA_N0: case FA_S0: p_im(&v, f, d, s); break;
    case FA_B1: b1_im(&v, f); break;
    case FA_B2: b2_im(&v, f); break;
    case FA_BI: bi_im(&v, f); break;
    case FA_B4: b4_im(&v, f); break;
    case FA_BL: bl_im(&v, f); break;
    case FA_B3: b3_im(&v, f); break;
    case FA_I3: i3_im(&v, f); break;
    default: break;
  }
  return v;
}

// The plain text of a byte or BCD field and msrec_strset's result for it: the bytes as they
// stand blank-filled, or bcd_im's digits (the field number when they do not fill the width).
int16_t PlainText(const fldent_s& e, int i, const uint8_t* rec, char* out) {
  const uint8_t* f = rec + e.offset;
  if (e.attr == FA_MV) {
    const int n = e.pclen < e.ibmlen ? e.pclen : e.ibmlen;
    std::memcpy(out, f, size_t(n));
    std::memset(out + n, ' ', size_t(e.pclen - n));
    return 0;
  }
  return bcd_im(out, f, int16_t(e.ibmlen)) == int16_t(e.pclen) ? 0 : int16_t(i + 1);
}

void CompareText(const fldent_s& e, int i, const uint8_t* rec) {
  if (e.attr != FA_MV && e.attr != FA_BD && e.attr != FA_BP) return;
  static char got[0x10000 + 8], want[0x10000 + 8];
  const size_t n = (e.pclen > 512 ? e.pclen : 512) + 8;
  std::memset(got, 0x55, n);
  std::memset(want, 0x55, n);
  const int16_t w = PlainText(e, i, rec, want);
  if (msrec_strset(got, int16_t(i), rec, 0) != w || std::memcmp(got, want, n) != 0)
    __builtin_trap();
}

void Compare(fldtbl_s* t, const uint8_t* rec, bool ibm) {
  for (int i = 0; i <= t->count; ++i) {
    const fldent_s& e = t->ent[i < kFldEntMax ? i : 0];
    if (i < t->count) CompareText(e, i, rec);
    const bool sign = e.attr == FA_SU || e.attr == FA_SZ || e.attr == FA_SX;
    if (ibm && sign) continue;  // the communication data's sign is rewritten in the record
    const double want = i < t->count ? Plain(e, rec) : 0.0;
    for (int pass = 0; pass < 2; ++pass) {  // compiled, then read through the kept form
      double got = -1;
      msrec_numset(&got, int16_t(i), const_cast<uint8_t*>(rec));
      if (std::memcmp(&got, &want, sizeof(got)) != 0) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t flags = data[0];
  static fldset_s parsed;
  int n = 0;
  if (datafile::ParseFieldFile(data + 1, size - 1, &parsed, &n) != 0) return 0;
  if (n < 0 || n > kFldRecMax) __builtin_trap();
  if (fldinit() != 0 || fldtblinit() != 0) return 0;
  std::memcpy(get_fldptr(), &parsed, sizeof(parsed));
  int16_t r = fldtblchg(uint16_t(flags % 11), int16_t(flags >> 7));
  const fldtbl_s* t = get_tblptr();
  if (r < -2 || r > 0 || t->count < 0 || t->count > kFldEntMax) __builtin_trap();
  if (r == 0)
    for (int i = 0; i < t->count; ++i)
      if (t->ent[i].offset < 0 || t->ent[i].offset > kFldRecLenMax) __builtin_trap();
  if (r == 0 && t->count > 0) {
    // Offsets and lengths were checked against the record size; readers by digits stay
    // inside twice that.
    static uint8_t rec[2 * kFldRecLenMax];
    for (size_t i = 0; i < sizeof(rec); ++i) rec[i] = data[i % size];
    const bool ibm = What_IBM() == 1;
    fldtbl_s* w = get_tblptr();
    Compare(w, rec, ibm);
    // Entries rewritten in place (one copied over another, every one moved by a byte):
    // each must be read as it now stands.
    w->ent[flags % w->count] = w->ent[(flags >> 3) % w->count];
    Compare(w, rec, ibm);
    for (int i = 0; i < w->count; ++i)
      if (w->ent[i].offset < kFldRecLenMax) ++w->ent[i].offset;
    Compare(w, rec, ibm);
  }
  tblfldchg();
  xfm::JobRun::EndThreadRun();
  return 0;
}
