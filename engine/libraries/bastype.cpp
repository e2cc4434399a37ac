// The type view of a BASIC member: its lines read into one block for the viewer, which the
// caller takes and releases with the term call.
#include <cstdlib>
#include <cstring>

#include "engine/libraries/sysbas.h"
#include "engine/libraries/typeview.h"

namespace {

// The block is the caller's from the init call to its term call, whatever run filled it:
// the viewer shows it after the run ended, so it stays with the process, not the run.
libxfm::TypeView& V() {
  static libxfm::TypeView v;
  return v;
}

}  // namespace

extern "C" {

int32_t BasTypeInit(const basxfmprm_s* prm, int32_t size) {
  BasTypeTerm();  // a block the caller left is not leaked
  int16_t r = open_bas(prm, 0);
  if (r != 0) return r;
  char name[9] = {};
  std::memcpy(name, prm->member, 8);
  sysbas::UpperName(name, 8);
  int16_t type = sch_meb(name);
  if (type < 0) {
    close_bas();
    return -6;
  }
  if (type & 0x80) {
    close_bas();
    return -7;
  }
  char* line = static_cast<char*>(std::malloc(1024));
  if (!line) {
    close_bas();
    return -1;
  }
  if (!V().Take(size)) {
    std::free(line);
    close_bas();
    return -8;
  }
  int32_t result = 0;
  if (basred_init() != 0) {
    result = -4;
  } else {
    for (;;) {
      int16_t n = bas_fgets(line, 1023);
      if (n < 0) result = -4;  // a read error is not the member's end
      if (n < 1) break;
      if (line[n - 1] == '\n') line[--n] = 0;
      if (!V().Add(line, n)) break;
    }
  }
  std::free(line);
  close_bas();
  if (result != 0) BasTypeTerm();
  return result;
}

void BasTypeTerm(void) { V().Release(); }

char* BasTypeGetData(void) { return V().Data(); }
int32_t BasTypeGetSize(void) { return V().Used(); }
int16_t BasTypeGetRec(void) { return V().Lines(); }

}  // extern "C"
