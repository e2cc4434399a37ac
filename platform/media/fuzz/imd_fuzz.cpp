// Any bytes given to the IMD reader: an error or a disk, never a read outside the input.
// What reads and can be written must read back to the same bytes.
#include <cstdlib>
#include <vector>

#include "platform/media/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  media::Disk disk;
  if (media::ReadImd(data, size, &disk) != media::ImageError::kOk) return 0;
  std::vector<uint8_t> out;
  if (media::WriteImd(disk, &out) != media::ImageError::kOk) return 0;
  media::Disk again;
  if (media::ReadImd(out.data(), out.size(), &again) != media::ImageError::kOk) std::abort();
  std::vector<uint8_t> out2;
  if (media::WriteImd(again, &out2) != media::ImageError::kOk || out2 != out) std::abort();
  return 0;
}
