// Natively there is no window message queue to drain after a merge.
#include "figwright/internal.h"

namespace fw {
void pumpMessages() {}
}  // namespace fw
