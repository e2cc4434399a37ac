// Probemach's dialog under Wine: the real dialog, the rawfdd DLLs beside the test, the
// machine-type services over a registry key and ZQLIB.INI of the test's own; every message
// box answered by caption. Screenshots go to <build>/screenshots/probemach.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/registry.h"
#include "platterlib/driver/rawfddbind.h"
#include "platterlib/driver/rawfddio.h"
#include "probemach/win.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::BoxAnswerer;

// Drives the real Probemach dialog through its controls and checks what it shows, stores and
// leaves on disk. Each test prepares a floppy image, driver registry values and INI files, calls
// Open, clicks buttons, then reads control texts, recorded message boxes, registry and files. The
// fixture redirects registry and folder lookups to places of its own and undoes that in TearDown,
// so setup has to come before Open. The Windows version test starts copies of this same program as
// children; environment variables carry the case down and a text report carries the result back.
const char* const kWarning = "Probemach からの警告 !!";

// An unset variable, an empty one and a value that does not fit in 1024 bytes all come back as "".
// For a value that is too long, GetEnvironmentVariableA returns the size it needs, which the n <
// sizeof(buf) test rejects.
std::string Env(const char* name) {
  char buf[1024];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
  return n > 0 && n < sizeof(buf) ? std::string(buf, n) : std::string();
}

// Overrides just the answers a test has to control; everything else, such as Ask, Tell and the
// registry calls, stays the real WinHost code, so message boxes do appear and BoxAnswerer has to
// deal with them.
class TestHost : public probemach::WinHost {
 public:
  // A version given by the parent test when Wine keeps a 64-bit program from taking it.
  uint32_t WindowsVersion() override {
    std::string v = Env("PROBE_VERSION");
    // The value is hexadecimal without a prefix: "C0000A04" becomes 0xC0000A04.
    return v.empty() ? probemach::WinHost::WindowsVersion() : static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 16));
  }
  bool ShiftHeld() override { return shift; }
  bool CtrlHeld() override { return ctrl; }
  std::string SystemFolder() override { return systemFolder; }
  std::string CurrentFolder() override { return currentFolder; }
  std::string JudgementFile() override { return judgementFile; }
  void Restart() override { ++restarts; }  // never for real in a test
  bool shift = false, ctrl = false;
  std::string systemFolder, currentFolder, judgementFile;
  int restarts = 0;
};

class ProbeWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps the keys of a parent test and its child apart while both are running,
    // so neither deletes the other's values in TearDown.
    key_ = "Software\\VelmoraTest\\probemach" + std::to_string(GetCurrentProcessId());
    service_ = key_ + "\\Flpydisk";
    zqlib_ = tmp_.file("ZQLIB.INI");
    RegistryPlaces p = DefaultRegistryPlaces();
    // The two c_str() pointers refer to fixture members that do not change after this, so they
    // stay valid until TearDown calls ResetRegistryPlaces.
    p.serviceRoot = HKEY_CURRENT_USER;
    p.servicePath = service_.c_str();
    p.iniFile = zqlib_.c_str();
    SetRegistryPlaces(p);
    // A library bound by an earlier test in the same process would otherwise still be reported by
    // BoundLibrary, which NoToTheWarningBeginsNothing expects to be 0.
    rawfddio::ResetBinding();
    host_.systemFolder = tmp_.path();
    host_.currentFolder = tmp_.path();
    host_.judgementFile = tmp_.file("FDCREG.SYS");
    // The restore tests place Floppy.sys and Floppy.org here, below the folder given as the system
    // folder.
    CreateDirectoryA(tmp_.file("drivers").c_str(), nullptr);
    shots_ = testsupport::BinaryDir() + "/screenshots";
    // CreateDirectoryA makes one level at a time, so the parent comes first. A folder left from an
    // earlier run makes the call fail harmlessly, hence no check.
    CreateDirectoryA(shots_.c_str(), nullptr);
    shots_ += "/probemach";
    CreateDirectoryA(shots_.c_str(), nullptr);
  }
  void TearDown() override {
    // The window goes first, while the binding and the redirected registry places it may still use
    // are in force. Tests whose dialog is already gone set dlg_ to nullptr so that it is not
    // destroyed twice.
    if (dlg_) DestroyWindow(dlg_);
    testsupport::PumpMessages();
    rawfddio::ResetBinding();
    ResetRegistryPlaces();
    // key_ is the parent of service_, so deleting the tree removes the Flpydisk subkey as well.
    RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    SetEnvironmentVariableA("RAWFDD_INI", nullptr);
  }
  // The special driver zqflpy.sys with its FDCType, and ZQLIB.INI's type.
  void Driver(uint32_t fdcType, int iniType) {
    HKEY k;
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on and fails at
    // its own checks.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, service_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    const char path[] = "System32\\DRIVERS\\zqflpy.sys";
    // sizeof(path) counts the terminating null, which registry string data has to include.
    RegSetValueExA(k, "ImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path), sizeof(path));
    RegSetValueExA(k, "FDCType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fdcType), sizeof(fdcType));
    RegCloseKey(k);
    WritePrivateProfileStringA("PC_TYPE_14", "OmachineType", std::to_string(iniType).c_str(), zqlib_.c_str());
  }
  // Gives 0 when the value is missing or is not a DWORD, so a failed read cannot pass for one of
  // the nonzero types the tests expect.
  uint32_t FdcTypeValue() {
    DWORD v = 0, n = sizeof(v);
    RegGetValueA(HKEY_CURRENT_USER, service_.c_str(), "FDCType", RRF_RT_REG_DWORD, nullptr, &v, &n);
    return v;
  }
  // Copies the fixture to the temporary folder, so a write test changes only the copy, and writes
  // the INI file that RAWFDD_INI names. The optional model text goes in front as a section of its
  // own. Drive B is declared without an image, which is why the dialog lists two drives.
  std::string Image(const char* fixture, const std::string& model = "") {
    std::string image = tmp_.file("disk.d88");
    EXPECT_TRUE(testsupport::WriteFileBytes(
        image, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/probemach-fixtures/" + fixture)));
    std::string ini = tmp_.file("rawfdd.ini");
    EXPECT_TRUE(testsupport::WriteFileBytes(ini, model + "[fd0]\r\nletter=A\r\nimage=" + image + "\r\n[fd1]\r\nletter=B\r\n"));
    SetEnvironmentVariableA("RAWFDD_INI", ini.c_str());
    return image;
  }
  // Leaves dlg_ at nullptr when the dialog was not made or closed at once, so callers check it
  // before touching controls. Pumping the messages lets the window paint before the first
  // screenshot.
  void Open() {
    dlg_ = probemach::CreateProbeDialog(GetModuleHandleA(nullptr), host_);
    if (dlg_) {
      ShowWindow(dlg_, SW_SHOW);
      testsupport::PumpMessages(dlg_);
    }
  }
  std::string Text(int id) {
    char buf[512];
    UINT n = GetDlgItemTextA(dlg_, id, buf, sizeof(buf));
    return std::string(buf, n);
  }
  // LB_GETTEXT is given no buffer size, so a row has to stay below 256 bytes. For a row that does
  // not exist nothing is copied and the zeroed buffer yields "".
  std::string ListRow(int row) {
    char buf[256] = {};
    SendDlgItemMessageA(dlg_, IDC_TYPELIST, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  void Shot(const std::string& name) {
    testsupport::PumpMessages(dlg_);
    EXPECT_TRUE(testsupport::CaptureWindowPng(dlg_, shots_ + "/" + name + ".png"));
  }
  // IsWindowVisible also looks at the parent windows, so this is meaningful only after Open has
  // shown the dialog.
  bool Shown(int id) { return IsWindowVisible(GetDlgItem(dlg_, id)) != FALSE; }

  testsupport::TempDir tmp_;
  TestHost host_;
  BoxAnswerer boxes_;
  HWND dlg_ = nullptr;
  std::string key_, service_, zqlib_, shots_;
};

TEST_F(ProbeWin, NoToTheWarningBeginsNothing) {
  std::string image = Image("ibm.d88");
  auto before = testsupport::ReadFileBytes(image);
  Driver(1, 12);
  // The answer has to be registered before Open, because the warning comes up while the dialog is
  // being created and Open does not return until it is answered.
  boxes_.Answer(kWarning, IDNO);
  Open();
  EXPECT_EQ(dlg_, nullptr);
  auto seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, kWarning);
  EXPECT_NE(seen[0].text.find("準備は、よろしいですか？"), std::string::npos);
  // Together with the unchanged image below, this shows that refusing stops the program before it
  // binds a driver library or writes to the diskette.
  EXPECT_EQ(rawfddio::BoundLibrary(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(image), before);
}

TEST_F(ProbeWin, StartUpWithTheSpecialDriverAndTheVerdict) {
  Image("ibm.d88");
  Driver(1, 12);
  // Holding SHIFT is what makes the detail button visible, so it is set before the dialog is
  // created.
  host_.shift = true;
  Open();
  ASSERT_NE(dlg_, nullptr);
  EXPECT_EQ(Text(IDC_MACHINE), "PC/AT互換機");
  EXPECT_EQ(Text(IDC_DRIVERLINE), "専用ドライバ がインストール済みです。");
  EXPECT_EQ(Text(IDC_TYPEEDIT), "12");
  EXPECT_EQ(ListRow(0), "専用ドライバ使用");
  // The two entries come from [fd0] and [fd1] in the INI file that Image wrote; the second counts
  // although it has no image.
  EXPECT_EQ(SendDlgItemMessageA(dlg_, IDC_DRIVELIST, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(rawfddio::BoundLibrary(), 4);
  EXPECT_EQ(Text(IDC_BUFSIZE), "BuffSize = 8192");
  EXPECT_TRUE(Shown(IDC_DETAIL));
  EXPECT_FALSE(Shown(IDC_ABORT));
  Shot("xp-driver-collapsed");
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_DETAIL));
  EXPECT_EQ(Text(IDC_DETAIL), "<< 詳細ﾁｪｯｸ(&C)");
  Shot("xp-driver-expanded");
  // Collapses the dialog again. With the detail part open, the start button would run the matrix
  // instead of the verdict.
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_DETAIL));

  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  // NT family: flag 2 always; the IBM diskette reads MFM (1) and FM (4).
  EXPECT_EQ(ListRow(0), "専用ドライバ使用 : (OK) 07");
  EXPECT_EQ(Text(IDC_STATUS1), "● この機種では、IBM標準フォーマットを扱えます。");
  auto seen = boxes_.Seen();
  // The first box is the warning at start-up, the second the message at the end of the run.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].caption, "Message");
  EXPECT_EQ(seen[1].text, "終了しました");
  Shot("verdict-pass");
}

TEST_F(ProbeWin, FailingVerdictAndTheMatrix) {
  // The model section makes the simulated drive refuse FM, while the same diskette image still
  // reads in MFM.
  std::string image = Image("ibm.d88", "[model]\r\nfm = none\r\n");
  Driver(1, 12);
  Open();
  ASSERT_NE(dlg_, nullptr);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  // 03 is 1 for MFM plus 2 for the NT family. The 4 for FM is missing, so the row has no (OK) and
  // the verdict turns negative, against 1 + 2 + 4 = 07 in the passing test.
  EXPECT_EQ(ListRow(0), "専用ドライバ使用 :  03");
  EXPECT_EQ(Text(IDC_STATUS1), "● この機種では、IBM標準フォーマットを扱えません。");
  Shot("verdict-fail");

  // The matrix: the detail flag through the button's own message (it is hidden without SHIFT).
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_DETAIL, BN_CLICKED), 0);
  // Has to be ticked before the start click, since the run takes its operations from the check
  // boxes.
  CheckDlgButton(dlg_, IDC_OP_WRITE, BST_CHECKED);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  // Row 1 is FM: the model refuses it, with the driver's status in the cell.
  EXPECT_EQ(Text(IDC_CELL + 1), "CC: 0 H:0 Stu:40");
  Shot("matrix-fm-refused");
}

TEST_F(ProbeWin, MatrixRunsAndTypeIsStored) {
  Image("ibm.d88");
  Driver(1, 12);
  Open();
  ASSERT_NE(dlg_, nullptr);
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_DETAIL, BN_CLICKED), 0);
  CheckDlgButton(dlg_, IDC_OP_WRITE, BST_CHECKED);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  // Cells are numbered row * 3 + column from IDC_CELL: 1 and 2 belong to the first row, 4 and 5 to
  // the second.
  for (int cell : {IDC_CELL + 1, IDC_CELL + 2, IDC_CELL + 4, IDC_CELL + 5}) EXPECT_EQ(Text(cell), "Test Ok") << cell;
  Shot("matrix-after-run");

  // Drops the start-up warning and the end message of the run, so the count below covers the two
  // type changes alone, at two boxes each.
  boxes_.Clear();
  SetDlgItemTextA(dlg_, IDC_TYPEEDIT, "34");
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_SETTYPE));
  // Setting the type has to reach both stores: FDCType in the registry and OmachineType in the INI
  // file.
  EXPECT_EQ(FdcTypeValue(), 34u);
  EXPECT_EQ(GetPrivateProfileIntA("PC_TYPE_14", "OmachineType", 0, zqlib_.c_str()), 34u);
  // 9999 lies just above the accepted range of 1 to 9998. The edit field has to return to the 34
  // stored before, and the registry value must not move.
  SetDlgItemTextA(dlg_, IDC_TYPEEDIT, "9999");
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_SETTYPE));
  EXPECT_EQ(Text(IDC_TYPEEDIT), "34");
  EXPECT_EQ(FdcTypeValue(), 34u);
  auto seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].text, "設定が完了しました。");
  EXPECT_EQ(seen[3].text, "機種タイプが異常のため、設定値を元に戻します。");
}

TEST_F(ProbeWin, RestoreOverTheDriversFolder) {
  Image("ibm.d88");
  Driver(1, 12);
  std::string sys = tmp_.file("drivers\\Floppy.sys"), org = tmp_.file("drivers\\Floppy.org");
  ASSERT_TRUE(testsupport::WriteFileBytes(sys, std::string("replaced")));
  ASSERT_TRUE(testsupport::WriteFileBytes(org, std::string("saved")));
  // Windows refuses to overwrite or delete a read-only file, so the restore succeeds only if it
  // clears the attribute first.
  SetFileAttributesA(sys.c_str(), FILE_ATTRIBUTE_READONLY);
  // Type 4 in Probemach.INI is what turns the start click into a driver restore.
  WritePrivateProfileStringA("Data", "Type", "4", tmp_.file("Probemach.INI").c_str());
  Open();
  ASSERT_NE(dlg_, nullptr);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  auto b = testsupport::ReadFileBytes(sys);
  EXPECT_EQ(std::string(b.begin(), b.end()), "saved");
  // The saved copy is used up: its content is now in Floppy.sys and Floppy.org is gone.
  EXPECT_EQ(GetFileAttributesA(org.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(host_.restarts, 1);
  EXPECT_EQ(GetPrivateProfileIntA("Data", "Type", 0, tmp_.file("Probemach.INI").c_str()), 199u);
  // The default of 9 tells a missing NX entry from one that was really written as 0.
  EXPECT_EQ(GetPrivateProfileIntA("Data", "NX", 9, tmp_.file("Probemach.INI").c_str()), 0u);
  dlg_ = nullptr;  // closed for the restart
}

// The binding's PC with the same version override.
class VersionedBindingHost : public rawfddio::DriverHost {
 public:
  // Reads the same PROBE_VERSION as TestHost, so the dialog and the driver binding agree on the
  // Windows they run under. Without the variable the default host decides.
  int WindowsCode() override {
    std::string v = Env("PROBE_VERSION");
    return v.empty() ? base().WindowsCode()
                     : rawfddio::WindowsCodeOfVersion(static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 16)));
  }
  // From here on each call is forwarded unchanged, so the version is the single answer that
  // differs from the default host.
  bool ReadConfig(uint32_t* d, uint32_t* m) override { return base().ReadConfig(d, m); }
  uint32_t ConvertPC98() override { return base().ConvertPC98(); }
  int FloppyDriverKind() override { return base().FloppyDriverKind(); }
  int FdcMachineType() override { return base().FdcMachineType(); }
  int OmachineType() override { return base().OmachineType(); }
  int KeyboardSubtype() override { return base().KeyboardSubtype(); }
  void ShowMessage(const char* t, const char* c) override { base().ShowMessage(t, c); }
  void* Load(int n) override { return base().Load(n); }
  rawfddio::EntryPoint Find(void* m, const char* n) override { return base().Find(m, n); }
  void Free(void* m) override { base().Free(m); }

 private:
  static rawfddio::DriverHost& base() { return rawfddio::DefaultHost(); }
};

// Run as a child by StartUpPerWindowsVersion (PROBE_OUT set): opens the dialog in the
// branch PROBE_DRIVER names and writes what it shows to PROBE_OUT.
TEST_F(ProbeWin, ChildReportsStartUp) {
  std::string out = Env("PROBE_OUT");
  // In an ordinary run of the whole suite PROBE_OUT is not set and the test has nothing to report.
  if (out.empty()) GTEST_SKIP() << "run by StartUpPerWindowsVersion";
  VersionedBindingHost bindHost;
  // Installed before Open so that the binding made at start-up already sees the given version. The
  // host is a local object, so it has to be taken out again before the test returns.
  rawfddio::SetHost(&bindHost);
  Image("ibm.d88");
  std::string driver = Env("PROBE_DRIVER");
  if (driver == "zq") {
    Driver(1, 12);
  } else {
    // The stock driver's service key, without an FDCType value. With "ini" the type 7 is in
    // ZQLIB.INI alone; with "none" it is in neither place.
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, service_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    const char path[] = "System32\\DRIVERS\\flpydisk.sys";
    RegSetValueExA(k, "ImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path), sizeof(path));
    RegCloseKey(k);
    if (driver == "ini") WritePrivateProfileStringA("PC_TYPE_14", "OmachineType", "7", zqlib_.c_str());
  }
  host_.shift = true;
  Open();
  ASSERT_NE(dlg_, nullptr);
  std::string name = Env("PROBE_NAME");
  Shot(name + "-collapsed");
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_DETAIL, BN_CLICKED), 0);
  Shot(name + "-expanded");
  // Eight lines, each ended by a newline, in the order in which StartUpPerWindowsVersion checks
  // got[0] to got[7]. Changing one side means changing the other.
  std::string report = Text(IDC_OS) + "\n" + Text(IDC_MACHINE) + "\n" +
                       std::to_string(SendDlgItemMessageA(dlg_, IDC_TYPELIST, LB_GETCOUNT, 0, 0)) + "\n" +
                       ListRow(0) + "\n" + Text(IDC_DRIVERLINE) + "\n" + (Shown(IDC_SETTYPE) ? "1" : "0") + "\n" +
                       std::to_string(rawfddio::BoundLibrary()) + "\n" +
                       std::to_string(SendDlgItemMessageA(dlg_, IDC_DRIVELIST, CB_GETCOUNT, 0, 0)) + "\n";
  ASSERT_TRUE(testsupport::WriteFileBytes(out, report));
  // Done here and not left to TearDown: bindHost dies at the end of this body, so the dialog and
  // the binding that use it have to go first.
  DestroyWindow(dlg_);
  dlg_ = nullptr;
  rawfddio::ResetBinding();
  rawfddio::SetHost(nullptr);
}

TEST_F(ProbeWin, RestoreWithoutTheSavedDriver) {
  Image("ibm.d88");
  Driver(1, 12);
  std::string sys = tmp_.file("drivers\\Floppy.sys");
  // Floppy.org is deliberately not written, so there is nothing to restore from.
  ASSERT_TRUE(testsupport::WriteFileBytes(sys, std::string("replaced")));
  WritePrivateProfileStringA("Data", "Type", "4", tmp_.file("Probemach.INI").c_str());
  Open();
  ASSERT_NE(dlg_, nullptr);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  auto seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 4u);  // warning, question, error, end of the check
  EXPECT_EQ(seen[2].caption, "エラー");
  EXPECT_EQ(seen[2].text, "ドライバを元の状態に戻せません");
  EXPECT_EQ(seen[3].text, "終了しました");
  auto b = testsupport::ReadFileBytes(sys);
  EXPECT_EQ(std::string(b.begin(), b.end()), "replaced");
  EXPECT_EQ(host_.restarts, 0);
  // Type moves on to 199 even though the restore failed, but the driver file stays as it was and
  // no restart is asked for.
  EXPECT_EQ(GetPrivateProfileIntA("Data", "Type", 0, tmp_.file("Probemach.INI").c_str()), 199u);
}

// CTRL: the failing passes are counted up to 64, the count drawn at the screen's top left.
TEST_F(ProbeWin, ErrorCountModeDrawsTheCount) {
  // This image makes the reading pass fail, which gives the error count something to count.
  Image("blank.d88");
  Driver(1, 12);
  host_.ctrl = true;
  Open();
  ASSERT_NE(dlg_, nullptr);
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_DETAIL, BN_CLICKED), 0);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  EXPECT_EQ(Text(IDC_CELL + 2), "CC: 0 H:0 Stu:40");
  auto seen = boxes_.Seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().text, "終了しました");
  // The last count stays on the screen until something paints over it.
  EXPECT_TRUE(testsupport::CaptureWindowPng(GetDesktopWindow(), shots_ + "/error-count-screen.png"));
}

// A real click on the abort button, queued before the start: the run's message pump delivers
// it once the button shows, and the run stops between tracks.
TEST_F(ProbeWin, AbortButtonClickedDuringARun) {
  Image("ibm.d88");
  Driver(1, 12);
  Open();
  ASSERT_NE(dlg_, nullptr);
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_DETAIL, BN_CLICKED), 0);
  // All four rows are ticked so that plenty of work is still ahead when the click arrives.
  for (int r = 0; r < 4; ++r) CheckDlgButton(dlg_, IDC_ROW1 + r, BST_CHECKED);
  CheckDlgButton(dlg_, IDC_OP_WRITE, BST_CHECKED);
  HWND abort = GetDlgItem(dlg_, IDC_ABORT);
  // Posted, not sent: SendMessage would deliver the click at once, before there is a run to stop.
  PostMessageA(abort, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(abort, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  auto seen = boxes_.Seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().caption, "Message");
  EXPECT_EQ(seen.back().text, "中止しました");
  // Row 3, column 1 of the matrix, 3 * 3 + 1 = 10, belongs to the last of the four rows.
  EXPECT_NE(Text(IDC_CELL + 3 * 3 + 1), "Test Ok");  // the last row never finished
  EXPECT_FALSE(Shown(IDC_ABORT));
  Shot("matrix-aborted");
}

// The judgement floppy in drive A: (probemach_drive_a_tests maps a folder as A: in the
// prefix while this runs; without it the test is skipped).
TEST_F(ProbeWin, TypeFromTheJudgementFloppyInDriveA) {
  if (GetFileAttributesA("A:\\") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no A: (probemach_drive_a_tests maps one)";
  Image("ibm.d88");
  Driver(1, 12);
  host_.judgementFile = probemach::WinHost().JudgementFile();  // the program's own "a:\FDCREG.SYS"
  Open();
  ASSERT_NE(dlg_, nullptr);
  // The order matters: the first case stores 4, and the refused ones after it must leave that 4 in
  // place.
  struct {
    const char* content;  // nullptr: no file
    const char* box;
    uint32_t stored;
  } cases[] = {
      {"4\r\n", "設定が完了しました。", 4},
      {"0\r\n", "機種タイプが正しく読み込めませんでした。", 4},
      {"9999\r\n", "機種タイプが正しく読み込めませんでした。", 4},
      {"", "機種タイプが正しく読み込めませんでした。", 4},
      {nullptr, "機種判定用 FD ではありません。", 4},
  };
  std::string file = "A:\\FDCREG.SYS";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    // Removes the file of the previous case, so that the nullptr case really finds none. An empty
    // string still creates a file, of zero length, and gets a different message.
    DeleteFileA(file.c_str());
    if (c.content) ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string(c.content)));
    boxes_.Clear();
    ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_SETFROMFD));
    auto seen = boxes_.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, c.box);
    EXPECT_EQ(FdcTypeValue(), c.stored);
  }
  // A 300-character line: not a number of 1-9998.
  ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string(299, '0') + "7\r\n"));
  boxes_.Clear();
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_SETFROMFD));
  ASSERT_EQ(boxes_.Seen().size(), 2u);
  EXPECT_EQ(boxes_.Seen()[1].text, "機種タイプが正しく読み込めませんでした。");
  // None of the refused files may have changed the edit field from the last accepted type.
  EXPECT_EQ(Text(IDC_TYPEEDIT), "4");
}

// Each Windows version through Wine's AppDefaults for a copy of this program of its own
// name, in a folder with or without RAWFDDNTV.DLL; where Wine does not give a 64-bit
// program the version (Windows 98), the child is told it through the host.
TEST_F(ProbeWin, StartUpPerWindowsVersion) {
  // PROBE_OUT marks a child process; running this test there would start children of its own.
  if (!Env("PROBE_OUT").empty()) GTEST_SKIP();
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string bin(self);
  bin = bin.substr(0, bin.find_last_of("\\/") + 1);
  struct {
    const char* name;
    const char* version;  // AppDefaults value; "" the prefix's default
    // 0 means there is no second run: the version Wine reports has to be right the first time.
    uint32_t getVersion;  // what GetVersion must give
    const char* driver;
    bool ntv;
    const char* os;
    size_t rows;
    const char* driverLine;
    bool typeButtons;
    int library;
  } cases[] = {
      {"w98", "win98", 0xC0000A04u, "zq", false, "Windows9x/Me", 15, "", false, 1},
      {"nt4zq", "nt40", 0, "zq", false, "WindowsNT4.0", 1, "専用ドライバ がインストール済みです。", true, 4},
      {"nt4ntv", "nt40", 0, "none", true, "WindowsNT4.0", 1, "専用ドライバ が使用出来ません。", false, 3},
      {"nt4bare", "nt40", 0, "none", false, "WindowsNT4.0", 1, "専用ドライバ が使用出来ません。", false, 0},
      {"w2kini", "win2k", 0, "ini", false, "Windows2000", 1, "専用ドライバ がインストールされていません。", true, 4},
      {"xpzq", "winxp", 0, "zq", true, "WindowsXP", 1, "専用ドライバ がインストール済みです。", true, 4},
      {"default", "", 0, "zq", false, "UnKnown Win", 1, "専用ドライバ がインストール済みです。", true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = tmp_.file(c.name);
    CreateDirectoryA(dir.c_str(), nullptr);
    // Wine looks up AppDefaults by the program's file name, so each case needs a copy with a
    // distinct name to have a version of its own.
    std::string exe = dir + "\\probe_" + c.name + ".exe";
    ASSERT_TRUE(CopyFileA(self, exe.c_str(), FALSE));
    for (const char* dll : {"rawfdd32.dll", "rawfddnt.dll", "rawfddntv.dll", "rawfddXP.dll"}) {
      // Leaving this DLL out is what separates nt4bare from nt4ntv: with it library 3 is bound,
      // without it none.
      if (std::string(dll) == "rawfddntv.dll" && !c.ntv) continue;
      ASSERT_TRUE(CopyFileA((bin + dll).c_str(), (dir + "\\" + dll).c_str(), FALSE)) << dll;
    }
    std::string appKey = std::string("Software\\Wine\\AppDefaults\\probe_") + c.name + ".exe";
    if (*c.version) {
      HKEY k;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
      RegSetValueExA(k, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.version), static_cast<DWORD>(strlen(c.version) + 1));
      RegCloseKey(k);
    }
    std::string out = dir + "\\report.txt";
    // Runs the child once and returns its exit code. The case travels in this process's
    // environment, which the child inherits because CreateProcessA gets no block of its own.
    auto run = [&](const std::string& version) {
      SetEnvironmentVariableA("PROBE_OUT", out.c_str());
      SetEnvironmentVariableA("PROBE_NAME", c.name);
      SetEnvironmentVariableA("PROBE_DRIVER", c.driver);
      SetEnvironmentVariableA("PROBE_VERSION", version.empty() ? nullptr : version.c_str());
      std::string cmd = "\"" + exe + "\" --gtest_filter=ProbeWin.ChildReportsStartUp";
      STARTUPINFOA si = {};
      si.cb = sizeof(si);
      PROCESS_INFORMATION pi = {};
      std::vector<char> line(cmd.begin(), cmd.end());
      line.push_back(0);
      BOOL ok = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi);
      // The child already has its copy, so the variables are cleared at once; left set, PROBE_OUT
      // would mark this process as a child too.
      for (const char* v : {"PROBE_OUT", "PROBE_NAME", "PROBE_DRIVER", "PROBE_VERSION"}) SetEnvironmentVariableA(v, nullptr);
      // A child that could not be started gives a nonzero code, just like one whose test failed.
      if (!ok) return DWORD(~0u);
      // If the wait of two minutes runs out, GetExitCodeProcess gives STILL_ACTIVE (259), so a
      // hanging child also fails the check for 0.
      WaitForSingleObject(pi.hProcess, 120000);
      DWORD code = 1;
      GetExitCodeProcess(pi.hProcess, &code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return code;
    };
    ASSERT_EQ(run(""), 0u);
    // Splits at newlines and drops text after the last one, so a report cut off in its final line
    // comes out short of eight.
    auto lines = [&] {
      auto b = testsupport::ReadFileBytes(out);
      std::vector<std::string> l;
      std::string cur;
      for (uint8_t ch : b) {
        if (ch == '\n') {
          l.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(static_cast<char>(ch));
        }
      }
      return l;
    };
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 8u);
    if (got[0] != c.os && c.getVersion) {
      // Wine kept the version from the 64-bit program: the host tells it instead.
      char v[16];
      // Eight hexadecimal digits, C0000A04 for w98, in the form both hosts parse with base 16.
      std::snprintf(v, sizeof(v), "%08X", c.getVersion);
      ASSERT_EQ(run(v), 0u);
      got = lines();
      ASSERT_EQ(got.size(), 8u);
    }
    // Removed before the comparisons. For the default case there is no such key and the call
    // simply fails.
    RegDeleteTreeA(HKEY_CURRENT_USER, appKey.c_str());
    EXPECT_EQ(got[0], c.os);
    EXPECT_EQ(got[1], "PC/AT互換機");
    EXPECT_EQ(got[2], std::to_string(c.rows));
    EXPECT_EQ(got[3], c.rows == 15 ? "全て" : "専用ドライバ使用");
    EXPECT_EQ(got[4], c.driverLine);
    EXPECT_EQ(got[5], c.typeButtons ? "1" : "0");
    EXPECT_EQ(got[6], std::to_string(c.library));
    // Without a bound library the drive list is empty; with one it holds the two drives of the INI
    // file.
    EXPECT_EQ(got[7], c.library ? "2" : "0");
  }
}

}  // namespace
