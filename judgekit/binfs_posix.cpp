/*
 * Two paths name one file when device and inode match; a failed stat answers false.
 */
#include <sys/stat.h>

#include "judgekit/binarc.h"

namespace judgekit::arc {

bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (!a || !b || ::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace judgekit::arc
