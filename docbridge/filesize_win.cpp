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
