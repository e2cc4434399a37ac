// Driver and controller information as the machine-type setup program asks for it.
#include <cstring>

#include "floppyio/front/setupapi.h"
#include "floppyio/tests/fd_env.h"

namespace fdtest {
namespace {

class DrvInfo : public FdTest {
 protected:
  struct Info {
    int16_t r;
    std::string name, desc, date, size;
    int32_t present;
  };
  Info Get(int16_t kind, bool fdc = false) {
    char name[260] = "x", desc[256] = "x", date[32] = "x", size[32] = "x";
    int32_t present = 9;
    int16_t r = fdc ? getFileInfoFdc(kind, name, desc, &present, date, size)
                    : getFileInfo(kind, name, desc, &present, date, size);
    return {r, name, desc, date, size, present};
  }
  void File(const std::string& rel, size_t bytes) {
    std::string p = host_.windowsDir + "/" + rel;
    for (char& c : p)
      if (c == '\\') c = '/';
    size_t slash = p.find_last_of('/');
    std::string dir;
    for (size_t at = 0; (at = p.find('/', at + 1)) != std::string::npos && at <= slash;)
      host_.MakeFolder(p.substr(0, at));
    ASSERT_TRUE(testsupport::WriteFileBytes(p, std::vector<uint8_t>(bytes, 1)));
  }
  void TearDown() override {
    front::SetSetupApiMissing(false);
    FdTest::TearDown();
  }
};

const char kNt5[] =
    "[system]\nos = nt5\nfloppydriver = zqflpy\ndriverversion = 0x200\n"
    "floppydesc = Velmora floppy driver\nfloppyservice = zqflpy\n"
    "floppyimagepath = System32\\DRIVERS\\zqflpy.sys\n"
    "fdcdesc = Standard floppy disk controller\nfdcservice = fdc\n"
    "fdcimagepath = \"%SystemRoot%\\System32\\DRIVERS\\fdc.sys\" /quiet\n"
    "[A]\nkind = floppy35\n";

TEST_F(DrvInfo, KindsOfDriverFiles) {
  UseIni(kNt5);
  sys_.env = {{"%SystemRoot%", "NOWHERE"}};
  File("System32\\DRIVERS\\zqflpy.sys", 4100);
  Info i = Get(2);
  EXPECT_EQ(i.r, 0);
  EXPECT_EQ(i.name, "zqflpy.sys");
  EXPECT_EQ(i.desc, "Velmora floppy driver");
  EXPECT_EQ(i.present, 1);
  EXPECT_EQ(i.date, "2001-02-03");
  EXPECT_EQ(i.size, "4100");
  // The controller's ImagePath: variables expanded, the quotes end it, then not found there:
  // the Windows folder is put before it.
  char desc[256], path[260];
  getFdcInfo(desc, path);
  EXPECT_STREQ(desc, "Standard floppy disk controller");
  EXPECT_EQ(std::string(path), host_.windowsDir + "\\NOWHERE\\System32\\DRIVERS\\fdc.sys");
  Info c = Get(2, true);
  EXPECT_EQ(c.r, -1);  // no such file
  EXPECT_EQ(c.name, "fdc.sys");
  EXPECT_EQ(Get(1, true).r, -1);  // only kind 2 for the controller
  // NT 4's driver file.
  Info n = Get(1);
  EXPECT_EQ(n.r, -1);
  EXPECT_EQ(n.name, "FLOPPY.SYS");
  EXPECT_EQ(n.present, 1);
  File("SYSTEM32\\DRIVERS\\FLOPPY.SYS", 77);
  EXPECT_EQ(Get(1).r, 0);
  EXPECT_EQ(Get(1).size, "77");
  // Without the device installer kind 2 is -1 with empty outputs.
  front::SetSetupApiMissing(true);
  i = Get(2);
  EXPECT_EQ(i.r, -1);
  EXPECT_EQ(i.name, "");
  EXPECT_EQ(i.present, 0);
}

TEST_F(DrvInfo, ControllerVxdOfWindows9x) {
  UseIni("[system]\nos = 9x\nkeyboard = pc98\n");
  EXPECT_EQ(Get(0).r, -1);  // PC-98: nothing
  UseIni("[system]\nos = 9x\n");
  Info i = Get(0);
  EXPECT_EQ(i.r, -1);  // no controller records
  EXPECT_EQ(i.present, 0);
}

TEST_F(DrvInfo, DriverVersionQuestion) {
  struct Case {
    const char* ini;
    uint32_t minimum;
    int16_t want;
  } cases[] = {
      {"[system]\nos = 9x\n", 0xFFFFFFFF, 1},
      {kNt5, 0x100, 1},
      {kNt5, 0x200, 1},
      {kNt5, 0x201, 0},
      // The standard driver: no version answer.
      {"[system]\nos = nt5\nfloppyservice = flpydisk\nfloppyimagepath = flpydisk.sys\n"
       "[A]\nkind = floppy35\n",
       1, 0},
      {"[system]\nos = nt4\n[A]\nkind = floppy35\n", 1, 0},
  };
  for (const auto& c : cases) {
    UseIni(c.ini);
    EXPECT_EQ(getDrvSysV("zqflpy", c.minimum), c.want) << c.ini << " " << c.minimum;
  }
}

TEST_F(DrvInfo, ForwardedSetupCalls) {
  UseIni(kNt5);
  front::Guid floppy = {0x4D36E980, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
  void* set = SetupDiGetClassDevs(&floppy, nullptr, nullptr, 2);
  front::DevInfoData d{};
  d.cbSize = sizeof d;
  ASSERT_EQ(SetupDiEnumDeviceInfo(set, 0, &d), 1);
  EXPECT_EQ(SetupDiEnumDeviceInfo(set, 1, &d), 0);
  uint32_t type = 0, need = 0;
  EXPECT_EQ(SetupDiGetDeviceRegistryProperty(set, &d, 4, &type, nullptr, 0, &need), 0);
  EXPECT_EQ(need, 7u);
  uint8_t b[16];
  EXPECT_EQ(SetupDiGetDeviceRegistryProperty(set, &d, 4, &type, b, sizeof b, &need), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(b), "zqflpy");
  EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), 1);
  front::UnbindSetupApi();
}

}  // namespace
}  // namespace fdtest
