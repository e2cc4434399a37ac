// The macro creation wizard under Wine: its three pages, the folder it offers to create, the
// macro the writer leaves, Back putting the macro back, appending, the backup copy, the
// editor and the test run on a macro path holding blanks.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/framework/dlgbase.h"
#include "app/shell/pages/prmdlg.h"
#include "app/shell/startup/launcher.h"
#include "app/shell/store/prmstore.h"
#include "app/shell/tests/framework_test.h"
#include "engine/core/xfm.h"
#include "testsupport/gui/guidrive.h"
#include "testsupport/testsupport.h"

namespace {

LRESULT Command(HWND d, int id) { return SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// The visible control with that id anywhere below the window.
HWND Visible(HWND top, int id) {
  struct F {
    int id;
    HWND h;
  } f{id, nullptr};
  EnumChildWindows(
      top,
      [](HWND c, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<F*>(lp);
        if (GetDlgCtrlID(c) == f->id && IsWindowVisible(c)) f->h = c;
        return f->h ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.h;
}
std::string TextOf(HWND h) {
  char t[512] = {};
  if (h) GetWindowTextA(h, t, sizeof t);
  return t;
}
bool Checked(HWND h) { return h && SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
int Count(const std::string& text, const char* what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
std::string Read(const std::string& p) {
  std::vector<uint8_t> b = testsupport::ReadFileBytes(p);
  return std::string(b.begin(), b.end());
}
// The backup copies the wizard keeps in a folder.
std::vector<std::string> Backups(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\mcw*.tmp").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do out.push_back(folder + "\\" + fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return out;
}

// A run that hangs names the windows it shows, then cancels them.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM) -> BOOL {
        if (!IsWindowVisible(h)) return TRUE;
        char t[256] = {};
        GetWindowTextA(h, t, sizeof t);
        fprintf(stderr, "still shown: %s\n", t);
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
      },
      0);
}

std::vector<std::string> g_started;
bool RecordStart(const std::string& program, const std::string& commandLine) {
  g_started.push_back(commandLine);
  return true;
}

class MacroWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FindLauncher(0x17000000u), nullptr);
    ASSERT_NE(CodeTblGet(0x92u), nullptr);
    qbnprm_s* p = PrmMain(0);
    optprm_s* o = PrmOpt(0);
    GetInitPrm(p, o);  // the blocks as the program starts with them
    o->IBMFLG = '1';  // communication data: PC files only, no diskette asked for
    o->PTOS_HDD = '0';
    p->PG = 0x82100006u;  // LANFILE to SDF
    folder_ = Backslashed(dir_.path());
    std::strcpy(p->MF, (folder_ + "\\OUT.SDF").c_str());
    std::strcpy(p->MDN, (folder_ + "\\DIR.DAT").c_str());
    std::strcpy(p->MIF, (folder_ + "\\DATA.DAT").c_str());
    std::strcpy(p->DN, "CUSTDIR");
    ASSERT_TRUE(testsupport::WriteFileBytes(folder_ + "\\DIR.DAT", std::string(512, '\0')));
    ASSERT_TRUE(testsupport::WriteFileBytes(folder_ + "\\DATA.DAT", std::string(512, ' ')));
    std::memset(p->mainFlags, 0, sizeof p->mainFlags);
    g_started.clear();
    SetStartFn(&RecordStart);
  }
  void TearDown() override { SetStartFn(nullptr); }
  static std::string Backslashed(std::string s) {
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
  void SetMacro(const std::string& name) {
    std::memset(PrmMain(0)->macroName, 0, sizeof PrmMain(0)->macroName);
    std::strcpy(PrmMain(0)->macroName, name.c_str());
  }
  // The wizard run modally; `steps` acts on it once it shows.
  INT_PTR Run(std::function<void(HWND)> steps) {
    auto* dlg = reinterpret_cast<CDlgBase*>(FindLauncher(0x17000000u)(nullptr));
    uitest::OnDialog("マクロ作成", std::move(steps));
    UINT_PTR dog = SetTimer(nullptr, 0, 30000, Watchdog);
    INT_PTR r = dlg->DoModal();
    KillTimer(nullptr, dog);
    delete dlg;
    return r;
  }
  // Next while a message `title` will answer `button`.
  static void NextAnswering(HWND d, const char* title, int button, std::string* told = nullptr) {
    uitest::OnDialog(title, [button, told](HWND m) {
      if (told) *told = TextOf(m);
      PostMessageA(GetDlgItem(m, button), BM_CLICK, 0, 0);
    });
    Command(d, 11310);
    uitest::Pump();
  }

  testsupport::TempDir dir_;
  std::string folder_;
};

// A macro in folders that do not exist, its name holding blanks: No keeps page 127 and writes
// nothing, Yes makes the folders and the macro; the test run and the editor get the name
// quoted; Cancel on the last page keeps the macro, and the backup goes with the wizard.
TEST_F(MacroWizard, NewMacroInMissingFoldersThenTestRun) {
  const std::string sub = folder_ + "\\new dir\\sub dir";
  const std::string name = sub + "\\A B.mcr";  // as the field completes it
  SetMacro(name);
  bool on126 = false, on127 = false, stayed = false, on130 = false, kept = false;
  std::string backup;
  INT_PTR r = Run([&](HWND d) {
    uitest::Pump();
    EXPECT_EQ(TextOf(Visible(d, 11301)), name);
    EXPECT_NE(Visible(d, 10100), nullptr);  // the job's start dialog, without its buttons
    EXPECT_EQ(Visible(d, 7002), nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 11312)));
    on126 = true;
    EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("macrowiz-126.png")));
    Command(d, 11310);
    uitest::Pump();
    HWND append = Visible(d, 11314), log = Visible(d, 11321);
    EXPECT_EQ(TextOf(Visible(d, 11313)), name);
    ASSERT_NE(append, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(IsWindowEnabled(append));
    EXPECT_FALSE(Checked(append));
    EXPECT_FALSE(IsWindowEnabled(log));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 11312)));
    on127 = true;
    EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("macrowiz-127.png")));
    NextAnswering(d, "確認 (548)", IDNO);
    stayed = Visible(d, 11314) != nullptr && !Exists(sub) && !Exists(name);
    NextAnswering(d, "確認 (548)", IDYES);
    EXPECT_NE(Visible(d, 11324), nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(d, 11310)), "終了(&X)");
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(TextOf(Visible(d, 11313)), name);
    on130 = true;
    EXPECT_TRUE(testsupport::CaptureWindowPng(d, uitest::ScreenshotPath("macrowiz-130.png")));
    std::vector<std::string> b = Backups(sub);
    if (b.size() == 1) backup = b[0];
    Command(d, 11324);  // ﾃｽﾄする
    Command(d, 11319);  // 確認する
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    kept = true;
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_TRUE(on126);
  EXPECT_TRUE(on127);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(on130);
  EXPECT_TRUE(kept);
  EXPECT_EQ(Count(Read(name), "ConvStart"), 1);
  ASSERT_FALSE(backup.empty()) << "one backup copy beside the macro";
  EXPECT_FALSE(Exists(backup));  // gone with the wizard
  EXPECT_FALSE(Exists(name + ".BAK"));
  ASSERT_EQ(g_started.size(), 2u);
  EXPECT_NE(g_started[0].find("ZelkMCR.exe\" \"" + name + "\""), std::string::npos) << g_started[0];
  EXPECT_NE(g_started[1].find(" \"" + name + "\""), std::string::npos) << g_started[1];
}

// An existing macro turns appending on; Back from the last page puts back the macro as the
// wizard wrote it (an edit in between is undone), Next again appends once more; the user's
// own NAME.BAK is left alone.
TEST_F(MacroWizard, AppendBackRestoresAndAppendsAgain) {
  const std::string name = folder_ + "\\JOB.MCR";
  using Writer = int (*)(const char*, int);
  ASSERT_EQ(reinterpret_cast<Writer>(CodeTblGet(0x92u))(name.c_str(), 1), 1);
  ASSERT_TRUE(testsupport::WriteFileBytes(name + ".BAK", std::string("the user's own copy")));
  SetMacro(name);
  bool appendOn = false, restored = false;
  std::string written;
  INT_PTR r = Run([&](HWND d) {
    uitest::Pump();
    Command(d, 11310);
    uitest::Pump();
    HWND append = Visible(d, 11314);
    appendOn = append && IsWindowEnabled(append) && Checked(append);
    Command(d, 11310);
    uitest::Pump();
    written = Read(name);
    ASSERT_TRUE(testsupport::WriteFileBytes(name, std::string("edited in the text editor\r\n")));
    Command(d, 11312);  // Back
    uitest::Pump();
    restored = Read(name) == written && Visible(d, 11314) != nullptr;
    Command(d, 11310);
    uitest::Pump();
    Command(d, 11310);  // 終了
  });
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(appendOn);
  EXPECT_EQ(Count(written, "ConvStart"), 2);
  EXPECT_TRUE(restored);
  EXPECT_EQ(Count(Read(name), "ConvStart"), 3);  // the job added twice by this wizard
  EXPECT_EQ(Read(name + ".BAK"), "the user's own copy");
  EXPECT_TRUE(Backups(folder_).empty());
}

// An empty name stops at page 126 with message 243. (A name the user types is completed to a
// whole path when the field is left, so only an empty one reaches the check from the field.)
TEST_F(MacroWizard, EmptyNameStaysWith243) {
  for (const char* bad : {""}) {
    SetMacro(bad);
    std::string told;
    bool stayed = false;
    Run([&](HWND d) {
      uitest::Pump();
      NextAnswering(d, "Message (243)", IDOK, &told);
      stayed = Visible(d, 11301) != nullptr && GetFocus() == Visible(d, 11301);
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(told, "Message (243)") << '"' << bad << '"';
    EXPECT_TRUE(stayed) << '"' << bad << '"';
  }
}

}  // namespace
