// After a merge the calling thread's queue is drained, as the consumers' windows expect.
#include <windows.h>

#include "figwright/internal.h"

namespace fw {
void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
}  // namespace fw
