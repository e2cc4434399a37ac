// The NT 5 driver check over the floppy I/O library on a simulated PC.
#include <gtest/gtest.h>

#include "floppyio/tests/fd_env.h"
#include "modelpick/core/flopio_queries.h"
#include "modelpick/core/flows.h"
#include "modelpick/core/modes.h"

#include <memory>
#include "modelpick/tests/fixture.h"

namespace modelpick {
namespace {

// Sets up an NT 5 PC for the floppy I/O library: Nt5 describes the system and its drivers, File
// puts the driver files on its disk, and Check runs the database check through FlopioQueries.
class FlopioCheck : public fdtest::FdTest {
 protected:
  // floppyDriver is a bare name and serves as driver, service and image file, so the three agree:
  // "zqflpy" becomes System32\DRIVERS\zqflpy.sys. fdcImage is already a path below the Windows
  // folder and goes in unchanged.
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
  // Creates a file of 100 filler bytes below the simulated Windows folder. Only System32 and
  // System32\DRIVERS are made, parent first, so rel must not name a deeper or different folder.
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
    // The packed minimum is split into the two number fields of a version row: 0x201 is written as
    // 0 and 513.
    std::snprintf(disk, sizeof disk, "#FLOPW2K\nA,1\n#END\n#SYSVER2K\nzqflpy,1,1,%u,%u\n#END\n",
                  unsigned(minimum >> 16), unsigned(minimum & 0xFFFF));
    test::DbFixture f(5, 1, disk, "#TYPE\n1%1%1%1%1%1%1%1%1%1\n#END\n#DRIVER\n%3\nX%t%1%1%0\n%END\n");
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this method
    // returns a code.
    EXPECT_EQ(f.db.Load(), kOk);
    // The query class takes the adapter answer as a function, so a test can choose it without any
    // setup on the simulated PC.
    FlopioQueries q([adapter] { return adapter; });
    FloppyDriverInfo info;
    return CheckFloppyDrivers(f.db, &q, 1, &info);
  }
};

TEST_F(FlopioCheck, VersionsAndDrivers) {
  Nt5("zqflpy", "System32\\DRIVERS\\fdc.sys", 0x200);
  File("System32\\DRIVERS\\zqflpy.sys");
  File("System32\\DRIVERS\\fdc.sys");
  // A version equal to the minimum passes and one step below it gives 24. The adapter's package
  // gives 44 even when the version is good enough.
  EXPECT_EQ(Check(0x200), 0);
  EXPECT_EQ(Check(0x201), 24);
  EXPECT_EQ(Check(0x200, true), 44);

  // Only the controller's driver changes from the first setup. Its name alone turns the same good
  // version into 44.
  Nt5("zqflpy", "System32\\DRIVERS\\sdfdc.sys", 0x200);
  File("System32\\DRIVERS\\sdfdc.sys");
  EXPECT_EQ(Check(0x200), 44);
}

}  // namespace
}  // namespace modelpick

namespace modelpick {
namespace {

// The names and version the driver queries give, as a fake hands them over.
struct NamedQueries : DriverQueries {
  // An empty fdc stands for a PC without a controller and makes FileInfoFdc fail; the drive query
  // always succeeds.
  std::string drive, fdc;
  uint32_t version = 0;
  bool adapter = false;
  int16_t FileInfo(int16_t, DriverFile* out) override {
    out->file = drive;
    out->description = "Floppy";
    return 0;
  }
  int16_t FileInfoFdc(int16_t, DriverFile* out) override {
    if (fdc.empty()) return -1;
    out->file = fdc;
    return 0;
  }
  // The comparison turns into 1 or 0, the same two answers FakeQueries in the environment tests
  // gives.
  int16_t DrvSysV(const char*, uint32_t minimum) override { return version >= minimum; }
  bool AdapterPackagePresent() override { return adapter; }
};

// Records notices and questions in one list in the order shown, and answers each question with
// yes.
struct AnswerUi : FlowUi {
  std::vector<std::string> shown;
  bool yes = true;
  void Message(const std::string& t) override { shown.push_back(t); }
  bool YesNo(const std::string& t) override {
    shown.push_back(t);
    return yes;
  }
};

// The program always counts as started, so a failed installation shows only in the exit code. The
// run counter tells a refusal before the start from a failure after it.
struct InstallerOps : SystemOps {
  uint32_t exit = 0;
  int runs = 0;
  bool admin = true;
  bool RunAndWait(const std::string&, uint32_t* code) override {
    ++runs;
    *code = exit;
    return true;
  }
  bool AdminRights() override { return admin; }
  bool AdapterUninstallEntry() override { return false; }
  bool StartHidden(const std::string&) override { return false; }
  bool StartedEnded() override { return true; }
};

// Every driver check code with its answer on NT 5 (the installer question and FLPYDI.EXE's
// result, the warnings) and the silent check's exit code, one table over a fake of the
// queries and then over the floppy I/O library on a simulated PC.
TEST_F(FlopioCheck, CodesAnswersAndTheInstallerAsOneTable) {
  struct Case {
    const char* what;
    const char* floppy;  // the drive driver's service (and file) on the simulated PC
    const char* fdc;     // the controller's driver file, nullptr none
    uint32_t version;
    bool adapter, admin;
    uint32_t flpydiExit;
    int16_t code;
    const char* shown;  // the first text shown, nullptr none
    int runs;
    bool changed;       // the installer put a driver in: the driver code changed
    uint32_t exit;      // mode 7
  };
  // 0x1FF is 511, one below the minimum of 512, and gives 24. The driver counts as changed only
  // when the installer ran and returned 0; without administrator rights it is not started. Codes
  // 24 and 44 give kExitBadDriver, while 41 and 42 give 0 even though 42 shows a warning.
  const Case cases[] = {
      {"regular driver", "zqflpy", "fdc.sys", 0x200, false, true, 0, 0, nullptr, 0, false, 0},
      {"older driver, installed", "zqflpy", "fdc.sys", 0x1FF, false, true, 0, 24, kMsgDriverInstall, 1, true, kExitBadDriver},
      {"older driver, the installer fails", "zqflpy", "fdc.sys", 0x1FF, false, true, 1, 24, kMsgDriverInstall, 1, false, kExitBadDriver},
      {"older driver without administrator rights", "zqflpy", "fdc.sys", 0x1FF, false, false, 0, 24, kMsgDriverInstallManual, 0, false, kExitBadDriver},
      {"the adapter's package", "zqflpy", "fdc.sys", 0x200, true, true, 0, 44, kMsgAdapterWarning, 0, false, kExitBadDriver},
      {"the adapter's controller", "zqflpy", "sdfdc.sys", 0x200, false, true, 0, 44, kMsgAdapterWarning, 0, false, kExitBadDriver},
      {"the special controller's driver", "zqflpy", "ibmfdc.sys", 0x200, false, true, 0, 42, kMsgFdcWarning, 0, false, 0},
      {"no controller, the special floppy driver", "sfloppy", nullptr, 0x200, false, true, 0, 41, nullptr, 0, false, 0},
      {"no controller, another floppy driver", "zqflpy", nullptr, 0x200, false, true, 0, 42, kMsgFdcWarning, 0, false, 0},
  };
  // The same table runs over both query classes, so the fake and the library must lead to the same
  // codes, texts and runs.
  for (bool overFlopio : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (overFlopio ? " (flopio32)" : " (fake)"));
      char disk[128];
      std::snprintf(disk, sizeof disk, "#FLOPW2K\nA,1\n#END\n#SYSVER2K\nzqflpy,1,1,0,512\n#END\n");
      test::DbFixture f(5, 1, disk, "#TYPE\n1%1%1%1%1%1%1%1%1%1\n#END\n#DRIVER\n%3\nX%t%1%1%0\n%END\n");
      ASSERT_EQ(f.db.Load(), kOk);
      NamedQueries fake;
      // Owns the library-backed queries for this case. It is declared outside the branch because q
      // still points to the object when the check runs.
      std::unique_ptr<DriverQueries> real;
      DriverQueries* q = &fake;
      if (overFlopio) {
        char ini[1024];
        // Only zqflpy is named as the floppy driver; the other service is set up as "standard".
        // The last three strings are empty when there is no controller, which leaves its keys out
        // altogether, and a null fdc never reaches the formatting.
        std::snprintf(ini, sizeof ini,
                      "[system]\nos = nt5\nfloppydriver = %s\ndriverversion = 0x%x\n"
                      "floppydesc = Floppy\nfloppyservice = %s\nfloppyimagepath = System32\\DRIVERS\\%s.sys\n%s%s%s"
                      "[A]\nkind = floppy35\n",
                      std::string(c.floppy) == "zqflpy" ? "zqflpy" : "standard", unsigned(c.version),
                      c.floppy, c.floppy,
                      c.fdc ? "fdcdesc = Controller\nfdcservice = fdc\nfdcimagepath = System32\\DRIVERS\\" : "",
                      c.fdc ? c.fdc : "", c.fdc ? "\n" : "");
        UseIni(ini);
        File(std::string("System32\\DRIVERS\\") + c.floppy + ".sys");
        if (c.fdc) File(std::string("System32\\DRIVERS\\") + c.fdc);
        const bool adapter = c.adapter;
        real = std::make_unique<FlopioQueries>([adapter] { return adapter; });
        q = real.get();
      } else {
        fake.drive = std::string(c.floppy) + ".sys";
        // A std::string must not be built from a null pointer, so "no controller" becomes the
        // empty text that NamedQueries looks for.
        fake.fdc = c.fdc ? c.fdc : "";
        fake.version = c.version;
        fake.adapter = c.adapter;
      }
      FloppyDriverInfo info;
      const int16_t code = CheckFloppyDrivers(f.db, q, 1, &info);
      EXPECT_EQ(code, c.code);
      // The exit code comes from the code found before the installer runs, so it is still
      // kExitBadDriver in the row where the installation succeeds.
      EXPECT_EQ(DriverCheckExitCode(5, code), c.exit);
      AnswerUi ui;
      InstallerOps ops;
      ops.exit = c.flpydiExit;
      ops.admin = c.admin;
      Folders folders;
      folders.program = "C:\\MP\\";
      EXPECT_EQ(AnswerDriverCheck(5, code, &ui, &ops, folders), c.changed);
      EXPECT_EQ(ops.runs, c.runs);
      if (c.shown) {
        // Exactly one text is expected: the question or the warning, with no further message after
        // a failed installer. The ASSERT also guards the access to the first entry.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0], c.shown);
      } else {
        EXPECT_TRUE(ui.shown.empty());
      }
    }
  }
}

}  // namespace
}  // namespace modelpick
