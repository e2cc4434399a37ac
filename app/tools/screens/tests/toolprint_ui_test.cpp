// The prints of the tool screens under Wine: 印刷 on a screen prints through Wine's PostScript
// driver into a file of this test (a printer of its own, A4 or Letter), the copies the
// dialog asks of the program; a printer that fails shows message 138. Each print leaves its
// PostScript and what it must hold (pages, lines) in <build>/toolprint, which
// tests/toolprint_peer.py reads back through ghostscript and pdftotext.
#include <windows.h>
#include <commdlg.h>
#include <winspool.h>
#include <gtest/gtest.h>

#include <cstdio>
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
#include "app/tools/screens/tests/toolprint_test.h"
#include "testsupport/testsupport.h"

namespace {

using namespace toolprinttest;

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
             const std::vector<std::string>& lines, const std::vector<std::string>& absent = {}) {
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
    for (const std::string& l : absent) expect += "noline " + l + "\n";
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

// A "V30" field file of `n` fields FLD01..: NU of 3 digits, level 1, no repeat.
std::string NuFieldFile(int n) {
  std::string out = "V30";
  out += static_cast<char>(n);
  out += '\0';
  for (int i = 1; i <= n; ++i) {
    char name[11];
    std::snprintf(name, sizeof name, "FLD%02d     ", i);
    out += std::string(name, 10) + "NU";
    out += std::string("\x03\x00\x00\x00\x01\x01\x03\x00\x03\x00\x00", 11);
  }
  return out;
}

// A layout of 40 fields makes the entry row 41: one page on A4 (50 lines, no page number),
// two on Letter (40 lines: the second holds the headings and its page number only). The
// editors' dialog flags let the driver make the copies.
TEST_F(ToolPrintFixture, FieldInformationPrintPagesByPaper) {
  const std::string fld = dir.file("forty.fld");
  ASSERT_TRUE(testsupport::WriteFileBytes(fld, NuFieldFile(40)));
  std::memset(prm->FF, 0, sizeof prm->FF);
  std::memcpy(prm->FF, fld.data(), fld.size());
  const std::vector<std::string> common = {
      "フィールド情報設定", "ﾌｧｲﾙ名[ " + fld + " ]", "総IBM桁数[  120 ]ﾊﾞｲﾄ",
      "項目№   項目名     属性   桁数 小数点以下 ﾚﾍﾞﾙ  繰返し  IBM桁数 DOS桁数", "FLD01", "FLD40", "NU"};
  Dialog::paper = DMPAPER_A4;
  Print(0x81u, "フィールド情報設定", 10507, "fldedit-a4", 1, common, {"1 頁"});
  EXPECT_EQ(Dialog::flagsSeen & ~PD_COLLATE, kEditorPrintFlags);
  std::vector<std::string> letter = common;
  letter.push_back("1 頁");
  letter.push_back("2 頁");
  Dialog::paper = DMPAPER_LETTER;
  Print(0x81u, "フィールド情報設定", 10507, "fldedit-letter", 2, letter);
  std::memset(prm->FF, 0, sizeof prm->FF);
}

// Two layouts and the selector position 7: one page on either paper (at most 20 rows).
TEST_F(ToolPrintFixture, MultiLayoutPrintOnA4AndLetter) {
  const std::string mlt = dir.file("two.mlt");
  const std::string a = "C:\\layouts\\first.fld", b = "C:\\layouts\\second.fld";
  std::string file = std::string("WM1\x02\x00\x07\x00", 7);
  for (const auto& [code, path] : {std::pair<std::string, std::string>{"1", a}, {"0A", b}}) {
    file += code + std::string(3 - code.size(), '\0');
    file += static_cast<char>(path.size());
    file += '\0';
    file += path;
  }
  ASSERT_TRUE(testsupport::WriteFileBytes(mlt, file));
  std::memset(prm->FF, 0, sizeof prm->FF);
  std::memcpy(prm->FF, mlt.data(), mlt.size());
  const std::vector<std::string> lines = {"＊＊＊ マルチフィールド　ファイル情報設定 ＊＊＊", "ファイル名[ " + mlt + " ]",
                                          "区分位置[    7 ]ﾊﾞｲﾄ目", "№   コード   フィールドファイル名",
                                          "0A", a, b};
  Dialog::paper = DMPAPER_A4;
  Print(0x82u, "マルチレイアウト設定", 10608, "mltedit-a4", 1, lines, {"1 頁"});
  EXPECT_EQ(Dialog::flagsSeen & ~PD_COLLATE, kEditorPrintFlags);
  Dialog::paper = DMPAPER_LETTER;
  Print(0x82u, "マルチレイアウト設定", 10608, "mltedit-letter", 1, lines);
  std::memset(prm->FF, 0, sizeof prm->FF);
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
