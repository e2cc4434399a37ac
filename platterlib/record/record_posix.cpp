// Natively there is no registry: single-sector reading stays off.
#include "platterlib/record/record.h"

namespace record {
void ReadSingleSectorValues(uint32_t* v0, uint32_t* v1) {
  *v0 = 0;
  *v1 = 0;
}
}  // namespace record
