// Zelk32.exe started with each command code of the tool screens: the screen comes up (never
// message 239), its texts are checked, a picture of it is kept as
// <build>/screenshots/tools_<code>.png (listed in tools_pictures.txt for the PIL reader),
// and the program ends with 0 once the screen is closed. The lists need a medium: here they
// show the listing's own message, never 239.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/tools/screens/tests/toolprint_test.h"
#include "common/clock.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

struct Found {
  DWORD pid;
  std::vector<std::pair<HWND, std::string>> windows;
};

BOOL CALLBACK Each(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != f->pid || !IsWindowVisible(h)) return TRUE;
  char t[300] = {};
  GetWindowTextA(h, t, sizeof t);
  f->windows.emplace_back(h, t);
  return TRUE;
}

std::string TextOf(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

class ToolScreensProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  void TearDown() override { Close(); }
  void Close() {
    if (!pi_.hProcess) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    pi_ = {};
  }
  bool Start(const std::string& args) {
    std::string exe = testsupport::BinaryDir() + "/bin/Zelk32.exe";
    for (char& ch : exe) if (ch == '/') ch = '\\';
    std::string cmd = "\"" + exe + "\" " + args;
    STARTUPINFOA si{sizeof si};
    return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
  }
  // The first visible window of the program whose title starts with one of `titles`.
  HWND Wait(const std::vector<std::string>& titles, std::string* title, DWORD maxMs = 30000) {
    DWORD start = GetTickCount();
    for (;;) {
      Found f{pi_.dwProcessId, {}};
      EnumWindows(Each, reinterpret_cast<LPARAM>(&f));
      for (const auto& [h, t] : f.windows)
        for (const std::string& want : titles)
          if (t.rfind(want, 0) == 0) {
            *title = t;
            return h;
          }
      if (WaitForSingleObject(pi_.hProcess, 50) == WAIT_OBJECT_0 || GetTickCount() - start > maxMs)
        return nullptr;
    }
  }
  DWORD ExitCode(DWORD maxMs = 30000) {
    if (WaitForSingleObject(pi_.hProcess, maxMs) != WAIT_OBJECT_0) return 0xDEAD;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }
  PROCESS_INFORMATION pi_{};
};

TEST_F(ToolScreensProcess, EveryCodeOpensItsScreen) {
  struct Case {
    uint32_t code;
    const char* title;
    int textId;
    const char* text;
  } cases[] = {
      {0x14000000u, "LANFILEﾃﾞｨﾚｸﾄﾘ編集", 11703, "書込(&W)"},
      {0x14020000u, "LANFILEﾃﾞｨﾚｸﾄﾘ編集", 11705, "全ｸﾘｱ(&C)"},
      {0x81u, "フィールド情報設定", 10505, "読込(&R)"},
      {0x20081u, "フィールド情報設定", 10507, "印刷(&P)"},
      {0x82u, "マルチレイアウト設定", 10609, "参照(&B)"},
      {0x20082u, "マルチレイアウト設定", 10603, "全ｸﾘｱ(&C)"},
      {0x83u, "特殊漢字設定", 10901, "使用する"},
      {0x20083u, "特殊漢字設定", 10904, "区点コード"},
      {0x06000021u, "ﾌｧｲﾙ一覧", 11601, "印刷(&P)"},
      {0x06000041u, "ﾌｧｲﾙ一覧", 7003, "戻る(&B)"},
      {0x06000061u, "ﾌｧｲﾙ一覧", 7005, "ﾍﾙﾌﾟ(&H)"},
      {0x06000022u, "ﾌｧｲﾙﾀｲﾌﾟ", 11201, "印刷(&P)"},
      {0x06000042u, "ﾌｧｲﾙﾀｲﾌﾟ", 7003, "戻る(&B)"},
      {0x06000062u, "ﾌｧｲﾙﾀｲﾌﾟ", 7005, "ﾍﾙﾌﾟ(&H)"},
      {0x06000023u, "PTOS(IBM標準) ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11104, "印刷(&P)"},
      {0x11000000u, "ＬＡＮＷＯＲＤ文書一覧", 7003, "戻る(&B)"},
      {0x12000000u, "LANFILEﾃﾞｨﾚｸﾄﾘ一覧", 7003, "戻る(&B)"},
      {0x13000000u, "ファイル一覧", 10701, "全選択(&A)"},
  };
  const std::string shots = testsupport::BinaryDir() + "/screenshots";
  CreateDirectoryA(shots.c_str(), nullptr);
  FILE* list = std::fopen((shots + "/tools_pictures.txt").c_str(), "w");
  ASSERT_NE(list, nullptr);
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(std::to_string(c.code))) << std::hex << c.code;
    std::string title;
    HWND w = Wait({c.title, "Message ("}, &title);
    if (!w && (c.code & 0xFFFFFF0Fu) >= 0x06000002u && (c.code & 0xFFFFFF0Fu) <= 0x06000003u) {
      // no file to show or dump, and MSG off: the screen ended quietly
      EXPECT_EQ(ExitCode(), 0u);
      Close();
      continue;
    }
    ASSERT_NE(w, nullptr) << std::hex << c.code;
    EXPECT_NE(title, "Message (239)") << std::hex << c.code;
    // Without a medium in the drive the lists stop at the listing job's own message, and the
    // catalogue at its own (the listing it makes follows the job code of Zelk32.PRM, which
    // the start code does not change); the type view and the dump of no office-computer
    // file end at once.
    const bool listing = ((c.code & 0xF0FFFFFFu) == 0x10000000u && c.code != 0x14000000u) ||
                         (c.code & 0xFFFFFF0Fu) == 0x06000001u || (c.code & 0xFFFFFF0Fu) == 0x06000002u ||
                         c.code == 0x06000023u;
    if (!listing) EXPECT_EQ(title.rfind(c.title, 0), 0u) << std::hex << c.code << " shows " << title;
    if (title.rfind(c.title, 0) == 0) {
      EXPECT_EQ(TextOf(GetDlgItem(w, c.textId)), c.text) << std::hex << c.code;
      char name[64];
      std::snprintf(name, sizeof name, "tools_%08x.png", c.code);
      RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      sysclock::Pause(200);
      RECT r{};
      GetWindowRect(w, &r);
      EXPECT_TRUE(testsupport::CaptureWindowPng(w, shots + "/" + name)) << name;
      std::fprintf(list, "%s %ld %ld\n", name, r.right - r.left, r.bottom - r.top);
    }
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCode(), 0u) << std::hex << c.code;
    Close();
  }
  EXPECT_EQ(std::fclose(list), 0);
}

// Zelk32 forDUMP:LLLL FILE, printed through the program's own printer dialog (OK on this
// test's file printer): the whole file (0000) and each 16-byte record (0016, the scroll
// bar's up arrow going on) as tests/media_peer.py compares with xxd of the file.
TEST_F(ToolScreensProcess, ForDumpPrintsTheFile) {
  const std::string folder = toolprinttest::Backslashed(testsupport::BinaryDir() + "/toolmedia");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "\\fordump.bin";
  std::string data;
  for (int i = 0; i < 40; ++i) data += static_cast<char>(i * 7 + 30);
  data += "SALES 2026 ｱｲｳ";
  ASSERT_TRUE(testsupport::WriteFileBytes(file, data));
  const int records = static_cast<int>((data.size() + 15) / 16);
  toolprinttest::FilePrinter printer;
  const std::string port = toolprinttest::OutFolder() + "\\fordump.ps";
  ASSERT_TRUE(printer.Install(port));
  ASSERT_TRUE(printer.MakeDefault());
  auto printOnce = [&](HWND dump, const std::string& name) {
    DeleteFileA(port.c_str());
    PostMessageA(dump, WM_COMMAND, MAKEWPARAM(11104, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dump, 11104)));
    // The print dialog: a window of the program with OK that is not the dump.
    HWND dialog = nullptr;
    const DWORD start = GetTickCount();
    while (!dialog && GetTickCount() - start < 20000) {
      Found f{pi_.dwProcessId, {}};
      EnumWindows(Each, reinterpret_cast<LPARAM>(&f));
      for (const auto& [w, t] : f.windows)
        if (w != dump && GetDlgItem(w, IDOK)) dialog = w;
      if (!dialog) sysclock::Pause(50);
    }
    ASSERT_NE(dialog, nullptr) << name;
    PostMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    const std::string ps = toolprinttest::WaitPostScript(port);
    ASSERT_FALSE(ps.empty()) << name;
    EXPECT_TRUE(toolprinttest::KeepPrint(port, name, toolprinttest::PagesOf(ps), {})) << name;
  };
  for (const char* length : {"0000", "0016"}) {
    ASSERT_TRUE(Start(std::string("forDUMP:") + length + " \"" + file + "\""));
    std::string title;
    HWND dump = Wait({"DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ"}, &title);
    ASSERT_NE(dump, nullptr) << length;
    const int blocks = std::string(length) == "0000" ? 1 : records;
    for (int b = 1; b <= blocks; ++b) {
      printOnce(dump, std::string("fordump-") + length + "-" + std::to_string(b));
      if (b < blocks)
        PostMessageA(dump, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(GetDlgItem(dump, 11103)));
    }
    PostMessageA(dump, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
    EXPECT_EQ(ExitCode(), 0u) << length;
    Close();
  }
}

}  // namespace

