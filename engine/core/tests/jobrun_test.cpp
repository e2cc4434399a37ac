// Runs: each holds its own state and its own temporary folder, and ends both.
#include <filesystem>

#include "engine/core/tests/enginetest.h"

namespace enginetest {
namespace {

using JobRunTest = EngineTest;
using xfm::JobRun;

std::vector<std::string> RunFolders(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.compare(0, 7, "~XfmRun") == 0) out.push_back(n);
  }
  return out;
}

TEST_F(JobRunTest, EachRunHasAFolderOfItsOwnThatGoesWithItsFiles) {
  auto a = std::make_unique<JobRun>();
  JobRun b, unused;
  const std::string fa = a->TempFolder(), fb = b.TempFolder();
  EXPECT_NE(fa, fb);
  EXPECT_EQ(a->TempFolder(), fa);  // made once
  for (const std::string& f : {fa, fb}) {
    EXPECT_EQ(xfm::FolderOf(f), dir.path());
    EXPECT_TRUE(xfm::FolderPresent(f));
  }
  EXPECT_EQ(a->TempFile("~Zelk000.CSV"), xfm::InFolder(fa, "~Zelk000.CSV"));
  ASSERT_TRUE(testsupport::WriteFileBytes(a->TempFile("~Zelk000.CSV"), std::string("x")));
  ASSERT_TRUE(testsupport::WriteFileBytes(a->TempFile("$$$0001.TMP"), std::string("y")));
  ASSERT_TRUE(testsupport::WriteFileBytes(b.TempFile("~Zelk000.CSV"), std::string("z")));
  a.reset();
  EXPECT_FALSE(xfm::FolderPresent(fa));
  EXPECT_EQ(testsupport::ReadFileBytes(xfm::InFolder(fb, "~Zelk000.CSV")), std::vector<uint8_t>{'z'});
  EXPECT_EQ(RunFolders(dir.path()).size(), 1u);  // b's: a run never asked for one makes none
  // Under a temporary folder that is not there the run's folder cannot be made: its path is
  // still given, so that what is put there fails to be made.
  store.tempFolder = Path("missing");
  JobRun c;
  EXPECT_EQ(xfm::FolderOf(c.TempFolder()), Path("missing"));
  EXPECT_FALSE(xfm::FolderPresent(c.TempFolder()));
  EXPECT_FALSE(testsupport::WriteFileBytes(c.TempFile("~TMP.FLD"), std::string("f")));
}

struct Count {
  int n = 0;
};

// Ends with its run current, and says so in the order states end.
struct Probe {
  JobRun* made = &JobRun::Current();
  std::vector<std::string>* log = nullptr;
  std::string name;
  ~Probe() {
    if (log) log->push_back(name + (&JobRun::Current() == made ? "" : " elsewhere"));
  }
};
struct LaterProbe : Probe {};

TEST_F(JobRunTest, StatesBelongToTheirRunAndEndWithIt) {
  JobRun a, b;
  JobRun& own = JobRun::Current();  // the thread's own, outside any scope
  EXPECT_NE(&own, &a);
  {
    JobRun::Scope in(a);
    EXPECT_EQ(&JobRun::Current(), &a);
    JobRun::Current().Part<Count>().n = 1;
    {
      JobRun::Scope inner(b);
      EXPECT_EQ(JobRun::Current().Part<Count>().n, 0);
      JobRun::Current().Part<Count>().n = 2;
    }
    EXPECT_EQ(JobRun::Current().Part<Count>().n, 1);
  }
  EXPECT_EQ(&JobRun::Current(), &own);
  EXPECT_EQ(own.Part<Count>().n, 0);
  EXPECT_EQ(b.Part<Count>().n, 2);
  own.Part<Count>().n = 5;
  JobRun::EndThreadRun();
  EXPECT_EQ(JobRun::Current().Part<Count>().n, 0);  // a fresh run of the thread's own

  std::vector<std::string> log;
  {
    JobRun r;
    JobRun::Scope in(r);
    Probe& first = r.Part<Probe>();
    first.log = &log, first.name = "first";
    LaterProbe& later = r.Part<LaterProbe>();
    later.log = &log, later.name = "later";
  }  // the scope ends before the run: the run is made current again while its states end
  EXPECT_EQ(log, (std::vector<std::string>{"later", "first"}));
}

}  // namespace
}  // namespace enginetest
