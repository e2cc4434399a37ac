// A run's decisions over outside bytes: a Zelk32.PRM image (as the store loads it) gives the
// job code and the fields of the path line; the bytes after it (when the image is whole) are
// a device list, a saved drive position and a strip width, and a counter value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/shell/controls/counterfmt.h"
#include "app/shell/controls/drivelayout.h"
#include "app/shell/run/runplan.h"
#include "app/shell/store/prmstore.h"

namespace {
class FuzzHost : public PrmStoreHost {
 public:
  std::string WindowsDir() override { return "/nonexistent/"; }
};
constexpr size_t kPrmSize = 20707;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHost host;
  CPrmStore store(&host);
  store.NoSaveAtExit();
  store.LoadBytes(data, size < kPrmSize ? size : kPrmSize);
  const qbnprm_s& p = *store.Main(0);
  const optprm_s& o = *store.Opt(0);
  std::string line = ProgressPathLine(p, o);
  if (line.size() > 600) __builtin_trap();  // two fields of 256 bytes and a device at most
  ProgressDialogFor(p.PG);
  SeveralEntryQuestion(static_cast<int32_t>(p.result), static_cast<int32_t>(p.SR));
  const uint8_t* rest = size > kPrmSize ? data + kPrmSize : nullptr;
  size_t n = rest ? size - kPrmSize : 0;
  if (n < 12) return 0;
  int32_t saved, width, value;
  std::memcpy(&saved, rest, 4);
  std::memcpy(&width, rest + 4, 4);
  std::memcpy(&value, rest + 8, 4);
  std::vector<uint16_t> codes;
  for (size_t i = 12; i + 1 < n && codes.size() < 64; i += 2) codes.push_back(uint16_t(rest[i] | rest[i + 1] << 8));
  codes.push_back(0);
  DriveButtons b = BuildDriveButtons((saved & 1) != 0, codes.data());
  if (b.Count() > 9) __builtin_trap();  // four diskettes, four volumes, SELECT
  DriveStripLayout l = LayoutDriveStrip(b.Count(), width, saved);
  if (b.Count() > 0 && (l.selected < 0 || l.selected >= b.Count())) __builtin_trap();
  if (l.slots > 6 || l.firstVisible < 0 || (l.slots && l.firstVisible + l.slots > b.Count())) __builtin_trap();
  int cells[16];
  int k = CounterCells(value, cells, 16);
  for (int i = 0; i < k; ++i)
    if (cells[i] < 0 || cells[i] > kCounterBlankCell) __builtin_trap();
  return 0;
}
