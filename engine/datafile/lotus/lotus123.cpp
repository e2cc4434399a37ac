// Lotus 1-2-3 converter.
#include "engine/datafile/lotus/lotus123.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/datafile/dbase/dbase3.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"  // the frame calls these entry points
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "engine/datafile/year2000.h"
#include "engine/formats/lotus/wjrec.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/textutil.h"
#include "engine/core/jobrun.h"

namespace datafile {
namespace {

#pragma pack(push, 1)
struct RowArea {
  uint16_t nextrow;   // import: next sheet row (1-based) that has cells
  wjbuf_s wj;
  uint16_t title;     // export: row 0 holds the field names
  uint16_t columns;   // export: most fields of a layout used
};
#pragma pack(pop)
static_assert(sizeof(RowArea) == 54020, "row area size");

// The run holds one of these and it owns the row area, so copying is barred: two copies would
// delete the same area. direction is -1 with no job open, 0 for export and 1 for import; the entry
// points test it before they touch anything else.
struct LotusState {
  RowArea* area = nullptr;
  int16_t direction = -1;
  int32_t written = 0;
  LotusState() = default;
  LotusState(const LotusState&) = delete;
  LotusState& operator=(const LotusState&) = delete;
  ~LotusState() { delete area; }
};
// The run's converter state.
LotusState& S() { return xfm::JobRun::Current().Part<LotusState>(); }

// Number cells: zoned, packed and binary fields, and the zero-filled numbers NZ, SZ, N0 and
// S0 (their value out; the import sets nothing from them).
bool IsNumber(int8_t a) { return IsNumberAttr(a); }
// Label cells with a text of their own.
bool IsText(int8_t a) {
  return a == FA_AK || (a >= FA_N1 && a <= FA_N4) || a == FA_MV || a == FA_BD;
}

// Fields past the last sheet column are left out in both directions, so every loop over cells or
// widths is bounded by this and not by the table's count.
int Columns(int n) { return n < kWjCols ? n : kWjCols; }

// Setting direction to -1 makes a later ib123_term hand back its result and do nothing more. The
// pointer is cleared so that a second call, or the state's destructor, deletes nothing twice.
void Release() {
  delete S().area;
  S().area = nullptr;
  wj_term();
  S().direction = -1;
}

// For failures after OpenRecordSession has succeeded: the session is closed here with no records
// written. Earlier failures in ib123_init return directly, as there is no session to close.
int16_t Fail(int16_t r) {
  Release();
  return ibxfm_term(r, 0);
}

// Column widths and the title-row flag of an export.
int16_t Opening(CBufFile* f, uint8_t version, int kanji) {
  if (lotus_init(f, version) != 0) return LT_WRITE;
  const fldtbl_s* t = get_tblptr();
  const FieldPlan* plan = CurrentPlan(kanji);
  if (!plan) return XR_FLDFILE;
  S().area->title = 0;
  // One named field anywhere in the table is enough to reserve row 0. The names themselves are
  // written later, with the first record.
  for (int i = 0; i < t->count; ++i)
    if (nospclen(t->ent[i].name, 10) > 0) S().area->title = 1;
  for (int i = 0; i < Columns(t->count); ++i) {
    const PlanField& pf = plan->fields[size_t(i)];
    // Numbers take one more for the cell's own margin.
    int w = IsNumber(pf.attr) ? pf.numWidth + 1 : pf.pcWidth;
    // A name longer than the data widens the column: a text field 3 wide named with 8 letters gets
    // width 8.
    int nl = nospclen(t->ent[i].name, 10);
    if (nl > w) w = nl;
    if (w > 255) w = 255;
    if (lotus_wdt(f, int16_t(i), int16_t(w)) != 0) return LT_WRITE;
  }
  S().area->columns = uint16_t(Columns(t->count));
  return 0;
}

// One pass of the import over the cells of the row read.
int16_t SetFields(uint8_t* rec, int kanji, int16_t lanfile, bool select) {
  const fldtbl_s* t = get_tblptr();
  for (int i = 0; i < Columns(t->count); ++i) {
    const wjcell_s& c = S().area->wj.cell[i];
    int16_t r = 0;
    if (c.kind == WC_TEXT || c.kind == WC_FORMULA || c.kind == WC_FORMULA_TEXT) {
      const char* txt = reinterpret_cast<const char*>(c.data);
      // KanjiLead answers 0 unless the field is N2 and the cell really begins with the shift-in
      // blanks, so labels with or without them give the same field.
      int skip = KanjiLead(t->ent[i], txt, c.len, kanji);
      int16_t n = int16_t(c.len - skip);
      r = select ? ibrec_strset2(rec, int16_t(i), txt + skip, n, int16_t(kanji), lanfile)
                 : ibrec_strset(rec, int16_t(i), txt + skip, n, int16_t(kanji), lanfile);
    } else if (c.kind == WC_NUMBER || c.kind == WC_FORMULA_NUM) {
      double v;
      std::memcpy(&v, c.data, 8);
      r = select ? ibrec_numset2(rec, int16_t(i), v) : ibrec_numset(rec, int16_t(i), v);
    }
    // A positive result is the number of the field that could not be filled, and it ends the job.
    if (r > 0) return 1407;
    // The select calls give a negative result when there is no multiple layout or the field
    // reaches the selector byte. Either way the first pass has nothing more to set, which is no
    // error.
    if (r < 0 && select) return 0;
  }
  return 0;
}

}  // namespace


}  // namespace datafile

using namespace datafile;

extern "C" {

int16_t ib123_init(int16_t direction, ibxfmprm_s* prm, wksprm_s* wks) {
  if (!prm || !wks) return XR_BADKIND;
  Release();
  S().written = 0;
  if (direction != 0) {
    // The worksheet is checked before the session opens, so a missing or foreign file is refused
    // without opening the office side.
    int16_t v = wj_verchk(prm->pcpath);
    if (v == -1) return XR_PCNOTFOUND;
    if (v < 1 || v > 3) return LT_NOTWKS;
    wks->wj = uint8_t(v);
  }
  if (int16_t r = OpenRecordSession(direction, prm, direction == 0 ? 8192 : 16384,
                                    direction == 0 ? 16384 : 8192))
    return r;
  // Set only once the session is open: if OpenRecordSession fails, direction stays -1 and
  // ib123_term will not try to finish anything.
  S().direction = direction == 0 ? 0 : 1;
  if (wj_init() != 0) return Fail(XR_NOMEM);
  S().area = new (std::nothrow) RowArea();
  if (!S().area) return Fail(XR_NOMEM);
  ibxfmctx_s* c = ibxfm_getxfm();
  if (S().direction == 0) {
    c->endmark = 0;  // a worksheet ends with its end record
    if (int16_t r = Opening(c->pcfile, wks->wj, c->kanji)) return Fail(r);
    // The row limit is checked per record, so that records past it are reported.
  } else {
    // Fields are stored at their table offsets, so a shorter office record could not hold the
    // layout.
    if (c->hdl.reclen < get_tblptr()->reclen) return Fail(LT_SHORTREC);
    // The clamps also keep nextrow within 16 bits. A start of 9000 becomes 8193 and reccount 8192,
    // so the first wjtoib_xfm finds endrec reached and returns 0.
    if (prm->startrec > kLotusRows) prm->startrec = kLotusRows + 1;
    if (prm->endrec > kLotusRows) prm->endrec = kLotusRows;
    prm->reccount = prm->startrec - 1;
    S().area->nextrow = uint16_t(prm->startrec);
  }
  return 0;
}

int16_t ibtowj_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!prm || !c || S().direction != 0 || !S().area) return 999;
  if (int16_t r = ReadOfficeRecord(prm, c->recbuf); r != 1) return r;
  int16_t m = MultiFieldChange(c->recbuf, c->kanji, 1);
  // A 2 passes the record over: the job goes on, but no row is used and nothing is counted.
  if (m == 2) return 1;
  if (m == -1) return XR_FLDFILE;
  if (m < 0) return XR_FLDINFO;
  const fldtbl_s* t = get_tblptr();
  int cols = Columns(t->count);
  if (cols > S().area->columns) S().area->columns = uint16_t(cols);
  // With a title row the first record goes to row 1, and the record after 8191 written ones meets
  // row 8192 and is refused. The test comes before any cell is written, so the rows so far stay
  // whole and ib123_term can still close the sheet.
  int32_t row = S().written + S().area->title;
  if (row >= kLotusRows) return LT_OVERFLOW;
  CBufFile* f = c->pcfile;
  if (S().written == 0 && S().area->title == 1) {
    for (int i = 0; i < cols; ++i) {
      int16_t nl = nospclen(t->ent[i].name, 10);
      if (lotus_sdt(f, int16_t(i), 0, t->ent[i].name, nl, 0xFF, 2) != 0) return LT_WRITE;
    }
  }
  char* text = c->pcbuf;
  for (int i = 0; i < cols; ++i) {
    const fldent_s& e = t->ent[i];
    int16_t r = 0;
    if (IsText(e.attr) || e.attr == FA_BK) {
      int w = PcWidth(e, c->kanji);
      int lead = 0;
      if (e.attr == FA_BK) {
        // A BK field keeps its column but goes out as an empty text, which leaves no cell.
        w = 0;
      } else {
        msrec_strset(text, int16_t(i), c->recbuf, int16_t(c->kanji));
        // The blanks an N2 field shows for its shift-in are not part of the label (the
        // import passes them by).
        if (e.attr != FA_MV) {
          lead = KanjiLead(e, text, w, c->kanji);
          w = nospclen(text + lead, int16_t(w - lead));
        }
      }
      r = lotus_sdt(f, int16_t(i), int16_t(row), text + lead, int16_t(w), 0xFF, 2);
    } else if (IsNumber(e.attr)) {
      double v = 0;
      msrec_numset(&v, int16_t(i), c->recbuf);
      if (isAD2000(e.y2k)) v = Conv2000(v, int16_t(i));
      // The low bits carry the decimals: 1 decimal gives 0x81. Past 15 they do not fit, and the
      // format used for labels is taken.
      int16_t fmt = e.decimals <= 15 ? int16_t(0x80 + e.decimals) : 0xFF;
      // Whole values that fit 16 bits become integer cells: 12 does, while 40000 and 1.5 go out as
      // doubles.
      if (v == std::floor(v) && v >= -32768 && v <= 32767)
        r = lotus_idt(f, int16_t(i), int16_t(row), int16_t(v), fmt);
      else
        r = lotus_ddt(f, int16_t(i), int16_t(row), v, fmt);
    }
    if (r != 0) return LT_WRITE;
  }
  ++S().written;
  ++prm->convcount;
  return 1;
}

int16_t wjtoib_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!prm || !c || S().direction != 1 || !S().area) return 999;
  // A waiting record is already built in recbuf; it skips the reading below and goes straight to
  // WriteOfficeRecord, so no row is read twice.
  if (!c->waiting) {
    wjbuf_s& wj = S().area->wj;
    if (wj.end || prm->reccount >= prm->endrec) return 0;
    std::memset(wj.cell, 0, sizeof(wj.cell));
    // Rows between nextrow values have no cells and are not read. With cells in rows 1 and 3,
    // reading row 1 sets nextrow to 3, and record 2 is made from the cleared cells alone.
    if (prm->reccount + 1 == S().area->nextrow) {
      wj.row = S().area->nextrow;
      int16_t n = wj_read(c->pcfile, &wj, -1, -1, 2);
      if (n == -2) return 1407;
      if (n < 0) return LT_READ;
      // An end with cells still gives this record; the next call then stops at the test of wj.end.
      if (wj.end && n == 0) return 0;
      if (!wj.end) S().area->nextrow = wj.row;
    }
    ++prm->reccount;
    // The first pass fills only what lies before the selector, from which MultiFieldChange picks
    // the layout. The second starts again from a blank record and sets every column by that
    // layout.
    for (int pass = 0; pass < 2; ++pass) {
      std::memset(c->recbuf, filchr_get(), c->hdl.reclen);
      ibrec_init(c->recbuf, int16_t(c->kanji));
      if (pass == 0) MultiFieldChange(nullptr, c->kanji, 2);
      if (int16_t r = SetFields(c->recbuf, c->kanji, int16_t(prm->lanfile), pass == 0)) return r;
      if (pass == 0) {
        int16_t m = MultiFieldChange(c->recbuf, c->kanji, 2);
        if (m == 2) return 1;
        if (m == -1) return XR_FLDFILE;
        if (m < 0) return XR_FLDINFO;
      }
    }
  }
  int16_t w = WriteOfficeRecord(prm);
  if (w == 1) ++S().written;
  return w;
}

int16_t ib123_term(int16_t result, int32_t written) {
  if (S().direction < 0) return result;
  ibxfmctx_s* c = ibxfm_getxfm();
  // Only these results finish the sheet, so an overflowing export still ends as a complete
  // worksheet. It must happen before ibxfm_term, while the PC file is at hand.
  if (S().direction == 0 && S().area && c && c->pcfile &&
      (result == 0 || result == 1401 || result == LT_OVERFLOW)) {
    int cols = S().area->columns;
    int32_t n = S().written;
    if (cols > 0 || n > 0) {
      int16_t flag = cols == 1 && n == 1 ? 0 : 1;
      // Corners count from 0: 6 columns, a title row and 3 records give column 5 and row 3.
      int16_t c2 = int16_t(cols - 1), r2 = int16_t(S().area->title + n - 1);
      if (lotus_lin(c->pcfile, 0, 0, c2, r2, flag, 1, 0, 0) != 0 ||
          lotus_lin(c->pcfile, 0, 0, c2, r2, flag, 0, 0, 1) != 0)
        result = LT_WRITE;
    }
    if (result != LT_WRITE && lotus_term(c->pcfile) != 0) result = LT_WRITE;
  }
  Release();
  return ibxfm_term(result, written);
}

}  // extern "C"
