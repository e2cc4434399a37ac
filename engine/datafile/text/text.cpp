// Standard text: each office-computer record one line of Shift-JIS text, without a field
// table (the whole record is one character field).
#include <cstring>
#include <vector>

#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/recjob.h"
#include "engine/datafile/session.h"
#include "platterlib/codes/ebcdic.h"
#include "platterlib/codes/kanjifld.h"
#include "platterlib/codes/textutil.h"
#include "engine/core/jobrun.h"

using namespace datafile;

namespace {

constexpr int kLineSize = 8192;
struct TextLine {
  std::vector<char> line;
  OfficeRecordRun run;  // the export's office records
};
TextLine& T() { return xfm::JobRun::Current().Part<TextLine>(); }
std::vector<char>& Line() { return T().line; }

int32_t Load(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
void Store(void* p, int32_t v) { std::memcpy(p, &v, sizeof(v)); }

}  // namespace

extern "C" {

int16_t ibtxt_init(int16_t mode, ibxfmprm_s* prm) {
  prm->recbufsize = mode == 1 ? 16384 : 8192;
  prm->pcbufsize = kLineSize;
  prm->fldflag = 0;
  int16_t r = ibxfm_init(mode, prm);
  if (r != 0) return r;
  if (prm->endrec == 999999) prm->endrec = 2147483647;
  // Room for the widest line a record gives, and for the CR the line reader counts.
  int size = OfficeRecLen() + 2;
  if (size < kLineSize + 2) size = kLineSize + 2;
  Line().assign(size_t(size) + 1, 0);
  T().run = OfficeRecordRun();
  return 0;
}

int16_t ibtotxt_xfm(ibxfmprm_s* prm, txtprm_s* txt) {
  ibxfmctx_s* c = ibxfm_getxfm();
  int32_t got = 0;
  if (int16_t r = ReadOfficeRecord(prm, c->recbuf, 0, &T().run, &got); r != 1) return r;
  char* line = Line().data();
  const int16_t cap = int16_t(Line().size() - 3);
  std::memset(line, 0, Line().size());
  ibtosj(line, c->recbuf, int16_t(OfficeRecLen()), cap, int16_t(c->kanji));
  if (txt && txt->es == 1) spccat(line, cap);
  int n = int(strnlen(line, size_t(cap)));
  if (txt && txt->cl == 1) {
    line[n++] = '\r';
    line[n++] = '\n';
  }
  if (dos_wrt(c->pcfile, line, int16_t(n)) != 0) return XR_PCWRITE;
  Store(&prm->convcount, Load(&prm->convcount) + 1);
  return 1;
}

int16_t txttoib_xfm(ibxfmprm_s* prm) {
  ibxfmctx_s* c = ibxfm_getxfm();
  if (!c->waiting) {
    char* line = Line().data();
    int32_t counter = Load(&prm->reccount);
    const int16_t size = int16_t(Line().size() - 2);
    int16_t r = dos_red(0, c->pcfile, line, size, prm->startrec, prm->endrec, &counter);
    Store(&prm->reccount, counter);
    // A line too long for the buffer is longer than any record as well.
    if (r == 3) return XR_FLDTOOBIG;
    // A text file that cannot be read to its end has not ended: the PC read error, as the
    // CSV and SDF imports give it, after the records of the lines before.
    if (r == 2) return XR_PCREAD;
    if (r != 1) return 0;
    std::memset(c->recbuf, filchr_get(), prm->recbufsize);
    int16_t n = int16_t(strnlen(line, size_t(size)));
    int16_t got = sjtoib(c->recbuf, line, n, int16_t(prm->recbufsize), int16_t(c->kanji));
    if (got > OfficeRecLen()) return XR_FLDTOOBIG;
  }
  return WriteOfficeRecord(prm);
}

int16_t ibtxt_term(int16_t result, int32_t written) {
  int16_t r = ibxfm_term(result, written);
  Line().clear();
  Line().shrink_to_fit();
  return r;
}

}  // extern "C"
