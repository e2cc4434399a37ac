// A text file that cannot be read to its end (a device failing part-way): the standard text
// import writes the records of the lines before the failure, as a whole import writes them,
// and ends with the PC read error and its message, never as if the file had ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/osfile_fault.h"
#include "engine/datafile/csv/tests/jobfixture.h"
#include "engine/datafile/dos/dosio.h"
#include "engine/datafile/recjob.h"
#include "platterlib/pcfile/msfile.h"

namespace {

constexpr int kLines = 6000;  // 150 KB: three blocks of the line reader
constexpr uint16_t kLen = 32;

std::string FileText() {
  std::string s;
  char b[64];
  for (int i = 0; i < kLines; ++i) {
    std::snprintf(b, sizeof b, "N%011d%07d%-6.6s\r\n", i, i % 9999999, i % 3 ? "abcdef" : "xyz");
    s += b;
  }
  return s;
}

class ReadFail : public jobtest::JobTest {};

// The read of the file failing first (nothing to write) and after a block; each gives the
// lines dos_red hands out before the failure as records, then 1201 from the import and its
// end, message 27.
TEST_F(ReadFail, TextImportOfAFileThatFailsPartWayReportsTheReadError) {
  const std::string pc = dir_.file("in.txt"), dat = dir_.file("in.dat");
  ASSERT_TRUE(testsupport::WriteFileBytes(pc, FileText()));
  auto import = [&](uint32_t failAt, int32_t* written) {
    dftest::NewRun();
    ibm_drvmod_set(1, 0, 0);
    std::remove(dat.c_str());
    ibxfmprm_s p = PathPrm(pc, dat, kLen, '0', 1, 999999, false);
    EXPECT_EQ(ibtxt_init(1, &p), 0);
    std::unique_ptr<osfile::fault::Scope> fault;
    if (failAt) fault = std::make_unique<osfile::fault::Scope>(osfile::kOpRead, failAt, osfile::kErrGenFailure);
    int16_t r;
    int given = 0;
    while ((r = txttoib_xfm(&p)) == 1) ++given;
    fault.reset();
    EXPECT_EQ(int32_t(p.convcount), given);
    *written = p.convcount;
    return std::make_pair(r, ibtxt_term(r, p.convcount));
  };
  // The lines the line reader gives under the same failure.
  auto linesBefore = [&](uint32_t failAt) {
    platter::ResetPcFileState();
    CBufFile* f = ms_open(pc.c_str(), 0);
    EXPECT_NE(f, nullptr);
    osfile::fault::Scope fault(osfile::kOpRead, failAt, osfile::kErrGenFailure);
    std::vector<char> line(8193);
    int32_t counter = 0, n = 0;
    int16_t r;
    while ((r = dos_red(0, f, line.data(), 8192, 1, 2147483647, &counter)) == 1) ++n;
    EXPECT_EQ(r, 2);
    ms_close(f, 1);
    return n;
  };
  int32_t whole = 0;
  EXPECT_EQ(import(0, &whole), std::make_pair(int16_t(0), int16_t(0)));
  ASSERT_EQ(whole, kLines);
  const std::string all = Bytes(dat);
  ASSERT_EQ(all.size(), size_t(kLines) * kLen);
  for (uint32_t failAt : {1u, 2u}) {
    SCOPED_TRACE(failAt);
    const int32_t before = linesBefore(failAt);
    if (failAt > 1) {
      EXPECT_GT(before, 0);
    }
    EXPECT_LT(before, kLines);
    int32_t cut = -1;
    const auto [r, end] = import(failAt, &cut);
    EXPECT_EQ(r, datafile::XR_PCREAD);
    EXPECT_EQ(end, datafile::XR_PCREAD);
    EXPECT_EQ(RecJobResult(end), 27u);
    EXPECT_EQ(cut, before);
    EXPECT_EQ(Bytes(dat), all.substr(0, size_t(cut) * kLen));
  }
}

}  // namespace
