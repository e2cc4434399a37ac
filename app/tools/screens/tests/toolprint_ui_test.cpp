// The prints of the tool screens under Wine: 印刷 on a screen prints through Wine's PostScript
// driver into a file of this test (a printer of its own, A4 or Letter), the copies the
// dialog asks of the program; a printer that fails shows message 138. Each print leaves its
// PostScript and what it must hold (pages, lines) in <build>/toolprint, which
// tests/toolprint_peer.py reads back through ghostscript and pdftotext.
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "app/tools/core/dumpview.h"
#include "app/tools/core/ktbtable.h"
#include "app/tools/core/pages.h"
#include "app/tools/screens/toolscreens.h"
#include "common/clock.h"
#include "engine/core/prmblock.h"
#include "testsupport/testsupport.h"

namespace {

constexpr char kPrinter[] = "Velmora tool prints";
constexpr char kDriver[] = "Velmora tool print driver";

std::string Backslashed(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}
std::string OutFolder() {
  std::string dir = Backslashed(testsupport::BinaryDir() + "/toolprint");
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Wine's PostScript driver over a PPD of A4 and Letter, printing into a port file; gone
// again with this object.
class FilePrinter {
 public:
  bool Install(const std::string& port) {
    char dir[MAX_PATH] = {};
    DWORD n = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &n)) return false;
    const std::string ppd = std::string(dir) + "\\toolprint-file.ppd";
    const std::string source = Backslashed(testsupport::SourceDir() + "/app/tools/screens/tests/toolprint-file.ppd");
    if (!CopyFileA(source.c_str(), ppd.c_str(), FALSE)) return false;
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kDriver);
    driver.pDriverPath = const_cast<char*>("wineps.drv");
    driver.pDataFile = const_cast<char*>("toolprint-file.ppd");
    driver.pConfigFile = const_cast<char*>("wineps.drv");
    if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver)) &&
        GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
      return false;
    Remove();  // a run that ended early may have left it
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(kPrinter);
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = driver.pName;
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!h) return false;
    ClosePrinter(h);
    installed_ = true;
    return true;
  }
  ~FilePrinter() {
    if (installed_) Remove();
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
};

// What the printer dialog answers in place of the user: this printer on the paper asked
// for, with the copies asked for.
struct Dialog {
  static inline int16_t paper = DMPAPER_A4;
  static inline WORD copies = 1;
  static inline bool collate = false;
  static inline DWORD flagsSeen = 0;
  static inline int runs = 0;
  static BOOL WINAPI Run(LPPRINTDLGA pd) {
    ++runs;
    flagsSeen = pd->Flags;
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr)) return FALSE;
    const LONG size = DocumentPropertiesA(nullptr, h, const_cast<char*>(kPrinter), nullptr, nullptr, 0);
    HGLOBAL mem = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)) : nullptr;
    auto* dm = mem ? static_cast<DEVMODEA*>(GlobalLock(mem)) : nullptr;
    if (!dm || DocumentPropertiesA(nullptr, h, const_cast<char*>(kPrinter), dm, nullptr, DM_OUT_BUFFER) != IDOK) {
      ClosePrinter(h);
      return FALSE;
    }
    ClosePrinter(h);
    dm->dmPaperSize = paper;
    dm->dmFields |= DM_PAPERSIZE;
    pd->hDC = CreateDCA(nullptr, kPrinter, nullptr, dm);
    GlobalUnlock(mem);
    pd->hDevMode = mem;
    pd->nCopies = copies;
    if (collate) pd->Flags |= PD_COLLATE;
    return pd->hDC != nullptr;
  }
  static BOOL WINAPI Cancel(LPPRINTDLGA pd) {
    ++runs;
    flagsSeen = pd->Flags;
    return FALSE;
  }
};

// The file once the driver has written it whole.
std::string WaitPostScript(const std::string& path) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 30000) {
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    const std::string text(b.begin(), b.end());
    if (text.size() > 64 && text.find("%%EOF", text.size() - 64) != std::string::npos) return text;
    sysclock::Pause(50);
  }
  return {};
}

int PagesOf(const std::string& ps) {
  int n = 0;
  for (size_t at = ps.find("\n%%Page: "); at != std::string::npos; at = ps.find("\n%%Page: ", at + 1)) ++n;
  return n;
}

std::string TextOf(HWND h) {
  char b[300] = {};
  GetWindowTextA(h, b, sizeof b);
  return b;
}

struct Parent {
  Parent() { wnd.CreateEx(0, "STATIC", "tools parent", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~Parent() { wnd.DestroyWindow(); }
  CWnd wnd;
};

struct ToolPrintFixture : ::testing::Test {
  void SetUp() override {
    port = OutFolder() + "\\printer.ps";
    DeleteFileA(port.c_str());
    ASSERT_TRUE(printer.Install(port)) << GetLastError();
    SetToolPrintDlgFn(&Dialog::Run);
    Dialog::runs = 0;
    Dialog::copies = 1;
    Dialog::collate = false;
  }
  void TearDown() override { SetToolPrintDlgFn(nullptr); }

  // 印刷 (`button`) on the screen `title` that `code` starts; the printed file moved to
  // <name>.ps beside <name>.expect (the pages and the lines it must hold).
  void Print(uint32_t code, const char* title, int button, const std::string& name, int pages,
             const std::vector<std::string>& lines) {
    DeleteFileA(port.c_str());
    std::string ps;
    uitest::OnDialog(title, [&](HWND d) {
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, button)));
      ps = WaitPostScript(port);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
      uitest::Pump(30, 1000);
      if (IsWindow(d)) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(FindLauncher(code)(&p.wnd), 0);
    ASSERT_FALSE(ps.empty()) << name << ": nothing printed";
    EXPECT_EQ(PagesOf(ps), pages) << name;
    const std::string out = OutFolder() + "\\" + name;
    ASSERT_TRUE(MoveFileExA(port.c_str(), (out + ".ps").c_str(), MOVEFILE_REPLACE_EXISTING));
    std::string expect = "pages " + std::to_string(pages) + "\n";
    for (const std::string& l : lines) expect += "line " + l + "\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(out + ".expect", std::vector<uint8_t>(expect.begin(), expect.end())));
  }

  qbnprm_s* prm = PrmMain(0);
  std::string port;
  FilePrinter printer;
  testsupport::TempDir dir;
  Parent p;
};

// A PC-file dump of 720 bytes whole: 45 lines, one page on A4 (50 lines), two on Letter (40);
// two copies page by page on Letter give four pages, the view's dialog flags PD_RETURNDC.
TEST_F(ToolPrintFixture, DumpPrintPagesByPaperAndCopies) {
  const std::string path = dir.path() + "\\SALES.DAT";
  std::string data;
  for (int i = 0; i < 720; ++i) data += static_cast<char>('A' + i % 26);
  ASSERT_TRUE(testsupport::WriteFileBytes(path, data));
  std::memset(prm->MF, 0, sizeof prm->MF);
  std::memcpy(prm->MF, path.data(), path.size());
  prm->MIR = 0;
  prm->DC = 2;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  std::vector<std::string> lines = {"* * * * *     ＤＯＳ ファイルダンプ     * * * * *",
                                    "ﾌｧｲﾙ名= " + path + " ﾚｺｰﾄﾞNo= 1", dumpview::kHeading};
  for (int at : {0, 16 * 20, 16 * 44}) lines.push_back(dumpview::Line(static_cast<uint32_t>(at), bytes + at, 16, false));
  Dialog::paper = DMPAPER_A4;
  Print(0x26000000u, "DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11104, "dump-a4", 1, lines);
  EXPECT_EQ(Dialog::flagsSeen & ~PD_COLLATE, static_cast<DWORD>(PD_RETURNDC));
  Dialog::paper = DMPAPER_LETTER;
  Print(0x26000000u, "DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11104, "dump-letter", 2, lines);
  Dialog::copies = 2;
  Print(0x26000000u, "DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11104, "dump-letter-copies", 4, lines);
  Dialog::collate = true;
  Print(0x26000000u, "DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", 11104, "dump-letter-collated", 4, lines);
}

// A table of 90 pairs: on A4 both blocks of one page (100 rows), on Letter two pages (80),
// the page number printed on both since 90 rows pass the lines of a page.
TEST_F(ToolPrintFixture, SpecialKanjiPrintPagesByPaper) {
  std::vector<ktb::Entry> entries;
  for (int i = 0; i < 90; ++i)
    entries.push_back({static_cast<uint16_t>(0x889F + i), static_cast<uint16_t>(0x3021 + i)});
  const std::string table = dir.file("print.ktb");
  ASSERT_EQ(ktb::WriteFile(table.c_str(), entries.data(), 90, ktb::kAsEntered, nullptr), 0);
  std::memset(prm->GF, 0, sizeof prm->GF);
  std::memcpy(prm->GF, table.data(), table.size());
  prm->GC = 0;
  prm->GM = 0;
  const std::string first = "\x88\x9f", last = std::string(1, '\x88') + static_cast<char>(0x9F + 89);
  const std::vector<std::string> lines = {"特殊漢字テーブル設定", "シフトＪＩＳ使用", "ﾌｧｲﾙ名:", table,
                                          "№ 漢字 MS-DOS側  ｵﾌｺﾝ汎用機側", first, "889F", "3021", last, "<->"};
  Dialog::paper = DMPAPER_A4;
  Print(0x83u, "特殊漢字設定", 10911, "kanji-a4", 1, lines);
  EXPECT_EQ(Dialog::flagsSeen & ~PD_COLLATE, static_cast<DWORD>(PD_RETURNDC));
  Dialog::paper = DMPAPER_LETTER;
  Print(0x83u, "特殊漢字設定", 10911, "kanji-letter", 2, lines);
}

// A cancelled dialog prints nothing and says nothing; a printer whose output cannot be made
// fails StartDoc: message 138, and the screen stays.
TEST_F(ToolPrintFixture, CancelPrintsNothingAndAFailingPrinterSays138) {
  const std::string path = dir.path() + "\\SHORT.DAT";
  ASSERT_TRUE(testsupport::WriteFileBytes(path, std::string(40, 'A')));
  std::memset(prm->MF, 0, sizeof prm->MF);
  std::memcpy(prm->MF, path.data(), path.size());
  prm->MIR = 0;
  SetToolPrintDlgFn(&Dialog::Cancel);
  bool stayed = false;
  uitest::OnDialog("DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", [&](HWND d) {
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(11104, BN_CLICKED), 0);
    uitest::Pump(30, 1000);
    stayed = IsWindowVisible(d) != 0;
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x26000000u)(&p.wnd), 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Dialog::runs, 1);
  EXPECT_EQ(GetFileAttributesA(port.c_str()), INVALID_FILE_ATTRIBUTES);

  // The port in a folder that does not exist.
  FilePrinter broken;
  SetToolPrintDlgFn(&Dialog::Run);
  ASSERT_TRUE(broken.Install(dir.path() + "\\none\\printer.ps"));
  std::string box;
  uitest::OnDialog("DOS ﾌｧｲﾙ ﾀﾞﾝﾌﾟ", [&](HWND d) {
    uitest::OnDialog("Message (", [&](HWND b) {
      box = TextOf(b);
      PostMessageA(b, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(11104, BN_CLICKED), 0);
    uitest::Pump(30, 1000);
    stayed = IsWindowVisible(d) != 0;
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(7003, BN_CLICKED), 0);
  });
  EXPECT_EQ(FindLauncher(0x26000000u)(&p.wnd), 0);
  EXPECT_EQ(box, "Message (138)");
  EXPECT_TRUE(stayed);
}

}  // namespace
