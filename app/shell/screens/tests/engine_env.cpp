// The engine as the tests of this folder use it: settings in memory, no boxes, the
// linked-in floppy driver, so nothing waits for a user or reads the machine's registry.
#include <gtest/gtest.h>

#include "common/settings.h"
#include "engine/core/engine_state.h"
#include "testsupport/driverhosts.h"
#include "testsupport/testsupport.h"

namespace {

class QuietSystem : public xfm::System {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned) override { return xfm::kIdOk; }
};

class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    store_.windowsFolder = dir_.path();
    store_.tempFolder = dir_.path();
    settings::SetStore(&store_);
    xfm::SetSystem(&sys_);
    rawfddio::SetHost(&host_);
    xfm::ResetEngineState();
  }
  void TearDown() override {
    rawfddio::SetHost(nullptr);
    xfm::SetSystem(nullptr);
    settings::SetStore(nullptr);
  }

 private:
  testsupport::TempDir dir_;
  settings::MemoryStore store_;
  QuietSystem sys_;
  rawfddio::LinkedHost host_;
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
