// Whole runs of the program over the seams: command line, flow, list actions, closing step.
#include <gtest/gtest.h>

#include <deque>

#include "modelpick/core/app.h"
#include "modelpick/tests/fixture.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"

namespace modelpick {
namespace {

struct Registry : FdcRegistry {
  bool has = false;
  uint32_t value = 0;
  bool Open(bool) override { return true; }
  bool Read(uint32_t* v) override {
    *v = value;
    return has;
  }
  bool Write(uint32_t v) override {
    value = v;
    has = true;
    return true;
  }
  void Close() override {}
};

struct Queries : DriverQueries {
  uint32_t installed = 0x50001;
  int16_t FileInfo(int16_t, DriverFile* out) override {
    out->file = "flpydisk.sys";
    return 0;
  }
  int16_t FileInfoFdc(int16_t, DriverFile* out) override {
    out->file = "zqflpy.sys";
    return 0;
  }
  int16_t DrvSysV(const char*, uint32_t minimum) override { return installed >= minimum; }
  bool AdapterPackagePresent() override { return false; }
};

struct Ops : SystemOps {
  bool RunAndWait(const std::string&, uint32_t* code) override {
    *code = 1;
    return true;
  }
  bool AdminRights() override { return true; }
  bool AdapterUninstallEntry() override { return false; }
  bool StartHidden(const std::string&) override { return false; }
  bool StartedEnded() override { return true; }
};

// Records what is shown, as "kind:caption:text" lines, and answers from a script.
struct Ui : AppUi {
  std::vector<std::string> seen;
  std::deque<ListPage> answers;  // code, selected, mode of each list shown
  bool yes = false;
  void Add(const std::string& kind, const std::string& text) {
    seen.push_back(kind + ":" + *title + ":" + text);
  }
  void Message(const std::string& t) override { Add("msg", t); }
  bool YesNo(const std::string& t) override {
    Add("ask", t);
    return yes;
  }
  void Warn(const std::string& t) override { Add("warn", t); }
  void Result(const std::vector<std::string>& l) override { Add("result", l[0] + "|" + l[1]); }
  void WaitForSuite() override { Add("wait", ""); }
  void RestartCaller(const std::string& c) override { Add("restart", c); }
  void ShowList(ListPage* page) override {
    std::string rows;
    for (auto& r : page->rows()) rows += std::to_string(r.type) + ",";
    Add("list", rows + " sel " + std::to_string(page->selected));
    if (answers.empty()) {
      page->code = 3;
      return;
    }
    page->code = answers.front().code;
    page->selected = answers.front().selected;
    answers.pop_front();
  }
};

ListPage Pick(int16_t code, uint16_t row = 0) {
  ListPage p;
  p.code = code;
  p.selected = row;
  return p;
}

class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.windowsDir = tmp_.path() + "/WINDOWS";
    host_.MakeFolder(host_.windowsDir);
    sysroster::SetHost(&host_);
    src_.files["S\\DISK.MNU"] = test::Fixture("DISK.MNU");
    src_.files["S\\KISYU.MNU"] = test::Fixture("KISYU.MNU");
    folders_.program = "S\\";
  }
  void TearDown() override { sysroster::SetHost(nullptr); }
  void Store(const char* key, const char* value) {
    char file[600] = {};
    makeIniFileName(file);
    ASSERT_TRUE(host_.WriteProfile(file, "PC_TYPE_15", key, value));
  }
  // A fresh settings file and screen.
  void Reset() {
    char file[600] = {};
    makeIniFileName(file);
    host_.WriteProfile(file, "PC_TYPE_15", nullptr, nullptr);
    ui_ = Ui();
    removed_.clear();
  }
  std::string Stored(const char* key) {
    char file[600] = {};
    makeIniFileName(file);
    return host_.ProfileString(file, "PC_TYPE_15", key, "<none>", 260);
  }
  uint32_t Run(const std::string& cmd, int16_t osKind, int16_t family, App** out = nullptr) {
    env_ = Environment{};
    env_.osKind = osKind;
    AppParts p;
    p.env = &env_;
    p.db = &db_;
    p.settings = &settings_;
    p.host = &host_;
    p.folders = &folders_;
    p.queries = &q_;
    p.ops = &ops_;
    p.ui = &ui_;
    p.detectedFamily = family;
    p.fileExists = [](const std::string& path) { return path == "C:\\APP\\CALLER.EXE"; };
    p.removeFile = [this](const std::string& path) { removed_.push_back(path); };
    app_ = std::make_unique<App>(p);
    if (out) *out = app_.get();
    return app_->Run(cmd);
  }
  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  Environment env_;
  test::MemSource src_;
  MachineDb db_{&env_, &src_};
  Registry reg_;
  HostIniFiles files_{&host_};
  Settings settings_{&host_, &reg_, &files_, &env_};
  Folders folders_;
  Queries q_;
  Ops ops_;
  Ui ui_;
  std::vector<std::string> removed_;
  std::unique_ptr<App> app_;
};

const std::string kTypeLine1 = "(設定された機種タイプは「ＰＣ／ＡＴ互換機　標準」です。)";

TEST_F(AppRun, ListRuns) {
  struct Case {
    const char* what;
    std::string cmd;
    int16_t osKind;
    const char* type;  // stored before, nullptr for none
    std::vector<ListPage> answers;
    std::vector<std::string> seen;
    std::string typeAfter;
  };
  const std::string w = kTitleWizard, s = kTitleSetting;
  const Case cases[] = {
      {"caller path, type changed on 98: result dialog, wait, restart quoted",
       "C:\\APP\\CALLER.EXE", 3, "2", {Pick(0, 1)},
       {"list:" + w + ":2,1, sel 0",
        "result:" + w + ":機種タイプが変更されましたのでブライトクイルを再起動します。|" + kTypeLine1,
        "wait:" + w + ":", "restart:" + w + ":\"C:\\APP\\CALLER.EXE\""},
       "1"},
      {"the same type again: nothing recorded, no closing step", "C:\\APP\\CALLER.EXE", 3, "2",
       {Pick(0, 0)}, {"list:" + w + ":2,1, sel 0"}, "2"},
      {"no row chosen warns and shows the list again", "8C:\\APP\\CALLER.EXE", 3, "1",
       {Pick(0, kNoType), Pick(3)},
       {"list:" + w + ":2,1, sel 1", "warn:" + s + ":" + kMsgNoRowChosen,
        "list:" + w + ":2,1, sel 9999"},
       "1"},
      {"NT 5 with the driver code changed asks for a restart, not for the caller", "8C:\\APP\\CALLER.EXE", 5, "2",
       {Pick(0, 1)},
       {"list:" + w + ":2,1, sel 0",
        "result:" + w + ":機種タイプが変更されましたのでコンピュータを再起動する必要があります。|" + kTypeLine1,
        "wait:" + w + ":", "msg:" + s + ":すべてのアプリケーションを終了してコンピュータを再起動してください。"},
       "1"},
      {"a caller path that names no file is not restarted", "8C:\\APP\\OTHER.EXE", 3, "2",
       {Pick(0, 1)},
       {"list:" + w + ":2,1, sel 0",
        "msg:" + s + ":３モードドライバが正しくインストールされていません。再インストールしてください。",
        "wait:" + w + ":"},
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Store("OmachineListCandidate", "2,1,");
    if (c.type) {
      iniWritePcTypeAndFddType(int16_t(std::atoi(c.type)));
    }
    ui_.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(Run(c.cmd, c.osKind, 1), 0u);
    EXPECT_EQ(ui_.seen, c.seen);
    EXPECT_EQ(Stored("OmachineType"), c.typeAfter);
    EXPECT_EQ(removed_, std::vector<std::string>{"c:\\FDCREG.SYS"});
  }
}

TEST_F(AppRun, CancelWithoutATypeWarnsAndTheWizardButtonHandsOver) {
  ui_.answers = {Pick(4)};
  App* app = nullptr;
  Store("OmachineListCandidate", "2,1,");
  iniWritePcTypeAndFddType(2);
  Run("", 3, 1, &app);
  // The check-utility wizard on a PC/AT needs its pages: the type stays set, no message.
  EXPECT_EQ(app->flowsRun, (std::vector<int16_t>{kFlowList, kFlowCheckWizard}));
  EXPECT_EQ(app->cameFromList, 1);
  EXPECT_EQ(ui_.seen.size(), 1u);

  // With no type, a cancelled list ends with the cancel warning.
  Reset();
  Store("OmachineListCandidate", "2,1,");
  Run("8C:\\APP\\CALLER.EXE", 3, 1, &app);
  EXPECT_EQ(app->flowsRun, (std::vector<int16_t>{kFlowCheckWizard}));
  EXPECT_EQ(ui_.seen, (std::vector<std::string>{
                          "warn:" + std::string(kTitleWizard) + ":" + ResultText(3, "")}));
  EXPECT_EQ(Stored("OmachineType"), "<none>");
}

TEST_F(AppRun, Pc98WizardGoesStraightToTheListWithOneCandidate) {
  // PC-98 on 95: class 1, the one candidate is type 1.
  ui_.answers = {Pick(0, 0)};
  App* app = nullptr;
  EXPECT_EQ(Run("8C:\\APP\\CALLER.EXE", 1, 2, &app), 0u);
  EXPECT_EQ(app->flowsRun, (std::vector<int16_t>{kFlowCheckWizard}));
  ASSERT_FALSE(ui_.seen.empty());
  EXPECT_EQ(ui_.seen[0], "list:" + std::string(kTitleWizard) + ":1, sel 0");
  EXPECT_EQ(Stored("OmachineType"), "1");
  EXPECT_EQ(Stored("OmachineMachine"), "0");
}

TEST(AppFamily, FromTheKeyboard) {
  struct Case {
    int type, subtype;
    int16_t family;
  } const cases[] = {{4, 2, 1}, {7, 0x0D01, 2}, {7, 0x0D04, 2}, {7, 0x0D07, 2},
                     {7, 0x0D02, 1}, {4, 0, 1},   {0, 0, 0},      {0, 2, 1}};
  for (const Case& c : cases) EXPECT_EQ(PcFamilyFromKeyboard(c.type, c.subtype), c.family) << c.subtype;
}

TEST_F(AppRun, SmallModes) {
  struct Case {
    std::string cmd;
    int16_t osKind;
    uint32_t installed;
    uint32_t exit;
    size_t shown;
  };
  const Case cases[] = {
      {"7", 5, 0x50001, 0, 0},
      {"7", 5, 0x50000, kExitBadDriver, 0},
      {"7", 4, 0x40000, 0, 0},
      {"7", 0, 0x50000, 0, 1},  // an unsupported Windows: result 7's text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd + " " + std::to_string(c.osKind));
    ui_ = Ui();
    q_.installed = c.installed;
    EXPECT_EQ(Run(c.cmd, c.osKind, 1), c.exit);
    EXPECT_EQ(ui_.seen.size(), c.shown);
  }
  // Mode 9 with equal types: only the flag, the repair message and the wait.
  ui_ = Ui();
  iniWritePcTypeAndFddType(2);
  Run("9C:\\APP\\CALLER.EXE", 3, 1);
  ASSERT_EQ(ui_.seen.size(), 2u);
  EXPECT_EQ(ui_.seen[0].substr(0, 4 + std::string(kTitleSetting).size()),
            "msg:" + std::string(kTitleSetting));
  EXPECT_EQ(ui_.seen[1], "wait:" + std::string(kTitleWizard) + ":");
}

}  // namespace
}  // namespace modelpick
