// The MS-Excel record converter (both directions and the two export passes).
#include "engine/datafile/excel/xlconv.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pathutil.h"
#include "engine/core/xfm.h"
#include "engine/formats/biff/xl.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "engine/datafile/year2000.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/textutil.h"
#include "engine/core/jobrun.h"

namespace {


constexpr uint16_t kTagCounter = 3, kTagHeader = 4, kTagWidths = 2;
constexpr size_t kSecondPassBuffer = 10000;

// The work files of one list entry of an export: named after the entry's work name, with
// "~2", "~3" ... after it when an earlier entry of the same export had that name (the same
// office file twice in one list).
struct Work {
  std::string base, name;
  bool done = false;  // its work files are gone
};

// One conversion at a time per run.
struct Conv {
  int direction = 0;
  XlRow* row = nullptr;
  std::vector<uint8_t> rec;  // one spooled record (second pass, macro reader)
  uint16_t flavour = 0;      // the export's, kept for the second pass
  bool bookOpen = false, convOpen = false, workOpen = false;
  bool waiting = false;      // an imported record waits for the next volume
  bool sheetEnd = false;     // the second pass met the end of the entry's spool
  bool created = false;      // this export's second pass made the workbook
  int16_t header = 0;
  int32_t spoolPos = 0;      // where the next spooled record starts
  uint8_t widths[256] = {};
  std::vector<Work> works;   // this export's entries, entry 1 first
  size_t current = 0;        // 1 + the index in works of the entry at hand, 0 for none
  Conv() = default;
  Conv(const Conv&) = default;
  Conv& operator=(const Conv&) = default;
  ~Conv();
};
// The run's converter state.
Conv& G() { return xfm::JobRun::Current().Part<Conv>(); }

// A run that ends mid-conversion frees its row and abandons a workbook it was writing, so
// that the file of that name stays as it was.
Conv::~Conv() {
  if (bookOpen) XlAbandon();
  if (row) {
    XlXfmCls(row);
    delete row;
  }
}

void FreeRow() {
  if (!G().row) return;
  XlXfmCls(G().row);
  delete G().row;
  G().row = nullptr;
}

bool NewRow(uint16_t flavour) {
  FreeRow();
  G().row = new (std::nothrow) XlRow;
  if (!G().row) return false;
  std::memset(G().row, 0, sizeof *G().row);
  G().row->flavour = flavour;
  return true;
}

void SetText(XlCell* c, const char* text, size_t n) {
  delete[] c->data;
  n = std::min<size_t>(n, 0x7FFF);
  c->data = new char[n + 1];
  if (n) std::memcpy(c->data, text, n);
  c->data[n] = 0;
  c->length = static_cast<int16_t>(n);
  c->type = 1;
  c->align = 0;
  c->decimals = 10;
}

void SetNumber(XlCell* c, double v, uint8_t decimals) {
  delete[] c->data;
  c->data = new char[9];
  std::memcpy(c->data, &v, 8);
  c->data[8] = 0;
  c->length = 8;
  c->type = 2;
  c->align = 1;
  c->kind = 0;
  c->decimals = decimals;
}

std::string NamePart(const char* path, size_t n) {
  std::string p(path, strnlen(path, n));
  char* name = nullptr;
  SplitPath(p.c_str(), nullptr, nullptr, &name, nullptr);
  std::string out = name ? name : "";
  delete[] name;
  return out;
}

// A new entry of the export; the first entry of an export starts the list anew.
void AddWork(const ibxfmprm_s* prm, bool first) {
  if (first) G().works.clear();
  Work w;
  w.base = xlconv::WorkName(prm);
  w.name = w.base;
  auto taken = [&](const std::string& n) {
    for (const Work& o : G().works)
      if (o.name == n) return true;
    return false;
  };
  for (int k = 2; taken(w.name); ++k) w.name = w.base + "~" + std::to_string(k);
  G().works.push_back(w);
  G().current = G().works.size();
}

// The entry of the second pass: by its number when that entry has the work name of prm;
// else the first entry of that name whose files are still there.
void FindWork(const ibxfmprm_s* prm, int16_t entry) {
  const std::string base = xlconv::WorkName(prm);
  G().current = 0;
  if (entry >= 1 && static_cast<size_t>(entry) <= G().works.size() &&
      G().works[static_cast<size_t>(entry) - 1].base == base) {
    G().current = static_cast<size_t>(entry);
    return;
  }
  for (size_t i = 0; i < G().works.size() && !G().current; ++i)
    if (G().works[i].base == base && !G().works[i].done) G().current = i + 1;
}

std::string SpoolName(const ibxfmprm_s* prm) {
  return G().current ? G().works[G().current - 1].name : xlconv::WorkName(prm);
}
std::string SetupName(const ibxfmprm_s* prm) { return "ETC_" + SpoolName(prm); }

void DeleteWork(const std::string& spool) {
  if (TmpOpen2(spool.c_str()) == 0) TmpClose2(1);
  if (TmpOpen2(("ETC_" + spool).c_str()) == 0) TmpClose2(1);
}

// Columns a field takes: its PC width with a widened year and the shift codes of N2/N3
// (the plan's), at least its name; out of range gives the default 8.
void ComputeWidths(const datafile::FieldPlan& plan) {
  std::memset(G().widths, 8, sizeof G().widths);
  const fldtbl_s* t = get_tblptr();
  if (!t) return;
  for (const datafile::PlanField& f : plan.fields) {
    if (f.index >= 256) break;
    int w = f.numWidth;
    int name = nospclen(t->ent[f.index].name, 10);
    if (name > w) w = name;
    if (w < 1 || w > 512) w = 8;
    // A width is one byte in the row and in the set-up file.
    G().widths[f.index] = static_cast<uint8_t>(std::min(w, 255));
  }
}

int16_t ExportOpen(ibxfmprm_s* prm, xlsprm_s* xls, int16_t notFirst) {
  AddWork(prm, !notFirst);
  if (int16_t r = ibxfm_init(10, prm)) return r;
  G().convOpen = true;
  if (!notFirst && XL_Begin() != 0) {
    // A job left over by a run that never ended; this export is a new one.
    XL_End();
    XL_Begin();
  }
  if (TmpCreate2(SpoolName(prm).c_str()) != 0) return xlconv::XC_WORK;
  G().workOpen = true;
  G().row->flavour = xls ? xls->ev : 0;
  G().flavour = G().row->flavour;
  ibxfmctx_s* ctx = ibxfm_getxfm();
  const datafile::FieldPlan* plan = datafile::CurrentPlan(ctx ? ctx->kanji : 0);
  if (!plan) return datafile::XR_FLDFILE;
  ComputeWidths(*plan);
  std::memcpy(G().row->widths, G().widths, sizeof G().widths);
  const fldtbl_s* t = get_tblptr();
  bool named = false;
  for (int i = 0; t && i < t->count && !named; ++i) named = nospclen(t->ent[i].name, 10) > 0;
  G().header = named ? 1 : 0;
  if (named) {
    G().row->row = 1;
    for (int i = 0; i < t->count && i < 256; ++i)
      SetText(&G().row->cells[i], t->ent[i].name, static_cast<size_t>(nospclen(t->ent[i].name, 10)));
    int16_t r = XL_Write(G().row);
    XlXfmCls(G().row);
    if (r != 0) return xlconv::XC_WRITE;
  }
  return 0;
}

int16_t ImportOpen(ibxfmprm_s* prm, xlsprm_s* xls) {
  int16_t v = XL_VerChk(prm->pcpath);
  if (v == -1) return datafile::XR_PCNOTFOUND;
  if (v < 3 || v > 5) return xlconv::XC_NOTBOOK;
  if (XL_Open(prm->pcpath, G().row, 0) != 0) {
    // Graded: not a workbook, a damaged one (or one that cannot be read), no sheet in it.
    switch (XlLastOpenFailure()) {
      case kXlOpenNotWorkbook: return xlconv::XC_NOTBOOK;
      case kXlOpenDamaged: return xlconv::XC_READ;
      case kXlOpenNoSheet: return xlconv::XC_SHEET;
      default: return datafile::XR_PCNOTFOUND;
    }
  }
  G().bookOpen = true;
  auto fail = [&](int16_t code) {
    XL_Close(G().row);
    G().bookOpen = false;
    return code;
  };
  if (G().row->flavour < 3 || G().row->flavour > 7) return fail(xlconv::XC_NOTBOOK);
  char sheet[33] = {};
  if (xls) std::memcpy(sheet, xls->keys, 32);
  int16_t r = XL_InfoGet(sheet, G().row);
  if (r == -2) return fail(xlconv::XC_SHEET);
  if (r != 0) return fail(xlconv::XC_READ);
  if (XL_FposSet(sheet) != 0) return fail(xlconv::XC_SHEET);
  if (int16_t s = ibxfm_init(11, prm)) return fail(s);
  G().convOpen = true;
  ibxfmctx_s* ctx = ibxfm_getxfm();
  const fldtbl_s* t = get_tblptr();
  if (ctx && t && ctx->hdl.reclen < t->reclen) {
    ibxfm_term(xlconv::XC_SHORTREC, 0);
    G().convOpen = false;
    return fail(xlconv::XC_SHORTREC);
  }
  return 0;
}

// One office record from the current row. `full` uses the first forms (the record as
// written); otherwise the second forms, which stop before the layout selector is known.
int16_t BuildRecord(const ibxfmprm_s* prm, uint8_t* rec, size_t size, int16_t kanji, bool full) {
  std::memset(rec, filchr_get(), size);
  ibrec_init(rec, kanji);
  const fldtbl_s* t = get_tblptr();
  const int16_t lan = static_cast<int16_t>(prm->lanfile);
  for (int16_t i = 0; t && i < t->count && i < 256; ++i) {
    const XlCell& c = G().row->cells[i];
    const uint8_t* d = reinterpret_cast<const uint8_t*>(c.data);
    int16_t r = 0;
    const char* text = nullptr;
    int16_t len = 0;
    bool number = false;
    double v = 0;
    switch (c.type) {
      case 1:
        if (c.length <= 0) continue;
        text = c.data;
        len = c.length;
        break;
      case 3: {  // token length, tokens, text length, text
        if (c.length < 2) continue;
        uint32_t at = 2u + byteorder::GetLe16(d);
        if (at + 2 > static_cast<uint32_t>(c.length)) continue;
        uint32_t n = std::min<uint32_t>(byteorder::GetLe16(d + at), static_cast<uint32_t>(c.length) - at - 2);
        if (n == 0) continue;
        text = c.data + at + 2;
        len = static_cast<int16_t>(n);
        break;
      }
      case 2:
        if (c.length != 8) continue;
        std::memcpy(&v, d, 8);
        number = true;
        break;
      case 4: {  // token length, tokens, the double
        if (c.length < 2) continue;
        uint32_t at = 2u + byteorder::GetLe16(d);
        if (at + 8 > static_cast<uint32_t>(c.length)) continue;
        std::memcpy(&v, d + at, 8);
        number = true;
        break;
      }
      default:
        continue;
    }
    if (number) {
      r = full ? ibrec_numset(rec, i, v) : ibrec_numset2(rec, i, v);
    } else {
      // The blank an N2 field shows for its shift-in is not part of its text.
      int skip = datafile::KanjiLead(t->ent[i], text, len, kanji);
      text += skip;
      len = static_cast<int16_t>(len - skip);
      r = full ? ibrec_strset(rec, i, text, len, kanji, lan) : ibrec_strset2(rec, i, text, len, kanji, lan);
    }
    if (!full && r < 0) return 1;
    if (full && r != 0) return 1407;
  }
  return 1;
}

// The set-up file's records back (each bounded by its place).
bool ReadSetup(const ibxfmprm_s* prm, int32_t* counter) {
  if (TmpOpen2(SetupName(prm).c_str()) != 0) return false;
  bool ok = true;
  for (int k = 0; k < 3 && ok; ++k) {
    uint16_t tag = 0, len = 0;
    uint8_t buf[256];
    ok = Tmp_Read2(&tag, &len) == 0 && len <= sizeof buf && Tmp_Read3(buf, static_cast<int16_t>(len)) == 0;
    if (!ok) break;
    if (tag == kTagCounter && len == 4) std::memcpy(counter, buf, 4);
    else if (tag == kTagHeader && len == 2) std::memcpy(&G().header, buf, 2);
    else if (tag == kTagWidths && len == 256) std::memcpy(G().widths, buf, 256);
    else ok = false;
  }
  TmpClose2(1);
  return ok;
}

}  // namespace

namespace xlconv {

bool WorkbookCreated() { return G().created; }

std::string WorkName(const ibxfmprm_s* p) {
  std::string n;
  if (p->lanfile == 1)
    n = p->lfdirdrive == 42 ? NamePart(p->lfdirpath, sizeof p->lfdirpath)
                            : std::string(p->lfdataname, strnlen(p->lfdataname, 8));
  else
    n = p->drive == 42 ? NamePart(p->commpath, sizeof p->commpath)
                       : std::string(p->ibmfile, strnlen(p->ibmfile, 18));
  std::vector<char> b(n.begin(), n.end());
  b.push_back(0);
  StrTrimRightMb(b.data());
  return b.data();
}

void DropWork() {
  if (G().workOpen) TmpClose2(1);
  G().workOpen = false;
  for (Work& w : G().works) {
    if (!w.done) DeleteWork(w.name);
    w.done = true;
  }
  G().current = 0;
  XL_End();
}

void DropBook() {
  if (G().bookOpen) XlAbandon();
  G().bookOpen = false;
}

// The macro reader's use of the module state.
XlRow* Row() { return G().row; }
int16_t Header() { return G().header; }
bool& WorkOpen() { return G().workOpen; }
bool& ConvOpen() { return G().convOpen; }
const uint8_t* Widths() { return G().widths; }
void ClearFlags() {
  G().bookOpen = G().convOpen = G().workOpen = G().waiting = G().sheetEnd = false;
}
void DropRow() { FreeRow(); }

}  // namespace xlconv

extern "C" {

// Each entry catches what its work throws (a memory shortage above all): nothing crosses
// into a C caller.

int16_t ExcelInit(int16_t direction, ibxfmprm_s* prm, xlsprm_s* xls, int16_t notFirst) try {
  xlconv::ClearFlags();
  G().direction = direction;
  if (direction == 0 && !notFirst) G().created = false;
  if (!prm || !NewRow(0)) return datafile::XR_NOMEM;
  G().header = 0;
  prm->fldflag = 1;
  if (direction == 0) {
    prm->recbufsize = 8192;
    prm->pcbufsize = 8192;
    if (int16_t r = ExportOpen(prm, xls, notFirst)) return r;
    if (xls) std::memcpy(xls->spare, &G().header, 2);
    const int32_t m = G().flavour == 5 ? kXlLastRow5 + 1 : kXlLastRow8 + 1;
    if (static_cast<int64_t>(prm->startrec) + m <= prm->endrec) prm->endrec = prm->startrec + m - 1;
    return 0;
  }
  prm->recbufsize = 16384;
  prm->pcbufsize = 8192;
  if (int16_t r = ImportOpen(prm, xls)) {
    FreeRow();
    return r;
  }
  if (xls) std::memcpy(xls->spare, &G().header, 2);
  if (prm->endrec > 65536) prm->endrec = 65536;
  prm->reccount = prm->startrec;
  return 0;
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t XLtoIB_Xfm(ibxfmprm_s* prm, xlsprm_s* xls) try {
  ibxfmctx_s* ctx = ibxfm_getxfm();
  if (!ctx || !G().row || !G().bookOpen) return 999;
  if (!G().waiting) {
    char sheet[33] = {};
    if (xls) std::memcpy(sheet, xls->keys, 32);
    G().row->row = static_cast<uint32_t>(prm->reccount);
    if (XL_Read(G().row, sheet) != 0) return xlconv::XC_READ;
    if (G().row->end) {
      prm->reccount = G().row->row;
      if (G().row->count == 0) return 0;
    }
    const size_t size = std::max<size_t>(prm->recbufsize, ctx->hdl.reclen);
    const int16_t kanji = static_cast<int16_t>(ctx->kanji);
    BuildRecord(prm, ctx->recbuf, size, kanji, false);
    int16_t m = MultiFieldChange(ctx->recbuf, ctx->kanji, 2);
    if (m == 2) {
      // No layout for this row: it is passed over, and the next row comes next.
      if (G().row->end) return 0;
      ++prm->reccount;
      return 1;
    }
    if (m == -1) return datafile::XR_FLDFILE;
    if (m < 0) return datafile::XR_FLDINFO;
    int16_t r = BuildRecord(prm, ctx->recbuf, size, kanji, true);
    if (r != 1) return r;
  }
  switch (ibm_wrt(&ctx->hdl, ctx->recbuf)) {
    case 0:
      G().waiting = false;
      ++prm->convcount;
      if (G().row->end) return 0;
      ++prm->reccount;
      return 1;
    case 2:
      G().waiting = true;
      return datafile::XR_NEXTVOL;
    case 4:
      G().waiting = false;
      return datafile::XR_IBMWRITE;
    case 5:
      G().waiting = false;
      return datafile::XR_NOROOM;
    default:
      G().waiting = false;
      return 999;
  }
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t IBtoXL_Xfm(ibxfmprm_s* prm, xlsprm_s* xls) try {
  ibxfmctx_s* ctx = ibxfm_getxfm();
  if (!ctx || !G().row) return 999;
  int32_t counter = prm->reccount;
  int16_t r = ibm_red(&ctx->hdl, ctx->recbuf, prm->startrec, prm->endrec, &counter, 0);
  prm->reccount = counter;
  switch (r) {
    case 0: return 0;
    case 1: break;
    case 2: return datafile::XR_NEXTVOL;
    case 3: return datafile::XR_READERR;
    default: return 999;
  }
  int16_t m = MultiFieldChange(ctx->recbuf, ctx->kanji, 1);
  if (m == 2) return 1;
  if (m == -1) return datafile::XR_FLDFILE;
  if (m < 0) return datafile::XR_FLDINFO;
  XlXfmCls(G().row);
  G().row->row = static_cast<uint32_t>(G().header + prm->convcount + 1);
  const int64_t rowNumber = int64_t(G().header) + prm->convcount + 1;
  const datafile::FieldPlan* plan = datafile::CurrentPlan(ctx->kanji);
  if (!plan) return datafile::XR_FLDFILE;
  const int16_t kanji = static_cast<int16_t>(ctx->kanji);
  std::vector<char> text;
  for (const datafile::PlanField& f : plan->fields) {
    if (f.index >= 256) break;
    const int16_t i = f.index;
    XlCell* c = &G().row->cells[i];
    // Labels of the kinds written as text (AK, N1-N4, BD, MV); NK and BP give no cell.
    if (f.cls == datafile::FieldClass::kText && f.quotable) {
      const int w = f.pcWidth;
      text.assign(static_cast<size_t>(w) + 2, ' ');
      msrec_strset(text.data(), i, ctx->recbuf, kanji);
      // The blanks an N2 field shows for its shift-in are not part of its text (the import
      // passes them by, and the Access export drops them too).
      const fldent_s ent = get_tblptr()->ent[i];  // a copy: the packed fields are read unaligned otherwise
      const int lead = datafile::KanjiLead(ent, text.data(), w, kanji);
      int n = f.attr == FA_MV ? w : nospclen(text.data() + lead, static_cast<int16_t>(w - lead));
      if (n > 0) SetText(c, text.data() + lead, static_cast<size_t>(n));
    } else if (f.cls == datafile::FieldClass::kNumber || f.cls == datafile::FieldClass::kZeroFilled) {
      // NZ, SZ, N0 and S0 are numbers out as the others are (the import sets nothing from them).
      double v = 0;
      msrec_numset(&v, i, ctx->recbuf);
      if (f.y2k) v = Conv2000(v, i);
      SetNumber(c, v, static_cast<uint8_t>(std::min<int>(f.decimals, 255)));
    }
  }
  // The last row of the sheet is full: what does not fit is reported, not wrapped.
  if (rowNumber > 65536) return xlconv::XC_SHORTREC;
  int16_t w = XL_Write(G().row);
  XlXfmCls(G().row);
  if (w == -2) return xlconv::XC_SHORTREC;
  if (w != 0) return xlconv::XC_SPOOL;
  ++prm->convcount;
  return 1;
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t ExcelTerm(int16_t result, int32_t count, ibxfmprm_s* prm, xlsprm_s* xls) try {
  int16_t own = 0;
  if (G().workOpen) {
    if (Tmp_Fput() != 0) own = xlconv::XC_WORK;
    if (TmpClose2(0) != 0) own = xlconv::XC_WORK;
    G().workOpen = false;
  }
  if (G().direction == 0) {
    if (G().convOpen && prm) {
      int32_t counter = prm->reccount;
      bool ok = TmpCreate2(SetupName(prm).c_str()) == 0;
      ok = ok && Tmp_Write(kTagCounter, 4, &counter) == 0;
      ok = ok && Tmp_Write(kTagHeader, 2, &G().header) == 0;
      ok = ok && Tmp_Write(kTagWidths, 256, G().widths) == 0;
      if (TmpClose2(0) != 0) ok = false;
      if (!ok) own = xlconv::XC_WORK;
    }
    G().current = 0;
    if (G().row) XlXfmCls(G().row);
  } else if (G().bookOpen) {
    XL_Close(G().row);
  }
  FreeRow();
  const bool conv = G().convOpen;
  xlconv::ClearFlags();
  int16_t r = conv ? ibxfm_term(result, count) : result;
  return own ? own : r;
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t TmpXlInitCsv(ibxfmprm_s* prm, xlsprm_s* xls, const char* const* sheets, int16_t entry) try {
  if (!prm) return 999;
  FindWork(prm, entry);
  if (entry == 1) {
    G().rec.assign(kSecondPassBuffer, 0);
    if (!NewRow(G().flavour)) return datafile::XR_NOMEM;
    int16_t r = XL_Write_Init2(prm->pcpath, sheets, G().row);
    if (r == -1) return datafile::XR_PCCREATE;
    if (r != 0) return xlconv::XC_WRITE;
    G().bookOpen = true;
    G().created = true;
  }
  if (!G().row || !G().bookOpen) return xlconv::XC_WRITE;
  XlXfmCls(G().row);
  G().row->flavour = G().flavour;
  int32_t counter = 0;
  if (!ReadSetup(prm, &counter)) return xlconv::XC_WORK;
  if (TmpOpen2(SpoolName(prm).c_str()) != 0) return xlconv::XC_WORK;
  G().workOpen = true;
  G().sheetEnd = false;
  G().spoolPos = 0;
  if (TmpLseek(0, 0) != 0) return xlconv::XC_WORKREAD;
  prm->endrec = G().header + counter;
  prm->reccount = 0;
  if (xls) std::memcpy(xls->spare, &G().header, 2);
  std::memcpy(G().row->widths, G().widths, sizeof G().widths);
  return XL_Sheet_Init(entry, G().row, static_cast<int16_t>(G().flavour));
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t TempToXlCsv(ibxfmprm_s* prm, xlsprm_s* xls) try {
  if (G().sheetEnd) return 0;
  if (!G().workOpen || G().rec.empty()) return xlconv::XC_WORKREAD;
  while (true) {
    // The place is counted here: the temporary file's position query reports the file's
    // position, which is past what its read buffer holds.
    const int32_t at = G().spoolPos;
    uint16_t type = 0, len = 0;
    int16_t r = Tmp_Read2(&type, &len);
    if (r == 1) {
      G().sheetEnd = true;
      if (XL_Write_Term() != 0) return xlconv::XC_WRITE;
      prm->reccount = prm->endrec - G().header;
      return 1;
    }
    if (r != 0 || len > G().rec.size() || len < 4 ||
        Tmp_Read3(G().rec.data(), static_cast<int16_t>(len)) != 0)
      return xlconv::XC_WORKREAD;
    G().spoolPos += 4 + len;
    const int32_t row = int32_t(byteorder::GetLe16(G().rec.data())) - G().header;
    if (row != prm->reccount) {
      if (TmpLseek(at, 0) != at) return xlconv::XC_WRITE;
      G().spoolPos = at;
      prm->reccount = row;
      return 1;
    }
    if (XL_Write_Data(type, len, G().rec.data()) != 0) return xlconv::XC_WRITE;
  }
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t TmpXlTermCsv(ibxfmprm_s* prm, int16_t last) try {
  int16_t result = 0;
  if (last) {
    if (G().bookOpen) {
      if (XL_Close2() != 0) result = xlconv::XC_WRITE;
    } else {
      XL_End();
    }
    G().bookOpen = false;
    FreeRow();
    G().rec.clear();
    G().rec.shrink_to_fit();
  }
  if (!G().current && prm) FindWork(prm, 0);
  if (G().workOpen) {
    TmpClose2(1);
    G().workOpen = false;
  } else if (prm) {
    DeleteWork(SpoolName(prm));
  }
  if (G().current) G().works[G().current - 1].done = true;
  G().current = 0;
  return result;
} catch (...) {
  return datafile::XR_NOMEM;
}

int16_t IBtoXL_MltStop(ibxfmprm_s* prm, const char* sheet) try {
  if (!prm || prm->convcount <= 0) return 0;
  int16_t r = XL_Write_Init(prm->pcpath, sheet && *sheet ? sheet : nullptr, G().row);
  if (r == -1) return datafile::XR_PCCREATE;
  if (r != 0) return xlconv::XC_WRITE;
  G().bookOpen = true;
  if (TmpLseek(0, 0) != 0) return xlconv::XC_WORKREAD;
  prm->endrec = G().header + prm->reccount;
  prm->reccount = 0;
  if (ibxfmctx_s* ctx = ibxfm_getxfm()) ctx->waiting = 1;
  return 1;
} catch (...) {
  return datafile::XR_NOMEM;
}

}  // extern "C"
