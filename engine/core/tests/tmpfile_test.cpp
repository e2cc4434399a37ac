// The temporary file of tagged records.
#include "engine/core/tests/enginetest.h"

#include "common/osfile_fault.h"

namespace enginetest {
namespace {

using TmpFileTest = EngineTest;

TEST_F(TmpFileTest, RecordsComeBackAndTheEndIsTold) {
  ASSERT_EQ(TmpCreate2("book"), 0);
  std::string big(40000, 'b');
  EXPECT_EQ(Tmp_Write(7, 3, "abc"), 0);
  EXPECT_EQ(Tmp_Write(8, 0, nullptr), 0);  // a bare 4-byte header
  EXPECT_EQ(Tmp_Write(9, uint16_t(big.size()), big.data()), 0);
  EXPECT_EQ(Tmp_Write2(uint16_t(-1), 0, "xyz", 3), 0);  // bare data, no header
  ASSERT_EQ(TmpClose2(0), 0);
  ASSERT_EQ(TmpOpen2("book"), 0);
  uint16_t tag = 0, len = 0;
  std::vector<char> buf(65536);
  EXPECT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  EXPECT_EQ(tag, 7);
  EXPECT_EQ(std::string(buf.data(), len), "abc");
  EXPECT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  EXPECT_EQ(std::string(buf.data(), len), big);
  EXPECT_EQ(Tmp_Read3(buf.data(), 3), 0);
  EXPECT_EQ(std::string(buf.data(), 3), "xyz");
  EXPECT_EQ(Tmp_Read(&tag, &len, buf.data()), 1);
  EXPECT_EQ(TmpClose2(1), 0);
  EXPECT_NE(TmpOpen2("book"), 0);  // deleted
}

// A move from the current position counts from what the caller has read or written, not
// from the file's position that the read buffer has run ahead to; the reads after it go on
// from there.
TEST_F(TmpFileTest, SeekFromTheCurrentPositionCountsFromTheCaller) {
  ASSERT_EQ(TmpCreate2("pos"), 0);
  for (uint16_t k = 0; k < 3000; ++k) ASSERT_EQ(Tmp_Write(k, 2, &k), 0);
  EXPECT_EQ(TmpLseek(0, 1), 18000);
  EXPECT_EQ(Tmp_Write(9999, 0, nullptr), 0);
  EXPECT_EQ(TmpLseek(0, 1), 18004);
  ASSERT_EQ(TmpClose2(0), 0);

  ASSERT_EQ(TmpOpen2("pos"), 0);
  uint16_t tag = 0, len = 0;
  std::vector<uint8_t> buf(65536);
  auto value = [&] { return uint16_t(buf[0] | buf[1] << 8); };
  ASSERT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  ASSERT_EQ(Tmp_Read2(&tag, &len), 0);
  ASSERT_EQ(Tmp_Read3(buf.data(), 2), 0);
  EXPECT_EQ(TmpLseek(0, 1), 12);  // two records read
  ASSERT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  EXPECT_EQ(tag, 2);  // nothing of the buffer was lost by the query
  EXPECT_EQ(TmpLseek(-6, 1), 12);
  ASSERT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  EXPECT_EQ(tag, 2);  // read again after the move back
  EXPECT_EQ(TmpLseek(6 * 2000, 1), 6 * 2003);
  ASSERT_EQ(Tmp_Read(&tag, &len, buf.data()), 0);
  EXPECT_EQ(value(), 2003);
  EXPECT_EQ(TmpLseek(-20000, 1), -1);  // before the start
  EXPECT_EQ(TmpLseek(0, 1), 6 * 2004);
  EXPECT_EQ(TmpClose2(1), 0);
}

TEST_F(TmpFileTest, TruncatedRecords) {
  struct Case {
    std::string bytes;
    int16_t result;
  } cases[] = {
      {"\x07", -1},                // one byte of a tag
      {std::string("\x07\x00\x05", 3), -2},
      {std::string("\x07\x00\x05\x00" "ab", 6), -3},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::WriteFileBytes(xfm::TmpNamedPath("cut"), c.bytes));
    ASSERT_EQ(TmpOpen2("cut"), 0);
    uint16_t tag, len;
    char buf[16];
    EXPECT_EQ(Tmp_Read(&tag, &len, buf), c.result);
    TmpClose2(1);
  }
}

// A work file that cannot be read to its end (its reads failing from the first or the second
// block on): its records come back up to the failure, each as written, then a read error,
// again on the next call; never the end (1).
TEST_F(TmpFileTest, ReadFailGivesTheRecordsBeforeThenTheError) {
  constexpr uint16_t kRecords = 20000;  // 120,000 bytes
  ASSERT_EQ(TmpCreate2("fail"), 0);
  for (uint16_t k = 0; k < kRecords; ++k) ASSERT_EQ(Tmp_Write(k, 2, &k), 0);
  ASSERT_EQ(TmpClose2(0), 0);
  for (uint32_t failAt : {0u, 1u, 2u}) {
    SCOPED_TRACE(failAt);
    ASSERT_EQ(TmpOpen2("fail"), 0);
    int16_t r;
    uint16_t tag = 0, len = 0, got = 0;
    uint8_t buf[4];
    {
      osfile::fault::Scope fault(osfile::kOpRead, failAt, osfile::kErrGenFailure);
      while ((r = Tmp_Read(&tag, &len, buf)) == 0) {
        ASSERT_EQ(tag, got);
        ASSERT_EQ(len, 2);
        ASSERT_EQ(buf[0] | buf[1] << 8, got);
        ++got;
      }
      if (failAt) {
        EXPECT_LT(r, 0);
        EXPECT_LT(Tmp_Read(&tag, &len, buf), 0);  // a failed file stays failed
      }
    }
    if (failAt == 0) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(got, kRecords);
    } else {
      EXPECT_EQ(got > 0, failAt > 1);
      EXPECT_LT(got, kRecords);
    }
    EXPECT_EQ(TmpClose2(0), 0);
  }
}

TEST_F(TmpFileTest, NamesTakeFullWidthFormsOfForbiddenCharacters) {
  // In the run's own folder under the settings' temporary folder.
  const std::string folder = xfm::JobRun::Current().TempFolder();
  EXPECT_EQ(xfm::FolderOf(folder), dir.path());
  EXPECT_EQ(xfm::TmpNamedPath("a:b?表\\|"), xfm::InFolder(folder, "$$$a：b？表￥｜.TMP"));
#ifndef _WIN32  // Wine here cannot make files with names outside ASCII
  ASSERT_EQ(TmpCreate2("a:b?表"), 0);
  TmpClose2(0);
  EXPECT_TRUE(sys.FileExists(xfm::InFolder(folder, "$$$a：b？表.TMP")));
#endif
  ASSERT_EQ(TmpCreate(), 0);
  EXPECT_EQ(Tmp_Write(1, 2, "hi"), 0);
  EXPECT_EQ(TmpLseek(0, 0), 0);
  EXPECT_EQ(TmpClose(), 0);
  EXPECT_EQ(TmpClose(), 0);  // nothing open
}

}  // namespace
}  // namespace enginetest
