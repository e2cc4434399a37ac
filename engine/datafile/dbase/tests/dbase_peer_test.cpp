// Outside reads: the table file read by python3-dbfread, the worksheet by gnumeric
// (tools/check/flat_peer.py).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "engine/datafile/dbase/dbase3.h"
#include "engine/datafile/dbase/tests/convjob.h"
#include "engine/datafile/lotus/lotus123.h"
#include "engine/core/jobrun.h"

namespace {

using convtest::Val;
using dftest::kPtos;

const std::vector<dftest::Field> kFields = {
    {"CODE", "AK", 6}, {"KANJI", "N2", 4}, {"QTY", "NU", 5}, {"AMT", "SU", 7, 2},
    {"PK", "SP", 5, 1}, {"B4", "B4", 9}, {"", "AK", 4}, {"ZERO", "NZ", 3},
    {"RATE", "S0", 5, 2}};

const std::vector<std::vector<Val>> kRows = {
    {{"A0001"}, {"\x88\x9f\x89\x46"}, {"", 123}, {"", -12.5}, {"", -99.9}, {"", 123456789}, {"x,\"y"}, {"", 12}, {"", -1.5}},
    {{"B0002"}, {"\x82\xa0\x82\xa2"}, {"", 0}, {"", 0.75}, {"", 0}, {"", -40000}, {""}, {"", 0}, {"", 0}},
    {{"C0003"}, {"\x88\xa2\x81\x40"}, {"", 99999}, {"", -99999.99}, {"", 9999.9}, {"", 7}, {"q"}, {"", 999}, {"", 999.99}}};

class Peer : public dftest::Media {
 protected:
  void SetUp() override {
    Media::SetUp();
    auto recs = convtest::BuildZeroFilled(kFields, kRows, 64, Tables());
    WriteOffice(kPtos, "ORIG", 64, 256, recs);
    fld_ = dir_.file("t.fld");
    ASSERT_EQ(fldsav(fld_.c_str()), 0);
    dftest::NewRun();
  }
  void TearDown() override {
    dftest::NewRun();
    Media::TearDown();
  }
  ibxfmprm_s Job(const std::string& pc) {
    ibxfmprm_s p = Prm(kPtos, "ORIG");
    std::snprintf(p.datadir, sizeof(p.datadir), "%s", Tables().c_str());
    std::snprintf(p.fldpath, sizeof(p.fldpath), "%s", fld_.c_str());
    std::snprintf(p.pcpath, sizeof(p.pcpath), "%s", pc.c_str());
    return p;
  }
  void Check(const char* kind, const std::string& file, const std::string& want) {
    std::string wantPath = dir_.file("want.txt");
    std::ofstream(wantPath, std::ios::binary) << want;
    std::string cmd = "python3 '" + std::string(VELMORA_SOURCE_DIR) + "/tools/check/flat_peer.py' " +
                      kind + " '" + file + "' '" + wantPath + "'";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "outside reader not installed";
    EXPECT_EQ(WEXITSTATUS(st), 0) << cmd;
  }
  const std::string& Tables() {
    if (tables_.empty()) tables_ = convtest::PrivateTables(dir_);
    return tables_;
  }
  std::string fld_, tables_;
};

// The zero-filled NZ and S0 fields are character fields of their values with the leading
// zeros; S0's decimals are in its text, its descriptor has none (readers would take them for
// the high byte of its length).
TEST_F(Peer, DbfreadReadsTheFieldsAndTypes) {
  std::string pc = dir_.file("out.dbf");
  ibxfmprm_s p = Job(pc);
  ASSERT_EQ(convtest::Loop(ibdbf_init(0, &p), p, ibtodbf_xfm, ibdbf_term), 0);
  Check("dbf", pc,
        "CODE:C:6:0\tKANJI:C:6:0\tQTY:N:5:0\tAMT:N:9:2\tPK:N:7:1\tB4:N:10:0\tFIELD00007:C:4:0\t"
        "ZERO:C:3:0\tRATE:C:7:0\n"
        "A0001\t \x88\x9f\x89\x46\t123\t-12.5\t-99.9\t123456789\tx,\"y\t012\t-001.50\n"
        "B0002\t \x82\xa0\x82\xa2\t0\t0.75\t0\t-40000\t\t000\t0000.00\n"
        "C0003\t \x88\xa2\t99999\t-99999.99\t9999.9\t7\tq\t999\t0999.99\n");
}

// The N2 labels are their texts alone (no blanks for the shift-in code); the zero-filled NZ
// column holds its numbers.
TEST_F(Peer, GnumericReadsTheCells) {
  std::string pc = dir_.file("out.wk1");
  ibxfmprm_s p = Job(pc);
  wksprm_s w{2};
  ASSERT_EQ(convtest::Loop(ib123_init(0, &p, &w), p, ibtowj_xfm, ib123_term), 0);
  Check("wk1", pc,
        "CODE\tKANJI\tQTY\tAMT\tPK\tB4\t\tZERO\tRATE\n"
        "A0001\t\x88\x9f\x89\x46\t123\t-12.5\t-99.9\t123456789\tx,\"y\t12\t-1.5\n"
        "B0002\t\x82\xa0\x82\xa2\t0\t0.75\t0\t-40000\t\t0\t0\n"
        "C0003\t\x88\xa2\t99999\t-99999.99\t9999.9\t7\tq\t999\t999.99\n");
}

}  // namespace
