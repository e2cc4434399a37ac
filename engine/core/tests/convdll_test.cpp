// The run of a conversion list through a recording host: statuses, counts, log lines,
// cancel, missing handlers, diskette swaps, the two passes of a workbook and the result.
#include <memory>

#include "engine/core/tests/enginetest.h"
#include "platterlib/record/record.h"

namespace enginetest {
namespace {

// SetUp gives both codes ScriptedJob as their handler. The neighbouring code 0x8110000B gets none,
// which the test for status 239 relies on.
constexpr uint32_t kExport = 0x8110000Au;  // PTOS sequential file to a PC format of tests
constexpr uint32_t kImport = 0x8100000Au;

// What the test handler does per office-computer file name: its result and record count.
std::map<std::string, std::pair<uint32_t, int32_t>> g_script;
std::vector<std::string> g_ran;  // "IF|MF" per call
// "entry/count/pass" per call, with entries counted from 1: "2/3/1" is the second of three entries
// in pass 1.
std::vector<std::string> g_passes;

// Plays the converter: it takes the current entry's block from CurPrm, notes the names it was
// given, reports through the callbacks and returns the scripted status.
uint32_t ScriptedJob() {
  qbnprm_s* p = CurPrm();
  std::string name = xfm::Field(p->IF);
  g_ran.push_back(name + "|" + xfm::Field(p->MF));
  CbPhaseInit();
  std::string mf = xfm::Field(p->MF);
  // Only an export into a work file writes anything, so that the later copy to the diskette has a
  // source. Targets such as C:\OUT\AAA.CSV are just recorded.
  if (mf.find("~Zelk") != std::string::npos && JobIsExport(p->PG))
    testsupport::WriteFileBytes(mf, "data of " + name);
  auto it = g_script.find(name);
  // A name without a script counts one record and succeeds, which is where the "( 1 件)" in many
  // expected comments comes from.
  int32_t n = it == g_script.end() ? 1 : it->second.second;
  CbSetPos(n);
  return it == g_script.end() ? 0 : it->second.first;
}

uint32_t TwoPassJob(int32_t entry, int32_t count, int32_t pass) {
  g_passes.push_back(std::to_string(entry) + "/" + std::to_string(count) + "/" + std::to_string(pass));
  // Ten times the entry number makes each count traceable: "( 20 件)" can only stem from entry 2.
  CbSetPos(entry * 10);
  return 0;
}

class ConvertDllTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // These globals outlive a test, so scripts and recordings of the previous one must be dropped
    // here.
    g_script.clear();
    g_ran.clear();
    g_passes.clear();
    jobs = std::make_unique<ScopedJobs>();
    jobs->Add(kExport, ScriptedJob);
    jobs->Add(kImport, ScriptedJob);
    jobs->Add2(0x81100002u, TwoPassJob);
  }
  void TearDown() override {
    // The handlers go before the base fixture is torn down, the reverse of SetUp.
    jobs.reset();
    EngineTest::TearDown();
  }
  // An export of the named PTOS files into the folder of mf.
  void Select(const std::vector<std::string>& names, const std::string& mf, uint32_t code = kExport) {
    Defaults(&set, code);
    xfm::PutField(set.prm.IF, names.empty() ? "X" : names[0]);
    xfm::PutField(set.prm.MF, mf);
    for (size_t i = 0; i < names.size(); ++i) {
      // The slot is filled with blanks and the name laid over it without a closing zero, so a name
      // must not be longer than 17 bytes.
      std::memset(set.fil.name[i], ' ', 17);
      std::memcpy(set.fil.name[i], names[i].data(), names[i].size());
      set.fil.sel[i] = '1';
    }
    set.fil.count = set.fil.selCount = int32_t(names.size());
  }
  // The list is made from the blocks as they stand now, so a test changes `set` before calling
  // this. Tests that add to the list build it and the host themselves. The host points at the
  // list, which is why the list is a member and not a local.
  uint32_t Run() {
    list = std::make_unique<CConvList>(&set.prm, &set.opt, &set.fil, &set.lfsel, &set.lwsel);
    host = MakeHost(&set, list.get());
    return ConvertDLL(&host);
  }
  std::vector<std::string> Comments() const { return Log().comments; }

  static PrmSet set;
  std::unique_ptr<ScopedJobs> jobs;
  std::unique_ptr<CConvList> list;
  tagSCRIPTAPIPRM host{};
};
PrmSet ConvertDllTest::set;

TEST_F(ConvertDllTest, EveryEntryGetsItsOwnStatusAndTheFirstFailureIsTheResult) {
  Select({"AAA", "BBB", "CCC"}, "C:\\OUT\\*.CSV");
  // The failures are 40 and later 45; expecting 40 shows that neither the last nor the highest
  // status wins, and that BBB's success in between doesn't clear it.
  g_script["AAA"] = {40, 3};
  g_script["BBB"] = {0, 7};
  g_script["CCC"] = {45, 2};
  // Only status 40 gets a text, so 45 below appears as four question marks.
  Log().texts[40] = "ＰＴＯＳデータファイルに書き込みできません";
  EXPECT_EQ(Run(), 40u);
  EXPECT_EQ(g_ran, (std::vector<std::string>{"AAA|C:\\OUT\\AAA.CSV", "BBB|C:\\OUT\\BBB.CSV",
                                             "CCC|C:\\OUT\\CCC.CSV"}));
  EXPECT_EQ(Comments(), (std::vector<std::string>{
                            "0:[ 40]ＰＴＯＳデータファイルに書き込みできません( 3 件)",
                            "1:正常終了( 7 件)", "2:[ 45]\?\?\?\?( 2 件)"}));
  // The engine's list copy is not left in the host's slot.
  EXPECT_EQ(host.prm, &set.prm);
}

TEST_F(ConvertDllTest, CallsComeInTheDocumentedOrder) {
  Select({"AAA"}, "C:\\OUT\\A.CSV");
  EXPECT_EQ(Run(), 0u);
  // PhaseInit and SetPos(1) are made by ScriptedJob. The count is fetched only after the handler
  // has set its position, and then goes into the comment.
  EXPECT_EQ(Log().calls, (std::vector<std::string>{
                             "SelectEntry(0)", "PhaseInit", "SetPos(1)", "Refresh", "IsCancel",
                             "GetCount", "SetComment(正常終了( 1 件))", "IsCancel"}));
}

TEST_F(ConvertDllTest, CheckFailureReturnsAtOnceWithoutCallbacks) {
  Select({"AAA"}, "");
  EXPECT_EQ(Run(), 243u);
  EXPECT_TRUE(Log().calls.empty());
  EXPECT_TRUE(g_ran.empty());
}

TEST_F(ConvertDllTest, JobCodeWithoutHandlerGives239) {
  Select({"AAA", "BBB"}, "C:\\OUT\\*.CSV", 0x8110000Bu);
  EXPECT_EQ(Run(), 239u);
  // The second entry is tried as well: a missing handler fails each entry on its own and doesn't
  // end the list. With no handler to set a position, the count stays 0.
  EXPECT_EQ(Comments(), (std::vector<std::string>{"0:[239]\?\?\?\?( 0 件)", "1:[239]\?\?\?\?( 0 件)"}));
}

TEST_F(ConvertDllTest, CancelInTheMiddleStopsTheList) {
  Select({"A1", "A2", "A3", "A4"}, "C:\\OUT\\*.CSV");
  // Entries count from 0, so the cancel comes with A2 selected. A2's handler still runs and its
  // count is told, but its status becomes 85; A3 and A4 get neither a call nor a comment.
  Log().cancelAfterSelect = 1;
  EXPECT_EQ(Run(), 85u);
  EXPECT_EQ(g_ran.size(), 2u);
  EXPECT_EQ(Comments(), (std::vector<std::string>{"0:正常終了( 1 件)", "1:[ 85]\?\?\?\?( 1 件)"}));
}

TEST_F(ConvertDllTest, FileDeleteUtilityCarriesNoCount) {
  // An empty PC name passes the check for this code, while the export above is refused with 243.
  Select({"AAA", "BBB"}, "", 0x06000026u);
  jobs->Add(0x06000026u, ScriptedJob);
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(Comments(), (std::vector<std::string>{"0:正常終了", "1:正常終了"}));
}

TEST_F(ConvertDllTest, LogHoldsOneLinePerFailedEntry) {
  Select({"AAA", "BBB", "CCC"}, "C:\\OUT\\*.CSV");
  g_script["AAA"] = {40, 0};
  g_script["CCC"] = {239, 0};
  xfm::PutField(set.prm.LOG, Path("run.log"));
  // The earlier line must survive, which shows that the log is appended to.
  ASSERT_TRUE(testsupport::WriteFileBytes(Path("run.log"), std::string("old\r\n")));
  Run();
  std::vector<uint8_t> log = testsupport::ReadFileBytes(Path("run.log"));
  EXPECT_EQ(std::string(log.begin(), log.end()),
            "old\r\n\"????\",\"AAA\",40\r\n\"????\",\"CCC\",239\r\n");
}

TEST_F(ConvertDllTest, UnwritableLogIsToldOncePerFailureAndTheRunGoesOn) {
  Select({"AAA", "BBB"}, "C:\\OUT\\*.CSV");
  g_script["AAA"] = {40, 0};
  g_script["BBB"] = {41, 0};
  // The folder is never made, so opening the log fails for each of the two failed entries.
  std::string log = Path("no-folder") + "/x/run.log";
  xfm::PutField(set.prm.LOG, log);
  EXPECT_EQ(Run(), 40u);
  ASSERT_EQ(sys.boxes.size(), 2u);
  EXPECT_EQ(sys.boxes[0].text, "ログファイルが作成できません");
  EXPECT_EQ(sys.boxes[0].caption, log);
  EXPECT_EQ(g_ran.size(), 2u);
}

TEST_F(ConvertDllTest, ListOverAThousandEntriesIsRefused) {
  std::vector<std::string> names;
  for (int i = 0; i < 800; ++i) names.push_back("F" + std::to_string(i));
  Select(names, "C:\\OUT\\*.CSV");
  list = std::make_unique<CConvList>(&set.prm, &set.opt, &set.fil, &set.lfsel, &set.lwsel);
  // 800 selected names and 201 added ones make 1001 entries, one above the limit. They are added
  // straight to the list, after it has taken the selection.
  for (int i = 0; i < 201; ++i) list->Add("X", "C:\\OUT\\X.CSV", 0, nullptr);
  host = MakeHost(&set, list.get());
  EXPECT_EQ(ConvertDLL(&host), 187u);
  EXPECT_TRUE(g_ran.empty());
  ASSERT_EQ(sys.boxes.size(), 1u);
}

TEST_F(ConvertDllTest, TwoPassWorkbookRunsBothPassesWithEveryEntry) {
  Select({"AAA", "BBB"}, "C:\\OUT\\BOOK.XLS", 0x81100002u);
  xfm::PutField(set.prm.FF, "C:\\FLD\\A.FLD");
  EXPECT_EQ(Run(), 0u);
  // Pass 0 goes through all entries before pass 1 starts with the first one again, so each entry
  // is commented twice, first as work output and then with its final status.
  EXPECT_EQ(g_passes, (std::vector<std::string>{"1/2/0", "2/2/0", "1/2/1", "2/2/1"}));
  EXPECT_EQ(Comments(), (std::vector<std::string>{"0:WORK出力( 10 件)", "1:WORK出力( 20 件)",
                                                 "0:正常終了( 10 件)", "1:正常終了( 20 件)"}));
}

uint32_t CancelInSecondPass(int32_t entry, int32_t count, int32_t pass) {
  TwoPassJob(entry, count, pass);
  if (pass == 1) Log().cancel = true;  // the user stops while the book is written
  return 0;
}

TEST_F(ConvertDllTest, CancelInTheSecondPassTellsTheRemainingEntries) {
  jobs.reset();  // the test's table goes before its replacement comes
  jobs = std::make_unique<ScopedJobs>();
  jobs->Add2(0x81100002u, CancelInSecondPass);
  Select({"AAA", "BBB", "CCC"}, "C:\\OUT\\BOOK.XLS", 0x81100002u);
  xfm::PutField(set.prm.FF, "C:\\FLD\\A.FLD");
  EXPECT_EQ(Run(), 85u);
  // The cancel raised in "1/3/1" reaches the handler as pass 2 for the entries that follow. The
  // handlers return 0 throughout; the 85 comes from the cancel.
  EXPECT_EQ(g_passes, (std::vector<std::string>{"1/3/0", "2/3/0", "3/3/0", "1/3/1", "2/3/2", "3/3/2"}));
  // The second pass does not stop early.
  EXPECT_EQ(Comments().back(), "2:[ 85]\?\?\?\?( 30 件)");
}

TEST_F(ConvertDllTest, TwoPassWithOneEntry) {
  Select({"AAA"}, "C:\\OUT\\BOOK.XLS", 0x81100002u);
  xfm::PutField(set.prm.FF, "C:\\FLD\\A.FLD");
  EXPECT_EQ(Run(), 0u);
  // A single entry is first and last at once and still needs both passes.
  EXPECT_EQ(g_passes, (std::vector<std::string>{"1/1/0", "1/1/1"}));
}

// One diskette drive holds the office diskette and the PC diskette in turn.
TEST_F(ConvertDllTest, SharedDriveAsksForEachDisketteAndCopiesBack) {
  std::string mf = Path("OUT.CSV");
  Select({"AAA"}, mf);
  sys.removable.insert(xfm::Upper(mf.substr(0, 3)));
  // Drive 0x90 gets the letter of the PC file's drive, and the root of that drive counts as
  // removable. Both together make the two diskettes share one drive.
  sys.letters[0x90] = mf[0];
  set.prm.DM = 2;
  EXPECT_EQ(Run(), 0u);
  // An export reads the office diskette first and writes the PC diskette last; the import test
  // below expects the same two messages the other way round.
  EXPECT_EQ(Log().messages, (std::vector<int>{544, 543}));
  ASSERT_EQ(g_ran.size(), 1u);
  // The handler sees a work file in place of the real target. The text it writes there must turn
  // up in OUT.CSV after the copy.
  EXPECT_NE(g_ran[0].find("~Zelk000.CSV"), std::string::npos);
  EXPECT_EQ(Comments(), (std::vector<std::string>{"0:WORK出力( 1 件)", "0:ﾜｰｸﾌｧｲﾙ -> FD",
                                                 "0:正常終了( 1 件)"}));
  std::vector<uint8_t> out = testsupport::ReadFileBytes(mf);
  EXPECT_EQ(std::string(out.begin(), out.end()), "data of AAA");
}

TEST_F(ConvertDllTest, RefusedSwapStopsEveryEntry) {
  std::string mf = Path("OUT.CSV");
  Select({"AAA"}, mf);
  sys.removable.insert(xfm::Upper(mf.substr(0, 3)));
  sys.letters[0x90] = mf[0];
  list = std::make_unique<CConvList>(&set.prm, &set.opt, &set.fil, &set.lfsel, &set.lwsel);
  // Answer 2 turns the first diskette request down, so the run ends with 248 before the handler is
  // called.
  Log().answers = {2};
  host = MakeHost(&set, list.get());
  EXPECT_EQ(ConvertDLL(&host), 248u);
  EXPECT_TRUE(g_ran.empty());
  EXPECT_EQ(Comments(), (std::vector<std::string>{"0:中止しました"}));
}

TEST_F(ConvertDllTest, ImportFromADisketteCopiesTheInputFirst) {
  std::string mf = Path("IN.CSV");
  // The input has to exist, because it is copied to the work file before the conversion.
  ASSERT_TRUE(testsupport::WriteFileBytes(mf, std::string("1,2\r\n")));
  Defaults(&set, kImport);
  xfm::PutField(set.prm.IF, "AAA");
  xfm::PutField(set.prm.MF, mf);
  sys.removable.insert(xfm::Upper(mf.substr(0, 3)));
  sys.letters[0x90] = mf[0];
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(Log().messages, (std::vector<int>{543, 544}));
  ASSERT_EQ(g_ran.size(), 1u);
  std::string work = g_ran[0].substr(g_ran[0].find('|') + 1);
  EXPECT_NE(work.find("~Zelk000.CSV"), std::string::npos);
  EXPECT_EQ(Comments().front(), "0:FD -> ﾜｰｸﾌｧｲﾙ");
  // The plan's work files are gone after the run, and so is the run's own folder under the
  // temporary folder that held them.
  EXPECT_FALSE(sys.FileExists(work));
  // The first FolderOf gives the run's own folder, the second the temporary folder above it.
  EXPECT_EQ(xfm::FolderOf(xfm::FolderOf(work)), dir.path());
  EXPECT_FALSE(xfm::FolderPresent(xfm::FolderOf(work)));
}

uint32_t PtosJob() {
  g_ran.push_back("ptos");
  return 0;
}

// A PTOS conversion run from keys alone, in a process where no page has turned PTOS on.
TEST_F(ConvertDllTest, PtosConversionFromKeysAlone) {
  sys.hddEntries = {0x0080, 0x0180};
  jobs->Add(0x8110000Cu, PtosJob);
  xfm::ResetEngineState();
  // Without this precondition the test would prove nothing, as PTOS might be on already from
  // elsewhere.
  ASSERT_EQ(ibm_drv_check(0), -1);  // PTOS is off
  ASSERT_EQ(SetNumeric("PG", int32_t(0x8110000Cu)), 1);
  ASSERT_EQ(SetNumeric("ID", 0), 1);
  ASSERT_EQ(SetString("IF", "AAA"), 1);
  ASSERT_EQ(SetString("MF", "C:\\OUT\\AAA.CSV"), 1);
  ASSERT_EQ(SetString("PTOS_HDD", "1"), 1);
  ASSERT_EQ(SetNumeric("HDD_NO", 0x0180), 1);
  ASSERT_EQ(SetNumeric("DSP", 0), 1);
  // No host is passed: the run works on the blocks the keys have filled. Result 0 means that
  // PTOS_HDD and HDD_NO were enough to get volume 0 through the drive check.
  EXPECT_EQ(ParamConvertDLL(), 0u);
  EXPECT_EQ(g_ran, std::vector<std::string>{"ptos"});
}

uint32_t UtilityJob() {
  g_ran.push_back(std::string("utility:") + (CurPrm() ? "prm" : "none"));
  // A status other than 0 shows that UtilityDLL hands the handler's result through.
  return 84;
}

TEST_F(ConvertDllTest, UtilityRunsOneHandlerAndRefreshes) {
  jobs->Add(0x06000021u, UtilityJob);
  Defaults(&set, 0x06000021u);
  host = MakeHost(&set, nullptr);
  EXPECT_EQ(UtilityDLL(&host), 84u);
  EXPECT_EQ(g_ran, std::vector<std::string>{"utility:prm"});
  EXPECT_EQ(Log().calls, std::vector<std::string>{"Refresh"});
  // The host points at `set`, so the new code takes effect without making another host.
  set.prm.PG = 0x06000099u;
  EXPECT_EQ(UtilityDLL(&host), 239u);
  // Outside a run the wrappers see the engine's own blocks.
  EXPECT_EQ(CurPrm(), GetPrmBlock());
}

}  // namespace
}  // namespace enginetest
