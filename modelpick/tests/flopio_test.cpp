// The NT 5 driver check over the floppy I/O library on a simulated PC.
#include <gtest/gtest.h>

#include "floppyio/tests/fd_env.h"
#include "modelpick/core/flopio_queries.h"
#include "modelpick/tests/fixture.h"

namespace modelpick {
namespace {

class FlopioCheck : public fdtest::FdTest {
 protected:
  void Nt5(const std::string& floppyDriver, const std::string& fdcImage, uint32_t version) {
    char ini[1024];
    std::snprintf(ini, sizeof ini,
                  "[system]\nos = nt5\nfloppydriver = %s\ndriverversion = 0x%x\n"
                  "floppydesc = Floppy\nfloppyservice = %s\n"
                  "floppyimagepath = System32\\DRIVERS\\%s.sys\n"
                  "fdcdesc = Controller\nfdcservice = fdc\nfdcimagepath = %s\n"
                  "[A]\nkind = floppy35\n",
                  floppyDriver.c_str(), unsigned(version), floppyDriver.c_str(),
                  floppyDriver.c_str(), fdcImage.c_str());
    UseIni(ini);
  }
  void File(const std::string& rel) {
    std::string p = host_.windowsDir + "/" + rel;
    for (char& c : p)
      if (c == '\\') c = '/';
    std::string dir = p.substr(0, p.find_last_of('/'));
    std::string sub = host_.windowsDir;
    for (const char* part : {"/System32", "/System32/DRIVERS"}) host_.MakeFolder(sub + part);
    ASSERT_TRUE(testsupport::WriteFileBytes(p, std::string(100, 'x')));
  }
  int16_t Check(uint32_t minimum, bool adapter = false) {
    char disk[128];
    std::snprintf(disk, sizeof disk, "#FLOPW2K\nA,1\n#END\n#SYSVER2K\nzqflpy,1,1,%u,%u\n#END\n",
                  unsigned(minimum >> 16), unsigned(minimum & 0xFFFF));
    test::DbFixture f(5, 1, disk, "#TYPE\n1%1%1%1%1%1%1%1%1%1\n#END\n#DRIVER\n%3\nX%t%1%1%0\n%END\n");
    EXPECT_EQ(f.db.Load(), kOk);
    FlopioQueries q([adapter] { return adapter; });
    FloppyDriverInfo info;
    return CheckFloppyDrivers(f.db, &q, 1, &info);
  }
};

TEST_F(FlopioCheck, VersionsAndDrivers) {
  Nt5("zqflpy", "System32\\DRIVERS\\fdc.sys", 0x200);
  File("System32\\DRIVERS\\zqflpy.sys");
  File("System32\\DRIVERS\\fdc.sys");
  EXPECT_EQ(Check(0x200), 0);
  EXPECT_EQ(Check(0x201), 24);
  EXPECT_EQ(Check(0x200, true), 44);

  Nt5("zqflpy", "System32\\DRIVERS\\sdfdc.sys", 0x200);
  File("System32\\DRIVERS\\sdfdc.sys");
  EXPECT_EQ(Check(0x200), 44);
}

}  // namespace
}  // namespace modelpick
