// Each test gets a fresh system: a file host over a temporary folder (the Windows folder,
// the program folder, the temporary folder) and a simulated drive table.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/devices/simulated.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/host_file.h"
#include "sysroster/tests/host_folders.h"
#include "sysroster/mnu.h"
#include "sysroster/names.h"
#include "sysroster/zqini.h"
#include "testsupport/testsupport.h"

namespace sysroster_test {

class SysrosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sysroster_test::LayOutHost(host_, tmp_.path(), "SYSROSTER.DLL");
    sysroster::SetHost(&host_);
    UseSystem(devices::SystemConfig{});
    sysroster::ResetSharedForTests();
    sysroster::ProcessAttach();
    sysroster::ResetAtaspiForTests();
    sysroster::ResetKisyuForTests();
    sysroster::ResetTmpDirForTests();
    sysroster::ResetQzvForTests();
  }
  void TearDown() override {
    sysroster::ResetAtaspiForTests();
    devices::SetQueries(nullptr);
    devices::SetTransport(nullptr);
    sysroster::SetHost(nullptr);
  }

  void UseSystem(const devices::SystemConfig& cfg) {
    sim_ = std::make_unique<devices::SimulatedSystem>(cfg);
    devices::SetQueries(sim_.get());
    devices::SetTransport(sim_.get());
  }
  // devices.ini text; relative images are in the test folder.
  void UseIni(const std::string& text) {
    devices::SystemConfig cfg;
    std::string why;
    ASSERT_TRUE(devices::ParseDevicesIni(text, tmp_.path(), &cfg, &why)) << why;
    UseSystem(cfg);
  }
  // A block image of n blocks, each block filled with its number's low byte.
  std::string BlockImage(const std::string& name, uint32_t blocks) {
    std::vector<uint8_t> b(blocks * 512);
    for (uint32_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i / 512);
    std::string p = tmp_.file(name);
    testsupport::WriteFileBytes(p, b);
    return p;
  }
  std::string Ini() const { return host_.windowsDir + "/ZQLIB.INI"; }
  std::string Prog(const std::string& name) const { return tmp_.path() + "/PROG/" + name; }
  std::string IniValue(const char* section, const char* key) {
    return sysroster::GetHost().ProfileString(Ini(), section, key, "<none>", 300);
  }

  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  std::unique_ptr<devices::SimulatedSystem> sim_;
};

}  // namespace sysroster_test
