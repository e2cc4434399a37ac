/*
 * Checks the parts that deal with the system: the search by the checker program, the folders and
 * paths, the installer and rights queries, and the setup of the floppy VxD. Programs are not run;
 * FakeOps records their paths and plays the outcome, and FakeRoot holds the result file. Tests on
 * SystemTest use real files in a temporary Windows folder through the global host, which the ini
 * library calls rely on as well.
 */
#include <gtest/gtest.h>

#include <string>

#include <functional>

#include "common/clock.h"
#include "modelpick/core/judge_floppy.h"
#include "modelpick/core/system.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"
#include "testsupport/testsupport.h"

namespace modelpick {
namespace {

struct FakeOps : SystemOps {
  bool starts = true, admin = true, adapter = false;
  uint32_t exitCode = 0;
  std::vector<std::string> ran;
  bool RunAndWait(const std::string& path, uint32_t* code) override {
    ran.push_back(path);
    *code = exitCode;
    return starts;
  }
  bool AdminRights() override { return admin; }
  bool AdapterUninstallEntry() override { return adapter; }
  // The checker: whether it starts, how many asks it runs for, and what it writes when it
  // ends (nullptr: nothing).
  int runsFor = 0;
  std::function<void()> onEnd;
  bool StartHidden(const std::string& path) override {
    ran.push_back(path);
    return starts;
  }
  bool StartedEnded() override {
    // With runsFor 2, two asks answer false and the third true; onEnd runs at that point and is
    // then cleared, so the result is written once.
    if (runsFor-- > 0) return false;
    if (onEnd) onEnd();
    onEnd = nullptr;
    return true;
  }
};

// C:\FDCREG.SYS as the checker leaves it.
struct FakeRoot : FloppyRoot {
  bool present = false;
  std::string text;
  int reads = 0;
  bool WriteFile(const std::string&, const std::string&) override { return false; }
  bool CopyIn(const std::string&, const std::string&) override { return false; }
  bool ReadPath(const std::string& path, std::string* bytes) override {
    ++reads;
    EXPECT_EQ(path, "c:\\FDCREG.SYS");
    *bytes = text;
    return present;
  }
};

TEST(HardwareSearch, EndsWhenTheCheckerHasEnded) {
  struct Case {
    const char* what;
    bool starts;
    int runsFor;
    const char* written;  // what the checker writes as it ends; nullptr nothing
    int16_t want;
    int reads;
  };
  // The number of reads is runsFor plus one: 2 gives 3 reads, 3 gives 4. A checker that does not
  // start still leads to one read. No result, or -1, becomes 9999.
  const Case cases[] = {
      {"result at the end", true, 2, "205\n", 205, 3},
      {"none found", true, 0, "-1\n", 9999, 1},
      {"nothing written", true, 3, nullptr, 9999, 4},
      {"not started", false, 0, nullptr, 9999, 1},
  };
  // Pauses go to an empty function, so the search does not really wait. The hook is global and is
  // reset at the end.
  sysclock::SetPauseHook([](uint32_t) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOps ops;
    ops.starts = c.starts;
    ops.runsFor = c.runsFor;
    FakeRoot root;
    if (c.written) ops.onEnd = [&] { root.present = true, root.text = c.written; };
    Folders f;
    f.suite = "C:\\SUITE\\";
    EXPECT_EQ(HardwareSearch9x(&ops, &root, f, 3), c.want);
    EXPECT_EQ(root.reads, c.reads);
    EXPECT_EQ(ops.ran, std::vector<std::string>{"C:\\SUITE\\CHK3MD32.EXE"});
  }
  sysclock::SetPauseHook(nullptr);
}

TEST(SystemPaths, AbsoluteFoldersAndTheProgramsFolder) {
  // A drive needs a letter, a colon and a separator, a share exactly two leading separators and
  // then a name. C:SUITE and \SUITE depend on a current folder or drive and so are not absolute.
  const std::pair<const char*, bool> absolute[] = {
      {"C:\\SUITE", true}, {"d:\\", true},     {"\\\\server\\share", true}, {"C:SUITE", false},
      {"SUITE\\", false},  {".\\", false},     {"\\SUITE", false},          {"\\\\\\x", false},
      {"", false},         {"1:\\x", false},
  };
  for (auto [p, want] : absolute) EXPECT_EQ(IsAbsoluteWindowsPath(p), want) << p;
  // 表 is 95 5C in Shift-JIS: its trail byte is no separator.
  EXPECT_EQ(FolderOf("C:\\Q\\Modelpick.EXE"), "C:\\Q\\");
  // Taking the last 5C byte as the separator would count the character as part of the folder.
  EXPECT_EQ(FolderOf("C:\\\x95\x5C.EXE"), "C:\\");
  EXPECT_EQ(FolderOf("Modelpick.EXE"), "");
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.windowsDir = tmp_.path() + "/WINDOWS";
    host_.MakeFolder(host_.windowsDir);
    host_.MakeFolder(host_.windowsDir + "/SYSTEM");
    host_.MakeFolder(host_.windowsDir + "/SYSTEM/IOSUBSYS");
    host_.MakeFolder(tmp_.path() + "/SUITE");
    sysroster::SetHost(&host_);
    folders_.program = "C:\\PROGRAM\\";
  }
  void TearDown() override { sysroster::SetHost(nullptr); }

  // The suite's install folder as the settings of release 0 (no version text) name it.
  void StoreSuitePath(const std::string& path) {
    // File name and section come from the library's own functions for release 0, so the path is
    // stored where ReadSuiteFolders looks for it.
    char file[262] = {}, section[64] = {};
    makeIniFileNameOld(file, 0);
    makeAddInSection(section, 0);
    ASSERT_TRUE(host_.WriteProfile(file, section, "QzrPath", path.c_str()));
  }
  // An absolute Windows path of the suite folder, which the host finds.
  std::string SuiteDir() {
#ifdef _WIN32
    return tmp_.path() + "\\SUITE";
#else
    // Elsewhere a temporary path starts with a slash and would not count as absolute, so drive D
    // is mapped to the temporary folder: D:\SUITE is its SUITE folder.
    host_.driveRoots['D'] = tmp_.path();
    return "D:\\SUITE";
#endif
  }

  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  Folders folders_;
};

TEST_F(SystemTest, SuiteFolderOnlyWhenAbsolute) {
  // Empty and relative entries fall back to the program folder. An absolute one is kept and gets a
  // closing separator if it has none.
  const std::pair<const char*, const char*> cases[] = {
      {"", "C:\\PROGRAM\\"},
      {"SUITE", "C:\\PROGRAM\\"},
      {".\\SUITE\\", "C:\\PROGRAM\\"},
      {"D:\\SUITE", "D:\\SUITE\\"},
      {"\\\\srv\\suite\\", "\\\\srv\\suite\\"},
  };
  for (auto [stored, want] : cases) {
    StoreSuitePath(stored);
    Environment env;
    ReadSuiteFolders(&folders_, &env);
    EXPECT_EQ(folders_.productVersion, 0);  // no version text: "0.00"
    EXPECT_EQ(folders_.suite, want) << stored;
    EXPECT_EQ(env.suiteFolder, want);
    EXPECT_EQ(folders_.local, "C:\\PROGRAM\\");
  }
  for (int16_t kind : {4, 5, 1, 6}) {
    MakeSystemPaths(&host_, kind, &folders_);
    EXPECT_EQ(folders_.driver, host_.windowsDir + (kind >= 4 && kind <= 5 ? "\\SYSTEM32\\DRIVERS\\"
                                                                          : "\\SYSTEM\\IOSUBSYS\\"));
    EXPECT_EQ(folders_.systemIni, host_.windowsDir + "\\SYSTEM.INI");
  }
}

TEST(SystemOpsResults, InstallerAdminAndAdapter) {
  struct Case {
    int16_t osKind;
    bool starts;
    uint32_t exitCode;
    int16_t want;
  };
  // 259 is an exit code like any other once the process has ended.
  for (Case c : {Case{5, true, 0, 39}, Case{5, true, 1, 40}, Case{5, true, 259, 40},
                 Case{5, false, 0, 0}, Case{4, true, 0, 0}, Case{3, true, 0, 0}}) {
    FakeOps ops;
    ops.starts = c.starts;
    ops.exitCode = c.exitCode;
    Folders f;
    // No closing separator here; the call adds it, as the recorded C:\MP\FLPYDI.EXE shows. For
    // kinds 3 and 4 nothing is started and the result is 0.
    f.program = "C:\\MP";
    EXPECT_EQ(RunFlpydi(c.osKind, &ops, f), c.want);
    EXPECT_EQ(ops.ran, c.osKind == 5 ? std::vector<std::string>{"C:\\MP\\FLPYDI.EXE"}
                                     : std::vector<std::string>{});
  }
  FakeOps ops;
  ops.admin = false;
  // Missing rights give 25 for kind 5 but 0 for kind 4, where they are not required.
  EXPECT_EQ(CheckAdminPrivileges(5, &ops), 25);
  EXPECT_EQ(CheckAdminPrivileges(4, &ops), 0);
  ops.admin = true;
  EXPECT_EQ(CheckAdminPrivileges(5, &ops), 0);
  EXPECT_EQ(ProbeAdapterUninstall(&ops), 0);
  ops.adapter = true;
  EXPECT_EQ(ProbeAdapterUninstall(&ops), 44);
}

struct NoRegistry : FdcRegistry {
  bool Open(bool) override { return false; }
  bool Read(uint32_t*) override { return false; }
  bool Write(uint32_t) override { return false; }
  void Close() override {}
};

TEST_F(SystemTest, FloppyVxdFollowsTheStoredType) {
  struct Case {
    const char* what;
    int16_t osKind, familyIndex, stored, atStart;
    bool sourceThere, targetThere;
    bool wantVxd, wantLine;
    int16_t want, wantClosing;
  };
  // closing is 7 in the two cases where the stored type differs from the one at the start: 1
  // against 9999 and 0 against 5. The VxD is removed for family index 0, and on PC-98 for type 2
  // with osKind 1 and type 0 with osKind 3. An existing VxD needs no source; with neither, the
  // call returns 14.
  const Case cases[] = {
      {"NT: nothing", 5, 2, 1, 1, true, true, true, false, 0, 0},
      {"PC/AT: removed", 3, 0, 1, 1, true, true, false, false, 0, 0},
      {"PC-98 on 95, type 1: copied", 1, 1, 1, 9999, true, false, true, true, 0, 7},
      {"PC-98 on 95, type 2: removed", 1, 1, 2, 2, true, true, false, false, 0, 0},
      {"PC-98 on 98, type 0: removed, restart", 3, 2, 0, 5, true, true, false, false, 0, 7},
      {"PC-98 on 98, existing VxD kept", 3, 2, 7, 7, false, true, true, true, 0, 0},
      {"PC-98 on 98, no source", 3, 2, 7, 7, false, false, false, true, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string vxd = host_.windowsDir + "\\SYSTEM\\IOSUBSYS\\ZQ0VF.VXD";
    const std::string systemIni = host_.windowsDir + "\\SYSTEM.INI";
    host_.DeleteFile(vxd);
    // The line is present from the start, so a missing line afterwards means that the call removed
    // it.
    ASSERT_TRUE(host_.WriteFile(systemIni, "[386Enh]\r\ndevice=" + vxd + "\r\n"));
    if (c.targetThere) {
      ASSERT_TRUE(host_.WriteFile(vxd, "old"));
    }
    StoreSuitePath(SuiteDir());
    host_.DeleteFile(SuiteDir() + "\\ZQ0VF.VXD");
    if (c.sourceThere) {
      ASSERT_TRUE(host_.WriteFile(SuiteDir() + "\\ZQ0VF.VXD", "vxd"));
    }

    Environment env;
    env.osKind = c.osKind;
    env.pcFamilyIndex = c.familyIndex;
    NoRegistry reg;
    HostIniFiles files(&host_);
    Settings settings(&host_, &reg, &files, &env);
    settings.InitNames();
    iniWritePcTypeAndFddType(c.stored);
    int16_t closing = 0;
    EXPECT_EQ(SetupFloppyVxd(&settings, &host_, &env, &folders_, c.atStart, &closing), c.want);
    EXPECT_EQ(closing, c.wantClosing);
    std::string bytes;
    EXPECT_EQ(host_.ReadFile(vxd, &bytes, 100), c.wantVxd);
    if (c.wantVxd) {
      // "old" means that an existing VxD was not overwritten, "vxd" that it was copied from the
      // suite folder.
      EXPECT_EQ(bytes, c.targetThere ? "old" : "vxd");
    }
    std::string ini;
    host_.ReadFile(systemIni, &ini, 1000);
    // For kind 5 the line counts as present, because nothing is touched there.
    EXPECT_EQ(ini.find("device=" + vxd) != std::string::npos, c.wantLine || c.osKind == 5) << ini;
  }
}

TEST_F(SystemTest, FloppyVxdWithASystemIniThatDoesNotChange) {
  // SYSTEM.INI is a folder: the line cannot be added.
  ASSERT_TRUE(host_.MakeFolder(host_.windowsDir + "\\SYSTEM.INI"));
  StoreSuitePath(SuiteDir());
  ASSERT_TRUE(host_.WriteFile(SuiteDir() + "\\ZQ0VF.VXD", "vxd"));
  for (int16_t stored : {1}) {
    // Kind, family and type are those of the copied case above and the source exists, so the 14
    // comes from SYSTEM.INI; the failure text tells this apart from a missing source.
    Environment env;
    env.osKind = 1;
    env.pcFamilyIndex = 1;
    NoRegistry reg;
    HostIniFiles files(&host_);
    Settings settings(&host_, &reg, &files, &env);
    settings.InitNames();
    iniWritePcTypeAndFddType(stored);
    int16_t closing = 0;
    std::string failure;
    EXPECT_EQ(SetupFloppyVxd(&settings, &host_, &env, &folders_, stored, &closing, &failure), 14);
    EXPECT_EQ(failure, kMsgSetFailedIni);
  }
}

TEST_F(SystemTest, IniFilesRenameRefusesAnExistingTarget) {
  HostIniFiles files(&host_);
  const std::string a = host_.windowsDir + "\\A.INI", b = host_.windowsDir + "\\B.INI";
  ASSERT_TRUE(files.WriteText(a, "a"));
  ASSERT_TRUE(files.WriteText(b, "b"));
  EXPECT_FALSE(files.Rename(a, b));
  std::string t;
  ASSERT_TRUE(files.ReadText(b, &t));
  EXPECT_EQ(t, "b");
  ASSERT_TRUE(files.Remove(b));
  EXPECT_TRUE(files.Rename(a, b));
  EXPECT_FALSE(files.ReadText(a, &t));
  ASSERT_TRUE(files.ReadText(b, &t));
  EXPECT_EQ(t, "a");
  // a is gone and b exists now, so a second rename is refused.
  EXPECT_FALSE(files.Rename(a, b));
  HostMnuSource src(&host_);
  EXPECT_TRUE(src.Read(b, &t));
  EXPECT_FALSE(src.Read(a, &t));
}

}  // namespace
}  // namespace modelpick
