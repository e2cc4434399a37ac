// The LANPLAN jobs through the engine's job table: the existence question by direction,
// the preset output method, and a cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/codetbl.h"
#include "engine/core/jobrun.h"
#include "engine/core/engine_state.h"
#include "engine/core/tests/enginetest.h"
#include "engine/sheet/plan/lpaccess.h"
#include "testsupport/testsupport.h"

namespace {

// Each test runs a LANPLAN job the way the job table offers it: the handler is looked up by its
// code and called with no arguments, so everything it needs must already be in the parameter block
// and the current host. The paths of one sheet and one PC file stand in that block for both
// directions, and the code decides which is source and which is target. The shared host log feeds
// scripted answers in and collects the questions and comments that the tests then compare.
class LpJob : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ibm_drvmod_set(1, 0, 0);
    lp_ = Path("sheet.lp");
    pc_ = Path("sheet.pc");
  }
  // The current run holds a pointer to a member of this fixture, so it is cleared before the
  // fixture goes away.
  void TearDown() override {
    xfm::JobRun::Current().host = nullptr;
    EngineTest::TearDown();
  }
  uint32_t Run(uint32_t code, uint8_t dm, const std::vector<int>& answers, bool cancel = false,
               int16_t wd = 1) {
    Defaults(&set_, code);
    set_.opt.IBMFLG = '1';
    std::snprintf(set_.prm.MIF, sizeof set_.prm.MIF, "%s", lp_.c_str());
    std::snprintf(set_.prm.MF, sizeof set_.prm.MF, "%s", pc_.c_str());
    set_.prm.DM = dm;
    set_.prm.SV = 1;
    set_.prm.SR = 1;
    set_.prm.ER = 999999;
    set_.prm.PV = 2;
    set_.prm.WJ = 2;
    set_.prm.WD = wd;
    // A fresh log for each run keeps answers, messages and comments of an earlier case out of this
    // one.
    enginetest::Log() = enginetest::HostLog{};
    for (int a : answers) enginetest::Log().answers.push_back(a);
    enginetest::Log().cancel = cancel;
    host_ = enginetest::MakeHost(&set_, nullptr);
    xfm::JobRun::Current().host = &host_;
    auto h = reinterpret_cast<JobHandler>(CodeTblGet(code));
    // An unregistered code gives 239, which no test here expects, instead of a call through a null
    // pointer.
    if (!h) return 239;
    return h();
  }
  static std::vector<int> Asked() { return enginetest::Log().messages; }
  PrmSet set_{};
  tagSCRIPTAPIPRM host_{};
  std::string lp_, pc_;
};

TEST_F(LpJob, TheExistenceQuestionByDirectionAndThePresetMethod) {
  const std::string sheet = testsupport::BinaryDir() + "/plan-fixtures/kinds5.lp";
  // Answer 906 lets the job go on over the existing target and 905 ends it with 28. DM 1 refuses
  // without asking: 28 when the target is the PC file, 14 when it is the sheet.
  struct {
    uint32_t code;
    uint8_t dm;
    std::vector<int> answers;
    uint32_t message;
    std::vector<int> asked;
  } cases[] = {
      {0x83100005u, 0, {906}, 0, {511}},  // LANPLAN to CSV: the CSV exists
      {0x83100005u, 0, {905}, 28, {511}},
      {0x83100005u, 1, {}, 28, {}},       // preset: no question
      {0x83100005u, 2, {}, 0, {}},        // preset replace
      {0x83000005u, 0, {906}, 0, {510}},  // CSV to LANPLAN: the sheet exists
      {0x83000005u, 1, {}, 14, {}},
      {0x83100001u, 0, {906}, 0, {510}},  // LANPLAN to Lotus: the worksheet exists
      {0x83100001u, 1, {}, 28, {}},
  };
  for (const auto& k : cases) {
    // This bit is set in 0x83100005 (sheet to PC) and clear in 0x83000005. Both files are
    // rewritten for each case, because a job that succeeds replaces one of them.
    bool toPc = (k.code & 0x00100000u) != 0;
    testsupport::WriteFileBytes(lp_, testsupport::ReadFileBytes(sheet));
    testsupport::WriteFileBytes(pc_, std::string(toPc ? "old\r\n" : "1,2\r\n3\r\n"));
    uint32_t m = Run(k.code, k.dm, k.answers);
    EXPECT_EQ(m, k.message) << std::hex << k.code << " DM " << int(k.dm);
    EXPECT_EQ(Asked(), k.asked) << std::hex << k.code << " DM " << int(k.dm);
  }
  // 0x83000001 is not run above, so only its registration is checked here.
  for (uint32_t code : {0x83100001u, 0x83000001u, 0x83100005u, 0x83000005u})
    EXPECT_NE(CodeTblGet(code), nullptr) << std::hex << code;
}

TEST_F(LpJob, ACancelEndsTheStepsAndTheJobAnswersItsLastResult) {
  testsupport::WriteFileBytes(
      lp_, testsupport::ReadFileBytes(testsupport::BinaryDir() + "/plan-fixtures/kinds5.lp"));
  std::remove(pc_.c_str());
  EXPECT_EQ(Run(0x83100005u, 2, {}, true), 0u);
  // Cancelled before the first line: nothing converted, the empty CSV not left behind.
  EXPECT_TRUE(testsupport::ReadFileBytes(pc_).empty());
}

TEST_F(LpJob, TheWorksheetJobMergesRuledLinesWhenAsked) {
  const std::string sheet = testsupport::BinaryDir() + "/plan-fixtures/ruled5.lp";
  // Walks records of a two-byte type and a two-byte length, low byte first, then the body, and
  // counts type 20. The bytes 14 00 02 00 count one and move on by 6.
  auto lineRecords = [](const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t at = 0; at + 4 <= b.size(); at += 4 + size_t(b[at + 2] | b[at + 3] << 8))
      n += (b[at] | b[at + 1] << 8) == 20;
    return n;
  };
  auto merging = [] {
    for (const std::string& c : enginetest::Log().comments)
      if (c.find("罫線最適化中") != std::string::npos) return true;
    return false;
  };
  struct {
    int16_t wd;
    int lines;
  } cases[] = {{1, 7}, {2, 1}};  // a run per row and kind, or one lattice
  for (const auto& k : cases) {
    testsupport::WriteFileBytes(lp_, testsupport::ReadFileBytes(sheet));
    std::remove(pc_.c_str());
    EXPECT_EQ(Run(0x83100001u, 2, {}, false, k.wd), 0u) << k.wd;
    EXPECT_EQ(lineRecords(testsupport::ReadFileBytes(pc_)), k.lines) << k.wd;
    EXPECT_EQ(merging(), k.wd == 2) << k.wd;
  }
}

}  // namespace
