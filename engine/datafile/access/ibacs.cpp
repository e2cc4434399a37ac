// The MS-Access converter over the record session and the Access layer.
#include "engine/datafile/access/ibacs.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/formats/access/accessdb.h"
#include "engine/datafile/access/acsfld.h"
#include "engine/datafile/fldfile.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "common/osfile.h"
#include "common/settings.h"
#include "engine/core/strutil.h"
#include "engine/datafile/year2000.h"
#include "platform/jet/jetdb.h"
#include "platterlib/codes/ebcdic.h"
#include "engine/core/jobrun.h"

namespace datafile {
namespace {

enum Dao : uint16_t { kBool = 1, kByte = 2, kInt = 3, kLong = 4, kCur = 5, kSingle = 6, kDouble = 7,
                      kText = 10 };

struct AcsState {
  CAccessDB* db = nullptr;
  std::vector<uint16_t> types;  // table fields in order, ended by 0
  int16_t direction = 0;
  bool trans = false;    // the export's changes wait for the end of the run
  bool started = false;  // import: the recordset stands on a table record
  bool pending = false;  // import: the record waits for the next diskette
  int32_t position = 0;  // import: 1-based table record under the recordset
  // import: the blank, reset office record of the layout in force, made once and copied
  // for every record until another layout is installed.
  std::vector<uint8_t> blank;
  bool blankMade = false;
  const fldtbl_s* blankTable = nullptr;
  int16_t blankKanji = 0;
  // A run that ends with a database open drops its changes (nothing was committed).
  ~AcsState() { delete db; }
};
// The run's converter state.
AcsState& G() { return xfm::JobRun::Current().Part<AcsState>(); }

void DropDb() {
  delete G().db;  // closing without a commit drops the run's changes
  G() = AcsState();
}

int16_t Fail(int16_t code) {
  DropDb();
  return ibxfm_term(code, 0);
}

// A field read back from a Text column (AK, N1-N4, MV, BD; NK and BP are read as text
// without a layout check); numbers with a value both ways (NU to I3).
bool IsChar(const PlanField& f) { return f.cls == FieldClass::kText && f.quotable; }
bool IsNumber(const PlanField& f) { return f.cls == FieldClass::kNumber; }
// What an export writes: every text (NK without kanji, BP as its hexadecimal pairs) into a
// Text column, and every number, the zero-filled forms (NZ, SZ, N0, S0) too.
bool WritesText(const PlanField& f) { return f.cls == FieldClass::kText; }
bool WritesNumber(const PlanField& f) {
  return f.cls == FieldClass::kNumber || f.cls == FieldClass::kZeroFilled;
}

// A number as Currency (the amount times 10,000 in 64 bits): the whole part and the
// fraction scaled apart, so whole amounts up to 2^53 stay exact; false beyond the range.
bool ToCurrency(double d, int64_t* out) {
  if (!std::isfinite(d)) return false;
  const double w = std::trunc(d);
  if (std::fabs(w) > 922337203685477.0) return false;
  const int64_t whole = static_cast<int64_t>(w);
  const int64_t frac = std::llround((d - w) * 10000);
  int64_t cy = 0;
  if (__builtin_mul_overflow(whole, int64_t(10000), &cy) || __builtin_add_overflow(cy, frac, &cy)) return false;
  *out = cy;
  return true;
}

// A zoned or packed field's digits as Currency exactly (every one of 18 digits, no double):
// decimals beyond four rounded half away from zero; false beyond Currency's range.
bool DigitsToCurrency(const platter::FieldDigits& d, int decimals, int64_t* out) {
  unsigned __int128 m = d.mag;
  if (decimals <= 4) {
    for (int k = decimals; k < 4; ++k) m *= 10;
  } else {
    unsigned __int128 p = 1;
    for (int k = 4; k < decimals && k < 24; ++k) p *= 10;
    m = (m + p / 2) / p;
  }
  const unsigned __int128 limit = d.neg ? (unsigned __int128)1 << 63 : (((unsigned __int128)1 << 63) - 1);
  if (m > limit) return false;
  *out = d.neg ? int64_t(0 - uint64_t(m)) : int64_t(uint64_t(m));
  return true;
}

// A Currency amount as the text of its value with four decimals ("-12.7500").
int CurrencyText(int64_t cy, char* out, size_t n) {
  const bool neg = cy < 0;
  const uint64_t mag = neg ? 0 - uint64_t(cy) : uint64_t(cy);
  return std::snprintf(out, n, "%s%llu.%04llu", neg ? "-" : "", (unsigned long long)(mag / 10000),
                       (unsigned long long)(mag % 10000));
}

std::string TempFld() { return xfm::JobRun::Current().TempFile("~TMP.FLD"); }

// Office fields against the table fields, walked as the direction's conversion walks them:
// 0 fits, 1 may overflow, -1 does not match.
int Compare(const FieldPlan& plan, int16_t direction) {
  size_t j = 0;
  int result = 0;
  for (const PlanField& e : plan.fields) {
    // An export writes nothing for SK and gives it no column.
    if (direction == 0 && e.cls == FieldClass::kSkip) continue;
    while (G().types[j] && !AccessTypeSupported(G().types[j])) ++j;
    if (!G().types[j]) return -1;
    uint16_t type = G().types[j++];
    // Every field an export writes is checked against its column (NK and BP as texts, the
    // zero-filled forms as numbers); an import checks what it reads.
    const bool text = direction == 0 ? WritesText(e) : IsChar(e);
    const bool number = direction == 0 ? WritesNumber(e) : IsNumber(e);
    if (text) {
      if (type != kText) return -1;
    } else if (number) {
      int cap = 0;
      switch (type) {
        case kDouble: case kSingle: break;
        case kCur:
          // 15 digits before the point always fit; more may not.
          if (direction == 0 && e.digits - e.decimals > 15) result = 1;
          break;
        case kLong: cap = 10; break;
        case kInt: cap = 5; break;
        case kByte: cap = 3; break;
        case kBool: cap = 1; break;
        default: return -1;
      }
      if ((type == kByte || type == kBool) &&
          (e.attr == FA_SU || e.attr == FA_SP || e.attr == FA_SZ || e.attr == FA_S0))
        return -1;
      if (cap) {
        if (direction == 1 ? e.digits < cap : e.digits > cap) result = 1;
        if (e.decimals) result = 1;
      }
    }
  }
  return result;
}

// Office blank over n bytes, the record reset for the kanji kind.
void Blank(uint8_t* rec, size_t n, int16_t kanji) {
  if (!G().blankMade || G().blank.size() != n || G().blankTable != get_tblptr() || G().blankKanji != kanji) {
    G().blank.assign(n, uint8_t(filchr_get()));
    ibrec_init(G().blank.data(), kanji);
    G().blankMade = true;
    G().blankTable = get_tblptr();
    G().blankKanji = kanji;
  }
  std::memcpy(rec, G().blank.data(), n);
}

// A layout change: the next blank record is made for the new layout.
int16_t Layout(const uint8_t* rec, uint16_t kanji) {
  int16_t m = MultiFieldChange(rec, kanji, 2);
  if (m != 0) G().blankMade = false;
  return m;
}

// The table record's values into the office record: pass 0 with the selection setters
// (a negative setter result ends it), pass 1 with the normal ones.
int16_t ToOffice(uint8_t* rec, int16_t kanji, int16_t kopt, int pass) {
  const FieldPlan* plan = CurrentPlan(kanji);
  if (!plan) return XR_FLDFILE;
  size_t j = 0;
  for (const PlanField& e : plan->fields) {
    const int i = e.index;
    while (G().types[j] && !AccessTypeSupported(G().types[j])) ++j;
    if (!G().types[j]) break;
    uint16_t type = G().types[j];
    int index = int(j++);
    bool text = e.cls == FieldClass::kText;
    if (!text && !IsNumber(e)) continue;
    COleVariant* v = G().db->GetFieldValue(index);
    if (!v) return AR_FIELD;
    int16_t r;
    if (text) {
      // The layer's value buffer is read in place: no copy for each field.
      const char* s = v->vt == COleVariant::kBstr ? v->bytes.data() : "";
      size_t n = v->vt == COleVariant::kBstr ? v->bytes.size() : 0;
      int16_t k = e.noKanji ? 0 : kanji;
      int16_t len = int16_t(n > 8192 ? 8192 : n);
      r = pass == 0 ? ibrec_strset2(rec, int16_t(i), s, len, k, kopt)
                    : ibrec_strset(rec, int16_t(i), s, len, k, kopt);
    } else if (type == kCur && v->vt == COleVariant::kCy &&
               (e.form == NumberForm::kZoned || e.form == NumberForm::kPacked)) {
      // The amount's digits straight into the zoned or packed field, never through a double.
      char num[32];
      int n = CurrencyText(v->cyVal, num, sizeof num);
      r = SetNumberText(rec, int16_t(i), num, int16_t(n), pass == 0);
    } else {
      double d = 0;
      if (!v->IsNull() && !v->ToDouble(&d)) return AR_FIELD;
      if (type == kBool) d = d != 0 ? 1 : 0;
      r = pass == 0 ? ibrec_numset2(rec, int16_t(i), d) : ibrec_numset(rec, int16_t(i), d);
    }
    if (pass == 0 && r < 0) return 0;
    if (r > 0) return AR_FIELD;
  }
  return 0;
}

}  // namespace
}  // namespace datafile

using namespace datafile;

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

int16_t ibacs_template(const char* datadir, int version, const char* target) try {
  std::string src = datadir ? datadir : "";
  char sep = src.find('\\') != std::string::npos ? '\\' : '/';
  if (!src.empty() && src.back() != sep) src += sep;
  src += version == 5 ? "Access95.dat" : version == 7 ? "Access97.dat" : "Access2K.dat";
  std::vector<uint8_t> bytes;
  if (jet::ReadFileBytes(src, bytes) != 0 || bytes.empty()) return AR_OPENDB;
  if (jet::ReplaceFile(target, bytes) != 0) return AR_OPENDB;
  return 0;
} catch (...) {
  return XR_NOMEM;
}

int16_t ibacs_init(int16_t direction, ibxfmprm_s* prm, tblprm_s* table) try {
  if (G().db) DropDb();
  char name[sizeof table->table + 1] = {};
  std::memcpy(name, table->table, sizeof table->table);
  G().db = new (std::nothrow) CAccessDB;
  if (!G().db) return XR_NOMEM;
  G().direction = direction;
  CAccessDB& db = *G().db;
  if (direction == 1) {
    if (!jet::FileExists(prm->pcpath)) {
      DropDb();
      return AR_NODB;
    }
    // An import never writes: an empty file is not made into a database here.
    if (!db.Open(prm->pcpath, 0)) {
      DropDb();
      return AR_OPENDB;
    }
    if (!db.OpenTable(name)) {
      DropDb();
      return AR_OPENTABLE;
    }
  }
  prm->recbufsize = direction == 1 ? 16384 : 8192;
  prm->pcbufsize = 8192;
  prm->fldflag = 1;
  if (int16_t r = ibxfm_init(int16_t(direction + 10), prm)) {
    DropDb();
    return r;
  }
  if (prm->endrec == 999999) prm->endrec = INT32_MAX;
  ibxfmctx_s* c = ibxfm_getxfm();
  if (direction == 1) {
    prm->convcount = prm->startrec - 1;
    if (c->hdl.reclen < get_tblptr()->reclen) return Fail(AR_RECLEN);
  }
  std::string tmpfld;
  if (prm->lanfile) {
    tblfldchg();
    tmpfld = TempFld();
    if (tmpfld.size() >= sizeof prm->fldpath || fldsav(tmpfld.c_str()) != 0) return Fail(XR_FLDFILE);
    std::snprintf(prm->fldpath, sizeof prm->fldpath, "%s", tmpfld.c_str());
  }
  auto failTmp = [&](int16_t code) {
    if (!tmpfld.empty()) osfile::Remove(tmpfld.c_str());
    return Fail(code);
  };
  bool existing = direction == 1;
  if (direction == 0) {
    if (!db.Open(prm->pcpath, 1)) return failTmp(AR_OPENDB);
    // Everything the run does to the database waits for its end: a failure or a cancel
    // leaves the file, or the appended table, as it was.
    if (!db.BeginTrans()) return failTmp(AR_OPENDB);
    G().trans = true;
    if (prm->outmode == 2 && db.GetTable(name, 0, 0) && !db.DeleteTable(name))
      return failTmp(AR_CREATE);
    if (db.OpenTable(name)) {
      existing = true;
      if (prm->outmode != 2 && prm->outmode != 3) return failTmp(AR_EXISTS);
    } else {
      std::vector<AcsFieldDef> cols;
      if (AccessColumns(prm->fldpath, cols, name) != kAfOk) return failTmp(AR_CREATE);
      if (CreateAccessTable(db, name, cols) != kAfOk) return failTmp(AR_CREATE);
      if (!db.OpenTable(name)) return failTmp(AR_CREATE);
    }
  }
  AcsFieldDef def{};
  for (int mode = 1; db.GetField(&def, mode); mode = 2) G().types.push_back(uint16_t(def.type));
  G().types.push_back(0);
  if (existing) {
    const FieldPlan* plan = CurrentPlan(ibxfm_getxfm()->kanji);
    if (!plan) return failTmp(XR_FLDFILE);
    int cmp = Compare(*plan, direction);
    if (cmp < 0) return failTmp(AR_LAYOUT);
    if (cmp > 0 && HostAsk(kAcsOverflowMessage) != 6) return failTmp(AR_OVERFLOW);
  }
  if (!db.OpenRecordset(2)) return failTmp(AR_RECORDSET);
  if (direction == 0 && existing && prm->outmode == 3) db.Move(0, 2);
  if (!tmpfld.empty()) osfile::Remove(tmpfld.c_str());
  if (direction == 1 && db.GetRecordCount() == 0) return Fail(XR_NOTHING);
  return 0;
} catch (...) {
  return XR_NOMEM;
}

int16_t ibtoacs_xfm(ibxfmprm_s* prm, tblprm_s*) try {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c || !G().db) return 999;
  std::memset(c->recbuf, filchr_get(), prm->recbufsize);
  switch (ibm_red(&c->hdl, c->recbuf, prm->startrec, prm->endrec, &prm->reccount, 0)) {
    case 1: break;
    case 0: return 0;
    case 2: return XR_NEXTVOL;
    case 3: return XR_READERR;
    default: return 999;
  }
  int16_t kanji = int16_t(c->kanji);
  int16_t m = MultiFieldChange(c->recbuf, c->kanji, 1);
  if (m == 2) return 1;
  if (m == -1) return XR_FLDFILE;
  if (m < 0) return XR_FLDINFO;
  CAccessDB& db = *G().db;
  if (!db.AddNew()) return AR_RECORDSET;
  const FieldPlan* plan = CurrentPlan(c->kanji);
  if (!plan) return XR_FLDFILE;
  int16_t fault = 0;
  size_t j = 0;
  std::vector<char> text;
  for (const PlanField& e : plan->fields) {
    if (fault) break;
    const int i = e.index;
    if (e.cls == FieldClass::kSkip) continue;
    while (G().types[j] && !AccessTypeSupported(G().types[j])) ++j;
    if (!G().types[j]) break;
    uint16_t type = G().types[j];
    int index = int(j++);
    COleVariant v;
    if (WritesText(e)) {
      int w = e.pcWidth;
      text.assign(size_t(w) + 1, ' ');
      if (msrec_strset(text.data(), int16_t(i), c->recbuf, kanji) != 0) {
        fault = AR_FIELD;
        break;
      }
      // N2 shows its shift codes as blanks in place, N3 after the text: only the text is kept.
      const fldent_s ent = get_tblptr()->ent[i];  // a copy: the packed fields are read unaligned otherwise
      int from = KanjiLead(ent, text.data(), w, kanji);
      v = COleVariant(std::string(text.data() + from, size_t(ent.pclen)));
    } else if (WritesNumber(e)) {
      platter::FieldDigits digits;
      if (type == kCur && !e.y2k && FieldDigitsOf(int16_t(i), c->recbuf, &digits)) {
        // Zoned and packed amounts go to Currency digit for digit: no double between.
        int64_t cy = 0;
        if (!DigitsToCurrency(digits, e.decimals, &cy)) {
          fault = AR_FIELD;
          break;
        }
        if (!db.SetFieldValue(index, COleVariant::Currency(cy))) fault = AR_SETFIELD;
        continue;
      }
      double d = 0;
      if (msrec_numset(&d, int16_t(i), c->recbuf) != 0) {
        fault = AR_FIELD;
        break;
      }
      if (e.y2k) d = Conv2000(d, int16_t(i));
      if (type == kBool) v = COleVariant::Long(d == 1 ? -1 : 0);
      else if (type == kCur) {
        // Currency holds the amount times 10,000 in 64 bits: a value beyond that is the
        // field's error, never a wrapped amount.
        int64_t cy = 0;
        if (!ToCurrency(d, &cy)) {
          fault = AR_FIELD;
          break;
        }
        v = COleVariant::Currency(cy);
      } else {
        v = COleVariant::Double(d);
      }
    } else if (e.cls == FieldClass::kBlank) {
      v = COleVariant(std::string(e.pcWidth, ' '));
    } else {
      continue;  // takes its column and leaves it empty
    }
    if (!db.SetFieldValue(index, v)) fault = AR_SETFIELD;
  }
  if (!db.Update() && !fault) fault = AR_UPDATE;
  if (fault) return fault;
  ++prm->convcount;
  return 1;
} catch (...) {
  return XR_NOMEM;
}

int16_t acstoib_xfm(ibxfmprm_s* prm, tblprm_s*) try {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c || !G().db) return 999;
  CAccessDB& db = *G().db;
  int16_t kanji = int16_t(c->kanji);
  if (!G().pending) {
    // In order, one record on each time: never from the first record again.
    int pos = G().started ? db.Move(1, 1) : db.Move(prm->startrec > 1 ? prm->startrec - 1 : 0, 0);
    G().started = true;
    if (pos <= 0) return 0;
    G().position = pos;
    if (pos > prm->endrec) return 0;
    size_t n = c->hdl.reclen;
    int16_t kopt = int16_t(prm->lanfile ? 1 : 0);
    Blank(c->recbuf, n, kanji);
    if (Layout(nullptr, c->kanji) < 0) return XR_FLDFILE;
    if (int16_t r = ToOffice(c->recbuf, kanji, kopt, 0)) return r;
    int16_t m = Layout(c->recbuf, c->kanji);
    if (m == 2) return 1;  // no layout: the next table record
    if (m == -1) return XR_FLDFILE;
    if (m < 0) return XR_FLDINFO;
    Blank(c->recbuf, n, kanji);
    if (int16_t r = ToOffice(c->recbuf, kanji, kopt, 1)) return r;
  }
  switch (ibm_wrt(&c->hdl, c->recbuf)) {
    case 0:
      G().pending = false;
      ++prm->convcount;
      return 1;
    case 2: G().pending = true; return XR_NEXTVOL;
    case 4: return XR_IBMWRITE;
    case 5: return XR_NOROOM;
    default: return 999;
  }
} catch (...) {
  return XR_NOMEM;
}

int16_t ibacs_term(int16_t result, int32_t written) try {
  bool keep = G().trans;
  CAccessDB* db = G().db;
  G().db = nullptr;
  G() = AcsState();
  int16_t r = ibxfm_term(result, written);
  if (db) {
    if (keep && r == 0) {
      if (!db->CommitTrans()) r = AR_UPDATE;
      // The whole file is written at the close. A repeated unique key is found only then
      // (error 3022); the catalogue has no message for it, so it ends as a write failure.
      else if (!db->Close()) r = AR_WRITE;
    } else {
      if (keep) db->Rollback();
      db->Close();
    }
    delete db;
  }
  return r;
} catch (...) {
  return XR_NOMEM;
}

}  // extern "C"
