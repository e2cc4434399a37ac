// The callback wrappers with and without a host block.
#include "engine/core/tests/enginetest.h"
#include "engine/core/jobrun.h"

namespace enginetest {
namespace {

using HostCbTest = EngineTest;

TEST_F(HostCbTest, SeveralEntriesOfferAbortAllAndItSticks) {
  static PrmSet s;
  tagSCRIPTAPIPRM h = MakeHost(&s, nullptr);
  xfm::JobRun::Current().host = &h;
  xfm::JobRun::Current().entryCount = 2;
  // With two entries, 511 and 512 reach the host as 533 and 534, each 22 higher. The answer 910
  // then sticks: CbIsCancel reports 1 although the log's cancel flag was never set.
  Log().answers = {905, 910};
  EXPECT_EQ(CbMessage(511), 905);
  EXPECT_EQ(CbMessage(512), 910);
  EXPECT_EQ(CbMessage(513), 6);
  EXPECT_EQ(Log().messages, (std::vector<int>{533, 534, 513}));
  EXPECT_EQ(CbIsCancel(), 1);
  xfm::JobRun::Current().entryCount = 1;
  // abortAll outlives the question that set it, so it is cleared by hand before the single-entry
  // case, where 510 goes out unchanged.
  xfm::JobRun::Current().abortAll = 0;
  EXPECT_EQ(CbMessage(510), 6);
  EXPECT_EQ(Log().messages.back(), 510);
  xfm::JobRun::Current().host = nullptr;
}

TEST_F(HostCbTest, EmptySlotsReadAsRefused) {
  static PrmSet s;
  tagSCRIPTAPIPRM h = {};
  h.prm = &s.prm;
  xfm::JobRun::Current().host = &h;
  // Each wrapper tests its slot before calling: a question gives 2, a count 0, a text null, and
  // Step and SetComment do nothing.
  EXPECT_EQ(CbMessage(518), 2);
  EXPECT_EQ(CbGetCount(), 0);
  EXPECT_EQ(CbGetMessageText(84), nullptr);
  EXPECT_EQ(CbIsCancel(), 0);
  CbStep();
  CbSetComment("x");
  EXPECT_EQ(CurPrm(), &s.prm);
  xfm::JobRun::Current().host = nullptr;
}

TEST_F(HostCbTest, WithoutHostQuestionsGoToTheMainProgram) {
  sys.mainThere = true;
  sys.mainAnswer = [](uint32_t, intptr_t) { return 6u; };
  EXPECT_EQ(CbMessage(552), 6);
  ASSERT_EQ(sys.posted.size(), 1u);
  EXPECT_EQ(sys.posted[0], (std::pair<uint32_t, intptr_t>{0x1701, 552}));
  EXPECT_EQ(CurPrm(), GetPrmBlock());
  EXPECT_EQ(CurOpt(), GetOptBlock());
  EXPECT_EQ(CurFilSel(), nullptr);
  sys.mainThere = false;
  EXPECT_EQ(XfmMessage(84), 247u);
}

}  // namespace
}  // namespace enginetest
