// Natively no program can be started: attaching goes on without the setup program's check.
#include "floppyio/w2k/w2k_state.h"

namespace w2k {
namespace {

class NoProcesses : public Processes {
 public:
  uint32_t Start(const std::string&, const std::string&) override { return 0; }
  bool Ended(uint32_t, uint32_t* code) override {
    *code = 0;
    return true;
  }
  void Close(uint32_t) override {}
};

}  // namespace

Processes& SystemProcs() {
  static NoProcesses p;
  return p;
}

}  // namespace w2k
