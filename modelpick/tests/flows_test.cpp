#include <gtest/gtest.h>

#include "modelpick/core/flows.h"
#include "modelpick/core/modes.h"
#include "modelpick/tests/fixture.h"

namespace modelpick {
namespace {

struct Queries : DriverQueries {
  std::string drive = "flpydisk.sys", fdc = "zqflpy.sys";
  uint32_t installed = 0x50001;
  bool adapter = false;
  int16_t FileInfo(int16_t, DriverFile* out) override {
    out->file = drive;
    return 0;
  }
  int16_t FileInfoFdc(int16_t, DriverFile* out) override {
    if (fdc.empty()) return -1;
    out->file = fdc;
    return 0;
  }
  int16_t DrvSysV(const char*, uint32_t minimum) override { return installed >= minimum; }
  bool AdapterPackagePresent() override { return adapter; }
};

TEST(Flows, SilentDriverCheckTellsOnlyThroughTheExitCode) {
  struct Case {
    const char* what;
    int16_t osKind;
    const char* fdc;
    uint32_t installed;
    bool adapter, kisyu;
    uint32_t want;
  };
  const Case cases[] = {
      {"NT 5, drivers right", 5, "zqflpy.sys", 0x50001, false, true, 0},
      {"NT 5, old driver (24)", 5, "zqflpy.sys", 0x50000, false, true, kExitBadDriver},
      {"NT 5, adapter (44)", 5, "zqflpy.sys", 0x50001, true, true, kExitBadDriver},
      {"NT 5, special controller (42)", 5, "ibmfdc.sys", 0x50000, false, true, 0},
      {"NT 4, old driver (24)", 4, "zqflpy.sys", 0x40000, false, true, 0},
      {"98", 3, "zqflpy.sys", 0, false, true, 0},
      {"NT 5, no tables", 5, "zqflpy.sys", 0x50000, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DbFixture f(c.osKind, 1, test::Fixture("DISK.MNU"), c.kisyu ? test::Fixture("KISYU.MNU") : "");
    Queries q;
    q.fdc = c.fdc;
    q.installed = c.installed;
    q.adapter = c.adapter;
    FloppyDriverInfo info;
    EXPECT_EQ(RunDriverCheckFlow(&f.db, &q, 1, &info, f.env), c.want);
  }
}

struct Ui : FlowUi {
  bool yes = true;
  std::vector<std::string> shown;
  void Message(const std::string& t) override { shown.push_back(t); }
  bool YesNo(const std::string& t) override {
    shown.push_back(t);
    return yes;
  }
};

struct Ops : SystemOps {
  bool admin = true;
  uint32_t exitCode = 0;
  int runs = 0;
  bool RunAndWait(const std::string&, uint32_t* code) override {
    ++runs;
    *code = exitCode;
    return true;
  }
  bool AdminRights() override { return admin; }
  bool AdapterUninstallEntry() override { return false; }
  bool StartHidden(const std::string&) override { return false; }
  bool StartedEnded() override { return true; }
};

TEST(Flows, AnswersToTheDriverCheck) {
  struct Case {
    int16_t osKind, check;
    bool admin, yes;
    uint32_t installerExit;
    const char* shown;  // nullptr: nothing
    int runs;
    bool changed;
  };
  const Case cases[] = {
      {5, 24, true, true, 0, kMsgDriverInstall, 1, true},
      {5, 24, true, true, 1, kMsgDriverInstall, 1, false},
      {5, 24, true, false, 0, kMsgDriverInstall, 0, false},
      {5, 24, false, true, 0, kMsgDriverInstallManual, 0, false},
      {5, 42, true, true, 0, kMsgFdcWarning, 0, false},
      {5, 44, true, true, 0, kMsgAdapterWarning, 0, false},
      {5, 41, true, true, 0, nullptr, 0, false},
      {5, 43, true, true, 0, nullptr, 0, false},
      {4, 24, true, true, 0, nullptr, 0, false},
      {3, 44, true, true, 0, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.osKind << " " << c.check << " " << c.admin << c.yes);
    Ui ui;
    ui.yes = c.yes;
    Ops ops;
    ops.admin = c.admin;
    ops.exitCode = c.installerExit;
    Folders f;
    f.program = "C:\\MP\\";
    EXPECT_EQ(AnswerDriverCheck(c.osKind, c.check, &ui, &ops, f), c.changed);
    EXPECT_EQ(ui.shown, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    EXPECT_EQ(ops.runs, c.runs);
  }
}

}  // namespace
}  // namespace modelpick
