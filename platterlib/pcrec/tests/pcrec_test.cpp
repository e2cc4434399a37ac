// Office-computer record files kept in PC files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platterlib/pcrec/pcrec.h"
#include "testsupport/testsupport.h"

namespace {

class PcRec : public ::testing::Test {
 protected:
  void SetUp() override { pcrec::ResetState(); }
  void TearDown() override {
    if (f.open) mib_close(&f);
    pcrec::ResetState();
  }
  int16_t Open(const std::string& path, int16_t mode, uint16_t reclen, uint16_t blklen) {
    std::memset(&f, 0, sizeof(f));
    std::snprintf(f.name, sizeof(f.name), "%s", path.c_str());
    f.mode = mode;
    f.reclen = reclen;
    f.blklen = blklen;
    return mib_open(&f);
  }
  std::vector<uint8_t> Rec(int n, int i) { return std::vector<uint8_t>(size_t(n), uint8_t('A' + i)); }

  testsupport::TempDir dir;
  mibfil_s f{};
};

TEST_F(PcRec, LayoutOfExistingFiles) {
  struct Case {
    int size, skip, reclen, blklen;
    int32_t records;
  } cases[] = {
      {250, 0, 80, 160, 3},   // one block and 90 bytes of the next
      {250, 10, 80, 160, 3},  // skip bytes are no records
      {90, 10, 80, 160, 1},
      {5, 10, 80, 160, 0},    // shorter than the skip bytes
      {400, 0, 80, 40, 5},    // block raised to the record length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.skip));
    std::string p = dir.file("in.dat");
    testsupport::WriteFileBytes(p, std::vector<uint8_t>(size_t(c.size), 'x'));
    mib_skip_byte(int16_t(c.skip));
    ASSERT_EQ(Open(p, 0, uint16_t(c.reclen), uint16_t(c.blklen)), 0);
    EXPECT_EQ(f.numrec, c.records);
    std::vector<uint8_t> buf(size_t(c.reclen));
    EXPECT_EQ(mib_read(&f, c.records, buf.data()), -1);
    EXPECT_EQ(ms_ibmio_errno(), 35);
    if (c.records) {
      EXPECT_EQ(mib_read(&f, c.records - 1, buf.data()), 0);
    }
    ASSERT_EQ(mib_close(&f), 0);
  }
}

TEST_F(PcRec, SequentialWriteEndsAfterTheLastRecord) {
  for (int skip : {0, 10}) {
    SCOPED_TRACE(skip);
    mib_skip_byte(int16_t(skip));
    std::string p = dir.file("out" + std::to_string(skip) + ".dat");
    ASSERT_EQ(Open(p, 1, 80, 160), 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(mib_swrite(&f, Rec(80, i).data()), 0);
    ASSERT_EQ(mib_close(&f), 0);
    std::vector<uint8_t> b = testsupport::ReadFileBytes(p);
    ASSERT_EQ(b.size(), size_t(400 + skip));
    for (int i = 0; i < skip; ++i) EXPECT_EQ(b[size_t(i)], 0);
    EXPECT_EQ(b[size_t(skip)], 'A');
    EXPECT_EQ(b[size_t(skip + 399)], 'E');
    ASSERT_EQ(Open(p, 0, 80, 160), 0);
    EXPECT_EQ(f.numrec, 5);
    mib_close(&f);
  }
}

TEST_F(PcRec, HighestRecordOfTheLastBlockIsKept) {
  std::string p = dir.file("rand.dat");
  ASSERT_EQ(Open(p, 1, 10, 40), 0);
  ASSERT_EQ(mib_write(&f, 3, Rec(10, 3).data()), 0);
  ASSERT_EQ(mib_write(&f, 1, Rec(10, 1).data()), 0);  // written last, but not the highest
  ASSERT_EQ(mib_close(&f), 0);
  std::vector<uint8_t> b = testsupport::ReadFileBytes(p);
  ASSERT_EQ(b.size(), 40u);
  EXPECT_EQ(b[0], 0x40);  // the fill character
  EXPECT_EQ(b[10], 'B');
  EXPECT_EQ(b[30], 'D');
}

TEST_F(PcRec, ModesAndErrors) {
  std::string p = dir.file("five.dat");
  testsupport::WriteFileBytes(p, std::vector<uint8_t>(50, 'x'));
  struct Case {
    const char* what;
    std::string name;
    int16_t mode, result, err;
  } cases[] = {
      {"missing in mode 0", dir.file("none.dat"), 0, -1, 33},
      {"existing in mode 1", p, 1, -1, 36},
      {"bad mode", p, 7, -1, 99},
      {"empty name", "", 0, -1, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.name, c.mode, 10, 10), c.result);
    EXPECT_EQ(ms_ibmio_errno(), c.err);
  }
  ASSERT_EQ(Open(p, 3, 10, 10), 0);  // capacity: its five records
  EXPECT_EQ(mib_write(&f, 4, Rec(10, 0).data()), 0);
  EXPECT_EQ(mib_write(&f, 5, Rec(10, 0).data()), -1);
  EXPECT_EQ(ms_ibmio_errno(), 35);
  EXPECT_EQ(mib_write(&f, -1, Rec(10, 0).data()), -1);
  EXPECT_EQ(ms_ibmio_errno(), 32);
  EXPECT_EQ(mib_open(&f), -1);
  EXPECT_EQ(ms_ibmio_errno(), 31);
  mib_close(&f);
  EXPECT_EQ(mib_close(&f), -1);
  EXPECT_EQ(ms_ibmio_errno(), 31);
  ASSERT_EQ(Open(p, 4, 10, 10), 0);  // append: after the last record
  EXPECT_EQ(f.pos, 5);
  ASSERT_EQ(mib_swrite(&f, Rec(10, 7).data()), 0);
  ASSERT_EQ(mib_seek(&f, -1, 2), 0);
  std::vector<uint8_t> buf(10);
  ASSERT_EQ(mib_sread(&f, buf.data()), 0);
  EXPECT_EQ(buf[0], 'H');
  mib_close(&f);
  ASSERT_EQ(Open(p, 2, 10, 10), 0);  // replaced
  EXPECT_EQ(f.numrec, 0);
}

// Modes 2 and 5 replace an existing file: it stays whole until the new one is closed.
TEST_F(PcRec, ReplacingKeepsTheOldFileUntilTheNewOneIsComplete) {
  for (int16_t mode : {2, 5}) {
    SCOPED_TRACE(mode);
    std::string p = dir.file("keep.dat");
    const std::vector<uint8_t> old(40, 'o');
    testsupport::WriteFileBytes(p, old);
    // A leftover of an earlier run beside it is no part of the new file.
    testsupport::WriteFileBytes(p + ".~new", std::vector<uint8_t>(30, 'z'));
    ASSERT_EQ(Open(p, mode, 10, 20), 0);
    EXPECT_EQ(f.numrec, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(mib_swrite(&f, Rec(10, i).data()), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(p), old);
    ASSERT_EQ(mib_close(&f), 0);
    std::vector<uint8_t> now = testsupport::ReadFileBytes(p);
    ASSERT_EQ(now.size(), 30u);
    EXPECT_EQ(now[0], 'A');
    EXPECT_EQ(now[29], 'C');
    EXPECT_TRUE(testsupport::ReadFileBytes(p + ".~new").empty());
  }
}

TEST_F(PcRec, DriveChecks) {
  char d[260];
  EXPECT_EQ(GetDriveCurDir('1', d), -1);
  EXPECT_EQ(GetDriveCurDir(0, d), 0);
  EXPECT_EQ(dosdrv_chk("c:\\x"), 0);  // lower case: the current drive
  EXPECT_EQ(dosdrv_chk("rel\\x"), 0);
}

}  // namespace

namespace {
TEST_F(PcRec, ReadsEveryBlockOfAFile) {
  std::string p = dir.file("seven.dat");
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 7; ++i) {
    auto r = Rec(80, i);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  testsupport::WriteFileBytes(p, bytes);
  ASSERT_EQ(Open(p, 0, 80, 160), 0);
  EXPECT_EQ(f.numrec, 7);
  std::vector<uint8_t> buf(80);
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(mib_sread(&f, buf.data()), 0) << i;
    EXPECT_EQ(buf[0], 'A' + i) << i;
  }
}
// Runs in place give exactly the records sequential reads give, in order, over whole-block
// windows and over blocks with bytes after their records; a seek between runs is followed.
TEST_F(PcRec, RunsGiveTheRecordsOfSequentialReads) {
  struct Case {
    int size, skip, reclen, blklen;
  } cases[] = {
      {360000, 0, 120, 120},  // one record a block, more than one window
      {360050, 7, 120, 480},  // skip bytes and a short last block
      {100000, 0, 80, 170},   // 10 bytes after the two records of each block
      {250, 0, 80, 160},      // the last record cut short is none
      {0, 0, 80, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.blklen));
    std::vector<uint8_t> bytes(size_t(c.size));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    std::string p = dir.file("runs.dat");
    testsupport::WriteFileBytes(p, bytes);
    mib_skip_byte(int16_t(c.skip));
    ASSERT_EQ(Open(p, 0, uint16_t(c.reclen), uint16_t(c.blklen)), 0);
    std::vector<uint8_t> one, runs, rec(size_t(c.reclen));
    while (mib_sread(&f, rec.data()) == 0) one.insert(one.end(), rec.begin(), rec.end());
    EXPECT_EQ(ms_ibmio_errno(), 35);
    EXPECT_EQ(one.size(), size_t(f.numrec) * size_t(c.reclen));
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(mib_seek(&f, 0, 0), 0);
      runs.clear();
      const uint8_t* r;
      int32_t n;
      int calls = 0;
      while (mib_sread_run(&f, &r, &n) == 0) {
        ASSERT_GT(n, 0);
        runs.insert(runs.end(), r, r + size_t(n) * size_t(c.reclen));
        ++calls;
      }
      EXPECT_EQ(ms_ibmio_errno(), 35);
      EXPECT_EQ(n, 0);
      EXPECT_EQ(f.pos, f.numrec);
      EXPECT_TRUE(runs == one);
      if (c.blklen == c.reclen && c.size > 0) EXPECT_LE(calls, c.size / (256 * 1024) + 1);
    }
    // Half way: a run starts at the position a seek gave.
    if (f.numrec > 3) {
      ASSERT_EQ(mib_seek(&f, 3, 0), 0);
      const uint8_t* r;
      int32_t n;
      ASSERT_EQ(mib_sread_run(&f, &r, &n), 0);
      EXPECT_EQ(std::memcmp(r, one.data() + 3 * c.reclen, size_t(c.reclen)), 0);
    }
    ASSERT_EQ(mib_close(&f), 0);
  }
}

TEST_F(PcRec, RunsOnlyForReadingAndAFailedReadKeepsThePosition) {
  std::string p = dir.file("w.dat");
  testsupport::WriteFileBytes(p, std::vector<uint8_t>(8000, 'q'));
  const uint8_t* r;
  int32_t n;
  ASSERT_EQ(Open(p, 3, 80, 80), 0);
  EXPECT_EQ(mib_sread_run(&f, &r, &n), -1);
  EXPECT_EQ(ms_ibmio_errno(), 31);
  EXPECT_EQ(f.pos, 0);
  ASSERT_EQ(mib_close(&f), 0);
  EXPECT_EQ(mib_sread_run(&f, &r, &n), -1);  // closed
  EXPECT_EQ(ms_ibmio_errno(), 31);
  // The context counts more records than the file holds (it shrank under it): the window
  // cannot be read.
  ASSERT_EQ(Open(p, 0, 80, 80), 0);
  ASSERT_EQ(f.numrec, 100);
  f.flen = 16000;
  f.numrec = 200;
  ASSERT_EQ(mib_seek(&f, 150, 0), 0);
  EXPECT_EQ(mib_sread_run(&f, &r, &n), -1);
  EXPECT_EQ(ms_ibmio_errno(), 11);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(f.pos, 150);
}
}  // namespace
