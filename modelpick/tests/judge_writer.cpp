// Makes the judgement floppy on a simulated NT 5 PC whose A: holds the image given, or reads
// the judged type back from it, for the outside readers (judge_peer.py):
//   judge_writer make IMAGE SUITE_FOLDER FORMAT   (prints the result code)
//   judge_writer read IMAGE                        (prints the judged type)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/clock.h"
#include "modelpick/core/judge_floppy.h"
#include "platform/devices/simulated.h"

namespace {

struct NextUi : modelpick::JudgeUi {
  bool format;
  int shown = 0;
  explicit NextUi(bool f) : format(f) {}
  int16_t ShowPage(bool* box) override {
    *box = format;
    return shown++ ? 3 : 0;
  }
  void Warn(const std::string& text) override { std::fprintf(stderr, "warning: %s\n", text.c_str()); }
  void ShowWait(const std::string&) override {}
  void EndWait() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string verb = argv[1];
  sysclock::SetPauseHook([](uint32_t) {});
  devices::SystemConfig cfg;
  cfg.os = {2, 5, 1, ""};
  cfg.drives[0].kind = devices::DeviceKind::kFloppy35;
  cfg.drives[0].image = argv[2];
  cfg.drives[0].diskette = true;
  devices::SimulatedSystem sim(cfg);
  devices::SetSimulated(&sim);
  int rc = 0;
  if (verb == "make" && argc == 5) {
    modelpick::JudgeFloppy maker(&sim, &modelpick::SystemFloppyRoot(), argv[3]);
    NextUi ui(std::atoi(argv[4]) != 0);
    bool made = false;
    int16_t r = maker.Make(&ui, &made);
    std::printf("%d\n", r);
    rc = r == 0 ? 0 : 1;
  } else if (verb == "read") {
    std::printf("%d\n", modelpick::ReadJudgeResult(5, &modelpick::SystemFloppyRoot(), [] {
                  return int16_t(0);
                }));
  } else {
    rc = 2;
  }
  devices::SetSimulated(nullptr);
  return sim.Device(0)->Flush() == 0 ? rc : 1;
}
