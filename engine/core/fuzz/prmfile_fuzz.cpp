// Zelk32.PRM as read, then used as the engine uses a set of blocks: the check, the list
// of the run and each entry's block. A short input is the head of a file padded with zeros.
#include <cstring>
#include <vector>

#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "engine/core/prmfile.h"
#include "engine/core/xfm.h"

namespace {
// No drives, folders or boxes: only the bytes matter.
class QuietSystem : public xfm::System {
 public:
  bool IsRemovableRoot(const std::string&) override { return false; }
  bool FolderExists(const std::string&) override { return true; }
  int MessageBox(const std::string&, const std::string&, unsigned) override { return xfm::kIdNo; }
  std::vector<std::string> MatchFiles(const std::string&) override { return {"A.CSV", "B.CSV"}; }
  const uint16_t* DevList() override { return list; }
  const uint16_t* DevList2() override { return list; }
  uint16_t list[4] = {0x90, 0x0080, 0, 0};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietSystem sys;
  static settings::MemoryStore store;
  xfm::SetSystem(&sys);
  settings::SetStore(&store);
  std::vector<uint8_t> file(kPrmFileSize, 0);
  std::memcpy(file.data(), data, size < file.size() ? size : file.size());
  static PrmSet set;
  if (!PrmFromBytes(file.data(), file.size(), &set)) return 0;
  uint32_t ctl = 0;
  CheckParam(&set.prm, &set.opt, &set.fil, &set.lfsel, &set.lwsel, &ctl);
  {
    CConvList list(&set.prm, &set.opt, &set.fil, &set.lfsel, &set.lwsel);
    for (int32_t i = 0; i < list.Count(); ++i) list.SetPrm(i);
  }
  delete[] GetProgramName(set.prm.PG);
  GetPG(set.prm.PG);
  return 0;
}
