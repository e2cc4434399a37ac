// Modelpick.EXE under Wine, driven from outside: its windows by title, buttons by id, the
// list by keys; ZQLIB.INI, the caller restarted and the exit code afterwards. Screenshots go
// to <build>/screenshots. The program runs in this test's own Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

namespace {

// One window a run must show, what it must say, and what the test does with it.
struct Step {
  const char* caption;
  int id;                  // a control the window holds: 0xFFFF for a message box's text
  std::string text;        // the text of control `id`, when not empty
  const char* shot;        // a screenshot's name, or nullptr
  int row;                 // a row of list `id` to select first, -1 none
  int press;               // the button to press
  int textId = 0;          // the control `text` is in, when not `id`
};

struct ModeCase {
  const char* what;
  std::string args;        // CALLER stands for the caller's quoted path, PATH for it bare
  std::string devices;     // devices.ini, empty for none
  std::vector<std::pair<const char*, const char*>> before;
  std::vector<Step> steps;
  DWORD exit;
  std::vector<std::pair<const char*, const char*>> after;
  bool restarted;
  // Put in Modelpick's folder for the run: the stubs CHK3MD32.EXE and FLPYDI.EXE, the
  // floppy VxD ZQ14VF.VXD, QZRVER.MNU naming release 14.00 (the VxD's name).
  std::vector<const char*> files = {};
  std::vector<std::pair<const char*, const char*>> env = {};  // for the stubs
  bool vxdLine = false;  // the VxD copied and its device= line in [386Enh]; else SYSTEM.INI unchanged
  const char* fdcType = nullptr;  // the Flpydisk service key made first (FDCType 99): FDCType after
                                  // (field 17 of the type's #TYPE row)
  bool drivers = false;           // the driver files named by devices.ini in System32\DRIVERS
  const char* installer = nullptr;  // the installer's line in the stubs' log, instead of a restart
};

const char kSet[] = "機種タイプ設定";
const char kWiz[] = "機種タイプ設定ウィザード";
const char kChk[] = "機種タイプ設定<CHKUTL>";
const char kCrit[] = "機種タイプ設定ウィザード（設定基準）";
const char kComp[] = "機種タイプ設定ウィザード（コンピュータの設定）";
const char kModels[] = "機種タイプ設定ウィザード（動作確認リストから選択）";
const char kDev[] = "機種タイプ設定ウィザード（デバイス特定）";
const char kAuto[] = "機種タイプ設定ウィザード（自動判定）";
const char kNotice[] = "ご使用のコンピュータに推奨タイプを設定します。\n\n《 注意 》\n機種タイプ設定を行っていない場合は動作できません。\n";
const char kRnt[] =
    "変更した内容を有効にするため、コンピュータを再起動します。\n\nすべてのアプリケーションを終了させ、"
    "「OK」ボタンを押してください。\n\n《注意》\n・コンピュータを再起動しない場合、ブライトクイルは"
    "正常に動作できません。\n・次回 Windows 起動時には、もう一度システム管理者(Administrator)アカウント、"
    "\n　または同等のユーザーアカウントでログオンしてください。";
const char kR9x[] =
    "変更した内容を有効にするため、コンピュータを再起動します。\n\nすべてのアプリケーションを終了させ、"
    "「OK」ボタンを押してください。\n\n《注意》\nコンピュータを再起動しない場合は正常に動作できません。";
const char kNoDrive[] =
    "フロッピーディスクドライブが見つからないため、ハードウェア情報から機種タイプを検索することが"
    "できません。\n\nこのまま「次へ」ボタンを押してください。";
const char kFloppyA[] = "[system]\nos = nt5\n[A]\nkind = floppy35\n";
const char k98[] = "[system]\nos = 98\nkeyboard = at\n";
const char k95[] = "[system]\nos = 95\nkeyboard = at\n";
// NT 5 with the regular driver older than DISK.MNU asks (24).
const char kOldDriver[] =
    "[system]\nos = nt5\nfloppydriver = zqflpy\ndriverversion = 0x50000\nfloppydesc = Floppy\n"
    "floppyservice = zqflpy\nfloppyimagepath = System32\\DRIVERS\\zqflpy.sys\nfdcdesc = Controller\n"
    "fdcservice = fdc\nfdcimagepath = System32\\DRIVERS\\fdc.sys\n[A]\nkind = floppy35\n";

// Runs its function when it goes out of scope.
struct Finally {
  std::function<void()> run;
  ~Finally() { run(); }
};

std::string WindowsFolder() {
  char b[MAX_PATH] = {};
  GetWindowsDirectoryA(b, MAX_PATH);
  return b;
}

// The [386Enh] lines of a SYSTEM.INI text, each without its line end.
std::vector<std::string> Enh386(const std::string& text) {
  std::vector<std::string> lines;
  bool in = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') in = line == "[386Enh]";
    else if (in) lines.push_back(line);
  }
  return lines;
}

class Modes : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    const std::string data = Win(testsupport::SourceDir() + "/modelpick/tests/data/program/");
    for (const char* f : {"DISK.MNU", "KISYU.MNU"})
      ASSERT_TRUE(CopyFileA((data + f).c_str(), (dir_ + f).c_str(), FALSE));
  }
  void TearDown() override {
    DeleteFileA((dir_ + "devices.ini").c_str());
    Program::TearDown();
  }
};

TEST_F(Modes, EveryModeAsAUserDrivesIt) {
  const int kNext = IDOK, kBack = 1019, kList = 1024;
  const ModeCase cases[] = {
      {"1: the full wizard through every page, the check list and back; no floppy drive",
       "1", "", {},
       {{kSet, 0xFFFF, kNotice, nullptr, -1, IDOK},
        {kCrit, 1002, "", "modelpick_101_criteria.png", -1, kNext},
        {kComp, 1018, "ご使用のコンピュータに該当するものを選択してください。", "modelpick_102_computer.png", -1, kList, 1003},
        {kModels, 1017, "", "modelpick_103_models.png", -1, kBack},
        {kComp, 1018, "", nullptr, 1, kNext},
        {kDev, 1029, "", "modelpick_104_device.png", -1, kNext},
        {kAuto, 1006, kNoDrive, "modelpick_105_auto.png", -1, kNext, 1010},
        {kSet, 0xFFFF, kRnt, nullptr, -1, IDOK}},
       0,
       {{"OmachineType", "<none>"}, {"OmachineMachine", "0"}, {"OmachinePunc", "-1"},
        {"OmachineAutoType", "-1"}, {"OmachineListCandidate", "61,1,"}},
       false},
      {"1/9 on a PC-98: the pages, type 0 recorded, the 9x-style restart message",
       "1/9", "", {},
       {{kSet, 0xFFFF, kNotice, nullptr, -1, IDOK},
        {kCrit, 1002, "", nullptr, -1, kNext},
        {kComp, 1018, "", nullptr, -1, kNext},
        {kDev, 1029, "", nullptr, -1, kNext},
        {kSet, 0xFFFF, kR9x, nullptr, -1, IDOK}},
       0, {{"OmachineType", "0"}, {"OMachineTypeInst", "2"}, {"OmachineAutoType", "0"}}, false},
      {"8 with no type: the recommended-type wizard to the list, a type applied, the caller restarted",
       "8CALLER", kFloppyA, {{"OmachineAuto", "0"}},
       {{kCrit, 1002, "", nullptr, -1, kNext},
        {kComp, 1018, "", nullptr, -1, kNext},
        {kDev, 1029, "", nullptr, -1, kNext},
        {kWiz, 1008, "", nullptr, 0, IDOK}},
       0, {{"OmachineType", "1"}, {"OmachineDriveNo", "0"}, {"OmachinePunc", "0"}}, true},
      {"2 with no type, nothing judged yet: the judgement page, Back ends with the cancel warning",
       "2CALLER", "", {},
       {{kAuto, 1006, kNoDrive, nullptr, -1, 1015, 1010},
        {kChk, 0xFFFF, "≪警告≫\n\n　処理が取り消されました。機種タイプを設定してないため、ご使用になれません。", nullptr, -1, IDOK}},
       0, {{"OmachineType", "<none>"}}, false},
      {"5 at install time without the automatic judgement: the first recommended type, silently",
       "5", "", {{"OmachineAuto", "0"}, {"OmachineListCandidate", "2,1,"}},
       {}, 0, {{"OmachineType", "2"}}, false},
      {"6 with a type set: nothing changes", "6", "", {{"OmachineType", "2"}}, {}, 0,
       {{"OmachineType", "2"}}, false},
      {"empty with a type set: the list, cancelled, keeps it", "", "", {{"OmachineType", "2"}, {"OmachineListCandidate", "2,1,"}},
       {{kWiz, 1008, "", nullptr, -1, IDCANCEL}}, 0, {{"OmachineType", "2"}}, false},
      {"a bare caller path with a type set: the list, another row, the caller restarted", "PATH", "",
       {{"OmachineType", "2"}, {"OmachineListCandidate", "2,1,"}},
       {{kWiz, 1008, "", nullptr, 1, IDOK},
        {kWiz, 1020, "機種タイプが変更されましたのでブライトクイルを再起動します。", "modelpick_110_changed.png", -1, IDOK}},
       0, {{"OmachineType", "1"}}, true},
      {"1 with release 12's setting kept: its type taken over, the restart message",
       "1", "", {},
       {{kSet, 0xFFFF, kNotice, nullptr, -1, IDOK},
        {kSet, 0xFFFF, "", nullptr, -1, IDYES},
        {kSet, 0xFFFF, kR9x, nullptr, -1, IDOK}},
       0, {{"OmachineType", "2"}}, false},
      {"3: the notice for the check utility, then the full wizard", "3", "", {{"OmachineAuto", "0"}},
       {{kChk, 0xFFFF, kNotice, nullptr, -1, IDOK},
        {kCrit, 1002, "", nullptr, -1, kNext},
        {kComp, 1018, "", nullptr, -1, kNext},
        {kDev, 1029, "", nullptr, -1, kNext},
        {kSet, 0xFFFF, kRnt, nullptr, -1, IDOK}},
       0, {{"OmachineType", "<none>"}, {"OmachineListCandidate", "2,61,1,"}}, false},
      {"7: the silent driver check", "7", "", {}, {}, 0, {}, false},
      {"4 with a type set: the check utility's list, another row, the computer's restart asked for (no caller restart)",
       "4CALLER", "", {{"OmachineType", "2"}, {"OmachineListCandidate", "2,1,"}},
       {{kWiz, 1008, "", nullptr, 1, IDOK},
        {kWiz, 1020, "機種タイプが変更されましたので、コンピュータを再起動する必要があります。\n"
                     "すべてのアプリケーションを終了してコンピュータを再起動してください。", nullptr, -1, IDOK}},
       0, {{"OmachineType", "1"}}, false},
      {"1 on 98 with the checker: every page, CHK3MD32.EXE started, its type 2 recorded as found", "1", k98,
       {}, {{kSet, 0xFFFF, kNotice, nullptr, -1, IDOK},
            {kCrit, 1002, "", nullptr, -1, kNext},
            {kComp, 1018, "", nullptr, -1, kNext},
            {kDev, 1029, "", nullptr, -1, kNext},
            {kAuto, 1006, "", nullptr, -1, kNext},
            {kSet, 0xFFFF, kR9x, nullptr, -1, IDOK}},
       0, {{"OmachineType", "<none>"}, {"OmachineAutoType", "2"}, {"OmachineListCandidate", "2,61,1,"}}, false,
       {"CHK3MD32.EXE"}, {{"VELMORA_CHK3MD32_RESULT", "2"}}},
      {"1/9 on 95 (PC-98 class 1): type 1, the VxD copied and its SYSTEM.INI line added", "1/9", k95,
       {{"OmachineAuto", "0"}},
       {{kSet, 0xFFFF, kNotice, nullptr, -1, IDOK},
        {kCrit, 1002, "", nullptr, -1, kNext},
        {kComp, 1018, "", nullptr, -1, kNext},
        {kDev, 1029, "", nullptr, -1, kNext},
        {kSet, 0xFFFF, kR9x, nullptr, -1, IDOK}},
       0, {{"OmachineType", "1"}}, false, {"QZRVER.MNU", "ZQ14VF.VXD"}, {}, true},
      {"1 keeping release 12 on NT 5 with an older driver (24): the installer asked for and run, FDCType written",
       "1", kOldDriver, {},
       {{kSet, 0xFFFF, kNotice, nullptr, -1, IDOK},
        {kSet, 0xFFFF, "", nullptr, -1, IDYES},
        {kSet, 0xFFFF, "", nullptr, -1, IDYES},
        {kSet, 0xFFFF, kR9x, nullptr, -1, IDOK},
        {kSet, 1020, "機種タイプが変更されましたので、コンピュータを再起動する必要があります。\n"
                     "すべてのアプリケーションを終了してコンピュータを再起動してください。", nullptr, -1, IDOK},
        {kSet, 0xFFFF, "すべてのアプリケーションを終了してコンピュータを再起動してください。", nullptr, -1, IDOK}},
       0, {{"OmachineType", "2"}}, false, {"FLPYDI.EXE"}, {}, false, "22", true, "FLPYDI.EXE"},
  };
  // What the 9x rows change in the Windows folder, put back at the end.
  const std::string win = WindowsFolder();
  const std::string systemIni = win + "\\SYSTEM.INI", iosubsys = win + "\\SYSTEM\\IOSUBSYS\\";
  const std::string vxd = iosubsys + "ZQ14VF.VXD", line = "device=" + iosubsys + "ZQ14VF.VXD";
  const std::string iniBefore = ReadAll(systemIni);
  // A 9x Windows folder holds SYSTEM\IOSUBSYS; this prefix's may not.
  const bool madeSystem = CreateDirectoryA((win + "\\SYSTEM").c_str(), nullptr) != FALSE;
  const bool madeIosubsys = CreateDirectoryA(iosubsys.c_str(), nullptr) != FALSE;
  auto backups = [&] {
    std::vector<std::string> names;
    for (int n = 0; n < 1000; ++n) {
      char b[16];
      std::snprintf(b, sizeof b, "SYSTEM.%03d", n);
      if (GetFileAttributesA((win + "\\" + b).c_str()) != INVALID_FILE_ATTRIBUTES) names.push_back(win + "\\" + b);
    }
    return names;
  };
  const std::vector<std::string> backupsBefore = backups();
  // The Windows folder as it was at the end, however the test ends: SYSTEM.INI, no new
  // backups, no VxD.
  Finally restoreWindows{[&] {
    for (const std::string& b : backups())
      if (std::find(backupsBefore.begin(), backupsBefore.end(), b) == backupsBefore.end()) DeleteFileA(b.c_str());
    testsupport::WriteFileBytes(systemIni, std::vector<uint8_t>(iniBefore.begin(), iniBefore.end()));
    DeleteFileA(vxd.c_str());
    if (madeIosubsys) RemoveDirectoryA(iosubsys.c_str());
    if (madeSystem) RemoveDirectoryA((win + "\\SYSTEM").c_str());
  }};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(ini_);
    DeleteFileA(log_.c_str());
    DeleteFileA((dir_ + "devices.ini").c_str());
    if (!c.devices.empty()) testsupport::WriteFileBytes(dir_ + "devices.ini", c.devices);
    // Release 12's settings file, for the case that keeps it.
    char old[600] = {};
    makeIniFileNameOld(old, 12);
    DeleteFileA(old);
    if (std::string(c.what).find("release 12") != std::string::npos) {
      char section[64] = {};
      makePcTypeSection(section, 12);
      ASSERT_TRUE(WritePrivateProfileStringA(section, "OmachineType", "2", old));
    }
    for (auto& kv : c.before) Store(kv.first, kv.second);
    const std::string outside = Win(testsupport::SourceDir() + "/outside/modelpick/files/");
    for (const char* f : c.files) {
      if (std::string(f) == "QZRVER.MNU") {
        ASSERT_TRUE(testsupport::WriteFileBytes(dir_ + f, std::vector<uint8_t>{'1', '4', '.', '0', '0', '\r', '\n'}));
        continue;
      }
      const std::string from = std::string(f) == "CHK3MD32.EXE" ? Bin() + "stubs\\chk3md32\\" + f
                               : std::string(f) == "FLPYDI.EXE" ? Bin() + "stubs\\flpydi\\" + f
                                                                : outside + f;
      ASSERT_TRUE(CopyFileA(from.c_str(), (dir_ + f).c_str(), FALSE)) << f;
    }
    for (auto& kv : c.env) SetEnvironmentVariableA(kv.first, kv.second);
    HKEY fdc = nullptr;
    if (c.fdcType) {
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Flpydisk", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &fdc, nullptr), ERROR_SUCCESS);
      const DWORD v = 99;
      RegSetValueExA(fdc, "FDCType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    const std::string drivers = win + "\\System32\\DRIVERS\\";
    std::vector<std::string> madeDrivers;
    if (c.drivers)
      for (const char* f : {"zqflpy.sys", "fdc.sys"})
        if (GetFileAttributesA((drivers + f).c_str()) == INVALID_FILE_ATTRIBUTES &&
            testsupport::WriteFileBytes(drivers + f, std::vector<uint8_t>(100, 'x')))
          madeDrivers.push_back(drivers + f);
    // What the case put in place goes again, however the case ends.
    Finally undo{[&] {
      if (fdc) {
        RegCloseKey(fdc);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Flpydisk");
      }
      for (const std::string& f : madeDrivers) DeleteFileA(f.c_str());
      for (auto& kv : c.env) SetEnvironmentVariableA(kv.first, nullptr);
      for (const char* f : c.files) DeleteFileA((dir_ + f).c_str());
      DeleteFileA("C:\\FDCREG.SYS");
    }};
    const std::string iniAtStart = ReadAll(systemIni);
    std::string args = c.args;
    if (auto at = args.find("CALLER"); at != std::string::npos) args.replace(at, 6, "\"" + caller_ + "\"");
    if (auto at = args.find("PATH"); at != std::string::npos) args.replace(at, 4, caller_);
    pi_ = Start(args);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(std::to_string(&s - c.steps.data()) + ": " + s.caption);
      HWND w = testsupport::WaitForDialog(pi_.hProcess, s.caption, s.id);
      ASSERT_NE(w, nullptr);
      testsupport::PumpMessages(w);
      if (!s.text.empty()) {
        EXPECT_EQ(testsupport::ControlText(w, s.textId ? s.textId : s.id), s.text);
      }
      if (s.row >= 0) {
        EXPECT_TRUE(testsupport::SelectListRow(w, s.id, s.row));
      }
      if (s.shot) {
        EXPECT_TRUE(testsupport::CaptureWindowPng(w, Shot(s.shot)));
      }
      ASSERT_TRUE(testsupport::ClickButton(w, s.press));
    }
    EXPECT_EQ(End(), c.exit);
    for (auto& kv : c.after) {
      EXPECT_EQ(Stored(kv.first), kv.second) << kv.first;
    }
    if (c.restarted) {
      const std::string log = LogWhenWritten();
      EXPECT_EQ(log.substr(0, log.find_first_of("\r\n")), "FLPYDI \"" + caller_ + "\"");
    } else if (c.installer) {
      // Started by its full path in Modelpick's folder, and waited for.
      const std::string log = ReadAll(log_);
      EXPECT_EQ(log.rfind("FLPYDI ", 0), 0u) << log;
      EXPECT_NE(log.find(dir_ + c.installer), std::string::npos) << log;
    } else {
      EXPECT_EQ(ReadAll(log_), "");
    }
    if (c.vxdLine) {
      // Added in front of [386Enh]'s other lines, in place (only a removal keeps a SYSTEM.nnn).
      const std::vector<std::string> enh = Enh386(ReadAll(systemIni));
      EXPECT_NE(std::find(enh.begin(), enh.end(), line), enh.end()) << ReadAll(systemIni);
      EXPECT_NE(GetFileAttributesA(vxd.c_str()), INVALID_FILE_ATTRIBUTES) << vxd;
      EXPECT_EQ(backups(), backupsBefore);
    } else {
      EXPECT_EQ(ReadAll(systemIni), iniAtStart) << "SYSTEM.INI changed";
    }
    if (c.fdcType) {
      DWORD v = 0, type = 0, size = sizeof v;
      EXPECT_EQ(RegQueryValueExA(fdc, "FDCType", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
      EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
      EXPECT_EQ(std::to_string(v), c.fdcType);
    }
    // A run that did not end would answer the next start as the running instance.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    pi_ = PROCESS_INFORMATION{};
    DeleteFileA(old);
  }
}

}  // namespace

namespace {

// A family program asks for a type with isModelPickOk(2): the shared library starts this
// program beside it with "8" and its own quoted path. The probe's output goes to a pipe the
// test reads only as far as the probe wrote it: Wine hands the probe's standard handles on
// to the program it starts, so the pipe's end comes only when Modelpick has ended.
TEST_F(Modes, AFamilyProgramStartsTheWizardWhenNoTypeIsSet) {
  for (const char* f : {"sysroster_probe.exe", "SYSROSTER.DLL"})
    ASSERT_TRUE(CopyFileA((Bin() + f).c_str(), (dir_ + f).c_str(), FALSE));
  const std::string probeLog = dir_ + "probe.log";
  SetEnvironmentVariableA("VELMORA_PROBE_LOG", probeLog.c_str());
  Store("OMachineTypeInst", "2");  // installed on a PC-98

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  ASSERT_TRUE(CreatePipe(&rd, &wr, &sa, 0));
  SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = wr;
  PROCESS_INFORMATION probe{};
  std::string cl = "\"" + dir_ + "sysroster_probe.exe\" modelpick 2";
  ASSERT_TRUE(CreateProcessA(nullptr, &cl[0], nullptr, nullptr, TRUE, 0, nullptr, dir_.c_str(), &si, &probe));
  CloseHandle(wr);
  EXPECT_EQ(WaitForSingleObject(probe.hProcess, 60000), WAIT_OBJECT_0);
  char out[64] = {};
  DWORD got = 0, avail = 0;
  if (PeekNamedPipe(rd, nullptr, 0, nullptr, &avail, nullptr) && avail)
    ReadFile(rd, out, sizeof out - 1, &got, nullptr);
  EXPECT_EQ(std::string(out, got).substr(0, 11), "modelpick 1");
  CloseHandle(probe.hProcess);
  CloseHandle(probe.hThread);

  // The wizard on a PC-98 goes straight to the list with its one candidate.
  HWND list = testsupport::WaitForDialog(nullptr, kWiz, 1008);
  ASSERT_NE(list, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  pi_.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(pi_.hProcess, nullptr);
  testsupport::PumpMessages(list);
  EXPECT_EQ(testsupport::ListRowCount(list, 1008), 1);
  EXPECT_EQ(testsupport::SelectedListRow(list, 1008), 0);
  ASSERT_TRUE(testsupport::ClickButton(list, IDOK));
  // Closing step 8 on NT 5 with the driver code unchanged: the probe is started again.
  EXPECT_EQ(End(), 0u);
  EXPECT_EQ(Stored("OmachineType"), "0");
  HANDLE change = FindFirstChangeNotificationA(dir_.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_FILE_NAME);
  std::string text = ReadAll(probeLog);
  for (int i = 0; i < 100 && text.empty() && change != INVALID_HANDLE_VALUE; ++i) {
    WaitForSingleObject(change, 100);
    FindNextChangeNotification(change);
    text = ReadAll(probeLog);
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  EXPECT_EQ(text, "probe restarted\n");
  CloseHandle(rd);
  SetEnvironmentVariableA("VELMORA_PROBE_LOG", nullptr);
}

}  // namespace
