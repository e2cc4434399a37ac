// The raw file calls' failures as tests make them, and what the buffered file and a new
// target make of them.
#include <gtest/gtest.h>

#include "common/buffile.h"
#include "common/osfile.h"
#include "common/osfile_fault.h"
#include "common/osfile_target.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::TempDir;

// Which of a run of calls fail, for plans of kind, position and stickiness.
TEST(OsFileFault, ThePlanPicksTheCallsThatFail) {
  TempDir dir;
  const std::string path = dir.file("f.bin");
  struct Case {
    uint32_t ops, nth;
    bool sticky;
    const char* expect;  // per call of write, write, flush, write, close: '.' ok, 'x' failed
  } const cases[] = {
      {osfile::fault::kAnyOp, 0, true, "....."},
      {osfile::kOpWrite, 2, true, ".x.x."},
      {osfile::kOpWrite, 2, false, ".x..."},
      {osfile::kOpFlush, 1, true, "..x.."},
      {osfile::kOpClose, 1, true, "....x"},
      {osfile::fault::kAnyOp, 3, true, "..xxx"},
      {osfile::kOpWrite | osfile::kOpClose, 4, false, "....x"},
  };
  for (const Case& c : cases) {
    osfile::Handle h = osfile::Open(path.c_str(), osfile::kCreateAlways, osfile::kGenericWrite);
    ASSERT_TRUE(h);
    std::string got;
    uint32_t put = 0;
    {
      osfile::fault::Scope plan(c.ops, c.nth, osfile::kErrDiskFull, c.sticky);
      auto mark = [&](bool ok) {
        got += ok ? '.' : 'x';
        if (!ok) {
          EXPECT_EQ(osfile::LastError(), osfile::kErrDiskFull);
        }
      };
      mark(osfile::Write(h, "ab", 2, &put));
      mark(osfile::Write(h, "cd", 2, &put));
      mark(osfile::Flush(h));
      mark(osfile::WriteAt(h, 0, "e", 1, &put));
      mark(osfile::Close(h));
    }
    EXPECT_EQ(got, c.expect) << c.ops << " " << c.nth << " " << c.sticky;
  }
  // A close made to fail still releases the file: it can be opened for writing again.
  osfile::Handle h = osfile::Open(path.c_str(), osfile::kOpenExisting, osfile::kGenericWrite);
  EXPECT_TRUE(h);
  EXPECT_TRUE(osfile::Close(h));
  {
    osfile::fault::Scope plan(osfile::kOpRename, 1);
    EXPECT_FALSE(osfile::MoveOver(path.c_str(), dir.file("g.bin").c_str()));
    EXPECT_EQ(osfile::fault::Failed(), 1u);
  }
  EXPECT_TRUE(osfile::MoveOver(path.c_str(), dir.file("g.bin").c_str()));
}

// The buffered file writes its pages at the close: a failing write or close of the file
// there is the close's error.
TEST(OsFileFault, BufferedCloseReportsTheWriteAndTheClose) {
  TempDir dir;
  for (uint32_t op : {osfile::kOpWrite, osfile::kOpClose}) {
    CBufFile f;
    ASSERT_TRUE(f.Open(dir.file("b.bin").c_str(), osfile::kCreateAlways,
                       osfile::kGenericRead | osfile::kGenericWrite));
    ASSERT_EQ(f.Write("data", 4), 4u);
    osfile::fault::Scope plan(op, 1);
    f.Close();
    EXPECT_NE(f.m_dwLastError, 0u) << op;
  }
}

TEST(OsFileTarget, AFileTheRunMadeGoesUnlessKept) {
  TempDir dir;
  const std::string made = dir.file("new.mdb"), kept = dir.file("kept.mdb"), old = dir.file("old.mdb");
  ASSERT_TRUE(testsupport::WriteFileBytes(old, std::string("user's")));
  {
    osfile::NewTarget a(made.c_str()), b(kept.c_str()), c(old.c_str());
    EXPECT_FALSE(a.Existed());
    EXPECT_TRUE(c.Existed());
    for (const std::string* p : {&made, &kept}) ASSERT_TRUE(testsupport::WriteFileBytes(*p, std::string("x")));
    EXPECT_EQ(a.Settle(2004), 2004u);
    EXPECT_EQ(b.Settle(0), 0u);
    c.Settle(130);
  }
  EXPECT_FALSE(osfile::NewTarget::Exists(made));
  EXPECT_TRUE(osfile::NewTarget::Exists(kept));
  EXPECT_EQ(testsupport::ReadFileBytes(old).size(), 6u);
}

}  // namespace
