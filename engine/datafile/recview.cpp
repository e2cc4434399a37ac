// The record view opens a display session and makes one line per record.
#include "engine/datafile/recview.h"

#include <cstdio>
#include <cstring>

#include "engine/datafile/fldtbl.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/session.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"

namespace {

// Makes display lines from office-computer records, one per call, in the session's pcbuf.
// IBTypeInit opens the session and must succeed first; IbtoDsplayXfm then reads a record and
// builds its line, whole or field by field according to opt->kind. GetDisplayPt gives access to
// that line, and IBTypeTerm ends the session.
constexpr int kLineMax = 8192;

// Room left in the line for w more bytes (the buffer holds kLineMax + 1).
bool Fits(int pos, int w) { return pos >= 0 && w >= 0 && pos + w <= kLineMax; }

int PlainLine(ibxfmctx_s* c, const dspopt_s& opt) {
  char* line = c->pcbuf;
  std::memset(line, 0, kLineMax + 1);
  int reclen = c->hdl.reclen > kLineMax ? kLineMax : c->hdl.reclen;
  ibtosj(line, c->recbuf, int16_t(reclen), int16_t(kLineMax), int16_t(c->kanji));
  int n = int(strnlen(line, kLineMax));
  if (opt.trim == 1) n = nospclen(line, int16_t(n));
  // Clears what trimming cut off, so no old bytes follow the returned length.
  std::memset(line + n, 0, size_t(kLineMax - n));
  if (opt.endmark == 1 && Fits(n, 2)) {
    line[n++] = char(0x81);
    line[n++] = char(0xAB);
  }
  return n;
}

// Each field takes a fixed column, with a comma between columns: widths 5 and 3 put the comma at
// 5, the second field at 6 and the end at 9.
int FieldLine(ibxfmctx_s* c, const dspopt_s& opt) {
  char* line = c->pcbuf;
  std::memset(line, 0, kLineMax + 1);
  const fldtbl_s* t = get_tblptr();
  int pos = 0;
  for (int i = 0; t && i < t->count && i < kFldEntMax; ++i) {
    const fldent_s& e = t->ent[i];
    if (i > 0) {
      if (!Fits(pos, 1)) break;
      line[pos++] = ',';
    }
    int w = e.pclen;
    switch (e.attr) {
      case FA_N2: case FA_N3: w += datafile::ShiftWidth(c->kanji); [[fallthrough]];
      case FA_AK: case FA_N1: case FA_N4: case FA_MV: case FA_BD: case FA_NK: case FA_BP:
        // msrec_strset is given no buffer size, so the room must be checked before the call. A
        // field that does not fit ends the line there, without an end mark.
        if (!Fits(pos, w)) return pos;
        msrec_strset(line + pos, int16_t(i), c->recbuf, int16_t(c->kanji));
        break;
      case FA_NU: case FA_SU: case FA_NP: case FA_SP: case FA_B1: case FA_B2: case FA_BI:
      case FA_B4: case FA_BL: case FA_B3: case FA_I3: {
        if (!Fits(pos, w)) return pos;
        double v = 0;
        msrec_numset(&v, int16_t(i), c->recbuf);
        char num[64];
        // Right-aligned in the column: 12.5 with width 8 and 2 decimals gives three blanks and
        // 12.50.
        int n = std::snprintf(num, sizeof(num), "%*.*f", w, int(e.decimals > 30 ? 30 : e.decimals), v);
        if (n > w) n = w;  // a value wider than its column is cut, not spilled over the next
        std::memcpy(line + pos, num, size_t(n > 0 ? n : 0));
        break;
      }
      case FA_BK:
        if (!Fits(pos, w)) return pos;
        std::memset(line + pos, ' ', size_t(w));
        break;
      default:
        // Other attributes keep their width, so later columns stay in place, but their bytes
        // remain zero from the memset.
        if (!Fits(pos, w)) return pos;
        break;
    }
    pos += w;
  }
  if (opt.endmark == 1 && Fits(pos, 3)) {
    line[pos++] = 0x1F;
    line[pos++] = char(0x81);
    line[pos++] = char(0xAB);
  }
  return pos;
}

}  // namespace

extern "C" {

int16_t IBTypeInit(ibxfmprm_s* prm, dspopt_s* opt) {
  if (!prm || !opt || (opt->kind != 1 && opt->kind != 2)) return datafile::XR_BADKIND;
  prm->fldflag = opt->kind == 2 ? 1 : 0;
  prm->recbufsize = kLineMax;
  prm->pcbufsize = kLineMax;
  int16_t r = ibxfm_init(3, prm);
  // An end record of 999999 is taken as no limit and widened to the largest 32-bit value.
  if (r == 0 && prm->endrec == 999999) prm->endrec = 0x7FFFFFFF;
  return r;
}

// Returns 1 with a line ready, 0 when the read has no more to give, or an error code. A record of
// 0 or more is sought first; a negative one reads on from the current place.
int16_t IbtoDsplayXfm(ibxfmprm_s* prm, dspopt_s* opt, uint32_t* len, int32_t record) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c || !prm || !opt || !len) return 999;
  *len = 0;
  if (record >= 0) {
    if (ibm_seek(&c->hdl, record, 0) != 0) return datafile::XR_READERR;
    prm->reccount = record;
  }
  int16_t r = ibm_red(&c->hdl, c->recbuf, prm->startrec, prm->endrec, &prm->reccount, 0);
  // Reading record 5 should leave the count at 6. Another value means the read did not stop at the
  // requested record, so the count is set to 6 and XR_PASSED is returned instead of a line.
  if (r == 1 && record >= 0 && prm->reccount != record + 1) {
    prm->reccount = record + 1;
    return datafile::XR_PASSED;
  }
  if (r == 0 || r == 2) return 0;
  if (r == 3) return datafile::XR_READERR;
  if (r != 1) return 999;
  if (opt->kind == 2) {
    int16_t m = MultiFieldChange(c->recbuf, c->kanji, 1);
    if (m == -1) return datafile::XR_FLDFILE;
    if (m < 0) return datafile::XR_FLDINFO;
    // Here the record counts as converted but gives an empty line, with *len still 0.
    if (m == 2) {
      std::memset(c->pcbuf, 0, kLineMax + 1);
      ++prm->convcount;
      return 1;
    }
    *len = uint32_t(FieldLine(c, *opt));
  } else {
    *len = uint32_t(PlainLine(c, *opt));
  }
  ++prm->convcount;
  return 1;
}

// The buffer belongs to the session and the next record overwrites it; the result is null when no
// session exists.
char* GetDisplayPt(void) {
  ibxfmctx_s* c = ibxfm_getxfm();
  return c ? c->pcbuf : nullptr;
}

int16_t IBTypeTerm(int16_t result, int32_t count) { return ibxfm_term(result, count); }

}  // extern "C"
