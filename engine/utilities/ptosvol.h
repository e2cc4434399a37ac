// The PTOS volume of the options, opened on its own for the utilities that work on its
// label table or sectors beside a record handle.
#pragma once
#include <new>

#include "platterlib/ptos/ptos.h"
#include "platterlib/record/record.h"

namespace utl {
// Null when PTOS volumes are off or the volume cannot be opened.
inline ptvol_s* OpenPtos() {
  uint16_t devno = 0;
  if (ptos_hdd_get(&devno) == 0) return nullptr;
  ptvol_s* v = new (std::nothrow) ptvol_s();
  if (!v) return nullptr;
  if (pt_vopen(devno, v) != 0) {
    delete v;
    return nullptr;
  }
  return v;
}
inline int16_t ClosePtos(ptvol_s* v) {
  if (!v) return 0;
  int16_t r = pt_vclose(v);
  delete v;
  return r;
}
}  // namespace utl
