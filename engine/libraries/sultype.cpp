// The type view of a SUL/JML member: its lines read into one block for the viewer, which the
// caller takes and releases with the term call.
#include <cstdlib>
#include <cstring>

#include "engine/libraries/libxfm.h"

namespace {

// The view block (a zero-filled heap block stands for the movable global memory block).
struct View {
  char* block = nullptr;
  int32_t size = 0, used = 0;
  int16_t lines = 0;
};

View& V() {
  static View v;
  return v;
}

// Copies a line and its NUL, never more than the space left; false when the block is full.
bool AddLine(void*, const char* line, int32_t len) {
  View& v = V();
  int32_t n = len + 1, left = v.size - v.used;
  if (n > left) n = left;
  std::memcpy(v.block + v.used, line, size_t(n));
  v.used += n;
  ++v.lines;
  return v.used < v.size;
}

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
  View& v = V();
  v.block = size > 0 ? static_cast<char*>(std::calloc(size_t(size), 1)) : nullptr;
  if (!v.block) {
    LBasXfmTerm(0, 0);
    return -8;
  }
  v.size = size;
  r = libxfm::ReadMemberForView(AddLine, nullptr);
  if (r != 0) SulTypeTerm();
  LBasXfmTerm(0, 0);
  return r;
}

void SulTypeTerm(void) {
  View& v = V();
  std::free(v.block);
  v = View();
}

char* SulTypeGetData(void) { return V().block; }
int32_t SulTypeGetSize(void) { return V().used; }
int16_t SulTypeGetRec(void) { return V().lines; }

}  // extern "C"
