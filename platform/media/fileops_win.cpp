// Replacing and removing files on Windows: MoveFileEx replaces the old file in one step.
#include <windows.h>

#include "platform/media/image.h"

namespace media {

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool DeleteImageFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

// No view: reads go through the file and its read-ahead window.
const uint8_t* MapImageFile(const std::string&, uint64_t) { return nullptr; }
bool CopyFromView(uint8_t*, const uint8_t*, uint64_t, size_t) { return false; }
void UnmapImageFile(const uint8_t*, uint64_t) {}
void ReleaseImageView(const uint8_t*, uint64_t, uint64_t) {}

}  // namespace media
