// The type view of a BASIC member: its lines read into one block for the viewer, which the
// caller takes and releases with the term call.
#include <cstdlib>
#include <cstring>

#include "engine/libraries/sysbas.h"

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
bool AddLine(const char* line, int32_t len) {
  View& v = V();
  int32_t n = len + 1, left = v.size - v.used;
  if (n > left) n = left;
  std::memcpy(v.block + v.used, line, size_t(n));
  v.used += n;
  ++v.lines;
  return v.used < v.size;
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
  View& v = V();
  v.block = size > 0 ? static_cast<char*>(std::calloc(size_t(size), 1)) : nullptr;
  if (!v.block) {
    std::free(line);
    close_bas();
    return -8;
  }
  v.size = size;
  int32_t result = 0;
  if (basred_init() != 0) {
    result = -4;
  } else {
    for (;;) {
      int16_t n = bas_fgets(line, 1023);
      if (n < 0) result = -4;  // a read error is not the member's end
      if (n < 1) break;
      if (line[n - 1] == '\n') line[--n] = 0;
      if (!AddLine(line, n)) break;
    }
  }
  std::free(line);
  close_bas();
  if (result != 0) BasTypeTerm();
  return result;
}

void BasTypeTerm(void) {
  View& v = V();
  std::free(v.block);
  v = View();
}

char* BasTypeGetData(void) { return V().block; }
int32_t BasTypeGetSize(void) { return V().used; }
int16_t BasTypeGetRec(void) { return V().lines; }

}  // extern "C"
