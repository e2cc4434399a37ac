/*
 * Checks how the settings are stored: the keys of ZQLIB.INI, the driver code in the registry and
 * the device line of SYSTEM.INI. SettingsTest puts a Windows folder into a temporary directory and
 * sets its host as the global one, so Settings and the shared ini functions reach the same files.
 * The fake registry and the IniFiles classes replace the outer layers and let a test make one
 * chosen step fail. InitNames runs before the paths are used, in SetUp and again for each further
 * Settings object.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "modelpick/core/settings.h"
#include "modelpick/tests/fixture.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"
#include "testsupport/testsupport.h"

namespace modelpick {
namespace {

namespace fs = std::filesystem;

struct FakeRegistry : FdcRegistry {
  bool present = true;   // the service key exists
  // With false, Write still returns true, so only reading the value back can show that it was
  // lost.
  bool sticks = true;    // a write is kept
  bool hasValue = false;
  uint32_t value = 0;
  int writes = 0;
  bool Open(bool) override { return present; }
  bool Read(uint32_t* v) override {
    if (!hasValue) return false;
    *v = value;
    return true;
  }
  bool Write(uint32_t v) override {
    ++writes;
    if (!sticks) return true;  // reports success, keeps nothing
    value = v;
    hasValue = true;
    return true;
  }
  void Close() override {}
};

// Files through the file host's paths; renames fail onto an existing name or a name in
// failTo.
struct HostFiles : IniFiles {
  sysroster::FileHost* host;
  std::set<std::string> failTo;
  explicit HostFiles(sysroster::FileHost* h) : host(h) {}
  bool ReadText(const std::string& p, std::string* out) override { return host->ReadFile(p, out, 1 << 20); }
  bool WriteText(const std::string& p, const std::string& t) override { return host->WriteFile(p, t); }
  bool Rename(const std::string& from, const std::string& to) override {
    // The lookup is needed because fs::rename may replace an existing file, which would overwrite
    // an older backup.
    if (failTo.count(to) || host->Look(to) != sysroster::Host::kNone) return false;
    std::error_code ec;
    fs::rename(host->Local(from), host->Local(to), ec);
    return !ec;
  }
  bool Remove(const std::string& p) override { return host->DeleteFile(p); }
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.windowsDir = tmp_.path() + "/WINDOWS";
    host_.MakeFolder(host_.windowsDir);
    sysroster::SetHost(&host_);
    env_.osKind = 5;
    env_.pcFamily = 1;
    settings_.InitNames();
  }
  // host_ is a member of the fixture, so the global pointer is cleared before the object goes
  // away.
  void TearDown() override { sysroster::SetHost(nullptr); }
  std::string Read(const std::string& name) {
    std::string t;
    host_.ReadFile(host_.windowsDir + "\\" + name, &t, 1 << 20);
    return t;
  }
  // ASSERT_TRUE returns from this helper only; the calling test goes on after a failed write,
  // though it is marked as failed.
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(host_.WriteFile(host_.windowsDir + "\\" + name, text));
  }

  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  FakeRegistry reg_;
  HostFiles files_{&host_};
  Environment env_;
  // settings_ takes the addresses of four members above it, which are built earlier and outlive
  // it.
  Settings settings_{&host_, &reg_, &files_, &env_};
};

TEST_F(SettingsTest, DefaultsWhenNothingIsStored) {
  EXPECT_EQ(settings_.ReadAutoSwitch(), 1);
  EXPECT_EQ(settings_.ReadListMode(), 1);
  EXPECT_EQ(settings_.ReadInstallClass(), 0);
  EXPECT_EQ(settings_.ReadAutoType(), -1);
  EXPECT_EQ(settings_.ReadDriveNo(), 0);
  EXPECT_EQ(settings_.ReadDeviceChoice(), 5);
  EXPECT_EQ(settings_.ReadAutoPriority(), 0);
  EXPECT_EQ(settings_.ReadCandidateText(), "");
  EXPECT_EQ(settings_.ReadPcFddType(), 9999);  // missing, not the PC-98 type 0
}

TEST_F(SettingsTest, KeysAsStoredAndReadBack) {
  struct Case {
    const char* key;
    int16_t (Settings::*write)(int16_t);
    int16_t (Settings::*read)();
    int16_t value;
    // Checked through the host rather than the reader, so a writer and a reader that agree on a
    // wrong form are still noticed. Device choice 4 shows the difference: it is stored as -1 and
    // read back as 4, while 2 is stored as 2.
    const char* stored;
    int16_t back;
  };
  const Case cases[] = {
      {"OmachinePunc", &Settings::WriteDeviceChoice, &Settings::ReadDeviceChoice, 4, "-1", 4},
      {"OmachinePunc", &Settings::WriteDeviceChoice, &Settings::ReadDeviceChoice, 2, "2", 2},
      {"OmachineAuto", &Settings::WriteAutoSwitch, &Settings::ReadAutoSwitch, 0, "0", 0},
      {"OmachineListMode", &Settings::WriteListMode, &Settings::ReadListMode, 0, "0", 0},
      {"OMachineTypeInst", &Settings::WriteInstallClass, &Settings::ReadInstallClass, 2, "2", 2},
      {"OmachineAutoType", &Settings::WriteAutoType, &Settings::ReadAutoType, 1234, "1234", 1234},
      {"OmachineDriveNo", &Settings::WriteDriveNo, &Settings::ReadDriveNo, 1, "1", 1},
      {"OmachineFlagAutoL", &Settings::WriteAutoPriority, &Settings::ReadAutoPriority, 3, "3", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((settings_.*c.write)(c.value), 1) << c.key;
    EXPECT_EQ(host_.ProfileString(settings_.iniPath(), "PC_TYPE_15", c.key, "", 64), c.stored) << c.key;
    EXPECT_EQ((settings_.*c.read)(), c.back) << c.key;
  }
  EXPECT_EQ(settings_.WriteMachineFlag(0), 1);
  EXPECT_NE(Read("ZQLIB.INI").find("OmachineMachine=0"), std::string::npos);
  EXPECT_EQ(settings_.WriteCandidateText("12,3,"), 1);
  EXPECT_EQ(settings_.ReadCandidateText(), "12,3,");
}

TEST_F(SettingsTest, WriteFailureIsReported) {
  // A folder where the file host's new copy would go: every write of the file fails.
  fs::create_directory(host_.Local(settings_.iniPath()) + ".new");
  EXPECT_EQ(settings_.WriteAutoSwitch(0), 0);
  EXPECT_EQ(settings_.WriteCandidateText("1,"), 0);
  test::DbFixture f(5, 1, "", "");
  std::string why;
  EXPECT_EQ(settings_.WritePcFddType(3, f.db, &why), 14);
  EXPECT_NE(why.find("(INI)"), std::string::npos);
  // The ini file is written before the registry: when that fails, the call ends with 14 and the
  // driver code is not touched.
  EXPECT_EQ(reg_.writes, 0);
}

TEST_F(SettingsTest, TypeAndDriverCode) {
  Write("ZQLIB.INI", "[PC_TYPE_15]\r\nOmachineType=0\r\n");
  reg_.hasValue = true;
  reg_.value = 0x10015;  // only the low 16 bits are the code
  // Reading the type also picks up the driver's code, kept for the later comparison: 0x10015
  // masked with 0xFFFF is 0x15.
  EXPECT_EQ(settings_.ReadPcFddType(), 0);
  EXPECT_EQ(settings_.registeredCode(), 0x15);

  // Type 3 is the row's first field and its code, 21, the last. 21 equals 0x15, the code read
  // above, so writing type 3 is no change, yet the registry value goes from 0x10015 to plain 21.
  test::DbFixture f(5, 1, "", "#TYPE\n3%1%1%0%0%1%1%0%0%1%7%0%30%0%0%0%21\n#END\n");
  ASSERT_EQ(f.db.OpenKisyuMnu(), kOk);
  ASSERT_EQ(f.db.ReadTypeSection(), kOk);
  std::string why;
  // Same code as registered: stored, not a change.
  ASSERT_EQ(settings_.WritePcFddType(3, f.db, &why), kOk);
  EXPECT_EQ(reg_.value, 21u);
  EXPECT_FALSE(settings_.codeChanged());
  EXPECT_EQ(iniReadPcTypeAndFddType(), 3);  // the shared library reads what was written
  // A type without a row: code 0, a change.
  ASSERT_EQ(settings_.WritePcFddType(77, f.db, &why), kOk);
  EXPECT_EQ(reg_.value, 0u);
  EXPECT_TRUE(settings_.codeChanged());
  EXPECT_EQ(settings_.registeredCode(), 0);
  EXPECT_TRUE(settings_.pending().empty());
  EXPECT_EQ(settings_.ReadPcFddType(), 77);

  // The write is reported as done but the value stays 5 instead of 21. The call reads it back,
  // sees the mismatch and returns 14.
  reg_.sticks = false;
  reg_.value = 5;
  EXPECT_EQ(settings_.WritePcFddType(3, f.db, &why), 14);
  EXPECT_NE(why.find("(REG)"), std::string::npos);

  // No driver service: nothing written, no change, no failure.
  reg_.present = false;
  int writes = reg_.writes;
  EXPECT_EQ(settings_.WritePcFddType(3, f.db, &why), kOk);
  EXPECT_EQ(reg_.writes, writes);
}

TEST_F(SettingsTest, NinetyFiveFamilyLeavesTheDriverWarning) {
  // settings_ holds a pointer to env_, so the change counts although the object was built earlier.
  // Here the registry is not written at all; the type still goes to the ini file and a message
  // waits in pending.
  env_.osKind = 1;
  test::DbFixture f(1, 1, "", "");
  std::string why;
  EXPECT_EQ(settings_.WritePcFddType(5, f.db, &why), kOk);
  EXPECT_EQ(reg_.writes, 0);
  EXPECT_EQ(settings_.pending(), kMsgDriverVersion);
  EXPECT_NE(settings_.pending().find(kSuiteName), std::string::npos);
  EXPECT_EQ(settings_.ReadPcFddType(), 5);
}

TEST(SystemIni, RemovesTheFirstEntryOfTheSection) {
  struct Case {
    const char* what;
    std::string text;
    bool found;
    std::string out;
  };
  // Only the first match below the header goes: the later equal line of the first case stays, and
  // so does the one above the header in the second. Section and key are compared exactly, so
  // neither [386enh] nor DEVICE= counts.
  const Case cases[] = {
      {"twice in the section", "[386Enh]\r\ndevice=C:\\V.VXD\r\nx=1\r\ndevice=C:\\V.VXD\r\n", true,
       "[386Enh]\r\nx=1\r\ndevice=C:\\V.VXD\r\n"},
      {"before the section", "device=C:\\V.VXD\n[386Enh]\ndevice=C:\\V.VXD\n", true,
       "device=C:\\V.VXD\n[386Enh]\n"},
      {"case differs", "[386enh]\ndevice=C:\\V.VXD\n[386Enh]\nDEVICE=C:\\V.VXD\n", false,
       "[386enh]\ndevice=C:\\V.VXD\n[386Enh]\nDEVICE=C:\\V.VXD\n"},
      {"last line without its end", "[386Enh]\na=1\ndevice=C:\\V.VXD", true, "[386Enh]\na=1\n"},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(SystemIniWithout(c.text, "C:\\V.VXD", &found), c.out) << c.what;
    EXPECT_EQ(found, c.found) << c.what;
  }
}

TEST_F(SettingsTest, SystemIniBackupsAndFailures) {
  const std::string ini = "[boot]\r\nshell=x\r\n[386Enh]\r\ndevice=C:\\V.VXD\r\n";
  const std::string without = "[boot]\r\nshell=x\r\n[386Enh]\r\n";
  EXPECT_EQ(settings_.RemoveSystemIniDevice("C:\\V.VXD"), 1);  // no SYSTEM.INI

  Write("SYSTEM.INI", ini);
  // Names 000 to 009 are taken, so the backup must get the first free one, 010, with the old
  // backups unchanged.
  for (int n = 0; n < 10; ++n) Write("SYSTEM.00" + std::to_string(n), "old");
  ASSERT_EQ(settings_.RemoveSystemIniDevice("C:\\V.VXD"), 0);
  EXPECT_EQ(Read("SYSTEM.INI"), without);
  EXPECT_EQ(Read("SYSTEM.010"), ini);
  EXPECT_EQ(Read("SYSTEM.009"), "old");
  EXPECT_EQ(host_.Look(host_.windowsDir + "\\~ZQTEMP.INI"), sysroster::Host::kNone);

  // Not there: nothing changes, no backup.
  ASSERT_EQ(settings_.RemoveSystemIniDevice("C:\\V.VXD"), 0);
  EXPECT_EQ(host_.Look(host_.windowsDir + "\\SYSTEM.011"), sysroster::Host::kNone);

  // The new file cannot become SYSTEM.INI: the old one is put back.
  Write("SYSTEM.INI", ini);
  files_.failTo = {settings_.systemIni()};
  std::set<std::string> once;
  // The old file has already been moved to its backup name when this refusal comes, so the call
  // moves it back; 1 reports a failure with SYSTEM.INI as before.
  struct PutBack : HostFiles {
    using HostFiles::HostFiles;
    int calls = 0;
    bool Rename(const std::string& from, const std::string& to) override {
      // The temporary file is refused; the backup may go back.
      if (from.find("~ZQTEMP") != std::string::npos) return false;
      return HostFiles::Rename(from, to);
    }
  } putBack(&host_);
  Settings s2(&host_, &reg_, &putBack, &env_);
  s2.InitNames();
  EXPECT_EQ(s2.RemoveSystemIniDevice("C:\\V.VXD"), 1);
  EXPECT_EQ(Read("SYSTEM.INI"), ini);

  // Here neither the new file nor the backup can take the name SYSTEM.INI. The result 2 sets this
  // apart from 1: the old text is left only under the backup name SYSTEM.011.
  struct NoWay : HostFiles {
    using HostFiles::HostFiles;
    bool Rename(const std::string& from, const std::string& to) override {
      if (to.find("SYSTEM.INI") != std::string::npos) return false;
      return HostFiles::Rename(from, to);
    }
  } noWay(&host_);
  Settings s3(&host_, &reg_, &noWay, &env_);
  s3.InitNames();
  EXPECT_EQ(s3.RemoveSystemIniDevice("C:\\V.VXD"), 2);

  // SYSTEM.INI cannot be moved (locked, no right to delete it): one try, not one per
  // backup name; the old file and the backups stay, the temporary file goes.
  struct Stuck : HostFiles {
    using HostFiles::HostFiles;
    int tries = 0;
    bool Rename(const std::string& from, const std::string& to) override {
      if (from.find("SYSTEM.INI") != std::string::npos) return ++tries, false;
      return HostFiles::Rename(from, to);
    }
  } stuck(&host_);
  Write("SYSTEM.INI", ini);
  Settings s4(&host_, &reg_, &stuck, &env_);
  s4.InitNames();
  EXPECT_EQ(s4.RemoveSystemIniDevice("C:\\V.VXD"), 1);
  EXPECT_EQ(stuck.tries, 1);
  EXPECT_EQ(Read("SYSTEM.INI"), ini);
  EXPECT_EQ(Read("SYSTEM.011"), ini);  // left by the case above
  EXPECT_EQ(host_.Look(host_.windowsDir + "\\SYSTEM.012"), sysroster::Host::kNone);
  EXPECT_EQ(host_.Look(host_.windowsDir + "\\~ZQTEMP.INI"), sysroster::Host::kNone);

  settings_.AddSystemIniDevice("C:\\W.VXD");
  // Both device lines are in the section now; the lookup gives the first, which shows that the new
  // line went in above the old one.
  EXPECT_EQ(host_.ProfileString(settings_.systemIni(), "386Enh", "device", "", 260), "C:\\W.VXD");
}

// The device line goes first into [386Enh]; no other line is replaced or lost.
TEST_F(SettingsTest, SystemIniDeviceLineAdded) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no SYSTEM.INI
    const char* after;
  };
  const Case cases[] = {
      {"other devices", "[boot]\r\nshell=x\r\n[386Enh]\r\ndevice=*vpicd\r\ndevice=*vtd\r\n",
       "[boot]\r\nshell=x\r\n[386Enh]\r\ndevice=C:\\W.VXD\r\ndevice=*vpicd\r\ndevice=*vtd\r\n"},
      {"already there", "[386Enh]\r\ndevice=*vpicd\r\ndevice=C:\\W.VXD\r\n",
       "[386Enh]\r\ndevice=*vpicd\r\ndevice=C:\\W.VXD\r\n"},
      {"no section", "[boot]\r\nshell=x", "[boot]\r\nshell=x\r\n[386Enh]\r\ndevice=C:\\W.VXD\r\n"},
      {"header last, no line end", "[386Enh]", "[386Enh]\r\ndevice=C:\\W.VXD\r\n"},
      {"no file", nullptr, "[386Enh]\r\ndevice=C:\\W.VXD\r\n"},
  };
  for (const Case& c : cases) {
    host_.DeleteFile(settings_.systemIni());
    if (c.before) Write("SYSTEM.INI", c.before);
    // 0 also covers the line that is already there: the file then stays as it was, with the line
    // in its old place.
    EXPECT_EQ(settings_.AddSystemIniDevice("C:\\W.VXD"), 0) << c.what;
    EXPECT_EQ(Read("SYSTEM.INI"), c.after) << c.what;
  }
  // A SYSTEM.INI that cannot be read is not replaced.
  host_.DeleteFile(settings_.systemIni());
  // A folder of that name exists but cannot be read as text. That is kept apart from the case with
  // no file, where a new one is made.
  ASSERT_TRUE(host_.MakeFolder(settings_.systemIni()));
  EXPECT_EQ(settings_.AddSystemIniDevice("C:\\W.VXD"), 1);
  EXPECT_EQ(host_.Look(settings_.systemIni()), sysroster::Host::kFolder);
}

}  // namespace
}  // namespace modelpick
