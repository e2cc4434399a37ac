// Under Windows: the engine starts the stub main program, runs a forwarded job, a numbered
// message and the busy poll through its hidden window, and closes it; the viewers start the
// stub viewer with quoted files.
#include <windows.h>

#include "engine/core/bridge.h"
#include "engine/core/viewer.h"
#include "engine/core/tests/enginetest.h"
#include "platterlib/driver/rawfddbind.h"

namespace enginetest {
namespace {

std::string StubDir() { return testsupport::BinaryDir() + "\\bin\\stubs"; }

std::string Read(const std::string& path) {
  std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

class BridgeWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char win[MAX_PATH], tmp[MAX_PATH];
    ::GetWindowsDirectoryA(win, MAX_PATH);
    ::GetTempPathA(MAX_PATH, tmp);
    store.windowsFolder = win;
    store.tempFolder = std::string(tmp).substr(0, std::string(tmp).size() - 1);
    store.strings["Config\\PATH"] = StubDir();
    settings::SetStore(&store);
    xfm::SetSystem(nullptr);
    rawfddio::SetHost(TestDriverHost());
    log = xfm::InFolder(dir.path(), "stub.log");
    ::SetEnvironmentVariableA("VELMORA_STUB_LOG", log.c_str());
    xfm::ResetEngineState();
  }
  void TearDown() override {
    xfm::Sys().CloseMain();
    ::SetEnvironmentVariableA("VELMORA_STUB_LOG", nullptr);
    settings::SetStore(nullptr);
    rawfddio::SetHost(nullptr);
  }
  testsupport::TempDir dir;
  settings::MemoryStore store;
  std::string log;
};

TEST_F(BridgeWinTest, StartsTheMainProgramAndDrivesIt) {
  // A file of the job held open here, with a handle that could be inherited.
  std::string held = xfm::InFolder(dir.path(), "held.dat");
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE h = ::CreateFileA(held.c_str(), GENERIC_WRITE, 0, &sa, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A message shown by number comes back with the button pressed.
  EXPECT_EQ(XfmMessage(552), 6u);
  // The started main program holds none of our handles: the file is free once we close it.
  ::CloseHandle(h);
  h = ::CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
  std::string cls = xfm::St().className;
  HWND main = ::FindWindowA(cls.c_str(), nullptr);
  ASSERT_NE(main, nullptr);
  // The busy poll: done, and one request finished.
  EXPECT_EQ(xfm::Sys().SendMain(xfm::kMsgStatus, 0, 0), 2u);
  EXPECT_EQ(xfm::Sys().SendMain(xfm::kMsgStatus, xfm::kStatusFinishedCount, 0), 1u);
  // The input box gets the collected ids and the typed values come back; the user's own
  // parameter file is as it was.
  std::string prm = store.windowsFolder + "\\Zelk32.PRM";
  bool hadPrm = ::GetFileAttributesA(prm.c_str()) != INVALID_FILE_ATTRIBUTES;
  std::string before = hadPrm ? Read(prm) : "";
  EXPECT_EQ(SetInput("BEGIN"), 0u);
  EXPECT_EQ(SetInput("IF"), 0u);
  EXPECT_EQ(SetInput("IR"), 0u);
  EXPECT_EQ(SetInput("END"), 0u);
  EXPECT_EQ(GetPrmBlock()->IR, 80);
  EXPECT_STREQ(GetPrmBlock()->IF, "TYPED");
  EXPECT_EQ(::GetFileAttributesA(prm.c_str()) != INVALID_FILE_ATTRIBUTES, hadPrm);
  if (hadPrm) {
    EXPECT_EQ(Read(prm), before);
  }
  // A screen the main program does not have.
  SetNumeric("PG", 0x1F000000);
  EXPECT_EQ(ParamConvertDLL(), 239u);
  xfm::Sys().CloseMain();
  for (int i = 0; i < 200 && ::IsWindow(main); ++i) ::Sleep(0), ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_EQ(Read(log), "start forDLL:" + cls + "\r\nshow 552\r\nrun 21000000 ids 5001 5003\r\n"
                       "run 1F000000 none\r\nclose\r\n");
  // A closed main program is started again.
  EXPECT_EQ(XfmMessage(84), 6u);
}

TEST_F(BridgeWinTest, WithoutTheProgramFolderTheMainProgramIsUnreachable) {
  store.strings.clear();
  EXPECT_EQ(XfmMessage(552), 247u);
  EXPECT_EQ(SetInput("IF"), 247u);
}

// The same bridge against the main program itself (app/shell's Zelk32.exe): its hidden
// window runs the numbered message as a real box, which a helper clicks here, shows the
// input box, which a helper types into and closes, and refuses screens that are not for the
// engine.
class BridgeMainProgramTest : public BridgeWinTest {
 protected:
  void SetUp() override {
    BridgeWinTest::SetUp();
    // The main program needs the product key, as after an installation.
    HKEY k;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Velmora 32A", &k), ERROR_SUCCESS);
    ::RegCloseKey(k);
    store.strings["Config\\PATH"] = testsupport::BinaryDir() + "\\bin";
  }
};

// Presses the OK button of the box with that title once it is up. A box that does not come
// within 20 s closes the main program instead, so the engine's wait ends (272).
struct BoxClicker {
  explicit BoxClicker(const char* title) : title_(title) {
    thread_ = ::CreateThread(nullptr, 0, &BoxClicker::Run, this, 0, nullptr);
  }
  ~BoxClicker() {
    ::WaitForSingleObject(thread_, 30000);
    ::CloseHandle(thread_);
  }
  bool clicked = false;

 private:
  static DWORD WINAPI Run(void* self) {
    auto* c = static_cast<BoxClicker*>(self);
    for (int i = 0; i < 1000 && !c->clicked; ++i) {
      HWND box = ::FindWindowA(nullptr, c->title_);
      HWND button = box ? ::GetDlgItem(box, IDOK) : nullptr;
      if (button) {
        ::PostMessageA(button, BM_CLICK, 0, 0);
        c->clicked = true;
      } else {
        ::Sleep(20);
      }
    }
    if (!c->clicked)
      if (HWND main = ::FindWindowA(xfm::St().className.c_str(), nullptr))
        ::PostMessageA(main, WM_CLOSE, 0, 0);
    return 0;
  }
  const char* title_;
  HANDLE thread_;
};

// Types into a field of the main program's input box once it is up, as a user leaving the
// field would, then presses a button of the box.
struct BoxTyper {
  BoxTyper(int field, const char* text, int button) : field_(field), text_(text), button_(button) {
    thread_ = ::CreateThread(nullptr, 0, &BoxTyper::Run, this, 0, nullptr);
  }
  ~BoxTyper() {
    ::WaitForSingleObject(thread_, 30000);
    ::CloseHandle(thread_);
  }
  bool done = false;

 private:
  static DWORD WINAPI Run(void* self) {
    auto* t = static_cast<BoxTyper*>(self);
    for (int i = 0; i < 1000 && !t->done; ++i) {
      for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", nullptr); w && !t->done;
           w = ::FindWindowExA(nullptr, w, "#32770", nullptr)) {
        HWND edit = ::GetDlgItem(w, t->field_), button = ::GetDlgItem(w, t->button_);
        if (!::IsWindowVisible(w) || !edit || !button) continue;
        DWORD_PTR r;
        ::SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t->text_), SMTO_BLOCK, 10000, &r);
        ::SendMessageTimeoutA(w, WM_COMMAND, MAKEWPARAM(t->field_, EN_KILLFOCUS),
                              reinterpret_cast<LPARAM>(edit), SMTO_BLOCK, 10000, &r);
        ::PostMessageA(button, BM_CLICK, 0, 0);
        t->done = true;
      }
      if (!t->done) ::Sleep(20);
    }
    if (!t->done)
      if (HWND main = ::FindWindowA(xfm::St().className.c_str(), nullptr))
        ::PostMessageA(main, WM_CLOSE, 0, 0);
    return 0;
  }
  int field_;
  const char* text_;
  int button_;
  HANDLE thread_;
};

TEST_F(BridgeMainProgramTest, StartsTheMainProgramAndDrivesIt) {
  {
    BoxClicker clicker("Message (84)");
    EXPECT_EQ(XfmMessage(84), 1u);  // the button pressed
    EXPECT_TRUE(clicker.clicked);
  }
  std::string cls = xfm::St().className;
  HWND main = ::FindWindowA(cls.c_str(), nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(::IsWindowVisible(main));
  // The busy poll: done (the request number in the high word); one request finished.
  EXPECT_EQ(xfm::Sys().SendMain(xfm::kMsgStatus, 0, 0) & 0xFFFF, 2u);
  EXPECT_EQ(xfm::Sys().SendMain(xfm::kMsgStatus, xfm::kStatusFinishedCount, 0), 1u);
  // Forwarded jobs: the input box, answered with OK and with Cancel (what was stored before
  // cancelling reaches the engine all the same), and a screen the engine may not ask for.
  {
    BoxTyper typer(5001, "TYPED", IDOK);
    EXPECT_EQ(SetInput("IF"), 1u);  // the screen's OK
    EXPECT_TRUE(typer.done);
  }
  EXPECT_EQ(std::string(GetPrmBlock()->IF, 5), "TYPED");
  {
    BoxTyper typer(5003, "80", IDCANCEL);
    EXPECT_EQ(SetInput("IR"), 2u);
    EXPECT_TRUE(typer.done);
  }
  EXPECT_EQ(GetPrmBlock()->IR, 80);
  SetNumeric("PG", 0x1F000000);
  EXPECT_EQ(ParamConvertDLL(), 247u);
  EXPECT_EQ(xfm::Sys().SendMain(xfm::kMsgStatus, xfm::kStatusFinishedCount, 0), 4u);
  xfm::Sys().CloseMain();
  for (int i = 0; i < 500 && ::IsWindow(main); ++i)
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  EXPECT_FALSE(::IsWindow(main));
}

uint32_t Out() { return 0; }

// An association of our own points at the stub viewer.
class ViewerWinTest : public BridgeWinTest {
 protected:
  void SetUp() override {
    BridgeWinTest::SetUp();
    HKEY k;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CLASSES_ROOT, ".vtst", &k), ERROR_SUCCESS);
    ::RegSetValueA(k, nullptr, REG_SZ, "VelmoraTest", 0);
    ::RegCloseKey(k);
    std::string cmd = "\"" + StubDir() + "\\stubview.exe\" \"%1\"";
    ASSERT_EQ(::RegCreateKeyA(HKEY_CLASSES_ROOT, "VelmoraTest\\shell\\Open\\command", &k),
              ERROR_SUCCESS);
    ::RegSetValueA(k, nullptr, REG_SZ, cmd.c_str(), 0);
    ::RegCloseKey(k);
    xfm::ResetViewerTable();
  }
  void TearDown() override {
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vtst");
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "VelmoraTest");
    BridgeWinTest::TearDown();
  }
  // Runs an export whose output is file, asking for the viewer kind.
  uint32_t Export(uint32_t code, const std::string& file, int32_t kind) {
    ScopedJobs jobs;
    jobs.Add(code, Out);
    static PrmSet s;
    std::memset(&s, 0, sizeof s);
    GetInitPrm(&s.prm, &s.opt);
    s.prm.PG = code;
    xfm::PutField(s.prm.IF, "A");
    xfm::PutField(s.prm.MF, file);
    // Office data in a PC file: no diskette drive is needed.
    s.opt.IBMFLG = '1';
    xfm::PutField(s.prm.MIF, "C:\\IN.DAT");
    s.prm.SHELL = kind;
    CConvList list(&s.prm, &s.opt, &s.fil, &s.lfsel, &s.lwsel);
    tagSCRIPTAPIPRM h = MakeHost(&s, &list);
    return ConvertDLL(&h);
  }
  // Waits for the started program's line in the log.
  std::string WaitForLog() {
    for (int i = 0; i < 500; ++i) {
      std::string t = Read(log);
      if (t.find("\r\n") != std::string::npos) return t;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return Read(log);
  }
};

TEST_F(ViewerWinTest, AssociatedViewerGetsTheQuotedFile) {
  std::string folder = xfm::InFolder(dir.path(), "My Out");
  ::CreateDirectoryA(folder.c_str(), nullptr);
  std::string file = folder + "\\sales data.vtst";
  ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string("x")));
  EXPECT_EQ(Export(0x81100009u, file, 9), 0u);
  std::string line = WaitForLog();
  std::string program = "\"" + StubDir() + "\\stubview.exe\"";
  ASSERT_EQ(line.compare(0, 5 + program.size(), "view " + program), 0) << line;
  std::string arg = line.substr(5 + program.size() + 1);
  arg = arg.substr(0, arg.find("\r\n"));
  ASSERT_GE(arg.size(), 2u);
  EXPECT_EQ(arg.front(), '"');
  EXPECT_EQ(arg.back(), '"');
  char longName[MAX_PATH] = {};
  ::GetLongPathNameA(arg.substr(1, arg.size() - 2).c_str(), longName, MAX_PATH);
  EXPECT_EQ(std::string(longName), file);
  // A Shift-JIS name with a blank reaches the viewer whole (Wine here cannot make such a
  // file, so the name stays as given).
  ::DeleteFileA(log.c_str());
  std::string sj = folder + "\\売上 データ表.vtst";
  EXPECT_EQ(Export(0x81100009u, sj, 9), 0u);
  EXPECT_EQ(WaitForLog(), "view " + program + " \"" + sj + "\"\r\n");
}

TEST_F(ViewerWinTest, DumpViewerIsTheMainProgram) {
  std::string file = xfm::InFolder(dir.path(), "dump me.dat");
  ASSERT_TRUE(testsupport::WriteFileBytes(file, std::string("x")));
  EXPECT_EQ(Export(0x81100009u, file, 8), 0u);
  std::string text = WaitForLog();
  for (int i = 0; i < 500 && text.find("dump") == std::string::npos; ++i) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    text = Read(log);
  }
  size_t at = text.find("dump 0256 ");
  ASSERT_NE(at, std::string::npos) << text;
  std::string got = text.substr(at + 10, text.find("\r\n", at) - at - 10);
  char longName[MAX_PATH] = {};
  ::GetLongPathNameA(got.c_str(), longName, MAX_PATH);
  EXPECT_EQ(std::string(longName), file);
}

}  // namespace
}  // namespace enginetest
