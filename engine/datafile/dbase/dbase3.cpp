// dBASE III converter.
#include "engine/datafile/dbase/dbase3.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/clock.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/fldplan.h"
#include "engine/datafile/recfld.h"
#include "engine/datafile/recjob.h"  // the frame calls these entry points
#include "engine/datafile/session.h"
#include "engine/datafile/xfmhost.h"
#include "engine/datafile/year2000.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/textutil.h"
#include "platterlib/diskette/diskette.h"
#include "platterlib/fields/dblfmt.h"
#include "platterlib/pcfile/msfile.h"
#include "platterlib/record/record.h"
#include "engine/core/jobrun.h"
#include "engine/core/pcline.h"

namespace datafile {
namespace {

struct DbfState {
  dbfctl_s ctl;
  int16_t direction = -1;  // -1 no conversion
  int32_t written = 0;
};
// The run's converter state.
DbfState& S() { return xfm::JobRun::Current().Part<DbfState>(); }

using byteorder::GetLe16;
using byteorder::GetLe32;
using byteorder::PutLe16;
using byteorder::PutLe32;

// Numbers of the table file: zoned, packed and binary fields ('N').
bool IsNumber(int8_t a) { return IsRecordNumberAttr(a); }
// Character fields with a text of their own (BK is blanks, the rest has no column text).
bool IsText(int8_t a) {
  return a == FA_AK || (a >= FA_N1 && a <= FA_N4) || a == FA_MV || a == FA_BD;
}

// PC width of an entry in the table file: year-2000 dates widened to four-digit years,
// kanji fields with their shift codes (the plan's widths).
int Width(const PlanField& f) { return IsNumberAttr(f.attr) ? f.numWidth : f.pcWidth; }

int Digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// The creation date of the office file: for a diskette file its HDR1 label in the volume
// read at the open (found by name; the file contexts are platterlib's own), for a PTOS file
// the date of its file context (YYMMDD). A file kept in a PC file has none.
void FileDate(const ibmhdl_s& h, int* y, int* m, int* d) {
  *y = *m = *d = 0;
  if (h.drvkind == 3) {
    int32_t date = ibm_ptfdate(&h);
    int yy = date / 10000, mm = date / 100 % 100, dd = date % 100;
    if (date < 0 || yy > 99 || mm < 1 || mm > 12 || dd < 1 || dd > 31) return;
    *y = yy, *m = mm, *d = dd;
    return;
  }
  const ibvol_s* v = ibvol_get();
  if (h.drvkind != 1 || !v || !v->labels) return;
  for (int slot = 0; slot < 71; ++slot) {
    const char* l = reinterpret_cast<const char*>(v->labels) + 128 * slot;
    if (std::memcmp(l, "HDR1", 4) != 0 || std::memcmp(l + 5, h.fname, 17) != 0) continue;
    int yy = Digits(l + 47, 2), mm = Digits(l + 49, 2), dd = Digits(l + 51, 2);
    if (yy < 0 || mm < 1 || mm > 12 || dd < 1 || dd > 31) return;
    *y = yy, *m = mm, *d = dd;
    return;
  }
}

int16_t Fail(int16_t r) {
  S().direction = -1;
  return ibxfm_term(r, 0);
}

}  // namespace

int DbfYearByte(int year) {
  if (year >= 1900) return year - 1900;
  return year < 70 ? year + 100 : year;
}


}  // namespace datafile

using namespace datafile;

extern "C" {

int16_t dbf_verchk(const char* path) {
  CBufFile f;
  if (!path || !f.Open(path, osfile::kOpenExisting, osfile::kGenericRead)) return -1;
  uint8_t b[4];
  uint32_t got = f.Read(b, 4);
  f.Close();
  if (got != 4) return -2;
  return b[0] == 0x03 || b[0] == 0x83 ? 0 : -3;
}

int16_t dbf_ctlred(CBufFile* file, dbfctl_s* ctl) {
  if (!file || !ctl) return -1;
  std::memset(ctl, 0, sizeof(*ctl));
  uint8_t h[32];
  if (file->Seek(0, 0) != 0 || file->Read(h, 32) != 32) return -1;
  if (h[0] != 0x03 && h[0] != 0x83) return -1;
  ctl->reccount = GetLe32(h + 4);
  ctl->hdrlen = uint16_t(GetLe16(h + 8));
  ctl->reclen = uint16_t(GetLe16(h + 10));
  uint32_t at = 32;
  while (at + 32 <= ctl->hdrlen) {
    if (ctl->count >= kDbfFieldMax) return -1;
    if (file->Read(&ctl->desc[ctl->count], 32) != 32) return -1;
    ++ctl->count;
    at += 32;
  }
  // Records are read whole into the line buffer; longer ones are not taken.
  if (ctl->reclen < 1 || ctl->reclen > kDbfLineBuf) return -2;
  return 0;
}

int16_t dbf_init(CBufFile* file, const dbfctl_s* ctl, int16_t year, int16_t month, int16_t day) {
  if (!file || !ctl) return -1;
  uint8_t h[32] = {};
  h[0] = 0x03;
  h[1] = uint8_t(year);
  h[2] = uint8_t(month);
  h[3] = uint8_t(day);
  PutLe32(h + 4, 0);
  PutLe16(h + 8, 32u * (ctl->count + 1u) + 2u);
  PutLe16(h + 10, ctl->reclen);
  if (xfm::PcWrite(file, h, 32) != 32) return -1;
  for (int i = 0; i < ctl->count; ++i)
    if (xfm::PcWrite(file, &ctl->desc[i], 32) != 32) return -1;
  return xfm::PcWrite(file, "\x0D\x00", 2) == 2 ? 0 : -1;
}

int16_t dbf_cntchg(CBufFile* file, uint32_t count) {
  if (!file || xfm::PcFlush(file) != 0) return -1;
  uint8_t b[4];
  PutLe32(b, count);
  if (file->Seek(4, 0) != 4 || file->Write(b, 4) != 4) return -1;
  file->Seek(0, 2);
  return 0;
}

int16_t xfmfldtodb3(const fldtbl_s* tbl, dbfctl_s* ctl, int16_t codekind) {
  if (!tbl || !ctl) return -1;
  std::memset(ctl, 0, sizeof(*ctl));
  int n = tbl->count < kDbfFieldMax ? tbl->count : kDbfFieldMax;
  if (n < 0) n = 0;
  FieldPlan plan;
  if (CompilePlan(tbl, codekind, &plan) != 0) return -1;
  uint32_t reclen = 1;
  for (int i = 0; i < n; ++i) {
    const fldent_s& e = tbl->ent[i];
    dbfdesc_s& d = ctl->desc[i];
    int nl = nospclen(e.name, 10);
    if (nl > 0) {
      std::memcpy(d.name, e.name, size_t(nl));
    } else {
      char name[16];
      std::snprintf(name, sizeof(name), "FIELD%05d", i + 1);
      std::memcpy(d.name, name, 10);
    }
    d.type = IsNumber(e.attr) ? 'N' : 'C';
    int w = Width(plan.fields[size_t(i)]);
    // The descriptor keeps the length in one byte.
    if (w > 254) return -1;
    d.len = uint8_t(w);
    // Only numbers carry decimals: readers take a character field's decimal byte as the high
    // byte of its length (fields past 255 characters), so a zero-filled field with decimals
    // would be read 256 bytes a decimal too long.
    d.dec = d.type == 'N' ? uint8_t(e.decimals) : 0;
    reclen += uint32_t(w);
  }
  if (reclen > kDbfLineBuf) return -1;
  ctl->reclen = uint16_t(reclen);
  ctl->hdrlen = uint16_t(32 * (n + 1) + 2);
  ctl->count = uint16_t(n);
  return int16_t(n);
}

int16_t ibdbf_init(int16_t direction, ibxfmprm_s* prm) {
  if (!prm) return XR_BADKIND;
  S() = DbfState();
  if (direction != 0) {
    int16_t v = dbf_verchk(prm->pcpath);
    if (v == -1) return XR_PCNOTFOUND;
    if (v != 0) return DBF_NOTDBF;
  }
  if (int16_t r = OpenRecordSession(direction, prm, direction == 0 ? kDbfLineBuf : 16384,
                                    kDbfLineBuf))
    return r;
  S().direction = direction == 0 ? 0 : 1;
  ibxfmctx_s* c = ibxfm_getxfm();
  fldtbl_s* t = get_tblptr();
  if (S().direction == 0) {
    int16_t n = xfmfldtodb3(t, &S().ctl, int16_t(c->kanji));
    if (n < 0) return Fail(1407);  // a field or the record too long for the table file
    t->count = n;
    c->endmark = 0;  // a table file ends with its last record
    int y, m, d;
    FileDate(c->hdl, &y, &m, &d);
    // Year 00 is 2000 in a two-digit date: only a missing month or day means no date.
    if (m == 0 || d == 0) {
      int16_t yy, mm, dd;
      getymd(&yy, &mm, &dd);
      y = yy, m = mm, d = dd;
    }
    if (dbf_init(c->pcfile, &S().ctl, int16_t(DbfYearByte(y)), int16_t(m), int16_t(d)) != 0)
      return Fail(XR_PCWRITE);
    if (prm->endrec == 999999) prm->endrec = INT_MAX;
  } else {
    if (c->hdl.reclen < t->reclen) return Fail(DBF_SHORTREC);
    int16_t r = dbf_ctlred(c->pcfile, &S().ctl);
    if (r == -2) return Fail(DBF_NOTDBF);
    if (r != 0 || c->pcfile->Seek(S().ctl.hdrlen, 0) != S().ctl.hdrlen) return Fail(XR_PCNOTFOUND);
    if (S().ctl.reccount < uint32_t(prm->endrec)) prm->endrec = int32_t(S().ctl.reccount);
  }
  return 0;
}

int16_t ibtodbf_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!prm || !c || S().direction != 0) return 999;
  if (int16_t r = ReadOfficeRecord(prm, c->recbuf); r != 1) return r;
  const FieldPlan* plan = CurrentPlan(c->kanji);
  if (!plan) return XR_FLDFILE;
  char* line = c->pcbuf;
  std::memset(line, 0, kDbfLineBuf);
  line[0] = ' ';
  int pos = 1;
  for (const PlanField& f : plan->fields) {
    const int i = f.index;
    int w = S().ctl.desc[i].len;
    if (IsText(f.attr)) {
      if (msrec_strset(line + pos, int16_t(i), c->recbuf, int16_t(c->kanji)) != 0)
        return XR_PCWRITE;
    } else if (IsNumber(f.attr)) {
      char num[256];  // a field is at most 254 wide, a number's text kNumberTextMax
      if (NumberTextPadded(f, c->recbuf, num, w, false) != w) return XR_PCWRITE;
      std::memcpy(line + pos, num, size_t(w));
    } else if (f.cls == FieldClass::kZeroFilled) {
      // NZ, SZ, N0 and S0 are character fields: their value with its leading zeros, as the
      // SDF export shows it (the import sets nothing from them).
      char num[256];
      if (NumberTextPadded(f, c->recbuf, num, w, true) != w) return XR_PCWRITE;
      std::memcpy(line + pos, num, size_t(w));
    } else if (f.attr == FA_BK) {
      std::memset(line + pos, ' ', size_t(w));
    }
    pos += w;
  }
  if (xfm::PcWrite(c->pcfile, line, int16_t(S().ctl.reclen)) != int16_t(S().ctl.reclen)) return XR_PCWRITE;
  ++S().written;
  ++prm->convcount;
  return 1;
}

int16_t dbftoib_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!prm || !c || S().direction != 1) return 999;
  if (!c->waiting) {
    char* line = c->pcbuf;
    for (;;) {
      if (prm->reccount >= prm->endrec) return 0;
      std::memset(line, 0, kDbfLineBuf);
      if (c->pcfile->Read(line, S().ctl.reclen) != S().ctl.reclen) return 0;
      ++prm->reccount;
      if (prm->reccount >= prm->startrec) break;
    }
    const fldtbl_s* t = get_tblptr();
    std::memset(c->recbuf, filchr_get(), c->hdl.reclen);
    ibrec_init(c->recbuf, int16_t(c->kanji));
    int pos = 1;
    for (int i = 0; i < t->count && i < S().ctl.count; ++i) {
      const dbfdesc_s& d = S().ctl.desc[i];
      // Descriptors that claim more than the record holds set nothing.
      if (pos + d.len > S().ctl.reclen) break;
      int16_t r = 0;
      switch (d.type) {
        case 'C': case 'D': case 'L': case 'M': {
          int skip = KanjiLead(t->ent[i], line + pos, d.len, c->kanji);
          r = ibrec_strset(c->recbuf, int16_t(i), line + pos + skip, int16_t(d.len - skip),
                           int16_t(c->kanji), int16_t(prm->lanfile));
          break;
        }
        case 'N':
          r = SetNumberText(c->recbuf, int16_t(i), line + pos, int16_t(d.len), false);
          break;
        default: break;
      }
      if (r != 0) return 1407;
      pos += d.len;
    }
  }
  int16_t w = WriteOfficeRecord(prm);
  if (w == 1) ++S().written;
  return w;
}

int16_t ibdbf_term(int16_t result, int32_t written) {
  if (S().direction < 0) return result;
  ibxfmctx_s* c = ibxfm_getxfm();
  if (S().direction == 0 && c && c->pcfile &&
      dbf_cntchg(c->pcfile, uint32_t(written < 0 ? 0 : written)) != 0)
    result = XR_PCWRITE;
  S().direction = -1;
  return ibxfm_term(result, written);
}

}  // extern "C"
