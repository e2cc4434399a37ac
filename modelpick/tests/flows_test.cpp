/*
 * Runs the driver check, keep-older and backup-restore flows against fakes, then compares return
 * codes, messages, installer starts and stored settings. Queries supplies the driver facts a flow
 * judges, Ui records what would be shown and gives a fixed answer, and Ops counts program runs
 * without starting one. The ini helpers take no host argument, so KeepOlder installs a
 * process-wide host over a temporary Windows folder before a test touches the settings, and
 * removes it afterwards. Each table row builds fresh fakes, so recorded messages and counts don't
 * carry over.
 */
#include <gtest/gtest.h>

#include "modelpick/core/flows.h"
#include "modelpick/core/modes.h"
#include "modelpick/tests/fixture.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"

namespace modelpick {
namespace {

// The defaults describe an NT 5 PC on which the driver check finds nothing to report; a test then
// overrides the facts its row is about.
struct Queries : DriverQueries {
  std::string drive = "flpydisk.sys", fdc = "zqflpy.sys";
  uint32_t installed = 0x50001;
  bool adapter = false;
  int16_t FileInfo(int16_t, DriverFile* out) override {
    out->file = drive;
    return 0;
  }
  int16_t FileInfoFdc(int16_t, DriverFile* out) override {
    // An empty name plays a failed query: the caller gets -1 and out stays as it was.
    if (fdc.empty()) return -1;
    out->file = fdc;
    return 0;
  }
  // The comparison comes back as 1 or 0: for a minimum of 0x50001 the default installed version
  // gives 1, and 0x50000 gives 0.
  int16_t DrvSysV(const char*, uint32_t minimum) override { return installed >= minimum; }
  bool AdapterPackagePresent() override { return adapter; }
};

// The special controller row also has the old 0x50000 driver, yet expects 0, so the foreign
// controller driver must be noticed before the version can count as bad. The NT 4 and no-tables
// rows likewise pair an old driver with exit code 0.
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
    // An empty second path builds the database without KISYU.MNU, which is what the "no tables"
    // row needs.
    test::DbFixture f(c.osKind, 1, test::Fixture("DISK.MNU"), c.kisyu ? test::Fixture("KISYU.MNU") : "");
    Queries q;
    q.fdc = c.fdc;
    q.installed = c.installed;
    q.adapter = c.adapter;
    FloppyDriverInfo info;
    EXPECT_EQ(RunDriverCheckFlow(&f.db, &q, 1, &info, f.env), c.want);
  }
}

// Messages and questions go into one list in the order they appear, so a test can check sequence
// as well as text. One answer serves for each question.
struct Ui : FlowUi {
  bool yes = true;
  std::vector<std::string> shown;
  void Message(const std::string& t) override { shown.push_back(t); }
  bool YesNo(const std::string& t) override {
    shown.push_back(t);
    return yes;
  }
};

// RunAndWait reports a successful start whatever exitCode holds, so "the installer ran but failed"
// can be told from "it could not be started".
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

// The result is true only in the row where the installer ran and exited with 0. Exit code 1 still
// counts one run but gives false. Without administrator rights the manual-install text appears and
// nothing runs, even though the answer would be yes.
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
    // Comparing the whole list also catches a second, unexpected message, and a null text demands
    // complete silence.
    EXPECT_EQ(ui.shown, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
    EXPECT_EQ(ops.runs, c.runs);
  }
}

}  // namespace
}  // namespace modelpick

namespace modelpick {
namespace {

// Each access fails, so the results expected below must be reached without any registry value.
struct NoRegistry : FdcRegistry {
  bool Open(bool) override { return false; }
  bool Read(uint32_t*) override { return false; }
  bool Write(uint32_t) override { return false; }
  void Close() override {}
};

// Keeping an older release's setting on a PC/AT: what is copied, checked and shown.
class KeepOlder : public ::testing::Test {
 protected:
  // The folder must exist and the host must be installed before the first profile write, because
  // the ini functions find the host through this global.
  void SetUp() override {
    host_.windowsDir = tmp_.path() + "/WINDOWS";
    host_.MakeFolder(host_.windowsDir);
    sysroster::SetHost(&host_);
  }
  // The global points at a fixture member, so it is cleared here, before host_ is destroyed.
  void TearDown() override { sysroster::SetHost(nullptr); }
  // Writes one key where the given release kept it. A failing ASSERT in this helper leaves only
  // the helper, not the test that called it.
  void Old(int16_t release, const char* key, const char* value) {
    char file[600] = {}, section[64] = {};
    makeIniFileNameOld(file, release);
    makePcTypeSection(section, release);
    ASSERT_TRUE(host_.WriteProfile(file, section, key, value));
  }
  std::string Current(const char* key) {
    char section[64] = {};
    makePcTypeSection(section, -1);
    char file[600] = {};
    makeIniFileName(file);
    return host_.ProfileString(file, section, key, "<none>", 260);
  }
  // Declared before host_ so that the folder outlives the host that works in it.
  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
};

TEST_F(KeepOlder, TakesOverTheOlderKeys) {
  struct Case {
    const char* what;
    int16_t osKind, release;
    bool kisyu;
    uint32_t installed;  // the drive driver's version on NT 5
    // A want of -1 stands for any nonzero result, not for -1 itself.
    int16_t want;
    const char* type;    // OmachineType afterwards
    const char* autoType;
    int runs;            // FLPYDI.EXE starts
    const char* shownFirst;  // nullptr: only the restart message
  };
  // Release 12 hands over its stored automatic type, 230, while release 10 gets 205 out of the
  // candidate list "12,205,230,". In the DEVSAVE row the installer runs once although its question
  // never appears: the DEVSAVE.TXT message takes its place.
  const Case cases[] = {
      {"12 on 98", 3, 12, true, 0, 0, "205", "230", 0, nullptr},
      {"10 on 98: automatic type from the candidates", 3, 10, true, 0, 0, "205", "205", 0, nullptr},
      {"14 on 98: nothing copied", 3, 14, true, 0, 0, "<none>", "<none>", 0, nullptr},
      {"14 on NT 5, old driver: the installer question", 5, 14, true, 0x50000, 0, "<none>", "<none>", 1,
       kMsgDriverInstall},
      {"12 on NT 5, old driver", 5, 12, true, 0x50000, 0, "205", "230", 1, kMsgDriverInstall},
      {"10 on NT 5, old driver: DEVSAVE.TXT first", 5, 10, true, 0x50000, 0, "205", "205", 1,
       "DEVSAVE"},
      {"12 on 98 without the tables", 3, 12, false, 0, -1, "<none>", "<none>", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings left by the previous row would otherwise hide a key that this row fails to write,
    // or show one it should not have.
    host_.DeleteFile(host_.windowsDir + "\\ZQLIB.INI");
    // The three releases get identical values, so a differing outcome comes from how the flow
    // treats the release, not from the data.
    for (int16_t v : {10, 12, 14}) {
      Old(v, "OmachineType", "205");
      Old(v, "OmachineAuto", "1");
      Old(v, "OmachineListCandidate", "12,205,230,");
      Old(v, "OmachineAutoType", "230");
    }
    test::DbFixture f(c.osKind, 1, test::Fixture("DISK.MNU"), c.kisyu ? test::Fixture("KISYU.MNU") : "");
    NoRegistry reg;
    HostIniFiles files(&host_);
    Settings settings(&host_, &reg, &files, &f.env);
    settings.InitNames();
    Queries q;
    // A table value of 0 means the version doesn't matter to the row, and the up-to-date one is
    // used.
    q.installed = c.installed ? c.installed : 0x50001;
    Ui ui;
    Ops ops;
    Folders folders;
    // The flow reads the suite's folders after the tables: with none in the settings, the
    // local folder is the program's.
    folders.program = host_.windowsDir + "\\";
    // Deliberately differs from the program's folder. The flow works on this same struct through
    // ctx.folders, so the later read of DEVSAVE.TXT uses whatever local folder the flow left here.
    folders.local = "C:\\ELSEWHERE\\";
    FlowContext ctx;
    ctx.db = &f.db;
    ctx.settings = &settings;
    ctx.host = &host_;
    ctx.env = &f.env;
    ctx.folders = &folders;
    ctx.queries = &q;
    ctx.ops = &ops;
    ctx.ui = &ui;
    ctx.chk3ModeInfo = 1;
    int16_t r = RunKeepOlderFlow(&ctx, c.release);
    if (c.want >= 0) {
      EXPECT_EQ(r, c.want);
    } else {
      EXPECT_NE(r, 0);
    }
    EXPECT_EQ(Current("OmachineType"), c.type);
    EXPECT_EQ(Current("OmachineAutoType"), c.autoType);
    EXPECT_EQ(ops.runs, c.runs);
    // back() on an empty vector is undefined, so the test must stop here if nothing was shown.
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back(), kMsgRestartForChanges);
    EXPECT_EQ(ui.shown.size(), c.shownFirst ? 2u : 1u);
    // "DEVSAVE" is a marker, not a message: that text is only searched for the file name, while
    // the other rows compare the full text.
    if (c.shownFirst && std::string(c.shownFirst) == "DEVSAVE") {
      EXPECT_NE(ui.shown[0].find("DEVSAVE.TXT"), std::string::npos);
      std::string saved;
      ASSERT_TRUE(host_.ReadFile(folders.local + "DEVSAVE.TXT", &saved, 1000));
      // The drive driver's description: NT 5's own name for a driver without one.
      EXPECT_EQ(saved, "以前のフロッピーディスクドライブの名称\n\nフロッピー ディスク ドライブ");
    } else if (c.shownFirst) {
      EXPECT_EQ(ui.shown[0], c.shownFirst);
    }
  }
}

// With 205 saved and 12 at start, "205" is stored; with 12 and 12 nothing is written; with 0 saved
// and 9999 at start, "0" is stored, since 0 is a real type.
TEST_F(KeepOlder, BackupTypeRestored) {
  // (backup, type at start): the backup is stored only when it differs.
  for (auto [backup, atStart] : {std::pair<int16_t, int16_t>{205, 12}, {12, 12}, {0, 9999}}) {
    host_.DeleteFile(host_.windowsDir + "\\ZQLIB.INI");
    iniWriteBackPcType(backup);
    // Set beforehand so that the final check proves the flag is cleared, also in the row where no
    // type is written.
    iniWriteSdchkFlg(1);
    test::DbFixture f(3, 1, test::Fixture("DISK.MNU"), test::Fixture("KISYU.MNU"));
    NoRegistry reg;
    HostIniFiles files(&host_);
    Settings settings(&host_, &reg, &files, &f.env);
    settings.InitNames();
    std::string failure;
    EXPECT_EQ(RestoreBackupType(&settings, f.db, atStart, &failure), 0);
    EXPECT_EQ(Current("OmachineType"), backup != atStart ? std::to_string(backup) : "<none>");
    EXPECT_EQ(iniReadSdchkFlg(), 0);
  }
}

}  // namespace
}  // namespace modelpick
