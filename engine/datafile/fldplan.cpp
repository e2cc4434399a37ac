// Field plans: the live field table compiled once per layout for the converters.
#include "engine/datafile/fldplan.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/datafile/recfld.h"
#include "engine/datafile/xfmhost.h"
#include "engine/datafile/year2000.h"
#include "platterlib/fields/fldxfm.h"
#include "engine/core/jobrun.h"

namespace datafile {

// The range tests here and below rest on the order of the FA_ codes: a code added inside a range
// joins its class.
bool IsTextAttr(int a) {
  return (a >= FA_AK && a <= FA_N4) || a == FA_MV || a == FA_BD || a == FA_BP || a == FA_NK;
}
bool IsQuotableAttr(int a) {
  return (a >= FA_AK && a <= FA_N4) || a == FA_BK || a == FA_MV || a == FA_BD;
}
bool IsNumberAttr(int a) { return (a >= FA_NU && a <= FA_I3) || (a >= FA_NZ && a <= FA_S0); }
bool IsRecordNumberAttr(int a) { return a >= FA_NU && a <= FA_I3; }

// Tells how the number is stored, not whether it converts: NX and SX are zoned here although
// ClassOf gives them kNone.
NumberForm NumberFormOf(int a) {
  switch (a) {
    case FA_NU: case FA_SU: case FA_NZ: case FA_SZ: case FA_NX: case FA_SX:
      return NumberForm::kZoned;
    case FA_NP: case FA_SP: case FA_N0: case FA_S0:
      return NumberForm::kPacked;
    case FA_B1: case FA_B2: case FA_BI: case FA_B4: case FA_BL: case FA_B3: case FA_I3:
      return NumberForm::kBinary;
    default:
      return NumberForm::kNone;
  }
}

int PcWidth(const fldent_s& e, int kanji) {
  int w = e.pclen;
  if (e.attr == FA_N2 || e.attr == FA_N3) w += ShiftWidth(kanji);
  return w;
}

uint8_t Ad2000Option() {
  // Starts at 0, the widening setting, which holds if the host leaves it alone.
  uint8_t ad = 0;
  int16_t yy = 0, yy1900 = 0;
  HostYear2000(&ad, &yy, &yy1900);
  return ad;
}

namespace {

FieldClass ClassOf(int a) {
  if (IsTextAttr(a)) return FieldClass::kText;
  if (a >= FA_NU && a <= FA_I3) return FieldClass::kNumber;
  if (a >= FA_NZ && a <= FA_S0) return FieldClass::kZeroFilled;
  if (a == FA_BK) return FieldClass::kBlank;
  if (a == FA_SK) return FieldClass::kSkip;
  return FieldClass::kNone;
}

bool Signed(int a) {
  return a == FA_SU || a == FA_SP || a == FA_SZ || a == FA_S0 || a == FA_SX;
}

// Plans by layout (slot 0: no multi-layout), each kept with the table it was made from; one
// set per run.
struct PlanCache {
  std::unique_ptr<FieldPlan> slot[kMltMax + 1];
};
PlanCache& Cache() { return xfm::JobRun::Current().Part<PlanCache>(); }

}  // namespace

// The plan is reset first and filled as the entries are checked, so after -1 it may be half built
// and must not be used.
int16_t CompilePlan(const fldtbl_s* t, int kanji, FieldPlan* out) {
  *out = FieldPlan();
  if (!t || t->count < 0 || t->count > kFldEntMax) return -1;
  out->serial = TableSerial();
  out->count = t->count;
  out->reclen = t->reclen;
  out->kanji = kanji;
  out->ad2000 = Ad2000Option();
  out->fields.resize(size_t(t->count));
  // CSV and SDF start at 2 for the line end. The sums are 64-bit so that many wide fields can't
  // overflow before cap limits them.
  int64_t csv = 2, sdf = 2, cobol = 0, widest = 0;
  for (int i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    if (CheckFieldEntry(e) != 0) return -1;
    PlanField& f = out->fields[size_t(i)];
    f.index = int16_t(i);
    f.attr = e.attr;
    f.cls = ClassOf(e.attr);
    f.form = NumberFormOf(e.attr);
    f.quotable = IsQuotableAttr(e.attr);
    f.noKanji = e.attr == FA_NK;
    f.sign = Signed(e.attr);
    f.y2k = e.y2k && isAD2000(e.y2k);
    // Both the entry's flag and the option must agree: with AD2000 other than 0 the field still
    // goes through Conv2000 but keeps its width.
    f.widen = f.y2k && out->ad2000 == 0;
    f.digits = e.digits;
    f.decimals = e.decimals;
    f.offset = uint16_t(e.offset);
    f.ibmlen = e.ibmlen;
    f.pcWidth = uint16_t(PcWidth(e, kanji));
    f.numWidth = uint16_t(f.pcWidth + (f.widen && IsNumberAttr(e.attr) ? 2 : 0));
    if (e.attr >= FA_NU && e.attr <= FA_I3) {
      // A widened date is rebuilt two digits longer: two zoned bytes, one packed byte.
      int grow = !f.widen ? 0 : (e.attr == FA_NU || e.attr == FA_SU) ? 2
                             : (e.attr == FA_NP || e.attr == FA_SP) ? 1 : 0;
      f.cobolWidth = uint16_t(e.ibmlen + grow);
    }
    else if (e.attr == FA_SK)
      f.cobolWidth = e.digits;
    else
      f.cobolWidth = f.pcWidth;
    // Worst case for quoted text: every byte doubled, plus the two quotes. A table of one 10-byte
    // text field gives csvMax 2 + 22 + 1 = 25, sdfMax 2 + 10 + 1 = 13 and cobolMax 10 + 2 = 12.
    const int64_t quoted = 2 * int64_t(f.pcWidth) + 2;
    // Numbers count for at least kNumberTextMax bytes, since a value's text may be longer than the
    // field's nominal width.
    const int64_t number = f.numWidth > kNumberTextMax ? f.numWidth : kNumberTextMax;
    const int64_t one = IsNumberAttr(e.attr) ? number : quoted;
    csv += one + 1;
    sdf += (IsNumberAttr(e.attr) ? number : f.pcWidth) + 1;
    cobol += f.cobolWidth + 2;
    if (one > widest) widest = one;
    if (f.cobolWidth > widest) widest = f.cobolWidth;
  }
  auto cap = [](int64_t v) { return int32_t(v > 0x7FFFFFF ? 0x7FFFFFF : v); };
  out->csvMax = cap(csv);
  out->sdfMax = cap(sdf);
  out->cobolMax = cap(cobol);
  out->fieldMax = cap(widest);
  return 0;
}

// The plan belongs to the run's cache. The pointer holds until ForgetPlans or a failed compile of
// the same slot; a successful recompile overwrites the plan in place.
const FieldPlan* CurrentPlan(int kanji) {
  const fldtbl_s* t = get_tblptr();
  if (!t) return nullptr;
  const int layout = MultiLayout() ? CurrentLayout() : -1;
  // Layout 3 uses slot 4; with no layout chosen, slot 0 is used.
  std::unique_ptr<FieldPlan>& p = Cache().slot[layout >= 0 && layout < kMltMax ? layout + 1 : 0];
  // AD2000 isn't part of this test, so a changed option takes effect only once the plans are
  // forgotten or the table is compiled anew.
  if (p && p->serial == TableSerial() && p->kanji == kanji && p->count == t->count &&
      p->reclen == t->reclen)
    return p.get();
  if (!p) p.reset(new FieldPlan);
  if (CompilePlan(t, kanji, p.get()) != 0) {
    p.reset();
    return nullptr;
  }
  return p.get();
}

void ForgetPlans() {
  for (auto& p : Cache().slot) p.reset();
}

// Scales to a whole number and writes its digits, leaving the rest to printf: 12.346 at 2 places
// scales to 1234.6, rounds to 1235 and gives 12.35, while 12.345 lands on a half and takes the
// slow way. The text has no terminator.
int FormatDouble(char* out, double v, int dec) {
  static const double kPow[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (dec < 0) dec = 0;
  if (dec <= 9 && std::fabs(v) < 1e15) {
    double scaled = std::fabs(v) * kPow[dec];
    double fl = std::floor(scaled);
    double frac = scaled - fl;
    // Exact halves go through printf, which rounds them by the binary value.
    if (std::fabs(frac - 0.5) > 1e-6) {
      uint64_t n = uint64_t(fl) + (frac > 0.5 ? 1 : 0);
      return platter::FormatDigits(out, n, std::signbit(v), dec, dec);
    }
  }
  char tmp[400];
  // Huge values, infinities and NaN come here too. Text beyond kNumberTextMax gives -1 and leaves
  // out untouched.
  int n = std::snprintf(tmp, sizeof(tmp), "%.*f", dec > 19 ? 19 : dec, v);
  if (n < 0 || n > kNumberTextMax) return -1;
  std::memcpy(out, tmp, size_t(n));
  return n;
}

// Fills the buffer from its right end, two digits a step, then sets the point: 12345 with dec 2
// and neg becomes -123.45. The sign follows neg even for 0, and dec must fit the 48-digit buffer;
// NumberText sends at most 19.
int DigitsAtScale(char* out, uint64_t mag, bool neg, int dec) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[48];
  int k = sizeof(digits);
  while (mag >= 100) {
    const unsigned r = unsigned(mag % 100);
    mag /= 100;
    k -= 2;
    std::memcpy(digits + k, kPairs + 2 * r, 2);
  }
  if (mag >= 10) {
    k -= 2;
    std::memcpy(digits + k, kPairs + 2 * mag, 2);
  } else {
    digits[--k] = char('0' + mag);
  }
  while (int(sizeof(digits)) - k <= dec) digits[--k] = '0';
  // The zeros added above ensure at least one digit before the point: 5 at two decimals became 005
  // and gives 0.05.
  const int whole = int(sizeof(digits)) - k - dec;
  int len = 0;
  if (neg) out[len++] = '-';
  std::memcpy(out + len, digits + k, size_t(whole));
  len += whole;
  if (dec > 0) {
    out[len++] = '.';
    std::memcpy(out + len, digits + k + whole, size_t(dec));
    len += dec;
  }
  return len;
}

int NumberText(const PlanField& f, uint8_t* rec, char* out) {
  if (!f.y2k) {
    // The digits are taken straight from the record, avoiding a double, which can't hold all
    // 18-digit values. Date fields skip this because Conv2000 works on the double.
    platter::FieldDigits d;
    if (FieldDigitsOf(f.index, rec, &d))
      return f.decimals <= 19 ? DigitsAtScale(out, d.mag, d.neg, f.decimals)
                              : platter::FormatDigits(out, d.mag, d.neg, f.decimals, f.decimals);
  }
  double v = 0;
  msrec_numset(&v, f.index, rec);
  if (f.y2k) v = Conv2000(v, f.index);
  if (f.form == NumberForm::kBinary && !f.y2k) {
    // Whole numbers of at most 32 bits: the digits as they are.
    const bool neg = v < 0;
    // Negated while still a double, so -2147483648 becomes 2147483648 without integer overflow.
    const uint64_t mag = uint64_t(neg ? -v : v);
    return f.decimals == 0 ? DigitsAtScale(out, mag, neg, 0)
                           : platter::FormatDigits(out, mag, neg, 0, f.decimals);
  }
  return FormatDouble(out, v, f.decimals);
}

int NumberTextPadded(const PlanField& f, uint8_t* rec, char* out, int width, bool zeros) {
  char tmp[kNumberTextMax];
  int n = NumberText(f, rec, tmp);
  // A number with no text is reported as 65 bytes, which reads as an overflow for widths up to 64;
  // nothing is written.
  if (n < 0) return kNumberTextMax + 1;
  // Text that is too wide is copied whole, not cut, so the caller must compare the result with
  // width before using the field.
  if (n >= width) {
    std::memcpy(out, tmp, size_t(n));
    return n;
  }
  int pad = width - n;
  if (zeros) {
    // The sign stays in front of the zeros: -5 in width 5 gives -0005, whereas blanks go before
    // the sign.
    int sign = tmp[0] == '-' ? 1 : 0;
    std::memcpy(out, tmp, size_t(sign));
    std::memset(out + sign, '0', size_t(pad));
    std::memcpy(out + sign + pad, tmp + sign, size_t(n - sign));
  } else {
    std::memset(out, ' ', size_t(pad));
    std::memcpy(out + pad, tmp, size_t(n));
  }
  return width;
}

}  // namespace datafile
