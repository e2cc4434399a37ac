// Natively there are no drive letters: only the current drive (letter 0) has a directory.
#include <unistd.h>

#include "platterlib/pcrec/pcrec.h"

extern "C" int16_t GetDriveCurDir(int16_t letter, char* buffer) {
  if (letter >= 'a' && letter <= 'z') letter = int16_t(letter - 'a' + 'A');
  if (letter != 0 && (letter < 'A' || letter > 'Z')) return -1;
  if (letter != 0) return -2;
  return getcwd(buffer, 260) ? 0 : -2;
}
