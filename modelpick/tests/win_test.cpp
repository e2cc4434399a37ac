// The Windows side under Wine: the installer started by full path and waited for, the
// administrator check leaving the token as it found it, the adapter's uninstall entry with
// read access in both views, and FDCType in the registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/clock.h"
#include "modelpick/core/environment.h"
#include "modelpick/core/judge_floppy.h"
#include "modelpick/core/system_win.h"
#include "testsupport/testsupport.h"

namespace modelpick {
namespace {

// Ends in a backslash, the form a Folders path takes here: the log is expected to show this string
// with FLPYDI.EXE joined straight on.
std::string StubFolder(const char* name) {
  std::string d = testsupport::BinaryDir() + "/bin/stubs/" + name + "/";
  for (char& c : d)
    if (c == '/') c = '\\';
  return d;
}

TEST(WinSystem, InstallerByFullPathAndItsExitCode) {
  testsupport::TempDir tmp;
  const std::string log = tmp.file("stub.log");
  // The stub is steered through the environment: one variable names its log, the other its exit
  // code. Both are cleared at the end because they belong to the whole test process.
  SetEnvironmentVariableA("VELMORA_STUB_LOG", log.c_str());
  WinSystemOps ops;
  Folders f;
  f.program = StubFolder("flpydi");
  // 259 is STILL_ACTIVE's number: a process that ended with it has still ended.
  for (auto [code, want] : {std::pair<const char*, int16_t>{"0", 39}, {"3", 40}, {"259", 40}}) {
    SetEnvironmentVariableA("VELMORA_FLPYDI_EXIT", code);
    // Exit code 0 gives 39, and the other codes tried here give 40.
    EXPECT_EQ(RunFlpydi(5, &ops, f), want) << code;
  }
  // Not in Modelpick's folder: not searched for elsewhere, not started.
  f.program = tmp.path() + "\\";
  EXPECT_EQ(RunFlpydi(5, &ops, f), 0);
  SetEnvironmentVariableA("VELMORA_FLPYDI_EXIT", nullptr);
  SetEnvironmentVariableA("VELMORA_STUB_LOG", nullptr);
  auto bytes = testsupport::ReadFileBytes(log);
  std::string text(bytes.begin(), bytes.end());
  // Position 0 means that the log begins with the quoted full path, so a start by bare name would
  // fail here.
  EXPECT_EQ(text.find("FLPYDI \"" + StubFolder("flpydi") + "FLPYDI.EXE\""), 0u) << text;
}

TEST(WinSystem, HardwareSearchWithTheChecker) {
  sysclock::SetPauseHook([](uint32_t) {});
  WinSystemOps ops;
  OsFloppyRoot root;
  Folders f;
  f.suite = StubFolder("chk3md32");
  // A number from the checker comes back as it is, "12" as 12, while "-1" and "none" both become
  // 9999.
  for (auto [value, want] : {std::pair<const char*, int16_t>{"12", 12}, {"-1", 9999}, {"none", 9999}}) {
    // Removed before each round and at the end, so that no round starts with a file from the one
    // before.
    DeleteFileA("C:\\FDCREG.SYS");
    SetEnvironmentVariableA("VELMORA_CHK3MD32_RESULT", value);
    EXPECT_EQ(HardwareSearch9x(&ops, &root, f, 3), want) << value;
  }
  SetEnvironmentVariableA("VELMORA_CHK3MD32_RESULT", nullptr);
  DeleteFileA("C:\\FDCREG.SYS");
  sysclock::SetPauseHook(nullptr);
}

// Whether the privilege is enabled in the process's token now.
bool Enabled(const char* name) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  LUID luid;
  LookupPrivilegeValueA(nullptr, name, &luid);
  PRIVILEGE_SET set = {};
  // The set holds one privilege, so PrivilegeCheck answers for this name alone; it reports whether
  // the privilege is enabled, not merely held.
  set.PrivilegeCount = 1;
  set.Privilege[0].Luid = luid;
  BOOL on = FALSE;
  PrivilegeCheck(token, &set, &on);
  CloseHandle(token);
  return on != FALSE;
}

TEST(WinSystem, AdminCheckPutsTheTokenBack) {
  // Taken before the check because the token may start in either state; the test asks for the same
  // state afterwards, not for a disabled one.
  const bool take = Enabled("SeTakeOwnershipPrivilege"), sec = Enabled("SeSecurityPrivilege");
  WinSystemOps ops;
  EXPECT_EQ(CheckAdminPrivileges(5, &ops), 0);  // Wine's user holds both
  EXPECT_EQ(Enabled("SeTakeOwnershipPrivilege"), take);
  EXPECT_EQ(Enabled("SeSecurityPrivilege"), sec);
  EXPECT_EQ(CheckAdminPrivileges(4, &ops), 0);
}

TEST(WinSystem, AdapterEntryInEitherView) {
  WinSystemOps ops;
  // Both views are cleared first, so an entry already there cannot make the first probe answer 44.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kAdapterUninstallKey, view, 0);
  EXPECT_EQ(ProbeAdapterUninstall(&ops), 0);
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAdapterUninstallKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The sizes count the closing zero byte: 4 for "FDA", and 2 for "x" below.
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("FDA"), 4);
    EXPECT_EQ(ProbeAdapterUninstall(&ops), 0) << "one value only";
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    EXPECT_EQ(ProbeAdapterUninstall(&ops), 44);
    RegCloseKey(key);
    // Removed within the round, so the next view is tested while this one is empty.
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kAdapterUninstallKey, view, 0);
  }
}

// The build prefix's floppy driver service key is the installed-prefix tests' too (written by
// tools/wine-install): kept aside while a test changes it and put back whole afterwards.
class KeepServiceKey {
 public:
  KeepServiceKey() {
    HKEY key;
    had_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    // With no key to begin with there is nothing to save, and Usable is true although kept_ stays
    // false.
    if (!had_) return;
    // RegCopyTreeA adds to what the target already holds, so an older copy is cleared before the
    // new one is made.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSaved);
    HKEY saved;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSaved, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saved,
                        nullptr) == ERROR_SUCCESS) {
      kept_ = RegCopyTreeA(key, nullptr, saved) == ERROR_SUCCESS;
      RegCloseKey(saved);
    }
    RegCloseKey(key);
  }
  ~KeepServiceKey() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey);
    if (!kept_) return;
    HKEY saved, key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSaved, 0, KEY_READ, &saved) != ERROR_SUCCESS) return;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
      // The target was deleted and made anew, so values written by the test do not mix with the
      // restored ones.
      RegCopyTreeA(saved, nullptr, key);
      RegCloseKey(key);
    }
    RegCloseKey(saved);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSaved);
  }
  bool Usable() const { return !had_ || kept_; }

 private:
  static constexpr const char* kSaved = "SOFTWARE\\Velmora tests\\Flpydisk";
  bool had_ = false, kept_ = false;
};

TEST(WinSystem, FdcTypeInTheServiceKey) {
  // Declared first, so it is destroyed after reg, which may still have the key open.
  KeepServiceKey keep;
  ASSERT_TRUE(keep.Usable()) << "the prefix's service key could not be kept aside";
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey);
  WinFdcRegistry reg;
  EXPECT_FALSE(reg.Open(false));
  EXPECT_FALSE(reg.Write(5));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  uint32_t v = 7;
  ASSERT_TRUE(reg.Open(true));
  // The key is there but holds no FDCType yet, so opening succeeds and reading fails.
  EXPECT_FALSE(reg.Read(&v));
  EXPECT_TRUE(reg.Write(0x1234));
  reg.Close();
  ASSERT_TRUE(reg.Open(false));
  EXPECT_TRUE(reg.Read(&v));
  EXPECT_EQ(v, 0x1234u);
  EXPECT_FALSE(reg.Write(1)) << "opened for reading";
  reg.Close();
  DWORD type = 0, size = 4, raw = 0;
  // RRF_RT_ANY lets any type through, so a wrong type shows in the EXPECT below rather than as a
  // failed read.
  ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, kFlpydiskServiceKey, "FDCType", RRF_RT_ANY, &type,
                         &raw, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
}

}  // namespace
}  // namespace modelpick
