// Zelk32.exe's main dialog driven from outside the process: the menu's job-code commands
// in communication-data mode, checked by the pressed buttons (0x732), the container page
// shown (0x503) and PG in Zelk32.PRM after the close box. The table is written from the
// menu, page-list and job-code lists.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/clock.h"
#include "engine/core/prmfile.h"
#include "testsupport/testsupport.h"

namespace {

std::string WindowsPrm() {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\Zelk32.PRM";
}

LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, m, wp, lp, SMTO_BLOCK, 10000, &r);
  return static_cast<LRESULT>(r);
}

struct Search {
  const char* prefix;
  DWORD pid;
  HWND found;
};
BOOL CALLBACK Each(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  char t[256] = {};
  GetWindowTextA(h, t, sizeof t);
  if (pid == s->pid && IsWindowVisible(h) && std::strncmp(t, s->prefix, std::strlen(s->prefix)) == 0) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

// A visible top-level window of the process whose title starts with `title`.
HWND WaitWindow(HANDLE process, const char* title, DWORD maxMs = 30000) {
  DWORD start = GetTickCount();
  for (;;) {
    Search s{title, GetProcessId(process), nullptr};
    EnumWindows(Each, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0 || GetTickCount() - start > maxMs) return nullptr;
  }
}

HWND ChildWithText(HWND dlg, const char* text) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char b[64] = {};
    GetWindowTextA(c, b, sizeof b);
    if (std::strcmp(b, text) == 0) return c;
  }
  return nullptr;
}

TEST(Zelk32MainDialog, MenuCommandsFromOutside) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // A machine setting of every Windows version, so the set-up at start has nothing to ask.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A\\Config", &k), ERROR_SUCCESS);
  const char machine[] = "通信データのみ";
  ASSERT_EQ(RegSetValueExA(k, "Machine", 0, REG_SZ, reinterpret_cast<const BYTE*>(machine),
                           sizeof machine),
            ERROR_SUCCESS);
  RegCloseKey(k);
  // Communication data: the pages read PC files, no diskette drive is asked for.
  PrmSet set{};
  set.prm.PG = 0x82100006u;
  set.opt.IBMFLG = '1';
  set.opt.PTOS_HDD = '0';
  ASSERT_TRUE(PrmFileWrite(WindowsPrm().c_str(), set));

  std::string exe = testsupport::BinaryDir() + "/bin/Zelk32.exe";
  for (char& ch : exe)
    if (ch == '/') ch = '\\';
  std::string cmd = "\"" + exe + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND main = WaitWindow(pi.hProcess, "Velmora32");
  ASSERT_NE(main, nullptr);
  HWND host = nullptr;
  DWORD start = GetTickCount();
  while (!(host = GetDlgItem(main, 10800)) && GetTickCount() - start < 20000) sysclock::Pause(10);
  ASSERT_NE(host, nullptr);
  sysclock::Pause(300);
  // At start: PG 0x82100006 presses PTOS->DOS and LANFILE, container 1013.
  EXPECT_EQ(Send(GetDlgItem(main, 10808), 0x732), 10808);
  EXPECT_EQ(Send(GetDlgItem(main, 10801), 0x732), 10802);
  EXPECT_EQ(Send(host, 0x503), 1013);

  struct Case {
    UINT cmd;
    LRESULT dir, family, container;
  };
  const Case cases[] = {
      {16005, 10808, 10801, 1011}, {16009, 10808, 10801, 1011}, {16014, 10808, 10802, 1013},
      {16018, 10808, 10803, 1015}, {16022, 10808, 10804, 1017}, {16024, 10808, 10805, 1019},
      {16029, 10809, 10801, 1012}, {16038, 10809, 10802, 1014}, {16043, 10809, 10803, 1016},
      {16046, 10809, 10804, 1018}, {16048, 10809, 10805, 1020}, {16087, 10808, 10810, 1024},
      {16090, 10808, 10810, 1024}, {16019, 10808, 10803, 1015},
  };
  for (const Case& c : cases) {
    Send(main, WM_COMMAND, c.cmd, 0);
    EXPECT_EQ(Send(GetDlgItem(main, 10808), 0x732), c.dir) << c.cmd;
    EXPECT_EQ(Send(GetDlgItem(main, 10801), 0x732), c.family) << c.cmd;
    EXPECT_EQ(Send(host, 0x503), c.container) << c.cmd;
  }
  // The close box: 555 answered Yes writes PG (LANPLAN to CSV, the last command) and ends.
  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND ask = WaitWindow(pi.hProcess, "終了確認");
  ASSERT_NE(ask, nullptr);
  HWND yes = nullptr;
  start = GetTickCount();
  while (!(yes = ChildWithText(ask, "はい(&Y)")) && GetTickCount() - start < 10000) sysclock::Pause(10);
  ASSERT_NE(yes, nullptr);
  PostMessageA(yes, BM_CLICK, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  PrmSet after{};
  ASSERT_TRUE(PrmFileRead(WindowsPrm().c_str(), &after));
  EXPECT_EQ(after.prm.PG, 0x83100005u);
  EXPECT_EQ(after.opt.IBMFLG, '1');
}

}  // namespace
