// The FAT12 layer over any volume bytes: reading root-folder files, and writing one on a
// copy, stay inside the volume and end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/devices/fat12.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> vol(data, data + size);
  devices::VolumeIo io = [&vol](bool write, uint64_t off, uint8_t* buf, uint32_t n) -> uint32_t {
    if (off > vol.size() || n > vol.size() - off) return 27;
    if (write) std::memcpy(&vol[off], buf, n);
    else std::memcpy(buf, &vol[off], n);
    return 0;
  };
  std::vector<uint8_t> out;
  devices::Fat12ReadRootFile(io, "FDCREG.SYS", &out);
  devices::Fat12ReadRootFile(io, "IPL.SYS", &out);
  if (devices::Fat12WriteRootFile(io, "NEW.TXT", std::vector<uint8_t>(700, 'x'), {}) == 0) {
    devices::Fat12ReadRootFile(io, "NEW.TXT", &out);
    if (out.size() != 700) __builtin_trap();
  }
  return 0;
}
