// A simulated PC without a test framework (fuzz targets and the bench): a host over a folder,
// the NT 5 back end, and drive A: holding one diskette image.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include "floppyio/front/fdio.h"
#include "floppyio/front/front.h"
#include "floppyio/w2k/w2k.h"
#include "platform/devices/simulated.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"

namespace jksim {

class FolderSystem : public front::System {
 public:
  explicit FolderSystem(std::string dir) : dir_(std::move(dir)) {}
  std::string WindowsDir() override { return dir_; }
  std::string ProgramDirShort() override { return dir_; }
  bool FindFile(const std::string&, FileFacts*) override { return false; }
  std::string ExpandEnvironment(const std::string& t) override { return t; }

 private:
  std::string dir_;
};

class World {
 public:
  explicit World(const std::string& dir) : dir_(dir), sys_(dir) {
    host_.windowsDir = host_.systemDir = host_.tempDir = host_.desktopDir = dir;
    host_.programFile = dir + "/QZRAPP.EXE";
    host_.libraryFile = dir + "/FLOPIO32.DLL";
    sysroster::SetHost(&host_);
    front::SetSystem(&sys_);
  }
  ~World() {
    Reset();
    front::SetSystem(nullptr);
    sysroster::SetHost(nullptr);
  }
  // devices.ini text with paths relative to the folder; false when it does not parse.
  bool Use(const std::string& ini, int16_t pcType) {
    devices::SystemConfig cfg;
    std::string why;
    if (!devices::ParseDevicesIni(ini, dir_, &cfg, &why)) return false;
    Reset();
    sim_ = std::make_unique<devices::SimulatedSystem>(cfg);
    devices::SetSimulated(sim_.get());
    sysroster::ResetSharedForTests();
    sysroster::ProcessAttach();
    drvInf();
    front::BindBackEnd(w2k::Table());
    iniWritePcTypeAndFddType(pcType);
    return true;
  }

 private:
  void Reset() {
    front::ResetForTests();
    w2k::ResetForTests();
    sysroster::ResetAtaspiForTests();
    devices::SetSimulated(nullptr);
    sim_.reset();
  }
  std::string dir_;
  sysroster::FileHost host_;
  FolderSystem sys_;
  std::unique_ptr<devices::SimulatedSystem> sim_;
};

}  // namespace jksim
