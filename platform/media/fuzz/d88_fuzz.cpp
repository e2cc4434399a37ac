// Any bytes given to the D88 reader: an error or disks, never a read outside the input.
// What reads is written again and must read back the same.
#include <cstdlib>
#include <vector>

#include "platform/media/formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<media::Disk> disks;
  if (media::ReadD88(data, size, &disks) != media::ImageError::kOk) return 0;
  std::vector<uint8_t> out;
  if (media::WriteD88(disks, &out) != media::ImageError::kOk) return 0;
  std::vector<media::Disk> again;
  if (media::ReadD88(out.data(), out.size(), &again) != media::ImageError::kOk) std::abort();
  std::vector<uint8_t> out2;
  if (media::WriteD88(again, &out2) != media::ImageError::kOk || out2 != out) std::abort();
  return 0;
}
