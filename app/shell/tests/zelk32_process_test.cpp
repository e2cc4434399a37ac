// Zelk32.exe itself in its start modes, driven from here as the engine and a user would:
// the hidden window of "forDLL:", the message of an unknown code, the dump start, and
// whether Zelk32.PRM is written at exit.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/automation/autownd.h"
#include "common/clock.h"
#include "testsupport/testsupport.h"

namespace {

std::string WindowsFile(const char* name) {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\" + name;
}
std::string WindowsPrm() { return WindowsFile("Zelk32.PRM"); }

// The program that saved the file last may still hold it for a moment after its exit under
// Wine: try again for a while, so a case starts without the file (or says it could not).
void RemoveWindowsPrm() {
  DWORD start = GetTickCount();
  while (!DeleteFileA(WindowsPrm().c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
         GetTickCount() - start < 5000)
    sysclock::Pause(10);
  ASSERT_EQ(GetFileAttributesA(WindowsPrm().c_str()), INVALID_FILE_ATTRIBUTES);
}

class Zelk32Process : public ::testing::Test {
 protected:
  void SetUp() override {
    // The product key must exist, as after an installation.
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k), ERROR_SUCCESS);
    RegCloseKey(k);
    RemoveWindowsPrm();
  }
  void TearDown() override {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
  }
  bool Start(const std::string& args) {
    std::string exe = testsupport::BinaryDir() + "/bin/Zelk32.exe";
    for (char& ch : exe) if (ch == '/') ch = '\\';
    std::string cmd = "\"" + exe + "\" " + args;
    STARTUPINFOA si{sizeof si};
    return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
  }
  // A window of the program, waiting while the program runs.
  HWND Find(const char* cls, const char* title, DWORD maxMs = 30000) {
    DWORD start = GetTickCount();
    for (;;) {
      if (HWND h = FindWindowA(cls, title)) return h;
      if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0 || GetTickCount() - start > maxMs) return nullptr;
    }
  }
  // The button with that id once the dialog has laid itself out.
  HWND Button(HWND dlg, int id) {
    DWORD start = GetTickCount();
    HWND b;
    while (!(b = GetDlgItem(dlg, id)) && GetTickCount() - start < 20000) sysclock::Pause(5);
    return b;
  }
  DWORD ExitCode(DWORD maxMs = 30000) {
    if (WaitForSingleObject(pi_.hProcess, maxMs) != WAIT_OBJECT_0) return 0xDEAD;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }
  static LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(w, m, wp, lp, SMTO_BLOCK, 10000, &r);
    return static_cast<LRESULT>(r);
  }
  static LRESULT WaitDone(HWND w, uint32_t n) {
    DWORD start = GetTickCount();
    LRESULT s;
    while ((s = Send(w, kAutoBusy)) != static_cast<LRESULT>((n << 16) | 2) && GetTickCount() - start < 20000)
      sysclock::Pause(5);  // the engine polls at its pace, too
    return s;
  }
  PROCESS_INFORMATION pi_{};
};

TEST_F(Zelk32Process, AutomationWindowAnswersTheEngine) {
  ASSERT_TRUE(Start("forDLL:VelmoraBridgeTest"));
  HWND w = Find("VelmoraBridgeTest", "Zelk32");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(Send(w, kAutoBusy), 0);
  EXPECT_EQ(Send(w, kAutoResult), 0);
  PostMessageA(w, kAutoRun, 1, 0x24000000);  // the parameter input: Esc answers 2
  HWND input = Find(nullptr, "パラメータ入力");
  ASSERT_NE(input, nullptr);
  PostMessageA(input, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitDone(w, 1), (1 << 16) | 2);
  EXPECT_EQ(Send(w, kAutoResult), 2);
  // That screen writes its files itself; the end of the program must write nothing.
  DeleteFileA(WindowsFile("ZelkaddIn").c_str());
  RemoveWindowsPrm();
  PostMessageA(w, kAutoRun, 2, 0x28000000);  // machine-type setting: not for the engine
  EXPECT_EQ(WaitDone(w, 2), (2 << 16) | 2);
  EXPECT_EQ(Send(w, kAutoResult), kAutoRefused);
  PostMessageA(w, kAutoShowMessage, 3, 84);
  HWND msg = Find(nullptr, "Message (84)");
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(Send(w, kAutoBusy), (3 << 16) | 1);  // answered while the message is up
  PostMessageA(Button(msg, 1), BM_CLICK, 0, 0);
  EXPECT_EQ(WaitDone(w, 3), (3 << 16) | 2);
  EXPECT_EQ(Send(w, kAutoResult), 1);
  // The engine's way of waiting: the count of finished requests grows by one.
  EXPECT_EQ(Send(w, kAutoBusy, kAutoBusyFinishedCount), 3);
  PostMessageA(w, kAutoRun, 0, 0x28000000);
  DWORD start = GetTickCount();
  while (Send(w, kAutoBusy, kAutoBusyFinishedCount) == 3 && GetTickCount() - start < 20000) sysclock::Pause(5);
  EXPECT_EQ(Send(w, kAutoBusy, kAutoBusyFinishedCount), 4);
  EXPECT_EQ(Send(w, kAutoResult), kAutoRefused);
  PostMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCode(), 0u);
  EXPECT_TRUE(testsupport::ReadFileBytes(WindowsPrm()).empty()) << "written in automation mode";
}

TEST_F(Zelk32Process, UnknownScreenShowsMessage239AndSavesTheParameters) {
  struct Case {
    const char* args;
    const char* title;
    bool saved;
  } cases[] = {
      {"99999", "Message (239)", true},         // the empty line opens the main dialog now
      {"12345", "Message (239)", true},
      {"forDUMP:0256 C:\\NONE.DAT", "ﾌｧｲﾙがｵｰﾌﾟﾝできません", false},  // the dump screen's own box
      {"forDUMP:0256", "Message (243)", false},  // too short to name a file
  };
  for (const Case& c : cases) {
    RemoveWindowsPrm();
    ASSERT_TRUE(Start(c.args)) << c.args;
    HWND msg = Find(nullptr, c.title);
    ASSERT_NE(msg, nullptr) << c.args;
    PostMessageA(Button(msg, 1), BM_CLICK, 0, 0);
    EXPECT_EQ(ExitCode(), 0u) << c.args;
    EXPECT_EQ(testsupport::ReadFileBytes(WindowsPrm()).size(), c.saved ? 20707u : 0u) << c.args;
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    pi_ = {};
  }
}

// The hints of the options and special options screens are strings of the program, each under
// its control's id (the hint window of the screen showing them loads them so).
TEST(Zelk32Strings, OptionAndSpecialOptionHints) {
  const std::string exe = testsupport::BinaryDir() + "/bin/Zelk32.exe";
  HMODULE m = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  auto text = [m](UINT id) {
    char b[1024] = {};
    return std::string(b, static_cast<size_t>(LoadStringA(m, id, b, sizeof b)));
  };
  EXPECT_EQ(text(10301), "IBMﾌｫｰﾏｯﾄのﾃﾞｰﾀを扱えるようにします (既定値)");
  EXPECT_EQ(text(10319), "ﾚｺｰﾄﾞ長、ﾌﾞﾛｯｸ長 を強制的に指定します\nまた、先頭ｾｸﾀの読み飛ばしを有効にします");
  EXPECT_EQ(text(10331), "８８を減算：平成\n２５を減算：昭和\n２８を減算：閏年合わせ");
  EXPECT_EQ(text(10328), "ﾏｼﾝﾀｲﾌﾟを設定します。\n危険ですので、変更しないで下さい");
  EXPECT_EQ(text(12001), text(12002));  // one hint for both edits
  EXPECT_EQ(text(12006).substr(0, 4), "例) ");
  for (UINT id : {10302u, 10304u, 10305u, 10307u, 10308u, 10310u, 10311u, 10312u, 10313u, 10314u, 10315u,
                  10316u, 10318u, 10320u, 10321u, 10322u, 10324u, 10325u, 10326u, 10327u, 10329u, 10330u,
                  10332u, 12005u})
    EXPECT_FALSE(text(id).empty()) << id;
  FreeLibrary(m);
}

}  // namespace
