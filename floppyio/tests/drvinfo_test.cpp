// Driver and controller information as the machine-type setup program asks for it.
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "floppyio/front/setupapi.h"
#include "floppyio/tests/fd_env.h"

namespace fdtest {
namespace {

class DrvInfo : public FdTest {
 protected:
  // Get fills this by position, so the order of the fields must stay r, name, desc, date, size,
  // present.
  struct Info {
    int16_t r;
    std::string name, desc, date, size;
    int32_t present;
  };
  Info Get(int16_t kind, bool fdc = false) {
    // The outputs start as "x" and 9, values no test expects, so an output the call leaves
    // untouched shows up as a failure. That is how the empty name and the present of 0 without the
    // device installer are proved to be written.
    char name[260] = "x", desc[256] = "x", date[32] = "x", size[32] = "x";
    int32_t present = 9;
    int16_t r = fdc ? getFileInfoFdc(kind, name, desc, &present, date, size)
                    : getFileInfo(kind, name, desc, &present, date, size);
    return {r, name, desc, date, size, present};
  }
  // Puts a file of the given length under the test's Windows folder. Names come with backslashes
  // as Windows writes them and are turned into slashes for the disk.
  void File(const std::string& rel, size_t bytes) {
    std::string p = host_.windowsDir + "/" + rel;
    for (char& c : p)
      if (c == '\\') c = '/';
    size_t slash = p.find_last_of('/');
    std::string dir;
    // Makes each parent folder from the top down, one per slash: for /t/win/INF/A.INF these are
    // /t, /t/win and /t/win/INF. The search starts at 1, so the leading slash makes no empty name,
    // and it stops after the last slash, so the file name never becomes a folder.
    for (size_t at = 0; (at = p.find('/', at + 1)) != std::string::npos && at <= slash;)
      host_.MakeFolder(p.substr(0, at));
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(testsupport::WriteFileBytes(p, std::vector<uint8_t>(bytes, 1)));
  }
  void TearDown() override {
    // Cleared here and not at the end of the test that sets it, so it is undone even when that
    // test stops early.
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
  // The controller's path becomes "NOWHERE\System32\DRIVERS\fdc.sys" /quiet, which names no file
  // as it stands.
  sys_.env = {{"%SystemRoot%", "NOWHERE"}};
  File("System32\\DRIVERS\\zqflpy.sys", 4100);
  Info i = Get(2);
  EXPECT_EQ(i.r, 0);
  EXPECT_EQ(i.name, "zqflpy.sys");
  EXPECT_EQ(i.desc, "Velmora floppy driver");
  EXPECT_EQ(i.present, 1);
  // The date comes from the fixed facts of HostSystem, the size from the 4100 bytes really on
  // disk.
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
  // The result and present are separate answers: the file is missing, hence -1, yet its name is
  // given and present is 1.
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

// Windows 95/98 with the floppy controller class records in the registry (and, for Windows Me,
// its version).
class Win9xClassKeys : public devices::SimulatedSystem {
 public:
  Win9xClassKeys(const devices::SystemConfig& cfg, bool me) : SimulatedSystem(cfg), me_(me) {}
  devices::OsVersion Version() override {
    devices::OsVersion v = SimulatedSystem::Version();
    // Windows Me is version 4.90; the rest of the version stays that of the simulated 9x system.
    if (me_) v.minor = 90;
    return v;
  }
  bool RegistryKeyExists(const std::string& key) override {
    // Keys are lower-cased both when stored and when looked up, since the registry ignores their
    // case. Value names are compared exactly, so a record must spell them as the look-up does.
    return keys.count(Lower(key)) != 0 || SimulatedSystem::RegistryKeyExists(key);
  }
  bool RegistryValue(const std::string& key, const std::string& name, std::vector<uint8_t>* data) override {
    auto k = keys.find(Lower(key));
    // Only a key without a record falls back to the simulated registry. A recorded key that lacks
    // the value answers false, which is how a case leaves out DriverDesc or InfPath.
    if (k == keys.end()) return SimulatedSystem::RegistryValue(key, name, data);
    auto v = k->second.find(name);
    if (v == k->second.end()) return false;
    data->assign(v->second.begin(), v->second.end());
    data->push_back(0);
    return true;
  }
  // Subkey "0000".. of the fdc class, values by name.
  void Record(const std::map<std::string, std::string>& values) {
    char sub[8];
    // The number is the count of records so far, so the first becomes 0000 and the second 0001.
    // The order of the calls is therefore the order of the records, which the cases about the
    // first and the last record rest on.
    std::snprintf(sub, sizeof sub, "%04zu", keys.size());
    keys[Lower(std::string("System\\CurrentControlSet\\Services\\Class\\fdc\\") + sub)] = values;
  }
  std::map<std::string, std::map<std::string, std::string>> keys;

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  bool me_;
};

TEST_F(DrvInfo, ControllerVxdFromTheInfOfItsClassRecord) {
  using Values = std::map<std::string, std::string>;
  struct Case {
    const char* why;
    std::vector<Values> records;
    std::vector<std::pair<const char*, const char*>> files;  // under the Windows folder
    bool me;
    const char* desc;
    const char* name;
  } cases[] = {
      {"an @ list in the INF folder",
       {{{"DriverDesc", "Velmora FDC"}, {"InfPath", "VFDC.INF"}, {"InfSection", "Vfdc"}}},
       {{"INF\\vfdc.inf", "[Vfdc]\r\nCopyFiles = @VFLOP.VXD ; the controller\r\n"}},
       false, "Velmora FDC", "VFLOP.VXD"},
      {"a named section in a subfolder, not the dot folder",
       {{{"DriverDesc", "Sub FDC"}, {"InfPath", "SUB.INF"}, {"InfSection", "Inst"}}},
       {{"INF\\.hidden\\SUB.INF", "[Inst]\nCopyFiles=@WRONG.VXD\n"},
        {"INF\\OTHER\\SUB.INF", "[Inst]\nCopyFiles=Fdc.Copy\n[Fdc.Copy]\nFDCX.PDR\n@necflp.vxd\n"}},
       false, "Sub FDC", "necflp.vxd"},
      {"the first record listing a VxD",
       {{{"DriverDesc", "First"}, {"InfPath", "A.INF"}, {"InfSection", "S"}},
        {{"DriverDesc", "Second"}, {"InfPath", "B.INF"}, {"InfSection", "S"}}},
       {{"INF\\A.INF", "[S]\nCopyFiles=@ESDI_506.PDR\n"}, {"INF\\B.INF", "[S]\nCopyFiles=@B.VXD\n"}},
       false, "Second", "B.VXD"},
      {"no VxD: the last record and its first file",
       {{{"DriverDesc", "One"}, {"InfPath", "A.INF"}, {"InfSection", "S"}},
        {{"DriverDesc", "Two"}, {"InfPath", "B.INF"}, {"InfSection", "S"}}, {{"InfPath", "C.INF"}}},
       {{"INF\\A.INF", "[S]\nCopyFiles=@ONE.PDR\n"}, {"INF\\B.INF", "[S]\nCopyFiles=@TWO.PDR,THREE.PDR\n"}},
       false, "Two", "TWO.PDR"},
      {"no INF: the VxD of the driver date",
       {{{"DriverDesc", "Dated"}, {"DriverDate", "05-11-1998"}, {"InfPath", "NONE.INF"}}},
       {{"SYSTEM\\IOSUBSYS\\OLD.VXD", ""}, {"SYSTEM\\IOSUBSYS\\HSFLOP.VXD", ""}},
       false, "Dated", "HSFLOP.VXD"},
      {"Windows Me: the port driver of 0000",
       {{{"DriverDesc", "Me FDC"}, {"PortDriver", "MEFLP.VXD"}}}, {}, true, "Me FDC", "MEFLP.VXD"},
      {"Windows 98: no port driver fallback",
       {{{"DriverDesc", "98 FDC"}, {"PortDriver", "MEFLP.VXD"}}}, {}, false, "98 FDC", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    devices::SystemConfig cfg;
    ASSERT_TRUE(devices::ParseDevicesIni("[system]\nos = 9x\n", tmp_.path(), &cfg));
    auto sim = std::make_unique<Win9xClassKeys>(cfg, c.me);
    for (const Values& v : c.records) sim->Record(v);
    std::error_code ec;
    // All cases share one Windows folder, so what the case before left must go: HSFLOP.VXD of the
    // dated case would otherwise still lie there for the two after it. The error code keeps a
    // failed removal from throwing.
    for (const char* d : {"/INF", "/SYSTEM"}) std::filesystem::remove_all(host_.windowsDir + d, ec);
    for (const auto& [rel, text] : c.files) {
      // Called for the folders it makes; the empty file is then overwritten with the case's text.
      File(rel, 0);
      std::string p = host_.windowsDir + "/" + rel;
      for (char& ch : p)
        if (ch == '\\') ch = '/';
      ASSERT_TRUE(testsupport::WriteFileBytes(p, std::vector<uint8_t>(text, text + std::strlen(text))));
      // Dates: HSFLOP.VXD carries the driver date, the others another day.
      std::tm tm{};
      // Years count from 1900 and months from 0, so 98, 4 and 11 are 11 May 1998, the record's
      // "05-11-1998". Noon keeps the day the same should daylight saving move the hour.
      tm.tm_year = 98;
      tm.tm_mon = 4;
      tm.tm_mday = std::string(rel).find("HSFLOP") != std::string::npos ? 11 : 12;
      tm.tm_hour = 12;
      utimbuf t{std::mktime(&tm), std::mktime(&tm)};
      utime(p.c_str(), &t);
    }
    UseSystem(std::move(sim));
    Info i = Get(0);
    EXPECT_EQ(i.desc, c.desc);
    EXPECT_EQ(i.name, c.name);
    // The file is looked for in the IOSUBSYS folder; hsflop counts as loaded.
    EXPECT_EQ(i.r, std::string(c.name) == "HSFLOP.VXD" ? 0 : -1);
    EXPECT_EQ(i.present, std::string(c.name) == "HSFLOP.VXD" ? 1 : 0);
  }
}

// A driver's ImagePath with blanks in it: kept whole when it names the file (as it stands or
// under the Windows folder), so the regular driver in such a folder is still found and asked
// for its version; a path followed by words that make it no file is cut at the first blank.
TEST_F(DrvInfo, ImagePathsWithBlanks) {
  // Two files of the same name but of 10 and 20 bytes, so the size tells which path was taken.
  File("Program Files\\Velmora\\zqflpy.sys", 10);
  File("System32\\DRIVERS\\zqflpy.sys", 20);
  struct Case {
    std::string imagePath;
    const char* size;  // the file found ("" : none)
    int16_t version;   // getDrvSysV with minimum 0x200
  } const cases[] = {
      {host_.windowsDir + "\\Program Files\\Velmora\\zqflpy.sys", "10", 1},
      {"Program Files\\Velmora\\zqflpy.sys", "10", 1},
      {"System32\\DRIVERS\\zqflpy.sys /quiet", "20", 1},
      {"Program Files\\Nowhere\\zqflpy.sys", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imagePath);
    std::string ini = kNt5;
    // 18 is the length of "floppyimagepath = ", so only the value up to the line's end is
    // replaced.
    const size_t at = ini.find("floppyimagepath = ") + 18;
    ini.replace(at, ini.find('\n', at) - at, c.imagePath);
    UseIni(ini);
    Info i = Get(2);
    EXPECT_EQ(i.r, *c.size ? 0 : -1);
    EXPECT_EQ(i.size, c.size);
    // No file matches the last path whole, so it is cut at the first blank and "Program" is left
    // as the name.
    EXPECT_EQ(i.name, *c.size ? "zqflpy.sys" : "Program");
    // The configured driver version is 0x200 in each case, so the 0 of the last one comes from the
    // path, not from the version.
    EXPECT_EQ(getDrvSysV("zqflpy", 0x200), c.version);
  }
}

// The minimum is inclusive: a driver of version 0x200 passes 0x100 and 0x200 but not 0x201.
// Windows 9x answers 1 even for the highest minimum, and NT 4 answers 0 even for 1.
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
  // The caller must set the size before the call, as SetupAPI checks the structure by it.
  d.cbSize = sizeof d;
  ASSERT_EQ(SetupDiEnumDeviceInfo(set, 0, &d), 1);
  // The ini has one floppy drive, so index 1 is already past the end.
  EXPECT_EQ(SetupDiEnumDeviceInfo(set, 1, &d), 0);
  uint32_t type = 0, need = 0;
  // Without a buffer the call fails but still reports the room needed: six letters of "zqflpy" and
  // the zero make 7.
  EXPECT_EQ(SetupDiGetDeviceRegistryProperty(set, &d, 4, &type, nullptr, 0, &need), 0);
  EXPECT_EQ(need, 7u);
  uint8_t b[16];
  EXPECT_EQ(SetupDiGetDeviceRegistryProperty(set, &d, 4, &type, b, sizeof b, &need), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(b), "zqflpy");
  EXPECT_EQ(SetupDiDestroyDeviceInfoList(set), 1);
  // Comes last, as destroying the list is itself a forwarded call.
  front::UnbindSetupApi();
}

}  // namespace
}  // namespace fdtest
