// The date in a dBASE III header exported from the sample PTOS hard disk: the file's own
// creation date from its PTOS label, two-digit years taken as 19xx from 70 on.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>

#include "common/clock.h"
#include "engine/datafile/dbase/dbase3.h"
#include "engine/datafile/dbase/tests/convjob.h"
#include "platterlib/reset.h"
#include "engine/core/jobrun.h"

namespace {

// Exports files from the sample disk images to dBASE III and checks the date in the header. SetUp
// copies the images into the temporary directory and fixes the clock, and Export runs one whole
// conversion and returns the bytes of out.dbf. One test reads the header bytes directly, the other
// hands the file to an outside reader.
class DbfDate : public dftest::Clean {
 protected:
  void SetUp() override {
    Clean::SetUp();
    platter::ResetAll();
    for (const char* f : {"ibmdisk.d88", "ptos.hdd", "rawfdd.ini"})
      testsupport::WriteFileBytes(dir_.file(f), testsupport::ReadFileBytes(
                                                    testsupport::BinaryDir() + "/samples/" + f));
    std::vector<uint8_t> ini = testsupport::ReadFileBytes(dir_.file("rawfdd.ini"));
    ptosimg::UseImages(dir_, {std::string(ini.begin(), ini.end())});
    // Today is not the date of any sample file.
    sysclock::LocalTime today{2026, 12, 17, 10, 0, 0, 0};
    sysclock::SetFixedTime(&today);
  }
  void TearDown() override {
    // The run is ended first, while the clock and the disk images it used are still in place.
    dftest::NewRun();
    sysclock::SetFixedTime(nullptr);
    Clean::TearDown();
    rawfddio::SetHost(nullptr);
    rawfdd::Reset();
    platter::ResetAll();
  }
  // Exports a sample file through these fields to out.dbf; its bytes.
  std::vector<uint8_t> Export(uint16_t devno, uint16_t drive, const char* name,
                              const std::vector<dftest::Field>& fields) {
    fld_ = dir_.file("t.fld");
    dftest::UseFields(fields);
    EXPECT_EQ(fldsav(fld_.c_str()), 0);
    // Drops the live field set, so the fields reach the export through the saved file named in
    // p.fldpath.
    dftest::NewRun();
    ibm_drvmod_set(0, 1, devno);
    ibxfmprm_s p;
    std::memset(&p, 0, sizeof(p));
    p.drive = drive;
    std::snprintf(p.ibmfile, sizeof(p.ibmfile), "%-17s", name);
    p.kanji = '0';
    p.startrec = 1;
    p.endrec = 999999;
    p.outmode = 1;
    p.recbufsize = p.pcbufsize = 8192;
    std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", fld_.c_str());
    pc_ = dir_.file("out.dbf");
    // outmode 1 refuses an existing PC file, and the cases of one test share this name.
    std::remove(pc_.c_str());
    std::snprintf(p.pcpath, sizeof(p.pcpath), "%s", pc_.c_str());
    EXPECT_EQ(convtest::Loop(ibdbf_init(0, &p), p, ibtodbf_xfm, ibdbf_term), 0);
    return testsupport::ReadFileBytes(pc_);
  }
  std::string fld_, pc_;
};

// Byte 1 counts years from 1900, so 990412 must give 99, 4, 12. The fixed clock date differs from
// both cases, so a header stamped with today would fail.
TEST_F(DbfDate, HeaderCarriesThePtosFileDate) {
  struct Case {
    uint16_t devno, drive;
    const char* name;
    int year, month, day;  // header bytes 1-3
  } cases[] = {{0x0080, 0, "CUSTMAST", 99, 4, 12},   // date=990412
               {0x0180, 2, "ARCHIVE", 98, 12, 31}};  // date=981231
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> f = Export(c.devno, c.drive, c.name, {{"TEXT", "AK", 6}});
    // Stops before the date bytes are indexed if the export came out shorter than the 32-byte
    // header.
    ASSERT_GE(f.size(), 32u);
    EXPECT_EQ(std::vector<int>({f[1], f[2], f[3]}), (std::vector<int>{c.year, c.month, c.day}));
  }
}

#ifndef _WIN32
TEST_F(DbfDate, DbfreadReadsTheDate) {
  Export(0x0080, 0, "CUSTMAST", {{"NO", "NU", 6}, {"NAME", "AK", 20}});
  // The first line lists each column as name, type, length and decimals; the twelve records
  // follow, numbered 100001 to 100012.
  std::string want = "NO:N:6:0\tNAME:C:20:0\n";
  const char* names[] = {"TANAKA SHOJI", "YAMADA DENKI", "SUZUKI SANGYO", "SATO UNYU",
                         "KATO SEISAKUSHO", "ITO KOGYO", "WATANABE SHOTEN", "KOBAYASHI NOEN",
                         "NAKAMURA YAKKYOKU", "YOSHIDA KENSETSU", "YAMAMOTO SUISAN",
                         "MATSUMOTO INSATSU"};
  for (int i = 0; i < 12; ++i) want += std::to_string(100001 + i) + "\t" + names[i] + "\n";
  std::string wantPath = dir_.file("want.txt");
  std::ofstream(wantPath, std::ios::binary) << want;
  std::string cmd = "python3 '" + std::string(VELMORA_SOURCE_DIR) + "/tools/check/flat_peer.py' dbf '" +
                    pc_ + "' '" + wantPath + "' 1999-04-12";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  // Exit status 77 means the Python module is missing, which skips the test; any other nonzero
  // status fails it.
  if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "python3-dbfread not installed";
  EXPECT_EQ(WEXITSTATUS(st), 0) << cmd;
}
#endif

}  // namespace
