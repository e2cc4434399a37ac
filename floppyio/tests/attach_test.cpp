// Attaching and detaching drives: the machine type, the setup program's check, a refusing
// driver, the floppy-device test, the USB unit table; and the 3-mode drive's speed.
#include <cstring>

#include "floppyio/tests/fd_env.h"
#include "sysroster/mnu.h"

namespace fdtest {
namespace {

// The setup program as the test wants it: started or not, running for a while, an exit code.
class FakeProcesses : public w2k::Processes {
 public:
  bool starts = true;
  int polls = 3;  // answers "still running" this often
  uint32_t exitCode = 0;
  std::string app, line;
  uint32_t Start(const std::string& a, const std::string& l) override {
    app = a;
    line = l;
    return starts ? 7 : 0;
  }
  bool Ended(uint32_t, uint32_t* code) override {
    if (polls-- > 0) return false;
    *code = exitCode;
    return true;
  }
  void Close(uint32_t) override {}
};

class Attach : public FdTest {
 protected:
  void SetUp() override {
    FdTest::SetUp();
    w2k::SetProcesses(&procs_);
  }
  size_t Requests(uint32_t code) {
    size_t n = 0;
    for (const auto& c : sim_->Calls()) n += c.code == code;
    return n;
  }
  FakeProcesses procs_;
};

const char kFloppy[] = "[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\n";

TEST_F(Attach, MachineTypeZeroIsRefusedOnNt5) {
  UseIni(kFloppy);
  SetPcType(0);
  EXPECT_EQ(attachDisk(0), 1);
  EXPECT_EQ(getAttachErr(), 6);
  EXPECT_EQ(procs_.app, "");  // nothing started
  EXPECT_EQ(w2k::LookDriveHandleZqfd(), 0u);
}

TEST_F(Attach, SetupProgramWarningStopsTheAttach) {
  host_.programFile = tmp_.path() + "/My Programs/QZRAPP.EXE";
  UseIni(kFloppy);
  SetPcType(23);
  procs_.exitCode = 0xE00000A9u;
  EXPECT_EQ(attachDisk(0), 169);
  EXPECT_EQ(getAttachErr(), 8);
  // Quoted, the program given apart: a folder with blanks cannot change what starts.
  EXPECT_EQ(procs_.app.rfind(tmp_.path() + "/My Programs/", 0), 0u) << procs_.app;
  EXPECT_EQ(procs_.app.substr(procs_.app.size() - 13), "Modelpick.EXE");
  EXPECT_EQ(procs_.line, "\"" + procs_.app + "\" 7");
  EXPECT_EQ(Requests(0x7383F), 0u);
  // The wait polls every 300 ms until the program ends, without a limit.
  EXPECT_EQ(Pauses(), (std::vector<uint32_t>{300, 300, 300}));
}

TEST_F(Attach, WithoutTheSetupProgramAttachGoesOn) {
  UseIni(kFloppy);
  SetPcType(23);
  procs_.starts = false;
  EXPECT_EQ(attachDisk(0), 0);
  EXPECT_NE(w2k::LookDriveHandleZqfd(), 0u);
  EXPECT_TRUE(sim_->Device(0)->driver().attached);
  EXPECT_EQ(sim_->Device(0)->driver().machineType, 23);  // told after the attach
  EXPECT_EQ(detachDisk(0), 0);
  EXPECT_FALSE(sim_->Device(0)->driver().attached);
  EXPECT_EQ(w2k::LookDriveHandleZqfd(), 0u);
  EXPECT_EQ(sim_->OpenHandles(), 0u);
}

TEST_F(Attach, ARefusingDriverLeavesTheDriveDetached) {
  UseIni(std::string(kFloppy) + "attachfails = 1\n");
  SetPcType(23);
  EXPECT_EQ(attachDisk(0), 1);  // the driver's Windows error
  EXPECT_EQ(getFdOpenIoSts() >> 16, 167u);
  EXPECT_EQ(getAttachErr(), 3);
  EXPECT_EQ(w2k::LookDriveHandleZqfd(), 0u);
  EXPECT_FALSE(sim_->Device(0)->driver().attached);
  // No driver at all: the same.
  UseIni("[system]\nos = nt5\n[A]\nkind = floppy35\n");
  SetPcType(23);
  EXPECT_NE(attachDisk(0), 0);
  EXPECT_EQ(w2k::GetZqfdCtlStsNT(), 167);
}

TEST_F(Attach, AFailedReadWriteOpenDetachesAgain) {
  UseIni(std::string(kFloppy) + "readonly = 1\n");
  SetPcType(23);
  EXPECT_EQ(attachDisk(0), 5);  // access denied
  EXPECT_EQ(w2k::GetZqfdCtlStsNT(), 167);
  EXPECT_FALSE(sim_->Device(0)->driver().attached);
  EXPECT_EQ(Requests(0x73843), 1u);
  EXPECT_EQ(sim_->OpenHandles(), 0u);
  // fd_open of a drive whose device is not a floppy's.
  UseIni(std::string(kFloppy) + "dosdevice = \\Device\\HarddiskVolume1\n");
  FdIoCtl c{};
  EXPECT_EQ(fd_open(&c, 0, 28, 2, 18, 0), 2);
  EXPECT_EQ(getFdOpenIoSts() & 0xFF, 2u);
}

TEST_F(Attach, FloppyDeviceByItsDosName) {
  struct Case {
    const char* dosdevice;
    int16_t want;
  } cases[] = {
      {"", 1},                                  // \Device\Floppy0
      {"\\Device\\Floppy12", 0},                // ends two characters later
      {"\\Device\\floppy3", 1},                 // upper-cased before the compare
      {"\\Device\\HarddiskVolume2", 0},
      {"loppy0", 0},                            // shorter than seven characters
      {"F", 0},
  };
  for (const auto& c : cases) {
    std::string ini = std::string(kFloppy) + (c.dosdevice[0] ? "dosdevice = " : "") + c.dosdevice +
                      (c.dosdevice[0] ? "\n" : "");
    UseIni(ini);
    EXPECT_EQ(w2k::IsFloppyDevice(0), c.want) << c.dosdevice;
  }
  EXPECT_EQ(w2k::IsFloppyDevice(5), 0);  // no such drive
  // A hard-disk volume is not attached.
  UseIni(std::string(kFloppy) + "dosdevice = \\Device\\HarddiskVolume1\n");
  SetPcType(23);
  EXPECT_EQ(attachDisk(0), 0);
  EXPECT_EQ(procs_.app, "");
  EXPECT_FALSE(sim_->Device(0)->driver().attached);
}

TEST_F(Attach, UsbUnitTableIsBuiltOnce) {
  Diskette("q.imd", Geometry("2hd1440"));
  UseIni("[system]\nos = nt5\n[Q]\nkind = usbfdu\ndiskette = q.imd\n[R]\nkind = usbfdu\n");
  SetPcType(23);
  EXPECT_EQ(attachDisk(16), 0);
  EXPECT_EQ(attachDisk(17), 0);
  EXPECT_EQ(attachDisk(2), 0);  // no drive: nothing to do
  EXPECT_EQ(detachDisk(16), 0);
}

TEST_F(Attach, ThreeModeDriveReadsA360RpmDiskOnlyAtTheHighSpeed) {
  Diskette("a.imd", Geometry("2hd1232"));
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\nthreemode = 1\n"
         "diskette = a.imd\n");
  SetPcType(23);
  iniWriteChgRpmSts(1);
  ASSERT_EQ(attachDisk(0), 0);
  setFdIoMode(0, 0x0F17, "");
  FdIoCtl c{};
  ASSERT_EQ(fd_open(&c, 0, 13, 3, 8, 0), 0);
  std::vector<uint8_t> buf(1024);
  EXPECT_EQ(fd_io(&c, kFdcRead, 16, 1, buf.data()), 10);  // the drive turns at 300
  MnuDiskInfo row{};
  EXPECT_EQ(chgRpmAuto(&row, 0, 1), 0);
  EXPECT_EQ(Floppy(0)->Spindle(), 360);
  EXPECT_EQ(fd_io(&c, kFdcRead, 16, 1, buf.data()), 0);
  EXPECT_EQ(chgRpmReturnAuto(&row, 0, 1), 0);
  EXPECT_EQ(Floppy(0)->Spindle(), 300);
  EXPECT_EQ(fd_io(&c, kFdcRead, 16, 1, buf.data()), 10);
  // The speed requests: mode 0 for chgRpmWin, then mode 1 for chgFddSpdSet; 200 ms after.
  std::vector<uint32_t> modes;
  for (const auto& call : sim_->Calls())
    if (call.code == 0x73834) modes.push_back(call.in[0]);
  EXPECT_EQ(modes, (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_EQ(Pauses().back(), 200u);
  // Detaching brings the speed back.
  EXPECT_EQ(chgRpmAuto(&row, 0, 1), 0);
  EXPECT_EQ(detachDisk(0), 0);
  EXPECT_EQ(Floppy(0)->Spindle(), 300);
}

TEST_F(Attach, SpeedSettingOnlyOnAThreeModeControllerWithSwitchingOn) {
  Diskette("a.imd", Geometry("2hd1232"));
  UseIni("[system]\nos = nt5\nfloppydriver = zqflpy\n[A]\nkind = floppy35\ndiskette = a.imd\n");
  SetPcType(23);
  iniWriteChgRpmSts(1);
  ASSERT_EQ(attachDisk(0), 0);
  EXPECT_EQ(w2k::AvailableFdc3Mode(), 0);
  EXPECT_EQ(chgFddSpdSet(0, 1), 0);
  sim_->Calls().clear();
  EXPECT_EQ(chgRpmWin(0, 1), 1);  // the driver refuses the speed on this drive
  EXPECT_EQ(Requests(0x73834), 1u);
}

TEST_F(Attach, LsAndAtapiDrivesOpenTheAtapiPath) {
  UseIni("[system]\nos = nt5\n[B]\nkind = ls240\n[M]\nkind = mo\nimage = mo.img\n");
  SetPcType(23);
  testsupport::WriteFileBytes(tmp_.file("mo.img"), std::vector<uint8_t>(512 * 64, 0));
  UseIni("[system]\nos = nt5\n[B]\nkind = ls240\n[M]\nkind = mo\nimage = mo.img\n");
  SetPcType(23);
  EXPECT_EQ(attachDisk(1), 1);  // no medium: twice, then closed
  EXPECT_EQ(zq_ATASPI_Parm_Get(), nullptr);
  EXPECT_EQ(attachDisk(12), 0);
  EXPECT_NE(zq_ATASPI_Parm_Get(), nullptr);
  EXPECT_EQ(detachDisk(12), 0);
  EXPECT_EQ(zq_ATASPI_Parm_Get(), nullptr);
}

}  // namespace
}  // namespace fdtest
