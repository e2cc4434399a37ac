// CSV, SDF and COBOL data: office-computer records to and from PC text lines and records,
// field by field through the loaded field table.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/datafile/csv/csc.h"
#include "engine/datafile/csv/csvtkn.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "engine/datafile/year2000.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/fields/fldxfm.h"

using namespace datafile;

namespace {

constexpr int kLineMin = 8192;
constexpr int kLineMax = 32000;   // what one PC write takes

struct CscState {
  int16_t readMode = 0;  // 0 text lines, 2 fixed-length records
  bool cobol = false;
  std::vector<char> line;   // one PC record being built or read
  std::vector<char> text;   // one field's text
  int lineCap = 0;
  // Read-ahead of the CSV reader.
  std::vector<char> in;
  size_t inPos = 0, inLen = 0;
  bool inEnd = false;
};
CscState g_c;

int32_t Load(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
void Store(void* p, int32_t v) { std::memcpy(p, &v, sizeof(v)); }

bool IsText(int a) {
  return (a >= FA_AK && a <= FA_N4) || a == FA_MV || a == FA_BD || a == FA_BP || a == FA_NK;
}
bool IsQuotable(int a) { return (a >= FA_AK && a <= FA_N4) || a == FA_BK || a == FA_MV || a == FA_BD; }
bool IsNumber(int a) { return (a >= FA_NU && a <= FA_I3) || (a >= FA_NZ && a <= FA_S0); }
bool IsZeroFilled(int a) { return a >= FA_NZ && a <= FA_S0; }

// PC width of a field (text and SDF numbers).
int PcWidth(const fldent_s& e, int kanji) {
  int w = e.pclen;
  if (e.attr == FA_N2 || e.attr == FA_N3) w += ShiftWidth(kanji);
  return w;
}
// Width in a COBOL record: zoned, packed and binary numbers keep their office length.
int CobolWidth(const fldent_s& e, int kanji) {
  if (e.attr >= FA_NU && e.attr <= FA_I3) return e.ibmlen;
  if (e.attr == FA_SK) return e.digits;
  return PcWidth(e, kanji);
}

uint8_t Ad2000Option() {
  uint8_t ad;
  int16_t yy, yy1900;
  HostYear2000(&ad, &yy, &yy1900);
  return ad;
}

// "%.*f" without printf for the values records hold (decimal fractions); exact halves and
// huge values go through snprintf so the digits are the same.
int FormatFixed(char* out, double v, int dec) {
  static const double kPow[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (dec >= 0 && dec <= 9 && std::fabs(v) < 1e15) {
    double scaled = std::fabs(v) * kPow[dec];
    double fl = std::floor(scaled);
    double frac = scaled - fl;
    if (std::fabs(frac - 0.5) > 1e-6) {
      static const char kPairs[] =
          "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
      uint64_t n = uint64_t(fl) + (frac > 0.5 ? 1 : 0);
      // The digits from the right end of a scratch buffer, two at a time.
      char digits[32];
      int k = sizeof(digits);
      while (n >= 100) {
        const unsigned r = unsigned(n % 100);
        n /= 100;
        k -= 2;
        std::memcpy(digits + k, kPairs + 2 * r, 2);
      }
      if (n >= 10) {
        k -= 2;
        std::memcpy(digits + k, kPairs + 2 * n, 2);
      } else {
        digits[--k] = char('0' + n);
      }
      while (int(sizeof(digits)) - k <= dec) digits[--k] = '0';
      const int count = int(sizeof(digits)) - k, whole = count - dec;
      int len = 0;
      if (std::signbit(v)) out[len++] = '-';
      std::memcpy(out + len, digits + k, size_t(whole));
      len += whole;
      if (dec > 0) {
        out[len++] = '.';
        std::memcpy(out + len, digits + k + whole, size_t(dec));
        len += dec;
      }
      return len;
    }
  }
  return std::snprintf(out, 400, "%.*f", dec, v);
}

// Width-bound forms of SDF: blank- or zero-padded on the left; the length printed.
int FormatPadded(char* out, double v, int width, int dec, bool zeros) {
  char tmp[400];
  int n = FormatFixed(tmp, v, dec);
  if (n >= width) {
    std::memcpy(out, tmp, size_t(n));
    return n;
  }
  int pad = width - n;
  if (zeros) {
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

double FieldValue(int16_t i, const fldent_s& e, uint8_t* rec) {
  double v;
  msrec_numset(&v, i, rec);
  if (e.y2k && isAD2000(e.y2k)) v = Conv2000(v, i);
  return v;
}

// The line buffer holds the widest record the field table can make: every text field with
// each byte quoted, every number at its widest printed form.
int LineCapacity(const fldtbl_s* t, int kanji, int sdfLen) {
  long cap = 16 + sdfLen;
  for (int i = 0; t && i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    cap += 2L * (PcWidth(e, kanji) + e.digits + 4) + 1 + (IsNumber(e.attr) ? 400 : 0);
  }
  if (cap < kLineMin) cap = kLineMin;
  return int(cap);
}

int16_t CsvLine(ibxfmprm_s* prm, csvprm_s* csc, uint8_t* rec, int kanji, int* outLen) {
  const fldtbl_s* t = get_tblptr();
  char* line = g_c.line.data();
  char* text = g_c.text.data();
  const char sep = csc->sv == 1 ? ',' : '\t';
  const int mode = csc->dq;
  int p = 0;
  // The separator in front of the run of empty fields that ends the line so far (nothing,
  // or two quotes in quoting mode 1): the line is cut there, as csvedit would cut it.
  int emptyRun = -1;
  for (int16_t i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    const int sepAt = p;
    if (i > 0) line[p++] = sep;
    const int start = p;
    const int a = e.attr;
    if (IsText(a)) {
      int w = PcWidth(e, kanji);
      if (msrec_strset(text, i, rec, int16_t(a == FA_NK ? 0 : kanji)) != 0) return XR_FLDTOOBIG;
      if (IsQuotable(a) && csc->sp == 1) w = nospclen(text, int16_t(w));
      p += CsvPutField(line + p, text, w, mode == 1 && IsQuotable(a), mode, sep);
    } else if (IsNumber(a)) {
      p += FormatFixed(line + p, FieldValue(i, e, rec), e.decimals);
    } else if (a == FA_BK || a == FA_SK) {
      int w = PcWidth(e, kanji);
      std::memset(text, ' ', size_t(w));
      p += CsvPutField(line + p, text, w, mode == 1 && a == FA_BK, mode, sep);
    }
    if (p > g_c.lineCap - 2) return XR_FLDTOOBIG;
    if (i > 0) {
      const int n = p - start;
      const bool empty = n == 0 || (mode == 1 && n == 2 && line[start] == 0x22 && line[start + 1] == 0x22);
      if (!empty) emptyRun = -1;
      else if (emptyRun < 0) emptyRun = sepAt;
    }
  }
  if (emptyRun >= 0) p = emptyRun;
  line[p++] = '\r';
  line[p++] = '\n';
  *outLen = p;
  return 0;
}

int16_t SdfLine(csvprm_s* csc, uint8_t* rec, int kanji, int* outLen) {
  static const char kSep[] = {0, 0, ' ', ',', '\t'};
  const fldtbl_s* t = get_tblptr();
  char* line = g_c.line.data();
  const char sep = csc->ch >= 2 && csc->ch <= 4 ? kSep[csc->ch] : 0;
  const uint8_t ad2000 = Ad2000Option();
  int p = 0;
  for (int16_t i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    if (i > 0 && sep) line[p++] = sep;
    const int a = e.attr;
    int w = PcWidth(e, kanji);
    if (IsText(a)) {
      if (msrec_strset(line + p, i, rec, int16_t(a == FA_NK ? 0 : kanji)) != 0)
        return XR_FLDTOOBIG;
    } else if (IsNumber(a)) {
      if (e.y2k && isAD2000(e.y2k) && ad2000 == 0) w += 2;
      if (FormatPadded(line + p, FieldValue(i, e, rec), w, e.decimals, IsZeroFilled(a)) != w)
        return XR_FLDTOOBIG;
    } else {
      // Blank and skip fields, and those that carry nothing to the PC, are blanks.
      std::memset(line + p, ' ', size_t(w));
    }
    p += w;
    if (p > g_c.lineCap - 2) return XR_FLDTOOBIG;
  }
  if (csc->cl == 1) {
    line[p++] = '\r';
    line[p++] = '\n';
  }
  *outLen = p;
  return 0;
}

int16_t CobolRecord(csvprm_s* csc, uint8_t* rec, int kanji, int* outLen) {
  const fldtbl_s* t = get_tblptr();
  char* line = g_c.line.data();
  const uint8_t ad2000 = Ad2000Option();
  int p = 0;
  uint8_t field[64];
  for (int16_t i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    const int a = e.attr;
    int w = CobolWidth(e, kanji);
    uint8_t* f = rec + e.offset;
    char* o = line + p;
    const bool y2k = e.y2k && isAD2000(e.y2k);
    if (a == FA_NK) {
      etoan(o, f, int16_t(w));
    } else if (IsText(a)) {
      if (msrec_strset(o, i, rec, int16_t(kanji)) != 0) return XR_FLDTOOBIG;
    } else if (a == FA_NU || a == FA_SU) {
      const uint8_t* src = f;
      if (y2k) {
        int n = e.digits + (ad2000 == 0 ? 2 : 0);
        if (n > int(sizeof(field))) return XR_FLDTOOBIG;
        double v;
        msrec_numset(&v, i, rec);
        v = Conv2000(v, i);
        if (u_mi(field, v, int16_t(n), int16_t(e.decimals), int16_t(a == FA_SU)) != n)
          return XR_FLDTOOBIG;
        src = field;
        w = n;
      }
      if (u_ic(reinterpret_cast<uint8_t*>(o), src, int16_t(w)) != w) return XR_FLDTOOBIG;
    } else if (a == FA_NP || a == FA_SP) {
      if (y2k) {
        int n = e.ibmlen + (ad2000 == 0 ? 1 : 0);
        double v;
        msrec_numset(&v, i, rec);
        v = Conv2000(v, i);
        int digits = e.digits + (ad2000 == 0 ? 2 : 0);
        if (n > int(sizeof(field)) ||
            p_mi(field, v, int16_t(digits), int16_t(e.decimals), int16_t(a == FA_SP)) <= 0)
          return XR_FLDTOOBIG;
        std::memcpy(o, field, size_t(n));
        w = n;
      } else {
        std::memcpy(o, f, size_t(w));
      }
    } else if (a >= FA_B1 && a <= FA_I3) {
      std::memcpy(o, f, size_t(w));  // 3-byte binaries included
    } else {
      std::memset(o, ' ', size_t(w));  // blanks, skips, and what has no PC form here
    }
    p += w;
    if (p > g_c.lineCap) return XR_FLDTOOBIG;
  }
  if (p < csc->mr && csc->mr <= g_c.lineCap) {
    std::memset(line + p, ' ', size_t(csc->mr - p));
    p = csc->mr;
  }
  *outLen = p;
  return 0;
}

// ---- import ----

int ReadByte() {
  CscState& s = g_c;
  if (s.inPos == s.inLen) {
    if (s.inEnd) return -1;
    ibxfmctx_s* c = ibxfm_getxfm();
    s.inLen = c->pcfile->Read(s.in.data(), uint32_t(s.in.size()));
    s.inPos = 0;
    if (s.inLen == 0) {
      s.inEnd = true;
      return -1;
    }
  }
  return uint8_t(s.in[s.inPos++]);
}

// One CSV record: a line, or several when a quoted field holds line breaks. 1 a record,
// 0 the end, 2 too long for the buffer (the record has been stepped over).
int ReadCsvRecord(int mode, char sep, int* outLen) {
  enum { kStart, kPlain, kQuoted, kQuoteInQuoted } st = kStart;
  char* line = g_c.line.data();
  const int cap = g_c.lineCap;
  int n = 0;
  bool tooLong = false, any = false;
  for (;;) {
    int c = ReadByte();
    if (c < 0) break;
    if (!any && c == 0x1A) return 0;
    any = true;
    if (c == '\n' && st != kQuoted) break;
    switch (st) {
      case kStart:
        if (c == 0x22) st = kQuoted;
        else if (c != uint8_t(sep) && !(mode != 2 && c == ' ')) st = kPlain;
        break;
      case kPlain:
        if (c == uint8_t(sep)) st = kStart;
        break;
      case kQuoted:
        if (c == 0x22) st = kQuoteInQuoted;
        break;
      case kQuoteInQuoted:
        st = c == 0x22 ? kQuoted : c == uint8_t(sep) ? kStart : kPlain;
        break;
    }
    if (n < cap) line[n++] = char(c);
    else tooLong = true;
  }
  if (!any) return 0;
  if (tooLong) return 2;
  if (n > 0 && line[n - 1] == '\r') --n;
  line[n] = 0;
  *outLen = n;
  return 1;
}

int16_t ReadRecord(ibxfmprm_s* prm, csvprm_s* csc) {
  if (csc->mode == 1) {
    const char sep = csc->sv == 2 ? '\t' : ',';
    for (;;) {
      if (Load(&prm->reccount) > prm->endrec) return 0;
      int n;
      int r = ReadCsvRecord(csc->dq, sep, &n);
      if (r == 0) return 0;
      Store(&prm->reccount, Load(&prm->reccount) + 1);
      if (Load(&prm->reccount) < prm->startrec) continue;
      if (Load(&prm->reccount) > prm->endrec) {
        Store(&prm->reccount, prm->endrec);
        return 0;
      }
      return r == 2 ? XR_FLDTOOBIG : 1;
    }
  }
  ibxfmctx_s* c = ibxfm_getxfm();
  // A text line keeps room for its CR, which the line reader counts.
  int16_t size = g_c.readMode == 2 ? csc->mr : int16_t(g_c.lineCap + 1);
  int32_t counter = Load(&prm->reccount);
  int16_t r = dos_red(g_c.readMode, c->pcfile, g_c.line.data(), size, prm->startrec,
                      prm->endrec, &counter);
  Store(&prm->reccount, counter);
  if (r == 0) return 0;
  return r == 1 ? 1 : r == 3 ? XR_FLDTOOBIG : XR_PCREAD;
}

typedef int16_t (*StrSetFn)(uint8_t*, int16_t, const char*, int16_t, int16_t, int16_t);
typedef int16_t (*NumSetFn)(uint8_t*, int16_t, double);

// 0 done, negative: the pass ended early, positive: a field error.
int16_t CsvFields(ibxfmprm_s* prm, uint8_t* rec, int kanji, StrSetFn ss, NumSetFn ns,
                  bool* noField) {
  const fldtbl_s* t = get_tblptr();
  const char* tok;
  int16_t len;
  int16_t r = tkn_get(g_c.line.data(), &tok, &len);
  if (r < 0) {
    *noField = true;
    return 0;
  }
  char* text = g_c.text.data();
  for (int16_t i = 0; i < t->count && r >= 0; ++i) {
    const fldent_s& e = t->ent[i];
    const int a = e.attr;
    int16_t s = 0;
    if (IsText(a)) {
      const char* v = tok ? tok : "";
      int skip = KanjiLead(e, v, len, kanji);
      s = ss(rec, i, v + skip, int16_t(len - skip), int16_t(a == FA_NK ? 0 : kanji),
             int16_t(prm->lanfile));
    } else if (IsNumber(a) && !IsZeroFilled(a) && a != FA_NX && a != FA_SX) {
      int n = len;
      std::memcpy(text, tok ? tok : "", size_t(n));
      for (int k = 0; k < n; ++k) {
        if (SjisLead(uint8_t(text[k])) && k + 1 < n) ++k;
        else if (text[k] == 0x22) text[k] = ' ';
      }
      s = ns(rec, i, atofn(text, int16_t(n)));
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    r = tkn_get(nullptr, &tok, &len);
  }
  return 0;
}

int16_t SdfFields(csvprm_s* csc, uint8_t* rec, int kanji, StrSetFn ss, NumSetFn ns) {
  const fldtbl_s* t = get_tblptr();
  char* line = g_c.line.data();
  char* text = g_c.text.data();
  const int limit = g_c.lineCap;
  int p = 0;
  for (int16_t i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    const int a = e.attr;
    const int w = PcWidth(e, kanji);
    if (p + w > limit) break;
    int16_t s = 0;
    if (IsText(a)) {
      std::memcpy(text, line + p, size_t(w));
      if (a >= FA_AK && a <= FA_N4) {
        for (int k = 0; k < w; ++k)
          if (uint8_t(text[k]) < 0x20) text[k] = ' ';
      }
      int skip = KanjiLead(e, text, w, kanji);
      s = ss(rec, i, text + skip, int16_t(w - skip), int16_t(a == FA_NK ? 0 : kanji), 0);
    } else if (IsNumber(a) && !IsZeroFilled(a) && a != FA_NX && a != FA_SX) {
      s = ns(rec, i, atofn(line + p, int16_t(w)));
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    p += w;
    if (a == FA_SK) p += e.digits;
    if (csc->ch != 1) p += 1;
  }
  return 0;
}

int16_t CobolFields(csvprm_s* csc, uint8_t* rec, int kanji, StrSetFn ss) {
  const fldtbl_s* t = get_tblptr();
  const uint8_t* line = reinterpret_cast<const uint8_t*>(g_c.line.data());
  int p = 0;
  for (int16_t i = 0; i < t->count; ++i) {
    const fldent_s& e = t->ent[i];
    const int a = e.attr;
    const int w = CobolWidth(e, kanji);
    if (p + w > csc->mr) break;
    uint8_t* f = rec + e.offset;
    int16_t s = 0;
    if (a == FA_NK) {
      atoen(f, line + p, int16_t(w));
    } else if (IsText(a)) {
      const char* v = reinterpret_cast<const char*>(line + p);
      int skip = KanjiLead(e, v, w, kanji);
      s = ss(rec, i, v + skip, int16_t(w - skip), int16_t(kanji), 0);
    } else if (a == FA_NU || a == FA_SU) {
      if (u_ci(f, line + p, int16_t(w), int16_t(a == FA_SU)) != e.ibmlen) s = XR_FLDTOOBIG;
    } else if (a >= FA_NP && a <= FA_I3) {
      std::memcpy(f, line + p, size_t(w));
    }
    if (s < 0) return s;
    if (s > 0) return XR_FLDTOOBIG;
    p += w;
  }
  return 0;
}

int16_t FillRecord(ibxfmprm_s* prm, csvprm_s* csc, uint8_t* rec, int kanji, int pass,
                   bool* noField) {
  StrSetFn ss = pass == 0 ? ibrec_strset2 : ibrec_strset;
  NumSetFn ns = pass == 0 ? ibrec_numset2 : ibrec_numset;
  switch (csc->mode) {
    case 1: return CsvFields(prm, rec, kanji, ss, ns, noField);
    case 2: return SdfFields(csc, rec, kanji, ss, ns);
    default: return CobolFields(csc, rec, kanji, ss);
  }
}

void BlankRecord(uint8_t* rec, int kanji) {
  std::memset(rec, filchr_get(), size_t(OfficeRecLen()));
  ibrec_init(rec, int16_t(kanji));
}

}  // namespace

int16_t datafile::CscRecordFromLine(const csvprm_s& csc, const char* data, int n, uint8_t* rec,
                                    int kanji) {
  csvprm_s c = csc;
  ibxfmprm_s prm{};
  int cap = LineCapacity(get_tblptr(), kanji, c.mr > 0 ? c.mr : 0);
  if (n > cap) cap = n;
  g_c.lineCap = cap;
  g_c.line.assign(size_t(cap) + 2, 0);
  g_c.text.assign(size_t(cap) + 2, 0);
  std::memcpy(g_c.line.data(), data, size_t(n));
  if (c.mode == 1) {
    tkn_spa_set(int16_t(c.sv - 1));
    csv_mod_set(c.dq);
  }
  ibrec_init(rec, int16_t(kanji));
  bool noField = false;
  int16_t r = FillRecord(&prm, &c, rec, kanji, 1, &noField);
  g_c = CscState();
  if (noField) return 262;
  return r > 0 ? r : 0;
}

extern "C" {

int16_t ibcsc_init(int16_t mode, ibxfmprm_s* prm, csvprm_s* csc) {
  if (csc->mode < 1 || csc->mode > 3) return XR_BADKIND;
  prm->recbufsize = mode == 1 ? 16384 : 8192;
  prm->pcbufsize = 8192;
  prm->fldflag = 1;
  int16_t r = ibxfm_init(mode, prm);
  if (r != 0) return r;
  if (prm->endrec == 999999) prm->endrec = 2147483647;
  ibxfmctx_s* c = ibxfm_getxfm();
  const fldtbl_s* t = get_tblptr();
  int sdfLen = 0;
  if (mode == 1) {
    if (!t || OfficeRecLen() < t->reclen) return ibxfm_term(250, 0), int16_t(250);
    if (csc->mode == 1) {
      tkn_spa_set(int16_t(csc->sv - 1));
      csv_mod_set(csc->dq);
    }
    if (csc->mode == 2 && csc->cl == 2) {
      for (int i = 0; i < t->count; ++i) {
        const fldent_s& e = t->ent[i];
        sdfLen += e.attr == FA_SK ? e.digits : PcWidth(e, c->kanji);
        if (i > 0 && csc->ch != 1) sdfLen += 1;
      }
      csc->mr = int16_t(sdfLen);
    }
    g_c.readMode = int16_t((csc->mode == 2 && csc->cl == 2) || csc->mode == 3 ? 2 : 0);
  } else {
    g_c.readMode = 0;
  }
  g_c.cobol = csc->mode == 3;
  int cap = LineCapacity(t, c->kanji, csc->mr > 0 ? csc->mr : 0);
  if (cap > kLineMax) cap = kLineMax;
  g_c.lineCap = cap;
  g_c.line.assign(size_t(cap) + 2, 0);
  g_c.text.assign(size_t(cap) + 2, 0);
  g_c.in.assign(mode == 1 && csc->mode == 1 ? 65536 : 0, 0);
  g_c.inPos = g_c.inLen = 0;
  g_c.inEnd = false;
  return 0;
}

int16_t ibtocsc_xfm(ibxfmprm_s* prm, csvprm_s* csc) {
  ibxfmctx_s* c = ibxfm_getxfm();
  uint8_t* rec = c->recbuf;
  // The reader fills the record length; the rest of the buffer is never looked at.
  std::memset(rec, filchr_get(), size_t(OfficeRecLen()));
  int16_t r = ReadOfficeRecord(prm, rec, g_c.cobol ? 1 : 0);
  if (r != 1) return r;
  int16_t m = MultiFieldChange(rec, c->kanji, 1);
  if (m == 2) return 1;
  if (m == -1) return XR_FLDFILE;
  if (m < 0) return XR_FLDINFO;
  const bool deleted = g_c.cobol && rec[0] == 0xFF;
  if (deleted) rec[0] = rec[1];
  int len = 0;
  switch (csc->mode) {
    case 1: r = CsvLine(prm, csc, rec, c->kanji, &len); break;
    case 2: r = SdfLine(csc, rec, c->kanji, &len); break;
    default: r = CobolRecord(csc, rec, c->kanji, &len); break;
  }
  if (r != 0) return r;
  if (deleted) g_c.line[0] = char(0xFF);
  if (dos_wrt(c->pcfile, g_c.line.data(), int16_t(len)) != 0) return XR_PCWRITE;
  Store(&prm->convcount, Load(&prm->convcount) + 1);
  return 1;
}

int16_t csctoib_xfm(ibxfmprm_s* prm, csvprm_s* csc) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c->waiting) {
    int16_t r = ReadRecord(prm, csc);
    if (r != 1) return r;
    uint8_t* rec = c->recbuf;
    bool deleted = false;
    if (g_c.cobol && uint8_t(g_c.line[0]) == 0xFF) {
      g_c.line[0] = g_c.line[1];
      deleted = true;
    }
    bool noField = false;
    // With several layouts a first pass fills the record far enough to choose its layout.
    if (MultiLayout()) {
      BlankRecord(rec, c->kanji);
      MultiFieldChange(nullptr, c->kanji, 2);
      r = FillRecord(prm, csc, rec, c->kanji, 0, &noField);
      if (noField) return 262;
      if (r > 0) return r;
      int16_t m = MultiFieldChange(rec, c->kanji, 2);
      if (m == 2) return 1;
      if (m == -1) return XR_FLDFILE;
      if (m < 0) return XR_FLDINFO;
    }
    BlankRecord(rec, c->kanji);
    r = FillRecord(prm, csc, rec, c->kanji, 1, &noField);
    if (noField) return 262;
    if (r != 0) return r > 0 ? r : int16_t(XR_FLDTOOBIG);
    if (deleted) rec[0] = 0xFF;
  }
  return WriteOfficeRecord(prm);
}

int16_t ibcsc_term(int16_t result, int32_t written) {
  int16_t r = ibxfm_term(result, written);
  g_c = CscState();
  return r;
}

void ibcsc_ad2000(void) {
  fldtbl_s* t = get_tblptr();
  if (!t || Ad2000Option() != 0) return;
  int s = 0;
  for (int i = 0; i < t->count; ++i) {
    fldent_s& e = t->ent[i];
    e.offset = int16_t(e.offset + s);
    if (!e.y2k) continue;
    int grow = (e.attr == FA_NP || e.attr == FA_SP) ? 1 : 2;
    e.ibmlen = uint16_t(e.ibmlen + grow);
    s += grow;
    e.pclen = uint16_t(e.pclen + 2);
    e.digits = uint16_t(e.digits + 2);
  }
}

}  // extern "C"
