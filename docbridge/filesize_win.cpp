/*
 * The system's own calls give the size of a pattern's first match, as its low 32 bits, and the
 * temporary folder, empty on failure.
 */
#include <windows.h>

#include "docbridge/internal.h"

namespace docbridge {

uint32_t FirstMatchSize(const char* pattern) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  return fd.nFileSizeLow;
}

}  // namespace docbridge

namespace docbridge {

std::string TempFolder() {
  char buf[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buf, buf);
  return n == 0 || n > MAX_PATH ? std::string() : std::string(buf, n);
}

}  // namespace docbridge
