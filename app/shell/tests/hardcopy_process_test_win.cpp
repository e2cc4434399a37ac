// The hard copy under Wine: F8 on a page of Zelk32's main dialog, Yes, OK in the print dialog
// on a file printer set up in this test's prefix only (Wine's PostScript driver writing to a
// file). Each case leaves its PostScript and what it must show (the window's size and the
// text lines) in <build>/hardcopy; tests/hardcopy_peer.py renders them with ghostscript.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/hardcopy/hardcopy.h"
#include "app/shell/store/prmstore.h"
#include "engine/core/prmfile.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/gui/winfixture.h"
#include "testsupport/testsupport.h"

namespace {

constexpr char kPrinter[] = "Velmora hard copy";

std::string Backslashed(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}
std::string WindowsPrm() {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\Zelk32.PRM";
}
std::string OutFolder() {
  std::string dir = Backslashed(testsupport::BinaryDir() + "/hardcopy");
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

struct Case {
  char ibmflg;
  const char* name;
  bool wide;  // the dialog made wider than 4:3 first
};

class HardCopyProcess : public ::testing::TestWithParam<Case> {};

TEST_P(HardCopyProcess, F8OnAPagePrintsTheDialogToTheFilePrinter) {
  const Case c = GetParam();
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A\\Config", &k), ERROR_SUCCESS);
  const char machine[] = "通信データのみ";  // a machine setting: the set-up at start asks nothing
  ASSERT_EQ(RegSetValueExA(k, "Machine", 0, REG_SZ, reinterpret_cast<const BYTE*>(machine), sizeof machine),
            ERROR_SUCCESS);
  RegCloseKey(k);
  PrmSet set{};
  set.prm.PG = 0x82100006u;  // LANFILE to SDF
  std::strcpy(set.prm.MF, "C:\\DATA\\OUT.SDF");
  std::strcpy(set.prm.DN, "CUSTDIR");
  std::strcpy(set.prm.MIF, "C:\\DATA\\COMM.DAT");
  set.opt.IBMFLG = c.ibmflg;
  set.opt.PTOS_HDD = '0';
  ASSERT_TRUE(PrmFileWrite(WindowsPrm().c_str(), set));

  const std::string ps = OutFolder() + "\\" + c.name + ".ps";
  const std::string port = OutFolder() + "\\printer.ps";
  DeleteFileA(ps.c_str());
  DeleteFileA(port.c_str());
  // Wine's PostScript driver over a PPD of our own, the default printer while it exists.
  testsupport::FilePrinter printer(kPrinter, "Wine PostScript Driver",
                                   testsupport::SourceDir() + "/app/shell/hardcopy/tests/velmora-file.ppd");
  ASSERT_TRUE(printer.Install(port) && printer.MakeDefault()) << GetLastError();

  std::string cmd = "\"" + Backslashed(testsupport::BinaryDir() + "/bin/Zelk32.exe") + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND main = testsupport::WaitForWindow(pi.hProcess, "Velmora32", 10800);
  ASSERT_NE(main, nullptr);
  // F8 on the file name field of the page the main dialog shows.
  HWND field = testsupport::WaitForControl(main, 6000);
  ASSERT_NE(field, nullptr);
  SetForegroundWindow(main);
  testsupport::PumpMessages(nullptr, 100, 500);
  RECT rc{};
  GetWindowRect(main, &rc);
  if (c.wide) {
    SetWindowPos(main, nullptr, 0, 0, (rc.right - rc.left) * 3 / 2, rc.bottom - rc.top, SWP_NOZORDER);
    testsupport::PumpMessages(nullptr, 100, 500);
    GetWindowRect(main, &rc);
  }
  PostMessageA(field, WM_KEYDOWN, VK_F8, 0);
  HWND ask = testsupport::WaitForWindow(pi.hProcess, "ハードコピー", IDYES);
  ASSERT_NE(ask, nullptr);
  PostMessageA(GetDlgItem(ask, IDYES), BM_CLICK, 0, 0);
  // The print dialog, on the default printer: this one.
  HWND print = nullptr;
  const DWORD start = GetTickCount();
  while (!print && GetTickCount() - start < 30000) {
    HWND w = testsupport::WaitForWindow(pi.hProcess, "", IDOK, 1000);
    if (w && w != main && !GetDlgItem(w, 10800)) print = w;
  }
  ASSERT_NE(print, nullptr);
  PostMessageA(print, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(print, IDOK)));
  const std::string out = testsupport::WaitPostScript(port);
  ASSERT_FALSE(out.empty()) << "nothing printed to " << port;
  ASSERT_TRUE(MoveFileExA(port.c_str(), ps.c_str(), MOVEFILE_REPLACE_EXISTING));

  // The close box, 555 Yes: the blocks as they stood are written.
  PostMessageA(main, WM_CLOSE, 0, 0);
  if (HWND yes = testsupport::WaitForWindow(pi.hProcess, "終了確認", IDYES, 20000))
    PostMessageA(GetDlgItem(yes, IDYES), BM_CLICK, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  // What the page must show: the window's size, then the text block of the blocks the
  // program held, over this machine's facts (the same registry and system).
  PrmSet held{};
  ASSERT_TRUE(PrmFileRead(WindowsPrm().c_str(), &held));
  *PrmMain(0) = held.prm;
  *PrmOpt(0) = held.opt;
  const std::vector<std::string> lines = hardcopy::TextLines(hardcopy::GatherFacts(), held.prm, held.opt);
  std::string expect = "window " + std::to_string(rc.right - rc.left) + " " + std::to_string(rc.bottom - rc.top) + "\n";
  for (const std::string& l : lines) expect += "line " + l + "\n";
  ASSERT_TRUE(testsupport::WriteFileBytes(OutFolder() + "\\" + c.name + ".expect",
                                          std::vector<uint8_t>(expect.begin(), expect.end())));
  DeleteFileA(WindowsPrm().c_str());
}

INSTANTIATE_TEST_SUITE_P(Ibmflg, HardCopyProcess,
                         ::testing::Values(Case{'0', "hardcopy-standard", false}, Case{'1', "hardcopy-comm", false},
                                           Case{'1', "hardcopy-wide", true}),
                         [](const auto& info) {
                           return std::string(info.param.wide ? "Wide" : info.param.ibmflg == '1' ? "Comm" : "Standard");
                         });

}  // namespace
