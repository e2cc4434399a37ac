// Probemach's dialog under Wine: the real dialog, the rawfdd DLLs beside the test, the
// machine-type services over a registry key and ZQLIB.INI of the test's own; every message
// box answered by caption. Screenshots go to <build>/screenshots/probemach.
#include <windows.h>

#include <gtest/gtest.h>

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

const char* const kWarning = "Probemach からの警告 !!";

class TestHost : public probemach::WinHost {
 public:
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
    key_ = "Software\\VelmoraTest\\probemach" + std::to_string(GetCurrentProcessId());
    service_ = key_ + "\\Flpydisk";
    zqlib_ = tmp_.file("ZQLIB.INI");
    RegistryPlaces p = DefaultRegistryPlaces();
    p.serviceRoot = HKEY_CURRENT_USER;
    p.servicePath = service_.c_str();
    p.iniFile = zqlib_.c_str();
    SetRegistryPlaces(p);
    rawfddio::ResetBinding();
    host_.systemFolder = tmp_.path();
    host_.currentFolder = tmp_.path();
    host_.judgementFile = tmp_.file("FDCREG.SYS");
    CreateDirectoryA(tmp_.file("drivers").c_str(), nullptr);
    shots_ = testsupport::BinaryDir() + "/screenshots";
    CreateDirectoryA(shots_.c_str(), nullptr);
    shots_ += "/probemach";
    CreateDirectoryA(shots_.c_str(), nullptr);
  }
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    testsupport::PumpMessages();
    rawfddio::ResetBinding();
    ResetRegistryPlaces();
    RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    SetEnvironmentVariableA("RAWFDD_INI", nullptr);
  }
  // The special driver zqflpy.sys with its FDCType, and ZQLIB.INI's type.
  void Driver(uint32_t fdcType, int iniType) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, service_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
    const char path[] = "System32\\DRIVERS\\zqflpy.sys";
    RegSetValueExA(k, "ImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path), sizeof(path));
    RegSetValueExA(k, "FDCType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&fdcType), sizeof(fdcType));
    RegCloseKey(k);
    WritePrivateProfileStringA("PC_TYPE_14", "OmachineType", std::to_string(iniType).c_str(), zqlib_.c_str());
  }
  uint32_t FdcTypeValue() {
    DWORD v = 0, n = sizeof(v);
    RegGetValueA(HKEY_CURRENT_USER, service_.c_str(), "FDCType", RRF_RT_REG_DWORD, nullptr, &v, &n);
    return v;
  }
  std::string Image(const char* fixture, const std::string& model = "") {
    std::string image = tmp_.file("disk.d88");
    EXPECT_TRUE(testsupport::WriteFileBytes(
        image, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/probemach-fixtures/" + fixture)));
    std::string ini = tmp_.file("rawfdd.ini");
    EXPECT_TRUE(testsupport::WriteFileBytes(ini, model + "[fd0]\r\nletter=A\r\nimage=" + image + "\r\n[fd1]\r\nletter=B\r\n"));
    SetEnvironmentVariableA("RAWFDD_INI", ini.c_str());
    return image;
  }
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
  std::string ListRow(int row) {
    char buf[256] = {};
    SendDlgItemMessageA(dlg_, IDC_TYPELIST, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  void Shot(const std::string& name) {
    testsupport::PumpMessages(dlg_);
    EXPECT_TRUE(testsupport::CaptureWindowPng(dlg_, shots_ + "/" + name + ".png"));
  }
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
  boxes_.Answer(kWarning, IDNO);
  Open();
  EXPECT_EQ(dlg_, nullptr);
  auto seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, kWarning);
  EXPECT_NE(seen[0].text.find("準備は、よろしいですか？"), std::string::npos);
  EXPECT_EQ(rawfddio::BoundLibrary(), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(image), before);
}

TEST_F(ProbeWin, StartUpWithTheSpecialDriverAndTheVerdict) {
  Image("ibm.d88");
  Driver(1, 12);
  host_.shift = true;
  Open();
  ASSERT_NE(dlg_, nullptr);
  EXPECT_EQ(Text(IDC_MACHINE), "PC/AT互換機");
  EXPECT_EQ(Text(IDC_DRIVERLINE), "専用ドライバ がインストール済みです。");
  EXPECT_EQ(Text(IDC_TYPEEDIT), "12");
  EXPECT_EQ(ListRow(0), "専用ドライバ使用");
  EXPECT_EQ(SendDlgItemMessageA(dlg_, IDC_DRIVELIST, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(rawfddio::BoundLibrary(), 4);
  EXPECT_EQ(Text(IDC_BUFSIZE), "BuffSize = 8192");
  EXPECT_TRUE(Shown(IDC_DETAIL));
  EXPECT_FALSE(Shown(IDC_ABORT));
  Shot("xp-driver-collapsed");
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_DETAIL));
  EXPECT_EQ(Text(IDC_DETAIL), "<< 詳細ﾁｪｯｸ(&C)");
  Shot("xp-driver-expanded");
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_DETAIL));

  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  // NT family: flag 2 always; the IBM diskette reads MFM (1) and FM (4).
  EXPECT_EQ(ListRow(0), "専用ドライバ使用 : (OK) 07");
  EXPECT_EQ(Text(IDC_STATUS1), "● この機種では、IBM標準フォーマットを扱えます。");
  auto seen = boxes_.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].caption, "Message");
  EXPECT_EQ(seen[1].text, "終了しました");
  Shot("verdict-pass");
}

TEST_F(ProbeWin, FailingVerdictAndTheMatrix) {
  std::string image = Image("ibm.d88", "[model]\r\nfm = none\r\n");
  Driver(1, 12);
  Open();
  ASSERT_NE(dlg_, nullptr);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  EXPECT_EQ(ListRow(0), "専用ドライバ使用 :  03");
  EXPECT_EQ(Text(IDC_STATUS1), "● この機種では、IBM標準フォーマットを扱えません。");
  Shot("verdict-fail");

  // The matrix: the detail flag through the button's own message (it is hidden without SHIFT).
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(IDC_DETAIL, BN_CLICKED), 0);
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
  for (int cell : {IDC_CELL + 1, IDC_CELL + 2, IDC_CELL + 4, IDC_CELL + 5}) EXPECT_EQ(Text(cell), "Test Ok") << cell;
  Shot("matrix-after-run");

  boxes_.Clear();
  SetDlgItemTextA(dlg_, IDC_TYPEEDIT, "34");
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_SETTYPE));
  EXPECT_EQ(FdcTypeValue(), 34u);
  EXPECT_EQ(GetPrivateProfileIntA("PC_TYPE_14", "OmachineType", 0, zqlib_.c_str()), 34u);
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
  SetFileAttributesA(sys.c_str(), FILE_ATTRIBUTE_READONLY);
  WritePrivateProfileStringA("Data", "Type", "4", tmp_.file("Probemach.INI").c_str());
  Open();
  ASSERT_NE(dlg_, nullptr);
  ASSERT_TRUE(testsupport::ClickButton(dlg_, IDC_START));
  auto b = testsupport::ReadFileBytes(sys);
  EXPECT_EQ(std::string(b.begin(), b.end()), "saved");
  EXPECT_EQ(GetFileAttributesA(org.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(host_.restarts, 1);
  EXPECT_EQ(GetPrivateProfileIntA("Data", "Type", 0, tmp_.file("Probemach.INI").c_str()), 199u);
  EXPECT_EQ(GetPrivateProfileIntA("Data", "NX", 9, tmp_.file("Probemach.INI").c_str()), 0u);
  dlg_ = nullptr;  // closed for the restart
}

}  // namespace
