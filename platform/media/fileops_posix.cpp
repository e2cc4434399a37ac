// Replacing and removing files natively.
#include <cstdio>

#include <unistd.h>

#include "platform/media/image.h"

namespace media {

bool RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteImageFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace media
