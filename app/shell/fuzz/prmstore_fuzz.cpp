// Zelk32.PRM as read at start-up and before every automation request.
#include <cstddef>
#include <cstdint>

#include "app/shell/store/prmstore.h"

namespace {
class FuzzHost : public PrmStoreHost {
 public:
  std::string WindowsDir() override { return "/nonexistent/"; }
  std::vector<uint16_t> DeviceList() override { return {0x91, 0x00, 0x01}; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHost host;
  CPrmStore store(&host);
  store.NoSaveAtExit();
  store.LoadBytes(data, size);
  store.SetMultiFlag();
  return 0;
}
