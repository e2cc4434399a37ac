// Record fields by attribute, over the field and code routines of the volume library.
#include "engine/datafile/recfld.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/datafile/fldstate.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/session.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanji.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/fields/fldxfm.h"
#include "engine/core/jobrun.h"

namespace datafile {

int ShiftWidth(int kanji) {
  int k = kiolen(int16_t(kanji));
  return kanji == 10 ? k : 2 * k;
}

int KanjiLead(const fldent_s& e, const char* text, int len, int kanji) {
  if (e.attr != FA_N2 || !text) return 0;
  // Every kind shows its shift-in as that many blanks in front (kind 10 has no shift-out).
  int n = kiolen(int16_t(kanji));
  if (n <= 0 || n > len) return 0;
  for (int i = 0; i < n; ++i)
    if (text[i] != ' ') return 0;
  return n;
}

namespace {

const fldent_s* Entry(int16_t index) {
  const fldtbl_s* t = CurrentTable();
  if (!t || index < 0 || index >= t->count || index >= kFldEntMax) return nullptr;
  return &t->ent[index];
}

// Scratch text for kanji fields: the work buffer beside the table, or more when a field
// is wider than it.
char* Scratch(size_t n) {
  struct Big {
    std::vector<char> text;
  };
  std::vector<char>& big = xfm::JobRun::Current().Part<Big>().text;
  uint8_t* work = FieldWorkBuffer();
  if (work && n <= size_t(kFldWorkSize)) return reinterpret_cast<char*>(work);
  if (big.size() < n) big.resize(n);
  return big.data();
}

int16_t Result(const fldent_s& e, int16_t index, int written) {
  return written == e.ibmlen ? 0 : int16_t(index + 1);
}

int Sign(int8_t a) {
  return (a == FA_SU || a == FA_SP || a == FA_SZ || a == FA_S0 || a == FA_SX) ? 1 : 0;
}

// Kanji text of width W encoded into the field by the attribute's kanji mode.
int EncodeKanji(uint8_t* f, const fldent_s& e, const char* text, int kanji, int kopt) {
  int16_t L = int16_t(e.ibmlen), W = int16_t(e.pclen);
  switch (e.attr) {
    case FA_N1: return sjtoib(f, text, W, L, int16_t(kanji));
    case FA_N2: return sjtoib_f(f, text, L, W, int16_t(kanji), 1, int16_t(kopt));
    case FA_N3: return sjtoib_f(f, text, L, W, int16_t(kanji), 2, int16_t(kopt));
    default: return sjtoib_f(f, text, L, W, int16_t(kanji), 3, int16_t(kopt));
  }
}

int16_t Bcd(uint8_t* f, const fldent_s& e, const char* text, int len, int digits) {
  // Short texts are taken as numbers: zeros in front.
  char* t = Scratch(size_t(digits) + 1);
  int n = len < 0 ? 0 : (len > digits ? digits : len);
  std::memset(t, '0', size_t(digits - n));
  if (n) std::memcpy(t + (digits - n), text, size_t(n));
  return bcd_mi(f, t, int16_t(digits));
}

int16_t NumberInto(uint8_t* f, const fldent_s& e, double v) {
  int16_t d = int16_t(e.digits), s = int16_t(e.decimals);
  switch (e.attr) {
    case FA_NU: case FA_SU: case FA_NZ: case FA_SZ: case FA_NX: case FA_SX:
      return u_mi(f, v, d, s, int16_t(Sign(e.attr)));
    case FA_NP: case FA_SP: case FA_N0: case FA_S0:
      return p_mi(f, v, d, s, int16_t(Sign(e.attr)));
    case FA_B1: return b1_mi(f, v);
    case FA_B2: return b2_mi(f, v);
    case FA_BI: return bi_mi(f, v);
    case FA_B4: return b4_mi(f, v);
    case FA_BL: return bl_mi(f, v);
    case FA_B3: return b3_mi(f, v);
    case FA_I3: return i3_mi(f, v);
    default: return -1;
  }
}

int16_t StrSet(uint8_t* record, int16_t index, const char* text, int16_t len, int16_t kanji,
               int16_t kopt) {
  const fldent_s* e = Entry(index);
  if (!e || !record) return int16_t(index + 1);
  uint8_t* f = record + e->offset;
  int L = e->ibmlen, W = e->pclen;
  if (!text) len = 0;
  if (len < 0) len = 0;
  switch (e->attr) {
    case FA_AK:
      sjtoib(f, text ? text : "", len, int16_t(L), kanji);
      return 0;
    case FA_NK:
      sjtoib(f, text ? text : "", len, int16_t(L), 0);
      return 0;
    case FA_MV:
      if (len) std::memcpy(f, text, size_t(len < L ? len : L));
      return 0;
    case FA_N1: case FA_N2: case FA_N3: case FA_N4: {
      char* w = Scratch(size_t(W) + 1);
      if (kanji == 0) {
        int n = len < W ? len : W;
        if (n) std::memcpy(w, text, size_t(n));
        std::memset(w + n, ' ', size_t(W - n));
      } else {
        std::memset(w, ' ', size_t(W));
        hantozenn(text, len, w, int16_t(W));
      }
      return Result(*e, index, EncodeKanji(f, *e, w, kanji, kopt));
    }
    case FA_BD: return Result(*e, index, Bcd(f, *e, text, len, e->digits));
    case FA_BP: return Result(*e, index, Bcd(f, *e, text, len, 2 * e->digits));
    default: return 0;
  }
}

int16_t NumSet(uint8_t* record, int16_t index, double v) {
  const fldent_s* e = Entry(index);
  if (!e || !record) return int16_t(index + 1);
  switch (e->attr) {
    case FA_NU: case FA_SU: case FA_NP: case FA_SP: case FA_NX: case FA_SX:
    case FA_B1: case FA_B2: case FA_BI: case FA_B4: case FA_BL: case FA_B3: case FA_I3:
      return Result(*e, index, NumberInto(record + e->offset, *e, v));
    default: return 0;
  }
}

// What_IBM() == 1, asked once while the table cache holds (a session start or end moves it).
bool IbmSigns() {
  int8_t& c = t_table.ibm;
  if (c < 0) {
    c = What_IBM() == 1 ? 1 : 0;
    t_table.gate = c == 0 ? 1 : 0;
  }
  return c != 0;
}

// ASCII sign overpunch of communication data, rewritten in the record as the zoned reader
// expects it.
void Overpunch(const fldent_s& e, uint8_t* f) {
  if (!IbmSigns() || e.ibmlen == 0) return;
  uint8_t& c = f[e.ibmlen - 1];
  if (c == 0x7B) c = 0x30;
  else if (c == 0x7D) c = 0x70;
  else if (c >= 0x41 && c <= 0x49) c = uint8_t(c - 0x10);
  else if (c >= 0x4A && c <= 0x52) c = uint8_t(c + 0x27);
}

// The fields ending in 2 may only fill what lies before the selector byte.
int16_t BeforeSelector(int16_t index) {
  const mltinf_s* m = MultiLayout();
  if (!m) return -1;
  const fldent_s* e = Entry(index);
  if (e && e->offset + 1 > m->selpos) return -2;
  return 0;
}

// The entry's number reading: the compiled zoned or packed reader of its digits and
// decimals where there is one, else the reader called with them.
void Compile(FieldOp& op, const fldent_s& e, const uint64_t key[2]) {
  op = FieldOp{};
  const int16_t d = int16_t(e.digits), s = int16_t(e.decimals);
  switch (e.attr) {
    case FA_SU: case FA_SZ: case FA_SX:
      op.overpunch = true;
      [[fallthrough]];
    case FA_NU: case FA_NZ: case FA_NX:
      op.read = platter::ZonedReaderTo(d, s);
      op.kind = op.read ? 1 : 2;
      break;
    case FA_NP: case FA_SP: case FA_N0: case FA_S0:
      op.read = platter::PackedReaderTo(d, s);
      op.kind = op.read ? 1 : 3;
      break;
    case FA_B1: op.read = platter::BinaryReaderTo(platter::BinaryForm::B1); break;
    case FA_B2: op.read = platter::BinaryReaderTo(platter::BinaryForm::B2); break;
    case FA_BI: op.read = platter::BinaryReaderTo(platter::BinaryForm::BI); break;
    case FA_B4: op.read = platter::BinaryReaderTo(platter::BinaryForm::B4); break;
    case FA_BL: op.read = platter::BinaryReaderTo(platter::BinaryForm::BL); break;
    case FA_B3: op.read = platter::BinaryReaderTo(platter::BinaryForm::B3); break;
    case FA_I3: op.read = platter::BinaryReaderTo(platter::BinaryForm::I3); break;
    default: break;
  }
  if (op.read) op.kind = op.kind ? op.kind : 1;
  op.gate = op.kind != 1 ? 2 : op.overpunch ? 1 : 0;
  op.key[0] = key[0];
  op.key[1] = key[1];
}

// The entry's bytes (attribute to offset) as two words.
inline void KeyOf(const fldent_s& e, uint64_t key[2]) {
  static_assert(offsetof(fldent_s, offset) + sizeof(e.offset) == 11, "attribute to offset");
  std::memcpy(&key[0], &e, 8);
  std::memcpy(&key[1], reinterpret_cast<const uint8_t*>(&e) + 3, 8);
}

// The compiled reading of entry `index` of the current table (CurrentTable() was called).
inline const FieldOp& OpOf(int16_t index, const fldent_s& e) {
  uint64_t key[2];
  KeyOf(e, key);
  FieldOp& op = t_table.state->LiveOps()[index];
  if (op.key[0] != key[0] || op.key[1] != key[1]) [[unlikely]]
    Compile(op, e, key);
  return op;
}

// msrec_numset's whole path: the field compiled when it is not, the sign of communication
// data rewritten, readers without a compiled form.
[[gnu::noinline]] int16_t NumberOut(double* out, int16_t index, uint8_t* record) {
  const fldent_s* e = Entry(index);
  if (!e || !record) return 0;
  uint8_t* f = record + e->offset;
  const FieldOp& op = OpOf(index, *e);
  if (op.overpunch) Overpunch(*e, f);
  switch (op.kind) {
    case 1: op.read(out, f); break;
    case 2: u_im(out, f, int16_t(e->digits), int16_t(e->decimals)); break;
    case 3: p_im(out, f, int16_t(e->digits), int16_t(e->decimals)); break;
    default: break;
  }
  return 0;
}

}  // namespace

bool FieldDigitsOf(int16_t index, uint8_t* record, platter::FieldDigits* out) {
  *out = platter::FieldDigits{};
  const fldent_s* e = Entry(index);
  if (!e || !record) return false;
  uint8_t* f = record + e->offset;
  const int16_t d = int16_t(e->digits);
  switch (e->attr) {
    case FA_SU: case FA_SZ: case FA_SX:
      Overpunch(*e, f);
      platter::ZonedDigits(f, d, out);
      return true;
    case FA_NU: case FA_NZ: case FA_NX:
      platter::ZonedDigits(f, d, out);
      return true;
    case FA_NP: case FA_SP: case FA_N0: case FA_S0:
      platter::PackedDigits(f, d, out);
      return true;
    default:
      return false;
  }
}

int16_t SetNumberText(uint8_t* record, int16_t index, const char* text, int16_t len,
                      bool beforeSelector) {
  if (beforeSelector)
    if (int16_t r = BeforeSelector(index)) return r;
  const fldent_s* e = Entry(index);
  if (!e || !record) return int16_t(index + 1);
  const int a = e->attr;
  const bool zoned = a == FA_NU || a == FA_SU || a == FA_NX || a == FA_SX;
  const bool packed = a == FA_NP || a == FA_SP;
  if (zoned || packed) {
    platter::DecimalText v = platter::ParseDecimal(text, len);
    if (!v.exponent) {
      uint8_t* f = record + e->offset;
      const int16_t d = int16_t(e->digits), s = int16_t(e->decimals);
      const int16_t sign = int16_t(Sign(e->attr));
      return Result(*e, index, zoned ? platter::ZonedFromDecimal(f, v, d, s, sign)
                                     : platter::PackedFromDecimal(f, v, d, s, sign));
    }
  }
  if (a >= FA_B1 && a <= FA_I3) {
    // Whole numbers (the usual binary texts) without strtod: the same double atofn gives.
    platter::DecimalText v = platter::ParseDecimal(text, len);
    bool whole = !v.exponent && v.wholeLen <= 15;
    for (int i = 0; whole && i < v.fracLen; ++i) whole = v.frac[i] == '0';
    if (whole) {
      int64_t w = 0;
      for (int i = 0; i < v.wholeLen; ++i) w = w * 10 + (v.whole[i] - '0');
      return NumSet(record, index, double(v.neg ? -w : w));
    }
  }
  return NumSet(record, index, atofn(text, len));
}

}  // namespace datafile

using namespace datafile;

namespace {
int16_t TextOut(char* out, int16_t index, const uint8_t* record, int16_t kanji);

// A byte field (MV) as it stands, blank-filled to the output's width: out of line, so that
// msrec_strset's text path saves no registers for its calls.
[[gnu::noinline]] int16_t ByteFieldOut(char* out, const uint8_t* f, int L, int W) {
  const int n = W < L ? W : L;
  std::memcpy(out, f, size_t(n));
  if (W > n) std::memset(out + n, ' ', size_t(W - n));
  return 0;
}

// A BCD field (BD, BP) as its digits: out of line for the same reason.
[[gnu::noinline]] int16_t BcdFieldOut(char* out, const uint8_t* f, int16_t L, int16_t W,
                                      int16_t index) {
  return bcd_im(out, f, L) == W ? 0 : int16_t(index + 1);
}
}  // namespace

extern "C" {

int16_t ibrec_init(uint8_t* record, int16_t kanji) {
  const fldtbl_s* t = CurrentTable();
  if (!t || !record) return 0;
  int16_t first = 0;
  uint8_t blank = uint8_t(filchr_get());
  for (int16_t i = 0; i < t->count && i < kFldEntMax; ++i) {
    const fldent_s& e = t->ent[i];
    uint8_t* f = record + e.offset;
    int L = e.ibmlen;
    int r = L;
    switch (e.attr) {
      case FA_AK: case FA_BK: case FA_MV: case FA_NK:
        std::memset(f, blank, size_t(L < e.digits ? L : e.digits));
        break;
      case FA_N1: case FA_N2: case FA_N3: case FA_N4: {
        char* w = Scratch(size_t(e.pclen) + 1);
        std::memset(w, ' ', e.pclen);
        kspcset(w, int16_t(e.pclen));
        r = EncodeKanji(f, e, w, kanji, 0);
        break;
      }
      case FA_NU: case FA_SU: case FA_NP: case FA_SP: case FA_B1: case FA_B2: case FA_BI:
      case FA_B4: case FA_BL: case FA_B3: case FA_I3: case FA_NZ: case FA_SZ: case FA_N0:
      case FA_S0: case FA_NX: case FA_SX:
        r = NumberInto(f, e, 0.0);
        break;
      case FA_BD: r = Bcd(f, e, "", 0, e.digits); break;
      case FA_BP: r = Bcd(f, e, "", 0, 2 * e.digits); break;
      default: break;
    }
    if (r != L && first == 0) first = int16_t(i + 1);
  }
  return first;
}

int16_t ibrec_strset(uint8_t* record, int16_t index, const char* text, int16_t len, int16_t kanji,
                     int16_t kopt) {
  return StrSet(record, index, text, len, kanji, kopt);
}

int16_t ibrec_numset(uint8_t* record, int16_t index, double value) {
  return NumSet(record, index, value);
}

int16_t ibrec_strset2(uint8_t* record, int16_t index, const char* text, int16_t len, int16_t kanji,
                      int16_t kopt) {
  if (int16_t r = BeforeSelector(index)) return r;
  return StrSet(record, index, text, len, kanji, kopt);
}

int16_t ibrec_numset2(uint8_t* record, int16_t index, double value) {
  if (int16_t r = BeforeSelector(index)) return r;
  return NumSet(record, index, value);
}

int16_t msrec_strset(char* out, int16_t index, const uint8_t* record, int16_t kanji) {
  // The usual text, byte and BCD fields, the table kept: one call and nothing saved.
  const TableCache& c = t_table;
  if (Holds(c) && out && record && uint16_t(index) < uint16_t(kFldEntMax) &&
      index < c.tbl->count) [[likely]] {
    const fldent_s& e = c.tbl->ent[index];
    const uint8_t* f = record + e.offset;
    switch (e.attr) {
      case FA_AK:
        ibtosj(out, f, int16_t(e.ibmlen), int16_t(e.pclen), kanji);
        return 0;
      case FA_MV: return ByteFieldOut(out, f, e.ibmlen, e.pclen);
      case FA_BD: case FA_BP:
        return BcdFieldOut(out, f, int16_t(e.ibmlen), int16_t(e.pclen), index);
      default: break;
    }
  }
  return TextOut(out, index, record, kanji);
}

}  // extern "C"

namespace {

// msrec_strset's whole path.
[[gnu::noinline]] int16_t TextOut(char* out, int16_t index, const uint8_t* record, int16_t kanji) {
  const fldent_s* e = Entry(index);
  if (!e || !record || !out) return int16_t(index + 1);
  const uint8_t* f = record + e->offset;
  int16_t L = int16_t(e->ibmlen), W = int16_t(e->pclen);
  int got;
  switch (e->attr) {
    case FA_AK:
      ibtosj(out, f, L, W, kanji);
      return 0;
    case FA_NK:
      ibtosj(out, f, L, W, 0);
      return 0;
    case FA_MV: {
      int n = W < L ? W : L;
      std::memcpy(out, f, size_t(n));
      if (W > n) std::memset(out + n, ' ', size_t(W - n));
      return 0;
    }
    case FA_N1:
      got = ibtosj(out, f, L, W, kanji);
      return got == W ? 0 : int16_t(index + 1);
    case FA_N2: case FA_N3:
      got = ibtosj_f(out, f, W, L, kanji, e->attr == FA_N2 ? 1 : 2);
      return got == W + ShiftWidth(kanji) ? 0 : int16_t(index + 1);
    case FA_N4:
      got = ibtosj_f(out, f, W, L, kanji, 3);
      return got == W ? 0 : int16_t(index + 1);
    case FA_BD: case FA_BP:
      got = bcd_im(out, f, L);
      return got == W ? 0 : int16_t(index + 1);
    default:
      return 0;
  }
}

}  // namespace

extern "C" {

int16_t msrec_numset(double* out, int16_t index, uint8_t* record) {
  if (!out) return 0;
  // The usual field, a compiled reader whose gate the session's sign rule opens, the
  // entry as it was compiled: one call and nothing saved. Anything else, and a table not
  // kept, take the whole path (which stores the zero first).
  const TableCache& c = t_table;
  if (Holds(c) && record && uint16_t(index) < uint16_t(kFldEntMax)) [[likely]] {
    const fldtbl_s* t = c.tbl;  // a table is there while the cache holds
    const FieldOp* ops = c.state->live;
    if (ops && index < t->count) [[likely]] {
      const FieldOp& op = ops[index];
      if (op.gate <= c.gate) [[likely]] {
        const fldent_s& e = t->ent[index];
        uint64_t key[2];
        KeyOf(e, key);
        if (op.key[0] == key[0] && op.key[1] == key[1]) [[likely]] {
          // The offset is the key's last two bytes (entry bytes 9-10).
          return op.read(out, record + int16_t(uint16_t(key[1] >> 48)));  // 0
        }
      }
    }
  }
  *out = 0.0;
  return NumberOut(out, index, record);
}

}  // extern "C"
