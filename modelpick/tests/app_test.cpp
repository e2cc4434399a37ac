// Whole runs of the program over the seams: command line, flow, list actions, closing step.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

#include "modelpick/core/app.h"
#include "common/clock.h"
#include "modelpick/tests/fixture.h"
#include "sysroster/host_file.h"
#include "sysroster/zqini.h"

namespace modelpick {
namespace {

// An in-memory registry value. `has` keeps a missing value apart from a stored 0: before the first
// Write, Read returns false although it has already put 0 into *v.
struct Registry : FdcRegistry {
  bool has = false;
  uint32_t value = 0;
  bool Open(bool) override { return true; }
  bool Read(uint32_t* v) override {
    *v = value;
    return has;
  }
  // A written value lasts for the rest of the test. Reset leaves this object alone, so a later row
  // of a table test would read what an earlier row wrote.
  bool Write(uint32_t v) override {
    value = v;
    has = true;
    return true;
  }
  void Close() override {}
};

// The file names are constants; `installed` is the one answer a test varies, as SmallModes does.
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
  // The comparison includes equality and comes back as 1 or 0: with a minimum of 0x50001, an
  // installed 0x50001 gives 1 and 0x50000 gives 0.
  int16_t DrvSysV(const char*, uint32_t minimum) override { return installed >= minimum; }
  bool AdapterPackagePresent() override { return false; }
};

// Runs nothing for real. Paths are recorded in the order of the calls, whichever of the two start
// methods was used, so WizardRuns can compare `started` with its expected programs.
struct Ops : SystemOps {
  std::vector<std::string> started;
  uint32_t flpydiExit = 1;
  // Two separate answers: the return value reports that the program ran, *code what it ended with.
  bool RunAndWait(const std::string& path, uint32_t* code) override {
    started.push_back(path);
    *code = flpydiExit;
    return true;
  }
  bool AdminRights() override { return true; }
  bool AdapterUninstallEntry() override { return false; }
  // The checker writes its answer when started.
  std::string checkerAnswer;
  // Borrowed pointer to Root's map, set by AppRun::Run. It must be set before StartHidden is
  // called with a non-empty checkerAnswer, because the answer is written through it.
  std::map<std::string, std::string>* files = nullptr;
  // The answer is in the map before this returns, and StartedEnded says yes at the first question,
  // so the result can be read through Root::ReadPath with no real waiting. An empty checkerAnswer
  // plays a checker that leaves no file.
  bool StartHidden(const std::string& path) override {
    started.push_back(path);
    if (!checkerAnswer.empty()) (*files)["c:\\FDCREG.SYS"] = checkerAnswer;
    return true;
  }
  bool StartedEnded() override { return true; }
};

// A: and C: as a map of paths.
struct Root : FloppyRoot {
  // Keys are compared exactly, case included. The tests write the drive letter in lower case, as
  // in "a:\\FDCREG.SYS" and "c:\\FDCREG.SYS"; an upper-case letter would name a different entry.
  std::map<std::string, std::string> files;
  bool WriteFile(const std::string& n, const std::string& b) override {
    files["a:\\" + n] = b;
    return true;
  }
  // Reports success but adds nothing to the map, so a file copied this way cannot be read back
  // with ReadPath.
  bool CopyIn(const std::string&, const std::string&) override { return true; }
  bool ReadPath(const std::string& path, std::string* b) override {
    // A path not in the map returns false and leaves *b as it was.
    auto it = files.find(path);
    if (it == files.end()) return false;
    *b = it->second;
    return true;
  }
};

// Lengths in milliseconds, filled by the hook that AppRun::Run installs. It is a global because
// that lambda captures nothing. Run empties it first, so it holds the pauses of the latest run.
std::vector<uint32_t> g_pauses;

// A page's answer: its code and, by page, the check boxes (criteria: a auto, b three-mode),
// the row (computer, models: a), the maker picked first (models: b), the option and drive
// (device: a, b).
struct Act {
  int16_t code;
  // -1 keeps what the page itself proposes. So {kPageNext} accepts the page as shown, while
  // {kPageNext, 2} on the device page picks option 2, which the Me case finds stored as
  // OmachinePunc 2.
  int a = -1, b = -1;
};

// Records what is shown, as "kind:caption:text" lines, and answers from a script.
struct Ui : AppUi {
  std::vector<std::string> seen;
  std::deque<ListPage> answers;  // code, selected, mode of each list shown
  std::deque<Act> acts;          // the wizard pages' answers, in order
  std::deque<bool> yesAnswers;   // used before `yes`
  bool yes = false;
  bool strict = false;  // a page with no answer left ends the run (a test's mistake)
  // Takes the next scripted answer. When the script has run out, a lenient run sees the page
  // closed, while a strict one throws with the last `flow` entry in the message. WizardRuns
  // catches that with EXPECT_NO_THROW, so a forgotten answer fails its case instead of passing as
  // a cancel.
  Act Next() {
    if (acts.empty() && strict) throw std::runtime_error("a page with no answer: " + flow.back());
    if (acts.empty()) return {kPageClosed};
    Act a = acts.front();
    acts.pop_front();
    return a;
  }
  void ShowCriteria(CriteriaPage* p) override {
    // Recorded before the answer is applied, so the line shows what the program put on the page,
    // not what the script changed.
    Add("criteria", std::to_string(p->autoJudge) + std::to_string(p->threeMode));
    Act a = Next();
    if (a.a >= 0) p->autoJudge = a.a;
    if (a.b >= 0) p->threeMode = a.b;
    p->code = a.code;
  }
  void ShowComputer(ComputerPage* p) override {
    Add("computer", "rows " + std::to_string(p->rows->count()) + " sel " + std::to_string(p->preselected));
    Act a = Next();
    p->code = a.code;
    // Without a scripted row the preselected one is taken. The nothing-selected code below passes
    // -1 instead, which is how the page is told that no row is marked.
    if (a.code == kPageNext) p->Next(a.a >= 0 ? a.a : p->preselected);
    if (a.code == kPageNothingSelected) p->Next(-1);
  }
  // Unlike the other pages, this one takes its answer before recording, so that the line shows the
  // maker, group and model count after ChooseBrand. While no models are shown the count is written
  // as 0, whatever the database holds.
  void ShowModels(ModelPage* p) override {
    p->Init();
    Act a = Next();
    if (a.b >= 0) p->ChooseBrand(uint16_t(a.b));
    Add("models", "brand " + std::to_string(p->brand) + " group " + std::to_string(p->group) +
                      " models " + std::to_string(p->modelsShown ? p->db->machines.count() : 0));
    p->code = a.code;
    // The selection is read for Next alone; leaving by Back or by closing does not call
    // ReadSelection.
    if (a.code == kPageNext) p->ReadSelection(a.a >= 0 ? a.a : p->modelRow);
  }
  void ShowDevice(DevicePage* p) override {
    Add("device", "option " + std::to_string(p->option) + " drive " + std::to_string(p->drive) +
                      (p->driveChoice ? "" : " fixed"));
    Act a = Next();
    if (a.a >= 0) p->option = a.a;
    if (a.b >= 0) p->drive = int16_t(a.b);
    p->code = a.code;
  }
  void ShowAutoJudge(AutoJudgePage* p) override {
    // The text is cut to 24 bytes first and " +fd" added after the cut, so the mark stays at the
    // very end, where Named looks for it.
    Add("auto", p->texts[0].substr(0, 24) + (p->makeFloppy ? " +fd" : ""));
    p->code = Next().code;
  }
  // Shares the kind "wait" with WaitForSuite. In `flow` the two look alike apart from the title,
  // as in "wait@C" twice in the judgement result runs; in `seen`, WaitForSuite has an empty text.
  void ShowWait(const std::string& t) override { Add("wait", t.substr(0, 12)); }
  void EndWait() override {}
  // The same run as "kind@title" with short titles and, for boxes, the text's short name.
  std::vector<std::string> flow;
  bool flowRows = false;  // the list's types in `flow` too
  // Writes one event in two forms: `seen` with the full title and text for exact checks, `flow`
  // with the short form for long sequences. A kMsgNotSelected warning under kTitleSetting becomes
  // "warn@S none" in `flow`. The title is read at the moment of the call, so it must already be
  // set for the page or box.
  void Add(const std::string& kind, const std::string& text) {
    seen.push_back(kind + ":" + *title + ":" + text);
    flow.push_back(kind + "@" + ShortTitle(*title) + Named(kind, text));
  }
  static std::string ShortTitle(const std::string& t) {
    const std::pair<const char*, const char*> names[] = {
        {kTitleSetting, "S"}, {kTitleWizard, "W"}, {kTitleCheckUtil, "C"},
        {"機種タイプ設定ウィザード（設定基準）", "crit"}, {"機種タイプ設定ウィザード（コンピュータの設定）", "comp"},
        {"機種タイプ設定ウィザード（動作確認リストから選択）", "models"},
        {"機種タイプ設定ウィザード（デバイス特定）", "dev"}, {"機種タイプ設定ウィザード（自動判定）", "auto"}};
    for (auto& n : names)
      if (t == n.first) return n.second;
    // A title outside the table shows up as "?", so an unexpected one makes the comparison of
    // `flow` fail instead of going unnoticed.
    return "?";
  }
  // Gives the part after the title in `flow`. Boxes get a short name, the automatic page at most
  // its floppy mark, and other kinds nothing, so a change in their text does not disturb the
  // expected flows.
  static std::string Named(const std::string& kind, const std::string& text) {
    if (kind == "auto") return text.size() > 4 && text.substr(text.size() - 4) == " +fd" ? " +fd" : "";
    if (kind != "msg" && kind != "warn" && kind != "ask") return "";
    const std::pair<const char*, const char*> names[] = {
        {kMsgRestartForChanges, "R9x"}, {kMsgRestartNt, "RNT"}, {kMsgCriteriaCancelled, "criteria?"},
        {kMsgNotSelected, "none"}, {kMsgJudgeUnreadable, "unreadable"}, {kMsgStartNotice, "notice"},
        {kMsgInstallCancelledNt, "install?nt"}, {kMsgInstallCancelled9x, "install?9x"}};
    for (auto& n : names)
      if (text == n.first) return " " + std::string(n.second);
    // Texts without a short name are cut to 14 bytes. The expected flows count two bytes for a
    // Japanese character: ハードウェア情 is seven characters, thus 14 bytes. Line breaks count one byte
    // each, so the error heading is 10 bytes, two breaks and one wide space. With another encoding
    // of the string literals these expectations would no longer match.
    return " " + text.substr(0, 14);
  }
  void Message(const std::string& t) override { Add("msg", t); }
  bool YesNo(const std::string& t) override {
    Add("ask", t);
    // Scripted answers are used up first, then `yes` answers the remaining questions. Its default
    // is No.
    if (!yesAnswers.empty()) {
      bool y = yesAnswers.front();
      yesAnswers.pop_front();
      return y;
    }
    return yes;
  }
  void Warn(const std::string& t) override { Add("warn", t); }
  // Needs at least two lines, since l[0] and l[1] are read without a check. Further lines are not
  // recorded.
  void Result(const std::vector<std::string>& l) override { Add("result", l[0] + "|" + l[1]); }
  void WaitForSuite() override { Add("wait", ""); }
  void RestartCaller(const std::string& c) override { Add("restart", c); }
  // Records without Add because the rows go into `seen` every time but into `flow` only with
  // flowRows. Types 2 and 1 with the first row selected give "2,1, sel 0".
  void ShowList(ListPage* page) override {
    std::string rows;
    for (auto& r : page->rows()) rows += std::to_string(r.type) + ",";
    seen.push_back("list:" + *title + ":" + rows + " sel " + std::to_string(page->selected));
    flow.push_back("list@" + ShortTitle(*title) + (flowRows ? " " + rows : ""));
    if (answers.empty()) {
      // With no scripted answer the list is cancelled: 3 is the cancel code.
      page->code = 3;
      return;
    }
    page->code = answers.front().code;
    // Overwrites the selection even when the code is not a choice. Picking kNoType therefore shows
    // up when the same list comes again, as "sel 9999" in ListRuns.
    page->selected = answers.front().selected;
    answers.pop_front();
  }
};

// Builds a scripted list answer. In these tests code 0 takes the row, 3 cancels and 4 presses the
// wizard button. `row` is a position, not a type: in a list showing 2,1 the answer Pick(0, 1)
// chooses type 1.
ListPage Pick(int16_t code, uint16_t row = 0) {
  ListPage p;
  p.code = code;
  p.selected = row;
  return p;
}

// Joins the program to the fakes. GoogleTest builds a new object for each TEST_F, so tests share
// none of these members, but the rows of a table inside one test do and have to clear what they
// leave behind.
class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.windowsDir = tmp_.path() + "/WINDOWS";
    host_.MakeFolder(host_.windowsDir);
    // The host is installed globally, so TearDown has to take it out again before host_ is
    // destroyed. The pause hook is removed there for the next test's sake.
    sysroster::SetHost(&host_);
    src_.files["S\\DISK.MNU"] = test::Fixture("DISK.MNU");
    src_.files["S\\KISYU.MNU"] = test::Fixture("KISYU.MNU");
    // Matches the "S\\" in the keys of src_.files. The checker and floppy programs are expected
    // under the same prefix.
    folders_.program = "S\\";
  }
  void TearDown() override {
    sysroster::SetHost(nullptr);
    sysclock::SetPauseHook(nullptr);
  }
  void Store(const char* key, const char* value) {
    char file[600] = {};
    makeIniFileName(file);
    // A failed ASSERT in a helper leaves the helper, not the calling test; the test goes on but is
    // marked as failed.
    ASSERT_TRUE(host_.WriteProfile(file, "PC_TYPE_15", key, value));
  }
  // A fresh settings file and screen.
  void Reset() {
    char file[600] = {};
    makeIniFileName(file);
    host_.WriteProfile(file, "PC_TYPE_15", nullptr, nullptr);
    // Replaces scripts and switches as well as the records. Anything a row sets on ui_ has to be
    // set after Reset. The files in root_ and the started programs are not touched here.
    ui_ = Ui();
    removed_.clear();
  }
  std::string Stored(const char* key) {
    char file[600] = {};
    makeIniFileName(file);
    return host_.ProfileString(file, "PC_TYPE_15", key, "<none>", 260);
  }
  // Makes a new App over the shared fakes and runs it with `cmd`. The family goes in as the
  // detected one, not through env_. A pointer returned in `out` belongs to app_ and is valid until
  // the next Run.
  uint32_t Run(const std::string& cmd, int16_t osKind, int16_t family, App** out = nullptr) {
    // Assigned in place, because db_ and settings_ were built with the address of env_ and must
    // see the new values.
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
    // One caller path exists. This is what makes the OTHER.EXE row of ListRuns end without a
    // restart.
    p.fileExists = [](const std::string& path) { return path == "C:\\APP\\CALLER.EXE"; };
    // Removal is recorded and also takes the file out of the map, so a deleted c:\FDCREG.SYS can
    // no longer be read through Root.
    p.removeFile = [this](const std::string& path) {
      removed_.push_back(path);
      root_.files.erase(path);
    };
    p.scanDrives = [this](uint16_t codes[26]) {
      // Index 0 is drive A:. With the default {1} the other 25 entries are 0.
      for (int i = 0; i < 26; ++i) codes[i] = drives_[i];
    };
    p.root = &root_;
    // Lets the checker's answer land in the same map that the program reads and removeFile erases
    // from.
    ops_.files = &root_.files;
    p.makeJudgeFloppy = [this] {
      ui_.Add("judgefloppy", "");
      return judgeResult_;
    };
    g_pauses.clear();
    sysclock::SetPauseHook([](uint32_t ms) { g_pauses.push_back(ms); });
    app_ = std::make_unique<App>(p);
    if (out) *out = app_.get();
    return app_->Run(cmd);
  }
  testsupport::TempDir tmp_;
  sysroster::FileHost host_;
  Environment env_;
  test::MemSource src_;
  // Takes the addresses of env_ and src_, so it is declared after them; members are built in order
  // of declaration. The same holds for settings_ and the four objects it points to.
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
  Root root_;
  uint16_t drives_[26] = {1};  // A: a 3.5-inch floppy drive
  int16_t judgeResult_ = 0;
};

const std::string kTypeLine1 = "(設定された機種タイプは「ＰＣ／ＡＴ互換機　標準」です。)";

// Each row starts from the candidates "2,1," and compares the whole screen record, so one extra
// box fails it. In the first row type 2 is stored, row 1 of the list is picked, type 1 is
// recorded, and the change brings the result dialog, the wait and the restart. Picking row 0 keeps
// type 2 and shows nothing after the list.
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
    // Exactly one removal is expected per run, also where the type stays the same. Reset empties
    // the record between rows.
    EXPECT_EQ(removed_, std::vector<std::string>{"c:\\FDCREG.SYS"});
  }
}

TEST_F(AppRun, CancelWithoutATypeWarnsAndTheWizardButtonHandsOver) {
  // One answer is enough: the wizard button. The criteria page then finds no script and is closed,
  // and the second list falls back to cancel.
  ui_.answers = {Pick(4)};
  App* app = nullptr;
  Store("OmachineListCandidate", "2,1,");
  iniWritePcTypeAndFddType(2);
  Run("", 3, 1, &app);
  // The wizard button hands over; its first page cancelled goes back to the list, whose
  // cancel keeps the type.
  EXPECT_EQ(app->flowsRun, (std::vector<int16_t>{kFlowList, kFlowCheckWizard, kFlowList}));
  EXPECT_EQ(app->cameFromList, 1);
  EXPECT_EQ(ui_.flow, (std::vector<std::string>{"list@W", "criteria@crit", "list@W"}));
  EXPECT_EQ(Stored("OmachineType"), "2");

  // Started directly, the wizard's first page cancelled ends silently.
  Reset();
  Store("OmachineListCandidate", "2,1,");
  // The same command shows the list in ListRuns, where a type is stored. Here Reset has cleared
  // it, so the wizard comes first although candidates exist.
  Run("8C:\\APP\\CALLER.EXE", 3, 1, &app);
  EXPECT_EQ(app->flowsRun, (std::vector<int16_t>{kFlowCheckWizard}));
  EXPECT_EQ(ui_.flow, (std::vector<std::string>{"criteria@crit"}));
  EXPECT_EQ(Stored("OmachineType"), "<none>");

  // With no type, a cancelled list ends with the cancel warning.
  Reset();
  Store("OmachineListCandidate", "2,1,");
  Run("8C:\\APP\\CALLER.EXE", 1, 2, &app);
  // Stops the test here if the count is wrong, as the lines below index up to element 2.
  ASSERT_EQ(ui_.flow.size(), 3u);
  EXPECT_EQ(ui_.flow[0], "list@W");
  EXPECT_EQ(ui_.flow[1].substr(0, 6), "ask@W ");
  EXPECT_EQ(ui_.seen[2], "warn:" + std::string(kTitleWizard) + ":" + ResultText(3, ""));
  EXPECT_EQ(Stored("OmachineType"), "<none>");
}

TEST_F(AppRun, Pc98WizardGoesStraightToTheListWithOneCandidate) {
  // PC-98 on 95: class 1, the one candidate is type 1.
  ui_.answers = {Pick(0, 0)};
  App* app = nullptr;
  EXPECT_EQ(Run("8C:\\APP\\CALLER.EXE", 1, 2, &app), 0u);
  // The flow is the wizard's, yet the first thing shown is the list: with a single candidate none
  // of the wizard pages come up.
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
  // Type 7 is decided by the subtype: 0x0D01, 0x0D04 and 0x0D07 give family 2, 0x0D02 gives 1.
  // Type 0 gives 0 with subtype 0 but 1 with subtype 2.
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
    // On system 5 the value 0x50001 ends with 0 and 0x50000 with kExitBadDriver, while system 4
    // accepts 0x40000. The failing driver check shows no box; the exit code alone reports it.
    q_.installed = c.installed;
    EXPECT_EQ(Run(c.cmd, c.osKind, 1), c.exit);
    EXPECT_EQ(ui_.seen.size(), c.shown);
  }
  // Mode 9 with equal types: only the flag, the repair message and the wait.
  ui_ = Ui();
  iniWritePcTypeAndFddType(2);
  Run("9C:\\APP\\CALLER.EXE", 3, 1);
  ASSERT_EQ(ui_.seen.size(), 2u);
  // "msg:" is 4 characters, so this compares the kind and title and leaves the message text open.
  EXPECT_EQ(ui_.seen[0].substr(0, 4 + std::string(kTitleSetting).size()),
            "msg:" + std::string(kTitleSetting));
  EXPECT_EQ(ui_.seen[1], "wait:" + std::string(kTitleWizard) + ":");
}

}  // namespace
}  // namespace modelpick

namespace modelpick {
namespace {

// The flows with wizard pages, over the fixture's tables: pages and boxes in order, what is
// stored, the programs started.
TEST_F(AppRun, WizardRuns) {
  struct Case {
    const char* what;
    std::string cmd;
    int16_t osKind, family;
    std::vector<std::pair<const char*, const char*>> before;  // keys stored first
    std::vector<Act> acts;
    std::vector<ListPage> lists;
    std::vector<bool> yes;
    // The number in the file is the judged type, which need not be the recorded one: "2\r\n" gives
    // OmachineAutoType 2 in both cases, but OmachineType 2 at install time on 98 and 3 from the
    // floppy on NT 5.
    std::string checker, floppyResult;  // C:\FDCREG.SYS the checker writes, A:\FDCREG.SYS
    int16_t judge;                      // the floppy maker's result
    std::vector<std::string> flow;
    std::vector<std::pair<const char*, const char*>> after;  // keys afterwards
    std::vector<std::string> started;
    bool programFixture = false;  // the fixture with makers, series and models
  };
  const std::string chk = "S\\CHK3MD32.EXE", fl = "S\\FLPYDI.EXE";
  const Case cases[] = {
      {"full wizard on 98: every page, the checker finds type 2", "1", 3, 1, {},
       {{kPageNext}, {kPageNext}, {kPageNext}, {kPageNext}}, {}, {}, "2\r\n", "", 0,
       {"msg@S notice", "criteria@crit", "computer@comp", "device@dev", "auto@auto", "wait@S",
        "msg@S R9x"},
       {{"OmachineType", "<none>"}, {"OmachineAutoType", "2"}, {"OmachineMachine", "0"},
        {"OmachinePunc", "0"}, {"OmachineDriveNo", "0"}, {"OmachineListCandidate", "2,1,"}},
       {chk}},
      {"criteria cancelled, No: the run ends without a message", "1", 3, 1, {}, {{kPageClosed}}, {}, {false},
       "", "", 0, {"msg@S notice", "criteria@crit", "ask@S criteria?"}, {{"OmachineType", "<none>"}}, {}},
      {"criteria cancelled, Yes: the page again", "1", 3, 1, {{"OmachineAuto", "0"}},
       {{kPageClosed}, {kPageNext}, {kPageNext}, {kPageNext}}, {}, {true}, "", "", 0,
       {"msg@S notice", "criteria@crit", "ask@S criteria?", "criteria@crit", "computer@comp", "device@dev",
        "msg@S R9x"},
       {{"OmachineAuto", "0"}}, {}},
      {"class 2 (PC-98 on 98): every page, type 0 recorded, R9x", "1", 3, 2, {},
       {{kPageNext}, {kPageNext}, {kPageNext}, {kPageNext}}, {}, {}, "", "", 0,
       {"msg@S notice", "criteria@crit", "computer@comp", "device@dev", "auto@auto", "wait@S", "msg@S R9x"},
       {{"OmachineType", "0"}, {"OmachineAutoType", "0"}, {"OmachineListCandidate", "0,"}}, {}, true},
      {"class 1 (PC-98 on 95) without the floppy VxD in the suite folder: the VXD error, then R9x", "1", 1, 2,
       {{"OmachineAuto", "0"}}, {{kPageNext}, {kPageNext}, {kPageNext}}, {}, {}, "", "", 0,
       {"msg@S notice", "criteria@crit", "computer@comp", "device@dev", "warn@S ≪エラー≫\n\n　", "msg@S R9x"},
       {{"OmachineType", "1"}}, {}, true},
      {"nothing selected warns; the check list, back, next", "1", 3, 1, {{"OmachineAuto", "0"}},
       {{kPageNext}, {kPageNothingSelected}, {kPageCheckList}, {kPageBack}, {kPageNext}, {kPageNext}}, {}, {},
       "", "", 0,
       {"msg@S notice", "criteria@crit", "computer@comp", "warn@S none", "computer@comp", "models@models",
        "computer@comp", "device@dev", "msg@S R9x"},
       {{"OmachineMachine", "0"}}, {}, true},
      {"Me with the second adapter: no checker, nothing judged", "1", 6, 1, {},
       {{kPageNext}, {kPageNext}, {kPageNext, 2}, {kPageNext}}, {}, {}, "2\r\n", "", 0,
       {"msg@S notice", "criteria@crit", "computer@comp", "device@dev", "auto@auto", "wait@S", "msg@S R9x"},
       {{"OmachineAutoType", "9999"}, {"OmachinePunc", "2"}}, {}},
      {"NT 5 with a drive: the judgement floppy made, the NT result lines", "1", 5, 1, {},
       {{kPageNext}, {kPageNext}, {kPageNext}}, {}, {}, "", "", 0,
       {"msg@S notice", "criteria@crit", "computer@comp", "device@dev", "judgefloppy@S", "result@S"},
       {{"OmachineType", "<none>"}}, {fl}},
      {"recommended-type wizard on NT 5: making the floppy ends the run with closing step 3", "8C:\\APP\\CALLER.EXE", 5, 1,
       {}, {{kPageNext}, {kPageNext}, {kPageNext}, {kPageMakeFloppy}}, {}, {}, "", "", 0,
       {"criteria@crit", "computer@comp", "device@dev", "auto@auto +fd", "judgefloppy@W", "msg@S ハードウェア情",
        "result@W", "wait@W", "msg@S すべてのアプリ"},
       {{"OmachineType", "9999"}, {"OmachineAutoType", "-1"}}, {}},
      {"recommended-type wizard on NT 5: an unreadable floppy warns until a floppy is made", "8C:\\APP\\CALLER.EXE",
       5, 1, {}, {{kPageNext}, {kPageNext}, {kPageNext}, {kPageNext}, {kPageMakeFloppy}}, {}, {}, "", "", 0,
       {"criteria@crit", "computer@comp", "device@dev", "auto@auto +fd", "wait@W", "msg@W unreadable", "auto@auto +fd",
        "judgefloppy@W", "msg@S ハードウェア情", "result@W", "wait@W", "msg@S すべてのアプリ"},
       {{"OmachineType", "9999"}}, {}},
      {"install time, nothing judged yet on 98: the page, the checker, the first recommended type", "5", 3, 1, {},
       {{kPageNext}}, {}, {}, "2\r\n", "", 0, {"auto@auto", "wait@S"},
       {{"OmachineType", "2"}, {"OmachineAutoType", "2"}}, {chk}},
      {"install time, Back, No: the first recommended type without a search", "6", 3, 1, {{"OmachineListCandidate", "1,"}},
       {{kPageBack}}, {}, {false}, "", "", 0, {"auto@auto", "ask@S install?9x"}, {{"OmachineType", "1"}}, {}},
      {"install time with a type set: nothing", "5", 3, 1, {{"OmachineType", "2"}}, {}, {}, {}, "", "", 0, {},
       {{"OmachineType", "2"}}, {}},
      {"judgement result on NT 5: the floppy's type recorded", "2C:\\APP\\CALLER.EXE", 5, 1, {}, {{kPageNext}}, {}, {}, "",
       "2\r\n", 0, {"auto@auto +fd", "wait@C", "result@C", "wait@C", "msg@S すべてのアプリ"},
       {{"OmachineType", "3"}, {"OmachineAutoType", "2"}}, {}},
      {"judgement result: Back ends with the cancel warning", "4C:\\APP\\CALLER.EXE", 3, 1, {}, {{kPageBack}}, {}, {},
       "", "", 0, {"auto@auto", "warn@C ≪警告≫\n\n　処"}, {{"OmachineType", "<none>"}}, {}},
      {"judgement result on 98: a search that finds nothing records nothing, then the restart", "2C:\\APP\\CALLER.EXE", 3, 1,
       {}, {{kPageNext}}, {}, {}, "", "", 0, {"auto@auto", "wait@C", "msg@S ハードウェア情", "wait@C", "msg@S すべてのアプリ"},
       {{"OmachineType", "<none>"}, {"OmachineAutoType", "9999"}}, {chk}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // Comes after Reset, which would wipe these keys again.
    for (auto& kv : c.before) Store(kv.first, kv.second);
    ui_.acts.assign(c.acts.begin(), c.acts.end());
    ui_.answers.assign(c.lists.begin(), c.lists.end());
    ui_.yesAnswers.assign(c.yes.begin(), c.yes.end());
    ui_.flow.clear();
    ui_.flowRows = true;
    ui_.strict = true;
    ops_.started.clear();
    ops_.checkerAnswer = c.checker;
    // Reset does not clear these files. A checker or floppy result left from an earlier row would
    // otherwise be found by a row that expects none.
    root_.files.clear();
    if (!c.floppyResult.empty()) root_.files["a:\\FDCREG.SYS"] = c.floppyResult;
    const std::string data = c.programFixture ? "program/" : "";
    // Both tables are set again for every row, because a row with programFixture replaces them and
    // the next may need the plain ones.
    src_.files["S\\DISK.MNU"] = test::Fixture(data + "DISK.MNU");
    src_.files["S\\KISYU.MNU"] = test::Fixture(data + "KISYU.MNU");
    judgeResult_ = c.judge;
    // A throw from a strict page ends this run, is reported as a failure and lets the loop go on
    // to the next row.
    EXPECT_NO_THROW(Run(c.cmd, c.osKind, c.family));
    EXPECT_EQ(ui_.flow, c.flow);
    for (auto& kv : c.after) EXPECT_EQ(Stored(kv.first), kv.second) << kv.first;
    EXPECT_EQ(ops_.started, c.started);
    // Every page and the list came after the settle pause.
    EXPECT_GE(std::count(g_pauses.begin(), g_pauses.end(), 300u),
              std::count_if(c.flow.begin(), c.flow.end(), [](const std::string& f) {
                // rfind with position 0 tests for a prefix, so "auto@auto +fd" counts while boxes,
                // waits and results do not. The first row has four such pages and needs at least
                // four pauses of 300 ms; more are allowed.
                return f.find("@") != std::string::npos &&
                       (f.rfind("criteria", 0) == 0 || f.rfind("computer", 0) == 0 ||
                        f.rfind("models", 0) == 0 || f.rfind("device", 0) == 0 ||
                        f.rfind("auto", 0) == 0 || f.rfind("list", 0) == 0);
              }));
  }
}

}  // namespace
}  // namespace modelpick
