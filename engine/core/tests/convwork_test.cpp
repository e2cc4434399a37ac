// The work-file plan and its copies.
#include <memory>

#include "engine/core/tests/enginetest.h"
#include "engine/core/jobrun.h"

namespace enginetest {
namespace {

class ConvWorkTest : public EngineTest {
 protected:
  // PC file on a removable drive that the office-computer diskette shares.
  void OnDiskette(uint32_t code, const std::string& mf, bool shared = true) {
    Defaults(&s, code);
    xfm::PutField(s.prm.MF, mf);
    sys.removable.insert(xfm::Upper(mf.substr(0, 3)));
    sys.letters[0x90] = shared ? mf[0] : 'Q';
  }
  std::string Text(const std::string& path) {
    std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  static PrmSet s;
};
PrmSet ConvWorkTest::s;

TEST_F(ConvWorkTest, PlanFlags) {
  struct Case {
    uint32_t code;
    bool removable;
    int whole, from, to;
  } cases[] = {
      {0x81100002u, true, 1, 0, 1},   // workbook out: one work file, copied back
      {0x81100003u, true, 1, 1, 1},   // database out: the existing one is the start
      {0x81000005u, true, 0, 1, 0},   // CSV in
      {0x81100005u, false, 0, 0, 0},  // hard disk: no copies, no swaps
  };
  for (const Case& c : cases) {
    std::string mf = Path("OUT.XLS");
    Defaults(&s, c.code);
    xfm::PutField(s.prm.MF, mf);
    sys.removable.clear();
    if (c.removable) sys.removable.insert(xfm::Upper(mf.substr(0, 3)));
    sys.letters[0x90] = mf[0];
    CConvWork w(&s.prm, &s.opt);
    EXPECT_EQ(+w.wholeFile, c.whole) << std::hex << c.code;
    EXPECT_EQ(+w.fromDiskette, c.from) << std::hex << c.code;
    EXPECT_EQ(+w.toDiskette, c.to) << std::hex << c.code;
    EXPECT_EQ(+w.sharedDrive, c.removable ? 1 : 0) << std::hex << c.code;
  }
}

TEST_F(ConvWorkTest, WorkbookEntriesShareWorkFileZero) {
  OnDiskette(0x81100002u, Path("BOOK.XLS"));
  CConvWork w(&s.prm, &s.opt);
  std::string first = w.GetWorkName(0);
  EXPECT_EQ(std::string(w.GetWorkName(2)), first);
  EXPECT_NE(first.find("~Zelk000.XLS"), std::string::npos);
  EXPECT_EQ(+w.WORKtoFD(&s.prm, 1), 0u);  // only entry 0 is copied back
}

TEST_F(ConvWorkTest, BlockSizedSourceIsCopiedWholeWithProgress) {
  std::string mf = Path("IN.CSV");
  std::string data(8192, 'x');
  ASSERT_TRUE(testsupport::WriteFileBytes(mf, data));
  OnDiskette(0x81000005u, mf);
  static PrmSet hs;
  tagSCRIPTAPIPRM h = MakeHost(&hs, nullptr);
  xfm::JobRun::Current().host = &h;
  std::string work;
  {
    CConvWork w(&s.prm, &s.opt);
    EXPECT_EQ(+w.FDtoWORK(&s.prm, 0), 0u);
    work = w.GetWorkName(0);
    EXPECT_EQ(Text(work), data);
  }
  xfm::JobRun::Current().host = nullptr;
  EXPECT_EQ(Log().calls, (std::vector<std::string>{"SetPos2(0)", "SetPos2(100)", "SetPos2(100)"}));
  EXPECT_FALSE(sys.FileExists(work));  // the plan removes its work files
  // A missing input is a read failure for an import.
  OnDiskette(0x81000005u, Path("NONE.CSV"));
  CConvWork w(&s.prm, &s.opt);
  EXPECT_EQ(+w.FDtoWORK(&s.prm, 0), 27u);
}

// Appending adds bytes only to files that are plain runs of records; every other output
// and "convert into" replace the diskette file whole.
TEST_F(ConvWorkTest, WriteBackAppendsOnlyStreamFormats) {
  struct Case {
    uint32_t code;
    uint8_t dm;
    const char* result;
  } cases[] = {
      {0x81100005u, 3, "OLD-TAIL-LONGERNEW"},  // CSV append
      {0x81100005u, 2, "NEW"},
      {0x81100004u, 3, "NEW"},                 // dBASE: the converter appended in the work file
      {0x81100008u, 4, "NEW"},                 // convert into: no stale tail
  };
  for (const Case& c : cases) {
    std::string mf = Path("OUT.DAT");
    ASSERT_TRUE(testsupport::WriteFileBytes(mf, std::string("OLD-TAIL-LONGER")));
    OnDiskette(c.code, mf);
    s.prm.DM = c.dm;
    CConvWork w(&s.prm, &s.opt);
    ASSERT_TRUE(testsupport::WriteFileBytes(w.GetWorkName(0), std::string("NEW")));
    EXPECT_EQ(+w.WORKtoFD(&s.prm, 0), 0u);
    EXPECT_EQ(Text(mf), c.result) << std::hex << c.code << " DM " << int(c.dm);
  }
}

TEST_F(ConvWorkTest, ExistingOutputAsksOrStops) {
  std::string mf = Path("OUT.CSV");
  ASSERT_TRUE(testsupport::WriteFileBytes(mf, std::string("OLD")));
  OnDiskette(0x81100005u, mf);
  static PrmSet hs;
  tagSCRIPTAPIPRM h = MakeHost(&hs, nullptr);
  xfm::JobRun::Current().host = &h;
  CConvWork w(&s.prm, &s.opt);
  ASSERT_TRUE(testsupport::WriteFileBytes(w.GetWorkName(0), std::string("NEW")));
  Log().answers = {905};
  EXPECT_EQ(+w.WORKtoFD(&s.prm, 0), 28u);
  EXPECT_EQ(Log().messages, std::vector<int>{510});
  EXPECT_EQ(Text(mf), "OLD");
  Log().answers = {906};
  EXPECT_EQ(+w.WORKtoFD(&s.prm, 0), 0u);
  EXPECT_EQ(Text(mf), "NEW");
  s.prm.DM = 1;
  EXPECT_EQ(+w.WORKtoFD(&s.prm, 0), 28u);
  xfm::JobRun::Current().host = nullptr;
}

TEST_F(ConvWorkTest, FieldInformationOnTheSharedDriveIsCopied) {
  std::string mf = Path("OUT.CSV"), ff = Path("A.FLD");
  ASSERT_TRUE(testsupport::WriteFileBytes(ff, std::string("V30 fields")));
  OnDiskette(0x81100005u, mf);
  xfm::PutField(s.prm.FF, ff);
  CConvWork w(&s.prm, &s.opt);
  EXPECT_EQ(+w.fieldCopy, 1);
  EXPECT_EQ(+w.FLDtoWORK(&s.prm), 0u);
  EXPECT_NE(std::string(w.GetFieldName()).find("~ZelkTEMP.FLD"), std::string::npos);
  EXPECT_EQ(Text(w.GetFieldName()), "V30 fields");
}

}  // namespace
}  // namespace enginetest
