// Modelpick.EXE under Wine, driven from outside: its windows by title, buttons by id, the
// list by keys; ZQLIB.INI, the caller restarted and the exit code afterwards. Screenshots go
// to <build>/screenshots. The program runs in this test's own Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "sysroster/zqini.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

std::string Win(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}
std::string Bin() { return Win(testsupport::BinaryDir() + "/bin/"); }

std::string Shot(const std::string& name) {
  std::string dir = testsupport::BinaryDir() + "/screenshots";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir + "/" + name;
}

std::string Text(HWND w, int id) {
  char b[2048] = {};
  GetDlgItemTextA(w, id, b, sizeof b);
  return b;
}

std::string ReadAll(const std::string& path) {
  auto b = testsupport::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Win(tmp_.path()) + "\\";
    ASSERT_TRUE(CopyFileA((Bin() + "modelpick\\Modelpick.EXE").c_str(), (dir_ + "Modelpick.EXE").c_str(), FALSE));
    for (const char* dll : {"VMDEVICES.DLL", "Zqole_32.dll"})
      ASSERT_TRUE(CopyFileA((Bin() + dll).c_str(), (dir_ + dll).c_str(), FALSE));
    const std::string data = Win(testsupport::SourceDir() + "/modelpick/tests/data/");
    ASSERT_TRUE(CopyFileA((data + "DISK.MNU").c_str(), (dir_ + "DISK.MNU").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((data + "KISYU.MNU").c_str(), (dir_ + "KISYU.MNU").c_str(), FALSE));
    // The caller: the installer stub notes its command line in the log.
    caller_ = dir_ + "CALLER.EXE";
    ASSERT_TRUE(CopyFileA((Bin() + "stubs\\flpydi\\FLPYDI.EXE").c_str(), caller_.c_str(), FALSE));
    log_ = dir_ + "stub.log";
    SetEnvironmentVariableA("VELMORA_STUB_LOG", log_.c_str());
    makeIniFileName(ini_);
    DeleteFileA(ini_);
  }
  void TearDown() override {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    DeleteFileA(ini_);
  }
  void Store(const char* key, const char* value) {
    ASSERT_TRUE(WritePrivateProfileStringA("PC_TYPE_15", key, value, ini_));
  }
  std::string Stored(const char* key) {
    char b[300] = {};
    GetPrivateProfileStringA("PC_TYPE_15", key, "<none>", b, sizeof b, ini_);
    return b;
  }
  PROCESS_INFORMATION Start(const std::string& args) {
    std::string cmd = "\"" + dir_ + "Modelpick.EXE\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(), &si, &pi));
    return pi;
  }
  // A visible top-level dialog with this caption holding the control, waited for on the
  // process.
  HWND WaitFor(const char* caption, int id) {
    for (int i = 0; i < 300; ++i) {
      HWND w = nullptr;
      while ((w = FindWindowExA(nullptr, w, "#32770", caption)) != nullptr)
        if (GetDlgItem(w, id) && IsWindowVisible(w)) return w;
      if (WaitForSingleObject(pi_.hProcess, 100) != WAIT_TIMEOUT) return nullptr;
    }
    return nullptr;
  }
  // The log once something was written to it (the restarted caller runs on its own).
  std::string LogWhenWritten() {
    HANDLE change = FindFirstChangeNotificationA(dir_.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_FILE_NAME);
    std::string text = ReadAll(log_);
    for (int i = 0; i < 100 && text.empty() && change != INVALID_HANDLE_VALUE; ++i) {
      WaitForSingleObject(change, 100);
      FindNextChangeNotification(change);
      text = ReadAll(log_);
    }
    if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
    return text;
  }
  DWORD End() {
    EXPECT_EQ(WaitForSingleObject(pi_.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }
  testsupport::TempDir tmp_;
  std::string dir_, caller_, log_;
  char ini_[600] = {};
  PROCESS_INFORMATION pi_{};
};

TEST_F(Program, ListPicksATypeAndTheCallerIsRestarted) {
  Store("OmachineType", "2");
  Store("OmachineListCandidate", "2,1,");
  pi_ = Start("8" + caller_);
  HWND list = WaitFor("機種タイプ設定ウィザード", 1008);
  ASSERT_NE(list, nullptr);
  testsupport::PumpMessages(list);
  EXPECT_EQ(Text(list, 1028), "ご使用のコンピュータで推奨する機種タイプは以下の通りです。\n通常は推奨順位の最も高い"
                              "機種タイプを選択してください。\n特殊形式フロッピーが正常にアクセスできない場合には、"
                              "推奨順位をさげて機種タイプの変更を行ってください。");
  HWND view = GetDlgItem(list, 1008);
  EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);
  EXPECT_TRUE(testsupport::CaptureWindowPng(list, Shot("modelpick_108_types.png")));

  // A second start only brings the open page forward.
  PROCESS_INFORMATION second = Start("8" + caller_);
  EXPECT_EQ(WaitForSingleObject(second.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(second.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);
  EXPECT_TRUE(IsWindow(list));

  // The second row by key, then OK.
  testsupport::PostKey(VK_DOWN, view);
  testsupport::PumpMessages(list);
  EXPECT_EQ(SendMessageA(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
  ASSERT_TRUE(testsupport::ClickButton(list, IDOK));
  EXPECT_EQ(End(), 0u);
  EXPECT_EQ(Stored("OmachineType"), "1");
  EXPECT_EQ(Stored("OmachineListCandidate"), "2,1,");
  const std::string log = LogWhenWritten();
  EXPECT_EQ(log.substr(0, log.find_first_of("\r\n")), "FLPYDI \"" + caller_ + "\"");
}

TEST_F(Program, CancelWithoutATypeWarns) {
  Store("OmachineListCandidate", "2,1,");
  Store("OmachineType", "2");
  pi_ = Start("8" + caller_);
  HWND list = WaitFor("機種タイプ設定ウィザード", 1008);
  ASSERT_NE(list, nullptr);
  // The type goes while the list is up: a cancel then finds none.
  Store("OmachineType", nullptr);
  ASSERT_TRUE(testsupport::ClickButton(list, IDCANCEL));
  HWND box = WaitFor("機種タイプ設定ウィザード", 0xFFFF);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(box, 0xFFFF), "≪警告≫\n\n　処理が取り消されました。機種タイプを設定してないため、ご使用になれません。");
  EXPECT_TRUE(testsupport::CaptureWindowPng(box, Shot("modelpick_cancelled.png")));
  ASSERT_TRUE(testsupport::ClickButton(box, IDOK));
  EXPECT_EQ(End(), 0u);
  EXPECT_EQ(ReadAll(log_), "");
}

TEST_F(Program, RepairModeShowsItsMessageAndRestartsNothing) {
  Store("OmachineType", "2");
  iniWriteSdchkFlg(1);
  pi_ = Start("9" + caller_);
  HWND box = WaitFor("機種タイプ設定", 0xFFFF);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Text(box, 0xFFFF), "単密チェック実行時に失敗していたため、ブライトクイルの環境を修復しました。");
  ASSERT_TRUE(testsupport::ClickButton(box, IDOK));
  EXPECT_EQ(End(), 0u);
  EXPECT_EQ(ReadAll(log_), "");
}

TEST_F(Program, DriverCheckModeShowsNothing) {
  pi_ = Start("7");
  // Wine has neither the suite's floppy driver nor the adapter: no code 24 or 44.
  EXPECT_EQ(End(), 0u);
}

}  // namespace
