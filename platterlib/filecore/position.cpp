/*
 * Resolves a relative seek to an absolute record position: with count 10, origin 2 and offset -1
 * give 9.
 */
#include "platterlib/filecore/position.h"

namespace filecore {

bool SeekPosition(int32_t current, int32_t count, int32_t offset, int16_t origin, int32_t* out) {
  const int64_t base = origin == 1 ? current : origin == 2 ? count : 0;
  const int64_t p = base + offset;
  if (p < 0 || p > INT32_MAX) return false;
  *out = static_cast<int32_t>(p);
  return true;
}

}  // namespace filecore
