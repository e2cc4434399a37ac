// The current directory of a drive through the C runtime's per-drive directories.
#include <direct.h>

#include "platterlib/pcrec/pcrec.h"

extern "C" int16_t GetDriveCurDir(int16_t letter, char* buffer) {
  int drive = 0;  // the current drive
  if (letter != 0) {
    if (letter >= 'a' && letter <= 'z') letter = int16_t(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return -1;
    drive = letter - 'A' + 1;
  }
  if (drive < 0 || drive > 26) return -1;
  return _getdcwd(drive, buffer, 260) ? 0 : -2;
}
