// The hard copy under Wine: F8 on a page of Zelk32's main dialog, Yes, OK in the print dialog
// on a file printer set up in this test's prefix only (Wine's PostScript driver writing to a
// file). Each case leaves its PostScript and what it must show (the window's size and the
// text lines) in <build>/hardcopy; tests/hardcopy_peer.py renders them with ghostscript.
#include <windows.h>
#include <winspool.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/hardcopy/hardcopy.h"
#include "app/shell/store/prmstore.h"
#include "common/clock.h"
#include "engine/core/prmfile.h"
#include "testsupport/gui/guidrive.h"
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

LRESULT Send(HWND w, UINT m, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(w, m, wp, lp, SMTO_BLOCK, 10000, &r);
  return static_cast<LRESULT>(r);
}

// A visible top-level window of the process whose title starts with `title` (any title
// when null) and which holds a control `withId` (when not 0).
HWND WaitWindow(HANDLE process, const char* title, int withId = 0, DWORD maxMs = 30000) {
  struct Search {
    const char* title;
    int id;
    DWORD pid;
    HWND found;
  };
  DWORD start = GetTickCount();
  for (;;) {
    Search s{title, withId, GetProcessId(process), nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lp);
          DWORD pid = 0;
          GetWindowThreadProcessId(h, &pid);
          char t[256] = {};
          GetWindowTextA(h, t, sizeof t);
          if (pid == s->pid && IsWindowVisible(h) &&
              (!s->title || std::strncmp(t, s->title, std::strlen(s->title)) == 0) &&
              (!s->id || GetDlgItem(h, s->id))) {
            s->found = h;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0 || GetTickCount() - start > maxMs) return nullptr;
  }
}

// Wine's PostScript driver over a PPD of our own, printing into `output`; the printer is the
// default while it exists and goes again with this object.
class FilePrinter {
 public:
  bool Install(const std::string& output) {
    char dir[MAX_PATH] = {};
    DWORD n = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n)) return false;
    const std::string ppd = std::string(dir) + "\\velmora-file.ppd";
    const std::string source =
        Backslashed(testsupport::SourceDir() + "/app/shell/hardcopy/tests/velmora-file.ppd");
    if (!CopyFileA(source.c_str(), ppd.c_str(), FALSE)) return false;
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>("Wine PostScript Driver");
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>("velmora-file.ppd");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
      return false;
    Remove();  // a run that ended early may have left it
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>(output.c_str());
    info.pDriverName = driver.pName;
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!h) return false;
    ClosePrinter(h);
    installed_ = true;
    char old[512] = {};
    DWORD len = sizeof old;
    if (GetDefaultPrinterA(old, &len)) old_ = old;
    return SetDefaultPrinterA(kPrinter) != 0;
  }
  ~FilePrinter() {
    if (!installed_) return;
    Remove();
    if (!old_.empty()) SetDefaultPrinterA(old_.c_str());
  }

 private:
  static void Remove() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (OpenPrinterA(const_cast<char*>(kPrinter), &h, &access)) {
      DeletePrinter(h);
      ClosePrinter(h);
    }
  }
  bool installed_ = false;
  std::string old_;
};

// The file once the driver has written it whole.
std::vector<uint8_t> WaitPostScript(const std::string& path) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 30000) {
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    const std::string tail(b.end() - std::min<size_t>(b.size(), 64), b.end());
    if (tail.find("%%EOF") != std::string::npos) return b;
    sysclock::Pause(50);
  }
  return {};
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
  FilePrinter printer;
  ASSERT_TRUE(printer.Install(port)) << GetLastError();

  std::string cmd = "\"" + Backslashed(testsupport::BinaryDir() + "/bin/Zelk32.exe") + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND main = WaitWindow(pi.hProcess, "Velmora32", 10800);
  ASSERT_NE(main, nullptr);
  // F8 on the file name field of the page the main dialog shows.
  HWND field = nullptr;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 20000) {
    EnumChildWindows(
        main,
        [](HWND h, LPARAM lp) -> BOOL {
          if (GetDlgCtrlID(h) != 6000 || !IsWindowVisible(h)) return TRUE;
          *reinterpret_cast<HWND*>(lp) = h;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&field));
    if (field) break;
    sysclock::Pause(20);
  }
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
  HWND ask = WaitWindow(pi.hProcess, "ハードコピー", IDYES);
  ASSERT_NE(ask, nullptr);
  PostMessageA(GetDlgItem(ask, IDYES), BM_CLICK, 0, 0);
  // The print dialog, on the default printer: this one.
  HWND print = nullptr;
  start = GetTickCount();
  while (!print && GetTickCount() - start < 30000) {
    HWND w = WaitWindow(pi.hProcess, nullptr, IDOK, 1000);
    if (w && w != main && !GetDlgItem(w, 10800)) print = w;
  }
  ASSERT_NE(print, nullptr);
  PostMessageA(print, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(print, IDOK)));
  std::vector<uint8_t> out = WaitPostScript(port);
  ASSERT_FALSE(out.empty()) << "nothing printed to " << port;
  ASSERT_TRUE(MoveFileExA(port.c_str(), ps.c_str(), MOVEFILE_REPLACE_EXISTING));

  // The close box, 555 Yes: the blocks as they stood are written.
  PostMessageA(main, WM_CLOSE, 0, 0);
  if (HWND yes = WaitWindow(pi.hProcess, "終了確認", IDYES, 20000)) PostMessageA(GetDlgItem(yes, IDYES), BM_CLICK, 0, 0);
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
