#include <windows.h>

#include "outside/faultbox/faultbox.h"

namespace faultbox {

// Retry/cancel after a write-protected failure, OK/cancel before a repair, OK otherwise;
// cancel answers 1 (stop).
int16_t ShowDialog(int16_t group, int16_t number, const char* text) {
  UINT style = MB_ICONEXCLAMATION | MB_SETFOREGROUND;
  if (group == 20 && number == 2)
    style |= MB_RETRYCANCEL;
  else if (group == 20)
    style |= MB_OKCANCEL;
  else
    style |= MB_OK;
  char title[32];
  wsprintfA(title, "エラー (%d-%d)", group, number);
  int r = MessageBoxA(nullptr, text, title, style);
  return r == IDCANCEL ? 1 : 0;
}

}  // namespace faultbox
