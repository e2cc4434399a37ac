// Each test gets a fresh PC: a file host over a temporary folder (Windows folder, program
// folder), a simulated system from devices.ini text, sysroster's detection over it, and the
// front end bound to the NT 5 back end.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "floppyio/front/fdio.h"
#include "floppyio/front/front.h"
#include "floppyio/w2k/w2k.h"
#include "platform/devices/simulated.h"
#include "platform/media/drive.h"
#include "platform/media/formats.h"
#include "platform/media/image.h"
#include "sysroster/atapi.h"
#include "sysroster/drives.h"
#include "sysroster/host_file.h"
#include "sysroster/tests/host_folders.h"
#include "sysroster/zqini.h"
#include "testsupport/testsupport.h"

namespace fdtest {

inline std::vector<uint32_t>& Pauses() {
  static std::vector<uint32_t> p;
  return p;
}
inline void RecordPause(uint32_t ms) { Pauses().push_back(ms); }

// The front end's system over the test's host: folders from it, files from the disk.
class HostSystem : public front::System {
 public:
  explicit HostSystem(sysroster::FileHost* h) : h_(h) {}
  std::string WindowsDir() override { return h_->windowsDir; }
  std::string ProgramDirShort() override {
    size_t slash = h_->programFile.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : h_->programFile.substr(0, slash);
  }
  bool FindFile(const std::string& p, FileFacts* f) override {
    std::string path = p;
#ifndef _WIN32
    for (char& c : path)
      if (c == '\\') c = '/';
#endif
    if (h_->Look(path) != sysroster::Host::kFile) return false;
    *f = facts;
    f->size = static_cast<uint32_t>(testsupport::ReadFileBytes(path).size());
    return true;
  }
  std::vector<Entry> ListFolder(const std::string& folder) override {
    return front::DefaultSystem().ListFolder(folder);
  }
  bool ReadWholeFile(const std::string& path, std::string* text) override {
    return front::DefaultSystem().ReadWholeFile(path, text);
  }
  std::string ExpandEnvironment(const std::string& text) override {
    std::string out = text;
    for (const auto& [k, v] : env) {
      size_t at;
      while ((at = out.find(k)) != std::string::npos) out.replace(at, k.size(), v);
    }
    return out;
  }
  FileFacts facts{2001, 2, 3, 0};
  std::vector<std::pair<std::string, std::string>> env;

 private:
  sysroster::FileHost* h_;
};

class FdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sysroster_test::LayOutHost(host_, tmp_.path(), "FLOPIO32.DLL");
    sysroster::SetHost(&host_);
    front::SetSystem(&sys_);
    Pauses().clear();
    sysclock::SetPauseHook(RecordPause);
    front::BindBackEnd(w2k::Table());
  }
  void TearDown() override {
    front::ResetForTests();
    w2k::ResetForTests();
    sysroster::ResetAtaspiForTests();
    w2k::SetProcesses(nullptr);
    devices::SetSimulated(nullptr);
    front::SetSystem(nullptr);
    sysroster::SetHost(nullptr);
    sysclock::SetPauseHook(nullptr);
  }

  // devices.ini text (relative images in the test folder); detection runs over it.
  void UseIni(const std::string& text) {
    devices::SystemConfig cfg;
    std::string why;
    ASSERT_TRUE(devices::ParseDevicesIni(text, tmp_.path(), &cfg, &why)) << why;
    UseSystem(std::make_unique<devices::SimulatedSystem>(cfg));
  }
  // A simulated system of the test's own making (one answering more, say).
  void UseSystem(std::unique_ptr<devices::SimulatedSystem> sim) {
    front::ResetForTests();
    w2k::ResetForTests();
    sysroster::ResetAtaspiForTests();
    devices::SetSimulated(nullptr);
    sim_ = std::move(sim);
    devices::SetSimulated(sim_.get());
    sysroster::ResetSharedForTests();
    sysroster::ProcessAttach();
    drvInf();
  }
  void SetPcType(int16_t t) { iniWritePcTypeAndFddType(t); }

  // A diskette image file of a geometry, every sector filled with fill.
  std::string Diskette(const std::string& name, const media::RawGeometry& g, uint8_t fill = 0xE5,
                       media::ImageFormat fmt = media::ImageFormat::kImd) {
    media::FloppyImage img = media::NewFloppyImage(fmt, g, fill);
    std::string p = tmp_.file(name);
    EXPECT_EQ(media::SaveFloppyImage(img, p), media::ImageError::kOk);
    return p;
  }
  media::FloppyDrive* Floppy(int drive) { return sim_->Device(drive)->Floppy(); }

  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  HostSystem sys_{&host_};
  std::unique_ptr<devices::SimulatedSystem> sim_;
};

// Geometries beyond platform/media's list.
inline const media::RawGeometry& Geometry(const std::string& name) {
  static const media::RawGeometry k2dd256{"2dd256", media::MediaKind::k2DD, 80, 2, 16, 1,
                                          media::Encoding::MFM, media::DataRate::k250, 300, false};
  static const media::RawGeometry kIbm2hd{"ibm2hd", media::MediaKind::k2HD, 77, 2, 26, 1,
                                          media::Encoding::MFM, media::DataRate::k500, 360, true};
  if (name == "2dd256") return k2dd256;
  if (name == "ibm2hd") return kIbm2hd;
  return *media::RawGeometryByName(name);
}

}  // namespace fdtest
