// Modelpick.EXE: the application object. Its whole life is the initialisation step, which
// runs one flow and always answers FALSE, so the program ends with the kept exit code.
#include <windows.h>
#include <ole2.h>

#include <memory>

#include "modelpick/core/app.h"
#include "modelpick/core/flopio_queries.h"
#include "modelpick/core/system_win.h"
#include "modelpick/ui/dialogs.h"
#include "platform/classlib/classlib.h"
#include "platform/devices/devices.h"
#include "sysroster/apps.h"
#include "sysroster/drives.h"
#include "sysroster/host.h"
#include "sysroster/names.h"

namespace modelpick {
namespace {

// Captions are read through the title pointer when a window opens, so a title that App changes in
// mid-run shows on the next box without a call here. The pointer starts null and App::Run sets it
// first, so nothing here may be shown before Run.
class WinAppUi : public AppUi {
 public:
  void Message(const std::string& text) override { Box(text, MB_OK); }
  bool YesNo(const std::string& text) override {
    return Box(text, MB_YESNO | MB_ICONWARNING) == IDYES;
  }
  void Warn(const std::string& text) override { Box(text, MB_OK | MB_ICONWARNING); }
  void Result(const std::vector<std::string>& lines) override {
    ResultDialog d(*title);
    for (size_t i = 0; i < 4 && i < lines.size(); ++i) d.lines[i] = lines[i];
    d.DoModal();
  }
  void WaitForSuite() override {
    WaitNotice n(*title);
    const bool made = n.Create();
    if (made) {
      ShowWindow(n.m_hWnd, SW_HIDE);
      n.Centre();
    }
    quillExeEndLoop();
    if (made) {
      ShowWindow(n.m_hWnd, SW_SHOW);
      n.DestroyWindow();
    }
  }
  void RestartCaller(const std::string& commandLine) override {
    modelPickToAppCall(commandLine.c_str());
  }
  void ShowList(ListPage* page) override {
    RecommendedTypesDialog d(*title, page);
    // A dialog that could not open fills nothing in, and the list loop passes the same page again
    // after a warning; without code 3 an old 0 would count as a fresh OK.
    if (d.DoModal() == -1) page->code = 3;
  }
  void ShowCriteria(CriteriaPage* page) override { RunPage<CriteriaDialog>(*title, page); }
  void ShowComputer(ComputerPage* page) override { RunPage<ComputerDialog>(*title, page); }
  void ShowModels(ModelPage* page) override { RunPage<ModelsDialog>(*title, page); }
  void ShowDevice(DevicePage* page) override { RunPage<DeviceDialog>(*title, page); }
  void ShowAutoJudge(AutoJudgePage* page) override { RunPage<AutoJudgeDialog>(*title, page); }
  void ShowWait(const std::string& text) override {
    // An earlier notice goes first, so at most one window is held by wait_.
    EndWait();
    wait_ = std::make_unique<WaitNotice>(*title);
    if (!wait_->Create()) {
      // Dropping the object here keeps EndWait from destroying a window that was never made.
      wait_.reset();
      return;
    }
    wait_->SetText(text);
    wait_->ToFront();
    wait_->ShowWindow(SW_SHOW);
    PumpMessages();
  }
  void EndWait() override {
    if (!wait_) return;
    wait_->DestroyWindow();
    wait_.reset();
  }

 private:
  int Box(const std::string& text, UINT type) {
    return MessageBoxA(nullptr, text.c_str(), title->c_str(), type | MB_SYSTEMMODAL);
  }
  std::unique_ptr<WaitNotice> wait_;
};

// Another instance shows one of the titles: it comes to the front and this one ends.
bool ActivateRunning() {
  for (const char* t : kInstanceTitles) {
    HWND w = FindWindowA(nullptr, t);
    if (!w) continue;
    SetForegroundWindow(w);
    if (HWND child = GetTopWindow(w)) SetForegroundWindow(child);
    return true;
  }
  return false;
}

std::string ModuleFolder() {
  // The zeroed buffer gives FolderOf an empty string if the path can't be fetched.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return FolderOf(path);
}

}  // namespace
}  // namespace modelpick

class ModelpickApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override { return static_cast<int>(exit_); }

 private:
  uint32_t exit_ = 0;
};

ModelpickApp theApp;

BOOL ModelpickApp::InitInstance() {
  using namespace modelpick;
  // Comes before OleInitialize, so this return has nothing to undo.
  if (ActivateRunning()) return FALSE;
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  // The block also bounds the lifetimes: the objects below are destroyed at its end, before
  // OleUninitialize. db and app work through pointers to objects declared above them, so the order
  // of the declarations matters.
  try {
    devices::SystemQueries& q = devices::Queries();
    const devices::OsVersion v = q.Version();
    Environment env;
    env.osKind = OsKindOf(true, v.platform, v.major, v.minor, v.service);
    sysroster::Host* host = &sysroster::GetHost();
    Folders folders;
    folders.program = ModuleFolder();
    MakeSystemPaths(host, env.osKind, &folders);
    HostMnuSource mnu(host);
    MachineDb db(&env, &mnu);
    WinFdcRegistry reg;
    HostIniFiles files(host);
    Settings settings(host, &reg, &files, &env);
    WinSystemOps ops;
    FlopioQueries queries([&ops] { return ops.AdapterUninstallEntry(); });
    WinAppUi ui;
    AppParts p;
    p.env = &env;
    p.db = &db;
    p.settings = &settings;
    p.host = host;
    p.folders = &folders;
    p.queries = &queries;
    p.ops = &ops;
    p.ui = &ui;
    p.detectedFamily = PcFamilyFromKeyboard(q.KeyboardType(0), q.KeyboardType(1));
    p.fileExists = [](const std::string& path) {
      const DWORD a = GetFileAttributesA(path.c_str());
      return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    };
    p.removeFile = [](const std::string& path) {
      // A path that isn't there is passed over, and a failed delete goes unreported: callers can't
      // learn whether the file is gone.
      if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileA(path.c_str());
    };
    p.scanDrives = [](uint16_t codes[26]) {
      drvInf();
      for (uint16_t d = 0; d < 26; ++d) codes[d] = getdrvInf(d);
    };
    p.root = &SystemFloppyRoot();
    App* running = nullptr;
    // App copies its parts on construction, so this function must be in p before app exists, yet
    // it needs app's title. It captures running by reference, and running is set after the
    // construction and before Run. folders is read at the call as well, because SetUpEnvironment
    // fills in the suite folder during Run.
    p.makeJudgeFloppy = [&]() -> int16_t {
      WinJudgeUi judgeUi(&running->title);
      JudgeFloppy maker(&devices::Volumes(), &SystemFloppyRoot(), folders.suite);
      bool made = false;
      return maker.Make(&judgeUi, &made);
    };
    App app(p);
    running = &app;
    exit_ = app.Run(m_lpCmdLine ? m_lpCmdLine : "");
  } catch (...) {
    // An exception from a flow ends as exit code 0, and catching it here lets OleUninitialize
    // still run.
    exit_ = 0;
  }
  OleUninitialize();
  return FALSE;
}
