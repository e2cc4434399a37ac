// The type view of a SUL/JML member: its lines read into one block for the viewer, which the
// caller takes and releases with the term call.
#include <cstdlib>
#include <cstring>

#include "engine/libraries/libxfm.h"
#include "engine/libraries/typeview.h"

namespace {

// The block is the caller's from the init call to its term call, whatever run filled it:
// the viewer shows it after the run ended, so it stays with the process, not the run.
libxfm::TypeView& V() {
  static libxfm::TypeView v;
  return v;
}

bool AddLine(void*, const char* line, int32_t len) { return V().Add(line, len); }

void Copy8(char* dst, const char* src) {
  for (int i = 0; i < 8 && src && src[i]; ++i) dst[i] = src[i];
}

}  // namespace

extern "C" {

int32_t SulTypeInit(uint16_t devcode, const char* libname, const char* member, int32_t size) {
  SulTypeTerm();  // a block the caller left is not leaked
  libxfmprm_s* prm = static_cast<libxfmprm_s*>(std::calloc(1, sizeof(libxfmprm_s)));
  if (!prm) return -8;
  prm->devcode = devcode;
  Copy8(prm->libname, libname);
  Copy8(prm->member, member);
  prm->kanji = '1';
  prm->size1 = prm->size2 = 8192;
  int32_t r = LBasXfmInit(3, prm);
  std::free(prm);
  if (r != 0) return r;
  if (!V().Take(size)) {
    LBasXfmTerm(0, 0);
    return -8;
  }
  r = libxfm::ReadMemberForView(AddLine, nullptr);
  if (r != 0) SulTypeTerm();
  LBasXfmTerm(0, 0);
  return r;
}

void SulTypeTerm(void) { V().Release(); }

char* SulTypeGetData(void) { return V().Data(); }
int32_t SulTypeGetSize(void) { return V().Used(); }
int16_t SulTypeGetRec(void) { return V().Lines(); }

}  // extern "C"
